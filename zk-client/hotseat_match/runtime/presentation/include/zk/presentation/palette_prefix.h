// The palette prefix: once per match, every colour the scene's artwork may show is registered in one
// of the three palette groups, reading the fonts, interface sprites, graphics sprites, water sprites
// and theme images of the game data in a fixed order, so that the whole scene shares one 256-slot
// presentation palette. The first failure ends the prefix with its sentence; nothing is kept.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/presentation/palette.h"

namespace zk::formats {
class DirArchive;
class OwnedDirArchive;
struct LndLandscape;
}  // namespace zk::formats

namespace zk::presentation {

// Flag word bit: the sprite is a plain theme sprite.
inline constexpr std::uint32_t kPlainThemeSpriteFlag = 0x200000;
inline constexpr std::uint64_t kMaxPrefixFileBytes = 4'194'304;
inline constexpr std::size_t kCallerPaletteCount = 4;

// A sprite of an archive whose palette the prefix registers, with its sprite id and flag word.
struct PaletteSpriteRow {
  std::string_view file;
  std::uint32_t sprite_id = 0;
  std::uint32_t flag_word = 0;
};

// The 27 palette fonts, in registration order.
[[nodiscard]] std::span<const std::string_view> palette_prefix_fonts() noexcept;
// The 73 water sprites, in registration order.
[[nodiscard]] std::span<const PaletteSpriteRow> water_palette_sprites() noexcept;

// Four optional palettes of RGB triples, registered in group 3 in order.
using CallerPalettes = std::array<std::optional<base::Bytes>, kCallerPaletteCount>;

// `graphics` holds data\fnt\ and data\spr\, `theme` the level theme's images and sprites, `water` the
// water sprites, layer\layer.spr and fill.img.
[[nodiscard]] std::expected<PresentationPalette, base::TextError> build_palette_prefix(
    const formats::DirArchive& graphics, const formats::DirArchive& theme, const formats::DirArchive& water,
    const CallerPalettes& caller_palettes);

// The landscape's own colours for the prefix: the palettes of its four embedded images in their
// order (an image without a palette gives none). They are borrowed from the landscape's bytes.
[[nodiscard]] CallerPalettes landscape_caller_palettes(const formats::LndLandscape& landscape);

// The prefix over the archives the scene resources loader holds, with the landscape's palettes, as
// the resource part it keeps.
[[nodiscard]] resources::ResourcePartOutcome scene_palette_part(const formats::OwnedDirArchive& graphics,
                                                                const formats::OwnedDirArchive& theme,
                                                                const formats::OwnedDirArchive& water,
                                                                const CallerPalettes& caller_palettes = {});

// Registers every colour triple of an IMG palette (a partial last triple is ignored).
[[nodiscard]] std::expected<void, base::TextError> register_img_palette(formats::PaletteRegistry& group,
                                                                        base::Bytes palette);

// Registers the palette of one SPR file: a plain theme sprite with the plain flag, else the first
// whole-file envelope of the profiles 0, 1, 3, 2.
[[nodiscard]] std::expected<void, base::TextError> register_scene_sprite_palette(
    formats::PaletteRegistry& group, base::Bytes bytes, std::uint32_t flag_word);

}  // namespace zk::presentation
