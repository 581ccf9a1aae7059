// The menus' pictures from the graphics archives: IMG records and the frames of SPR records (packed,
// plain theme and unpacked) turned into RGBA, with the wording of every refusal. These are the
// display decoders behind the scene themes' `MenuArtDecoders`. Everything here is a pure function
// of its input and runs on any worker.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "zk/assets/asset_stream.h"
#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/theme/scene_theme.h"

namespace zk::formats {
class DirArchive;
}  // namespace zk::formats

namespace zk::menu_art_frontend {

// Inputs larger than these are refused before they are parsed.
inline constexpr std::uint64_t kMaxMenuSpriteBytes = 4'194'304;
inline constexpr std::uint64_t kMaxMenuImageBytes = 67'108'864;

enum class SpriteDecodeMode : std::uint8_t {
  Packed = 0,      // SPR profiles 0, 1 and 2
  PlainTheme = 1,  // the plain theme record
  Unpacked = 2,    // SPR profiles 3 and 4
};

// One frame: width × height RGBA pixels, placed at (x0, y0) from the sprite's origin. An empty frame
// has no pixels and a zero width or height, and keeps its offsets.
struct SpriteFrame {
  std::vector<std::uint8_t> rgba;
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const SpriteFrame&, const SpriteFrame&) = default;
};

// The frames of a sprite in table order, the two extents of its header and its flags word.
struct SpriteFrames {
  std::vector<SpriteFrame> frames;
  std::int32_t extent_width = 0;
  std::int32_t extent_height = 0;
  std::uint16_t flags = 0;
  friend bool operator==(const SpriteFrames&, const SpriteFrames&) = default;
};

// Index 0 is transparent; index k is palette entry k - 1 (three bytes), opaque.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> expand_palette_indices(
    base::Bytes indices, base::Bytes palette);

[[nodiscard]] std::expected<theme::ThemePicture, base::TextError> decode_img_rgba(base::Bytes bytes);

[[nodiscard]] std::expected<SpriteFrames, base::TextError> decode_theme_sprite_frames(base::Bytes bytes,
                                                                                      SpriteDecodeMode mode);

// The archive entry `name` as a picture: "{name} not found", or "{name}: {decoder message}".
[[nodiscard]] std::expected<theme::ThemePicture, base::TextError> load_archive_img(
    const formats::DirArchive& archive, std::string_view name);

// A whole file of the game-data folder: the path is checked as a game-data path first, then handed
// to `reader`; either refusal is its display text.
using AssetReader = std::expected<assets::AssetFile, assets::AssetError> (*)(const assets::AssetStore&,
                                                                             std::string_view);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> read_asset_with(
    const assets::AssetStore& store, AssetReader reader, std::string_view path);

// The display decoders of the scene themes: IMG pictures, and sprites in the mode the theme asks for
// with each frame's hotspot at the centre of the sprite's header extent.
class MenuArtSceneDecoders final : public theme::MenuArtDecoders {
 public:
  [[nodiscard]] std::expected<theme::ThemePicture, base::TextError> decode_picture(
      base::Bytes bytes) const override;
  [[nodiscard]] std::expected<theme::ThemeSprite, base::TextError> decode_sprite(
      base::Bytes bytes, std::uint8_t mode) const override;
};

}  // namespace zk::menu_art_frontend
