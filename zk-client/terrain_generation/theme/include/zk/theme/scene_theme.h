// The scenery of one landscape theme and one water, gathered for the scene previews in one call on
// the preview worker: the theme's soil and grass pictures, its gradient, backdrop and debris, its
// decoration objects, and the water's surface layer and fill colour, read from the theme archive
// (Data/LEVEL/<theme>/LEVEL.DIR) and the water archive (Data/Water/<water>/Water.dir).
//
// Only the theme archive and its soil picture are required. Every other piece that cannot be read
// becomes one warning and is left out, so that a preview can still be drawn from a damaged or
// incomplete theme. Objects are found by scanning the archive, not through its index.txt.
//
// Pictures and sprites are decoded for display by the menu-art decoders, which the preview side
// supplies; this loader decides which entries are read, in which mode, and how failures read.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::formats {
class DirArchive;
}  // namespace zk::formats

namespace zk::theme {

// The sprite modes of the theme's backdrop (and the water layer) and of its debris.
inline constexpr std::uint8_t kBackdropSpriteMode = 1;
inline constexpr std::uint8_t kDebrisSpriteMode = 2;

// A picture decoded for display: width x height RGBA pixels, row by row.
struct ThemePicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const ThemePicture&, const ThemePicture&) = default;
};

// A sprite decoded for display: its frames with where the sprite's centre falls in each, and its
// animation flags.
struct ThemeSpriteFrame {
  ThemePicture picture;
  std::int32_t hotspot_x = 0;
  std::int32_t hotspot_y = 0;
  friend bool operator==(const ThemeSpriteFrame&, const ThemeSpriteFrame&) = default;
};
struct ThemeSprite {
  std::uint16_t flags = 0;
  std::vector<ThemeSpriteFrame> frames;
  friend bool operator==(const ThemeSprite&, const ThemeSprite&) = default;
};

// The menu-art decoders of pictures (IMG records) and theme sprites; a failure is the decoder's
// sentence.
class MenuArtDecoders {
 public:
  virtual ~MenuArtDecoders() = default;
  [[nodiscard]] virtual std::expected<ThemePicture, base::TextError> decode_picture(
      base::Bytes bytes) const = 0;
  [[nodiscard]] virtual std::expected<ThemeSprite, base::TextError> decode_sprite(
      base::Bytes bytes, std::uint8_t mode) const = 0;
};

struct ThemeObject {
  std::string name;  // the lower-cased entry name without ".img"
  ThemePicture picture;
  friend bool operator==(const ThemeObject&, const ThemeObject&) = default;
};

struct SceneTheme {
  std::string slug;
  ThemePicture soil;
  std::optional<ThemePicture> grass;
  std::optional<ThemePicture> gradient;
  std::optional<ThemeSprite> back;
  std::optional<ThemeSprite> debris;
  std::vector<ThemeObject> objects;  // sorted by name, byte by byte
  std::optional<ThemeSprite> water_layer;
  std::optional<ThemePicture> water_fill;
  // One text per optional piece that could not be read, in reading order.
  std::vector<std::string> warnings;
};

// The key of a theme name: ASCII letters lower-cased and digits kept, apostrophes dropped, every
// other character one hyphen (none at the start, never two in a row), trailing hyphens removed.
[[nodiscard]] std::string theme_slug(std::string_view name);

// A file of the game-data folder, read whole; the path must pass the game-data path check. A failure
// is the asset error's text.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> read_archive_file(
    const assets::AssetStore& store, std::string_view path);

// An archive entry decoded as a display picture or theme sprite: "{entry} not found" when the archive
// has no such entry, "{entry}: {decoder message}" when it does not decode.
[[nodiscard]] std::expected<ThemePicture, base::TextError> read_archive_picture(
    const formats::DirArchive& archive, std::string_view entry, const MenuArtDecoders& decoders);
[[nodiscard]] std::expected<ThemeSprite, base::TextError> read_archive_sprite(
    const formats::DirArchive& archive, std::string_view entry, std::uint8_t mode,
    const MenuArtDecoders& decoders);

// The scenery of `theme` and `water`; fails only when the theme archive or its soil picture cannot
// be read.
[[nodiscard]] std::expected<SceneTheme, base::TextError> load_scene_theme(const assets::AssetStore& store,
                                                                          std::string_view theme,
                                                                          std::string_view water,
                                                                          const MenuArtDecoders& decoders);

}  // namespace zk::theme
