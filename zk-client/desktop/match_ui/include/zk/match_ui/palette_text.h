// The running match's palette text: a label drawn as a bare glyph run in the font a selector names,
// in the font's own source colours, its line box starting at a top-left point. Selectors 1 to 8 and
// 16 to 27 name the palette fonts of the HUD's artwork, 9 to 15 the match's seven team fonts. Both
// match runtimes answer their palette text requests through this one operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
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

// Draws the label in the selector's font at `scale` screen points per font pixel with its line box
// starting at `top_left`; gives the bounds of the line box and every glyph. A missing font fails with
// the failure text the HUD's artwork kept for it, or with "Original palette font unavailable.".
[[nodiscard]] std::expected<ui::Rect, base::TextError> prepare_palette_font(
    const PaletteTextFonts& fonts, const ui::Painter& painter, std::uint8_t selector,
    std::span<const std::uint8_t> label, ui::Vec2 top_left, float scale);

}  // namespace zk::match_ui
