// The menu's pictures of the earlier game: decoded once per opened game-data folder on the
// "menu-art" worker (front-end artwork, the weapon icons of the sprite archive and the bitmap title
// face's glyph atlas), handed over as one bundle of RGBA images and uploaded on the UI thread into
// the named texture map that pages paint from. Missing art is simply not painted.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::formats {
class DirArchive;
struct FontStyle;
}  // namespace zk::formats
namespace zk::ui {
class UiContext;
}

namespace zk::menu {

struct BitmapTitleFace;

// The name of the worker thread.
inline constexpr std::string_view kMenuArtThreadName = "menu-art";
// An icon entry of the sprite archive larger than this is skipped.
inline constexpr std::size_t kMaxWeaponIconBytes = 67'108'864;

// One decoded picture: 4 bytes per pixel (red, green, blue, alpha), rows from the top.
struct MenuArtImage {
  std::vector<std::uint8_t> pixels{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const MenuArtImage&, const MenuArtImage&) = default;
};

struct MenuArtTexture {
  ui::TextureId texture{};
  // Every copy shares it; the texture is freed when the last holder lets go.
  std::shared_ptr<const ui::TextureHandle> handle{};
  ui::Vec2 size{};
};

using MenuArtPictures = std::map<std::string, MenuArtImage, std::less<>>;

// The weapon icons: the key they are registered under (as "weapon-{key}") and the file stem of
// "data\icons\hi\{stem}.img" in the sprite archive.
struct WeaponIconRow {
  std::string_view key;
  std::string_view stem;
};
inline constexpr std::array<WeaponIconRow, 14> kWeaponIcons{{
    {"bazooka", "bazooka"},
    {"grenade", "grenade"},
    {"sheep", "sheep"},
    {"banana", "banana"},
    {"holy", "hgrenade"},
    {"supersheep", "sprsheep"},
    {"homing", "hmissile"},
    {"cluster", "cluster"},
    {"shotgun", "shotgun"},
    {"dynamite", "dynamite"},
    {"mine", "mine"},
    {"airstrike", "airstrke"},
    {"rope", "rope"},
    {"teleport", "teleport"},
}};

// The bitmap title face's glyphs in one image, one texture rectangle (0..1) per glyph in glyph-table
// order, and the decoded font they came from.
struct TitleGlyphAtlas {
  MenuArtImage image{};
  std::vector<ui::Rect> glyph_rects{};
  std::shared_ptr<const formats::FontStyle> font{};
};

// The worker's one message.
struct MenuArtBundle {
  // The front-end pictures by name, or the sentence saying why there are none.
  std::variant<MenuArtPictures, std::string> pictures{};
  MenuArtPictures weapon_icons{};
  std::optional<TitleGlyphAtlas> title_font{};
};

// The front-end artwork import: the bytes of "frontend.exe" to named pictures, or its failure
// sentence. It belongs to the artwork bundle's import; the worker is given it.
using FrontendMenuArtImport =
    std::function<std::expected<MenuArtPictures, std::string>(std::span<const std::uint8_t> executable)>;

// The worker's one-message channel; the sender and the receiver share it.
class MenuArtChannel {
 public:
  // Dropped when the receiver has gone.
  void send(MenuArtBundle bundle);
  // Marks the channel closed without a message (a worker that ended or never started).
  void close();
  // Without waiting: the bundle when it has arrived.
  [[nodiscard]] std::optional<MenuArtBundle> try_receive();
  [[nodiscard]] bool closed() const;
  void drop_receiver();

 private:
  mutable std::mutex lock_;
  std::optional<MenuArtBundle> bundle_{};
  bool closed_ = false;
  bool receiver_gone_ = false;
};

// Uploads the picture as the texture "menu-{name}" (linear sampling, clamped) and enters it under
// `name`, replacing and releasing an older entry of that name.
void register_menu_art_texture(MenuArtTextures& map, const ui::UiContext& context, std::string_view name,
                               const MenuArtImage& image);

// A weapon icon's IMG record converted to RGBA: 8 bits per pixel with a palette, nothing after the
// image, every row whole and every pixel within the palette; nothing otherwise.
[[nodiscard]] std::optional<MenuArtImage> convert_weapon_icon(std::span<const std::uint8_t> entry);

// The weapon icons the archive holds, by key; an unusable icon is left out.
[[nodiscard]] MenuArtPictures load_weapon_icons(const formats::DirArchive& archive);

// The body of the "menu-art" thread: reads the store, sends exactly one bundle and ends.
void menu_art_worker(const std::shared_ptr<const assets::AssetStore>& store,
                     const FrontendMenuArtImport& import, MenuArtChannel& sender);

// What the menu root keeps of the art of one opened folder.
struct MenuArtState {
  MenuArtTextures textures{};
  std::shared_ptr<MenuArtChannel> receiver{};
  std::shared_ptr<const assets::AssetStore> built_from{};
  std::optional<std::string> import_failure{};
  bool finished = false;
  std::shared_ptr<const BitmapTitleFace> title_face{};
};

// How the worker is started: the real one starts a detached "menu-art" thread.
using MenuArtStarter = std::function<bool(std::function<void()> body)>;
[[nodiscard]] MenuArtStarter detached_menu_art_starter();

// Once a frame on the UI thread: a changed store clears every texture and the face and starts a new
// worker; an arrived bundle is uploaded; a closed channel finishes the pass without art.
void update_menu_art(MenuArtState& state, const ui::UiContext& context,
                     const std::shared_ptr<const assets::AssetStore>& store,
                     const FrontendMenuArtImport& import, const MenuArtStarter& starter);

// Uploads a bundle's pictures, icons (as "weapon-{key}") and title face.
void apply_menu_art_bundle(MenuArtState& state, const ui::UiContext& context, MenuArtBundle bundle);

// Paints the named artwork over the rectangle turned by `angle` degrees; false (painting nothing)
// when the frame has no art of that name. A size of zero fills the rectangle.
bool paint_menu_art(MenuFrame& frame, std::string_view name, const ui::Rect& rect, float angle,
                    ui::Color32 tint);

}  // namespace zk::menu
