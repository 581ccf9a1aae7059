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

// Given when a font was found for the selector but the selector lies outside the drawable range.
constexpr std::string_view kPtBadSelector = "Unproved original font selector.";

// The selector's font, or the sentence that tells why it cannot be drawn. The palette text knows no
// failure texts of the team fonts.
[[nodiscard]] std::expected<const formats::FontStyle*, base::TextError> pt_font(const PaletteTextFonts& fonts,
                                                                                std::uint8_t selector) {
  // The empty failure list means that a missing team font is reported with the general
  // kPaletteFontUnavailable text, while the HUD's own failure for a selector is passed on.
  const FoundPaletteFont found = find_palette_font(fonts.hud, fonts.team, {}, selector);
  if (found.font != nullptr) return found.font;
  return std::unexpected(base::TextError(found.failure.value_or(kPaletteFontUnavailable)));
}

}  // namespace

// Team selectors are answered from the two team lists alone, even when the HUD is null; other
// selectors go to the HUD resources. A null font without a failure means that no reason is known.
FoundPaletteFont find_palette_font(const match_ui_resources::MatchUiResources* hud,
                                   std::span<const formats::FontStyle* const> team,
                                   std::span<const std::optional<std::string>> team_failures,
                                   std::uint8_t selector) noexcept {
  if (selector >= kFirstTeamFontSelector && selector < kFirstTeamFontSelector + kTeamFontCount) {
    const std::size_t k = selector - kFirstTeamFontSelector;
    // Either list may be shorter than kTeamFontCount: an index past its end counts as no font or
    // no failure and is not read.
    FoundPaletteFont found{k < team.size() ? team[k] : nullptr, std::nullopt};
    if (k < team_failures.size() && team_failures[k]) found.failure = *team_failures[k];
    return found;
  }
  if (hud == nullptr) return FoundPaletteFont{};
  return FoundPaletteFont{match_ui_resources::palette_font(*hud, selector),
                          match_ui_resources::palette_font_failure(*hud, selector)};
}

// The checks run in the order font, glyph mapping, scale, selector range, so a call with several
// faults reports the first of these.
std::expected<ui::Rect, base::TextError> prepare_palette_font(const PaletteTextFonts& fonts,
                                                              const ui::Painter& painter,
                                                              std::uint8_t selector,
                                                              std::span<const std::uint8_t> label,
                                                              ui::Vec2 top_left, float scale) {
  const formats::FontStyle* font = ZK_TRY(pt_font(fonts, selector));
  // Only a mapping failure matters here; the run that gets painted comes from the layout below.
  const GlyphRun mapped = ZK_TRY(map_font_glyphs(*font, label));
  static_cast<void>(mapped);
  // The first test refuses NaN and the infinities, the second zero and negative scales.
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
