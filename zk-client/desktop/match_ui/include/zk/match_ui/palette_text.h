// The running match's palette text: a label drawn as a bare glyph run in the font a selector names,
// in the font's own source colours, its line box starting at a top-left point. Selectors 1 to 8 and
// 16 to 27 name the palette fonts of the HUD's artwork, 9 to 15 the match's seven team fonts. Both
// match runtimes answer their palette text requests through this one operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/ui/geometry.h"

namespace zk::formats {
struct FontStyle;
}  // namespace zk::formats
namespace zk::match_ui_resources {
struct MatchUiResources;
}  // namespace zk::match_ui_resources
namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::match_ui {

inline constexpr std::size_t kTeamFontCount = 7;
inline constexpr std::uint8_t kFirstTeamFontSelector = 9;
inline constexpr std::string_view kPaletteFontUnavailable = "Original palette font unavailable.";
inline constexpr std::string_view kPaletteTextScaleInvalid = "The font presentation scale is invalid.";

// The fonts a running match names by selector; each may be absent.
struct PaletteTextFonts {
  const match_ui_resources::MatchUiResources* hud = nullptr;
  std::array<const formats::FontStyle*, kTeamFontCount> team{};
};

// The font a selector names, and the failure text kept for it when it is missing.
struct FoundPaletteFont {
  const formats::FontStyle* font = nullptr;
  std::optional<std::string_view> failure{};
};

// Selectors 9 to 15 look among `team` (with the failure texts of `team_failures`, which may be
// shorter or empty), the others among the palette fonts of the HUD's artwork. A selector that names
// neither, or a null `hud`, finds no font and no failure text.
[[nodiscard]] FoundPaletteFont find_palette_font(const match_ui_resources::MatchUiResources* hud,
                                                 std::span<const formats::FontStyle* const> team,
                                                 std::span<const std::optional<std::string>> team_failures,
                                                 std::uint8_t selector) noexcept;

// Draws the label in the selector's font at `scale` screen points per font pixel with its line box
// starting at `top_left`; gives the bounds of the line box and every glyph. A missing font fails with
// the failure text the HUD's artwork kept for it, or with "Original palette font unavailable.".
[[nodiscard]] std::expected<ui::Rect, base::TextError> prepare_palette_font(
    const PaletteTextFonts& fonts, const ui::Painter& painter, std::uint8_t selector,
    std::span<const std::uint8_t> label, ui::Vec2 top_left, float scale);

}  // namespace zk::match_ui
