// The running match's palette text over the HUD's artwork and the team fonts.
#include "zk/match_ui/palette_text.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "zk/base/try.h"
#include "zk/formats/palette_font.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/ui/paint.h"

namespace zk::match_ui {

namespace {

constexpr std::string_view kPtBadSelector = "Unproved original font selector.";

// The selector's font, or the sentence that tells why it cannot be drawn.
[[nodiscard]] std::expected<const formats::FontStyle*, base::TextError> pt_font(const PaletteTextFonts& fonts,
                                                                                std::uint8_t selector) {
  if (selector >= kFirstTeamFontSelector && selector < kFirstTeamFontSelector + kTeamFontCount) {
    const formats::FontStyle* team = fonts.team[selector - kFirstTeamFontSelector];
    if (team == nullptr) return std::unexpected(base::TextError(kPaletteFontUnavailable));
    return team;
  }
  if (fonts.hud == nullptr || !match_ui_resources::palette_font_position(selector))
    return std::unexpected(base::TextError(kPaletteFontUnavailable));
  if (const formats::FontStyle* font = match_ui_resources::palette_font(*fonts.hud, selector)) return font;
  const std::optional<std::string_view> failure =
      match_ui_resources::palette_font_failure(*fonts.hud, selector);
  return std::unexpected(base::TextError(failure.value_or(kPaletteFontUnavailable)));
}

}  // namespace

std::expected<ui::Rect, base::TextError> prepare_palette_font(const PaletteTextFonts& fonts,
                                                              const ui::Painter& painter,
                                                              std::uint8_t selector,
                                                              std::span<const std::uint8_t> label,
                                                              ui::Vec2 top_left, float scale) {
  const formats::FontStyle* font = ZK_TRY(pt_font(fonts, selector));
  const GlyphRun mapped = ZK_TRY(map_font_glyphs(*font, label));
  static_cast<void>(mapped);
  if (!std::isfinite(scale) || !(scale > 0.0F))
    return std::unexpected(base::TextError(kPaletteTextScaleInvalid));
  if (selector < kFirstDrawableSelector || selector > kLastDrawableSelector)
    return std::unexpected(base::TextError(kPtBadSelector));
  GlyphRun run = ZK_TRY(layout_font_label(*font, painter.context, label));
  // The glyph run is painted centred, so its centre is found from the line box's top-left corner.
  const ui::Vec2 centre{top_left.x + static_cast<float>(run.advance) * scale / 2.0F,
                        top_left.y + static_cast<float>(run.height) * scale / 2.0F};
  return paint_prepared_glyphs(*font, painter, selector, std::move(run), centre, scale, font->source_palette);
}

}  // namespace zk::match_ui
