// The menu diorama's asset loader. Reading a terrain theme touches the game-data folder, so the menu
// hands a `DioramaLoadJob` to a short-lived thread whose body is `run_diorama_loader`: it builds the
// tumbet and effect sprite catalogue when the menu has none yet, reads the theme's level and water
// archives, and sends exactly one `DioramaLoad` back on the job's own channel. The theme's sprites
// arrive packed into sheets of equal cells, ready to be uploaded as textures.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/menu_sprites/menu_sprites.h"
#include "zk/theme/scene_theme.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::diorama {

// What the diorama shows of one terrain theme and its water. The sprites are packed sheets; each
// optional piece is absent when the theme could not give it.
struct SceneThemeAssets {
  std::string name;  // the level folder
  theme::ThemePicture soil;
  std::optional<theme::ThemePicture> grass;
  std::optional<theme::ThemePicture> sky;  // the theme's gradient
  std::optional<menu_sprites::MenuSpriteAtlas> background;
  std::optional<menu_sprites::MenuSpriteAtlas> debris;
  std::optional<menu_sprites::MenuSpriteAtlas> waves;  // the water's surface layer
  std::vector<theme::ThemePicture> objects;            // the terrain objects in name order
  std::optional<theme::ThemePicture> water_fill;
  std::vector<std::string> warnings;  // the pieces left out, with their reasons
};

// A theme sprite as one sheet: every frame keeps its place relative to the sprite's hotspot, and the
// anchor is where the hotspot falls in a cell. "no drawable frames" or "atlas size" when it cannot be.
[[nodiscard]] std::expected<menu_sprites::MenuSpriteAtlas, base::TextError> pack_theme_sprite(
    const theme::ThemeSprite& sprite);

// The loaded theme with its sprites packed; a sprite that cannot be packed is left out with a
// warning.
[[nodiscard]] SceneThemeAssets scene_theme_assets(theme::SceneTheme theme);

// Reads "Data/LEVEL/{level}/LEVEL.DIR" and "Data/Water/{water}/Water.dir" and packs what the diorama
// shows; fails with the theme loader's sentence when the level archive or its soil cannot be read.
[[nodiscard]] std::expected<SceneThemeAssets, base::TextError> load_scene_theme_assets(
    const assets::AssetStore& store, std::string_view level, std::string_view water,
    const theme::MenuArtDecoders& decoders);

using SharedSpriteCatalogue = std::shared_ptr<const menu_sprites::MenuSpriteCatalogue>;

// The loader's one answer.
struct DioramaLoad {
  std::string theme_name;                               // the request's tag, unchanged
  std::variant<SceneThemeAssets, std::string> theme{};  // the assets, or the failure text
  std::uint64_t generation = 0;                         // the request's number, unchanged
  SharedSpriteCatalogue new_catalogue{};                // only when the job carried none and one was built
};

// The loader's one-message channel; sender and receiver share it.
class DioramaChannel {
 public:
  // Keeps the answer for the receiver; dropped when the receiver has gone or one was sent already.
  void send(DioramaLoad load);
  // The loader ended without an answer (or never started).
  void close();
  // Without waiting: the answer once it has arrived (then the channel is spent).
  [[nodiscard]] std::optional<DioramaLoad> try_receive();
  // Whether an answer was sent or the channel closed: the loader behind it no longer runs.
  [[nodiscard]] bool finished() const;
  // Whether the channel closed without an answer and nothing is left to receive.
  [[nodiscard]] bool closed_empty() const;
  void drop_receiver();
  [[nodiscard]] bool receiver_gone() const;

 private:
  mutable std::mutex lock_;
  std::optional<DioramaLoad> load_{};
  bool sent_ = false;
  bool closed_ = false;
  bool receiver_gone_ = false;
};

// What the loader thread is handed.
struct DioramaLoadJob {
  std::shared_ptr<DioramaChannel> sender;
  std::string theme_name;  // returned as the answer's tag
  std::string level_folder;
  std::string water_folder;
  std::shared_ptr<const assets::AssetStore> store;
  SharedSpriteCatalogue catalogue;  // the menu's own, when it has one
  std::uint64_t generation = 0;
};

// The body of the "menu-diorama" thread: loads what the job asks for with `decoders` and sends one
// answer, also on failure. A catalogue that cannot be built becomes the answer's failure text and the
// theme is not read; a job that carries a catalogue never reads the sprite archive.
void run_diorama_loader(DioramaLoadJob job, const theme::MenuArtDecoders& decoders);
// The same with the production decoders of the menu art.
void run_diorama_loader(DioramaLoadJob job);

}  // namespace zk::diorama
