// The Title screen. Its sizes are multiples of the layout unit u; the pill pulses on a 1.6-second
// cycle (still with reduced motion).
#include "title_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr std::string_view kWordmarkLetters = "PELMORA";
constexpr std::string_view kTaglineText = "A MODERN, UNOFFICIAL TUMBETS REBUILD";
// One character but three bytes in UTF-8, so code that trims it has to go by size(), not by one.
constexpr std::string_view kWordmarkSpace = "\u2009";
constexpr std::string_view kTaglineSpace = "\u200A";
constexpr std::string_view kPrompt = "Press any button";
constexpr std::string_view kVersionLine = "v0.2.3 \u00B7 Pelmora";

constexpr Color32 kTaglineColour = Color32::rgba(255, 250, 240, 217);
constexpr Color32 kVersionColour = Color32::rgba(255, 250, 240, 140);
constexpr Color32 kPillFill = Color32::rgba(20, 8, 2, 191);
constexpr Color32 kPillGold = kGold;
constexpr Color32 kPillRing = kCrimson;

constexpr float kLogoLineShare = 0.09F;
constexpr float kWordmarkSize = 3.6F;
constexpr float kWordmarkBelowLogoLine = 8.0F;
constexpr float kPromptSize = 1.6F;
constexpr float kTaglineGap = 0.2F;
constexpr float kTaglineBand = 1.6F;
constexpr float kTaglineSize = 1.0F;
constexpr float kPillBandBelowTagline = 3.2F;
constexpr float kPillCentreInBand = 2.0F;
constexpr float kPillPadX = 4.0F;
constexpr float kPillPadY = 1.6F;
constexpr float kPulseGrowth = 0.06F;
constexpr double kPulseSeconds = 1.6;
constexpr float kGlowWidth = 1.6F;
constexpr float kGlowShare = 0.35F;
// The outline, the ring and its gap are not multiplied by the layout unit, nor are the wordmark's
// outline offsets below.
constexpr float kPillOutline = 3.0F;
constexpr float kRingWidth = 2.5F;
constexpr float kRingGap = 4.0F;
constexpr float kVersionTop = 2.4F;
constexpr float kVersionBottom = 0.8F;
constexpr float kVersionSize = 0.75F;
constexpr float kOutline = 2.0F;
// About 2 divided by the square root of 2, so the diagonal copies of the outline lie as far from
// the letters as the straight ones.
constexpr float kOutlineDiagonal = 1.4F;

// Puts the space after each byte of the text, the last one included. The text must therefore be
// ASCII, as a longer UTF-8 character would be torn apart.
std::string spaced(std::string_view text, std::string_view space) {
  std::string out;
  for (const char c : text) {
    out.push_back(c);
    out.append(space);
  }
  return out;
}

Rect centred(Vec2 centre, Vec2 size) {
  return {{centre.x - size.x / 2.0F, centre.y - size.y / 2.0F},
          {centre.x + size.x / 2.0F, centre.y + size.y / 2.0F}};
}

}  // namespace

// Checks the background press first, then looks for a reason to leave, and changes state only
// after both tests. On leaving it queues one section event and one cue.
bool leave_title(MenuFrame& menu, MenuState& state, const MenuDesktopView& desktop,
                 const MenuItemResponse& start) {
  MenuFocus& focus = menu.focus;
  // The menu takes presses only while its layer is not below the floor. Otherwise a press beside
  // the pill does not end the function here, and the action flags alone decide.
  const bool live = focus.layer >= focus.floor;
  const bool primary_pressed = ui::with_input(menu.ui.context(), [](const ui::InputState& input) {
    return (input.buttons_pressed & (1U << static_cast<unsigned>(ui::PointerButton::Primary))) != 0;
  });
  // A press beside the pill belongs to the background and keeps the title.
  if (!start.hovered && primary_pressed && live) return false;
  const MenuActionFlags& a = focus.actions;
  // The flags are read through a reference into the focus, so this test has to come before they
  // are cleared.
  if (!(a.keyboard_used || a.confirm || a.back || start.activated)) return false;
  // Cleared so that the key that left the title does not also act on the screen that follows.
  clear_menu_actions(focus);
  state.title_dismissed = true;
  menu.cues.push_back(kCueActivated);
  // Three ways on: a choice already made leads to Home, untouched modern controls lead to the
  // choice screen, and changed controls count as a choice, which is recorded before going Home.
  if (state.controls_choice_done) {
    state.events.push_back({MenuRootEventKind::Section, static_cast<std::uint8_t>(MenuScreen::Home)});
  } else if (desktop.controls_equal_modern) {
    state.events.push_back(
        {MenuRootEventKind::Section, static_cast<std::uint8_t>(MenuScreen::ControlsChoice)});
  } else {
    // A player who changed the controls already has chosen.
    state.controls_choice_done = true;
    state.events.push_back({MenuRootEventKind::Section, static_cast<std::uint8_t>(MenuScreen::Home)});
  }
  return true;
}

