// The team fonts of a match: names and numbers over the tumbets are drawn with the earlier game's
// bitmap fonts, one font file per team colour, taken from the match's sprite archive. All seven
// fonts register their colours in one palette registry, in entry order. A font that is missing or
// damaged does not stop the match: its entry keeps a sentence saying why instead of a style.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"

namespace zk::formats {
class DirArchive;
class OwnedDirArchive;
}  // namespace zk::formats

namespace zk::team_fonts {

inline constexpr std::size_t kTeamFontCount = 7;
// A font entry larger than this is not parsed.
inline constexpr std::size_t kMaxTeamFontBytes = 4u * 1024 * 1024;

// The archive entries of the fonts, red, blue, green, yellow, purple, cyan and white; each name is
// 20 bytes.
inline constexpr std::array<std::string_view, kTeamFontCount> kTeamFontFiles = {
    "data\\fnt\\stdred1.fnt", "data\\fnt\\stdblu1.fnt", "data\\fnt\\stdgrn1.fnt", "data\\fnt\\stdyel1.fnt",
    "data\\fnt\\stdppl1.fnt", "data\\fnt\\stdcyn1.fnt", "data\\fnt\\stdwht1.fnt"};

struct TeamFonts {
  // In the order of kTeamFontFiles: the style with its colour usage, or the diagnostic sentence.
  std::array<std::expected<formats::LoadedFontStyle, base::TextError>, kTeamFontCount> entries;
  // The registry the fonts' colours were registered in (free slots 1 to 255; 0 is never used).
  formats::PaletteRegistry palette;
};

// Loads the seven fonts from the archive; never fails as a whole.
[[nodiscard]] TeamFonts load_team_fonts(const formats::DirArchive& archive);
[[nodiscard]] TeamFonts load_team_fonts(const formats::OwnedDirArchive& archive);

}  // namespace zk::team_fonts
