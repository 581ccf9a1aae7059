// The comfort choices made to take effect at the start of every frame: they are published where every
// page and the match painting read them, every text style of the UI context's style is scaled to the
// chosen text size, and the widget looks switch to high contrast and back.
//
// Both changes start from copies of the style taken before the first change (the base text styles and
// the base look), so that applying a size twice never compounds and switching contrast off restores
// the exact earlier look. Frames without a change of size or contrast leave the style untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/frontend_settings/comfort_display.h"
#include "zk/ui/geometry.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::frontend_ui {

inline constexpr std::string_view kAppliedTextPercentKey = "comfort-applied-text-percent";
inline constexpr std::string_view kBaseTextStylesKey = "comfort-base-text-styles";
inline constexpr std::string_view kAppliedContrastKey = "comfort-applied-contrast";
inline constexpr std::string_view kBaseVisualsKey = "comfort-base-visuals";

// The high-contrast colours and widths.
inline constexpr ui::Color32 kContrastWhite = ui::Color32::rgba(255, 255, 255, 255);
inline constexpr ui::Color32 kContrastYellow = ui::Color32::rgba(255, 221, 0, 255);
inline constexpr ui::Color32 kContrastBlack = ui::Color32::rgba(0, 0, 0, 255);
inline constexpr ui::Color32 kContrastSelectionFill = ui::Color32::rgba(0, 64, 160, 255);
inline constexpr ui::Color32 kContrastScrollTrack = ui::Color32::rgba(24, 24, 24, 255);
inline constexpr float kContrastMinimumStroke = 1.5F;
inline constexpr float kContrastHoveredStroke = 2.0F;
inline constexpr float kContrastPressedStroke = 3.0F;
inline constexpr float kContrastFocusStroke = 3.0F;

// The context style's text styles as they were before the first text-size change.
using BaseTextStyles = std::vector<std::pair<std::string, ui::FontId>>;

// The look fields of the context style that high contrast replaces, as they were before the first
// contrast change: the widget looks, the focus ring, the selection, the window and popup fill, the
// scroll track and the override text colour.
struct ComfortLook {
  ui::WidgetLooks widgets{};
  ui::Stroke focus_stroke{};
  ui::SelectionLook selection{};
  ui::Color32 window_fill{};
  ui::Color32 thin_scroll_track{};
  std::optional<ui::Color32> override_text_color{};
};

[[nodiscard]] ComfortLook comfort_look_of(const ui::Style& style);
void write_comfort_look(ui::Style& style, const ComfortLook& look);
// The base look with the high-contrast replacements; corner radii and the selection's stroke stay.
[[nodiscard]] ComfortLook high_contrast_look(const ComfortLook& base);

// The root frame's first step of every frame: publishes the comfort choices with the text size of
// the live scale, then brings the context style's text sizes and contrast in line with them.
void apply_comfort_to_style(const ui::UiContext& context,
                            const frontend_settings::ComfortDisplayState& state);

}  // namespace zk::frontend_ui