// Drops the space after the last letter so that the measured width is that of the visible word and
// centring is exact. Seven letters and six spaces of three bytes make 25 bytes.
std::string title_wordmark() {
  std::string text = spaced(kWordmarkLetters, kWordmarkSpace);
  text.resize(text.size() - kWordmarkSpace.size());
  return text;
}

// The hair space after the last character stays and is part of the measured width.
std::string title_tagline() {
  return spaced(kTaglineText, kTaglineSpace);
}

// Lays the screen out from the top down: the tagline's place follows from the wordmark's measured
// height and the pill's from the tagline, so a change in one moves what is below it. The version
// line alone is placed from the bottom edge.
void title_screen(const WelcomeFrame& frame, MenuFrame& menu, MenuState& state,
                  const MenuDesktopView& desktop) {
  const ui::Painter& painter = *frame.painter;
  const float u = frame.unit;
  const Rect& s = frame.screen;
  const float cx = s.center().x;
  const double time = frame.clock;
  // Between 0 and 1: 0.5 at time 0, 1 at 0.4 seconds and 0 at 1.2 seconds. With reduced motion it
  // is 0, so the pill keeps its base size and has no glow.
  const float pulse =
      frame.reduced_motion
          ? 0.0F
          : 0.5F + 0.5F * static_cast<float>(std::sin(2.0 * std::numbers::pi * time / kPulseSeconds));

  const std::string wordmark = title_wordmark();
  const MenuStyleWord wordmark_style = menu_style(ui::kTransparent, kMenuHeadingStyle);
  const Vec2 wordmark_size = measure_menu_text(painter, wordmark, kWordmarkSize * u, wordmark_style);
  const MenuStyleWord prompt_style = menu_style(kCream, kMenuPlainStyle);
  const Vec2 prompt_size = measure_menu_text(painter, kPrompt, kPromptSize * u, prompt_style);

  // Without the logo artwork the wordmark stands 8 units below the logo line.
  const float logo_line = s.min.y + kLogoLineShare * s.height();
  const float wordmark_top = logo_line + kWordmarkBelowLogoLine * u;
  const float wordmark_left = cx - wordmark_size.x / 2.0F;
  const float d = kOutlineDiagonal;
  const std::array<Vec2, 8> outline{Vec2{-kOutline, 0.0F}, Vec2{kOutline, 0.0F}, Vec2{0.0F, -kOutline},
                                    Vec2{0.0F, kOutline},  Vec2{-d, -d},         Vec2{d, d},
                                    Vec2{-d, d},           Vec2{d, -d}};
  // Eight shifted copies in ink form the outline. They have to be painted before the wordmark,
  // which covers their middle.
  for (const Vec2 offset : outline) {
    paint_menu_text(painter, wordmark_left + offset.x, wordmark_top + offset.y, wordmark, kWordmarkSize * u,
                    menu_style(kInk, kMenuPlainStyle));
  }
  paint_menu_text(painter, wordmark_left, wordmark_top, wordmark, kWordmarkSize * u, wordmark_style);

  const float tagline_top = wordmark_top + wordmark_size.y + kTaglineGap * u;
  const std::string tagline = title_tagline();
  const MenuStyleWord tagline_style = menu_style(kTaglineColour, kMenuBodyStyle);
  const Vec2 tagline_size = measure_menu_text(painter, tagline, kTaglineSize * u, tagline_style);
  // Centred in a band 1.6 units high, so the text's own height does not shift the pill below,
  // which is placed from the band's top.
  paint_menu_text(painter, cx - tagline_size.x / 2.0F,
                  tagline_top + (kTaglineBand * u - tagline_size.y) / 2.0F, tagline, kTaglineSize * u,
                  tagline_style);

  const float pill_band = tagline_top + kPillBandBelowTagline * u;
  const Vec2 pill_centre{cx, pill_band + kPillCentreInBand * u};
  const float scale = 1.0F + kPulseGrowth * pulse;
  // The size without the pulse. Focus, pointer and accessibility use this steady rectangle while
  // only the drawn pill grows, by up to 6 percent.
  const Vec2 item_size{prompt_size.x + kPillPadX * u, prompt_size.y + kPillPadY * u};
  const ui::WidgetId start_id = ui::widget_id_from_key(kTitleStartKey);
  // The pill enters the focus order in each frame before it is handled as an item.
  register_focus_order(menu.focus, start_id);
  const MenuItemResponse start =
      menu_focus_item(menu, start_id, centred(pill_centre, item_size), MenuItemKind::Plain, true);
  describe_menu_widget(menu.ui, start_id, centred(pill_centre, item_size), ui::kKindButton, kPrompt, true);
  const Vec2 pill_size{item_size.x * scale, item_size.y * scale};
  const Rect pill = centred(pill_centre, pill_size);
  // Half the height as the radius makes the ends full half circles.
  const float radius = pill.height() / 2.0F;
  const std::vector<Vec2> points = rounded_rect_points(pill, radius);
  // At the top of the pulse 0.35 * 255 = 89.25 gives alpha 89; at the bottom the glow is fully
  // transparent.
  const auto glow = static_cast<std::uint8_t>(std::lround(255.0F * std::min(kGlowShare * pulse, 1.0F)));
  paint_soft_shadow(painter, points, 0.0F, kGlowWidth * u, Color32::rgba(255, 207, 63, glow));
  fill_convex_polygon(painter, points, SolidFill{kPillFill});
  stroke_closed_path(painter, points, kPillOutline, kPillGold);
  // The ring keeps its gap on each side at any pulse size, and its radius grows by the same gap,
  // so it runs parallel to the pill.
  const Rect ring{{pill.min.x - kRingGap, pill.min.y - kRingGap},
                  {pill.max.x + kRingGap, pill.max.y + kRingGap}};
  stroke_closed_path(painter, rounded_rect_points(ring, radius + kRingGap), kRingWidth, kPillRing);
  // Measured again at the pulsing size instead of scaling the first result, so the prompt stays
  // centred even if text widths do not grow evenly with size.
  const Vec2 shown = measure_menu_text(painter, kPrompt, kPromptSize * u * scale, prompt_style);
  paint_menu_text(painter, pill_centre.x - shown.x / 2.0F, pill_centre.y - shown.y / 2.0F, kPrompt,
                  kPromptSize * u * scale, prompt_style);

  const MenuStyleWord version_style = menu_style(kVersionColour, kMenuBodyStyle);
  const Vec2 version_size = measure_menu_text(painter, kVersionLine, kVersionSize * u, version_style);
  // The band reaches from 2.4 to 0.8 units above the bottom edge and is 1.6 units high; the line
  // is centred in it.
  const float band_top = s.max.y - kVersionTop * u;
  const float band_height = (kVersionTop - kVersionBottom) * u;
  paint_menu_text(painter, cx - version_size.x / 2.0F, band_top + (band_height - version_size.y) / 2.0F,
                  kVersionLine, kVersionSize * u, version_style);

  // Comes last, so the frame that leaves the title is still painted whole. It needs the pill's
  // response from above to tell a press on the pill from one beside it.
  leave_title(menu, state, desktop, start);
}

}  // namespace zk::menu
