// Prompt glyphs as keycaps or pad buttons, the clickable prompt bar and the notice's announcement.
#include "zk/menu/menu_prompts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kit_shapes.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr std::size_t kPromptActions = 6;
// Per action (Confirm, Back, Extra, Help, PreviousTab, NextTab), per input mode.
constexpr std::array<std::array<std::string_view, 4>, kPromptActions> kPromptGlyphs{{
    {"Enter", "Click", "A", "\u2715"},
    {"Esc", "Right-click", "B", "\u25CB"},
    {"X", "X", "X", "\u25A1"},
    {"F1", "F1", "Y", "\u25B3"},
    {"Q", "Q", "LB", "L1"},
    {"E", "E", "RB", "R1"},
}};
// Two schemes for one button: the lettered pad has coloured circles, the symbol pad dark circles
// with coloured symbols.
struct PadColours {
  Color32 lettered_circle;
  Color32 lettered_text;
  Color32 symbol_circle;
  Color32 symbol_text;
};
// Rows match the first four actions. The two tab actions have none, because they are drawn as
// keycaps in every mode and never look up a colour here.
constexpr std::array<PadColours, 4> kPromptPadColours{{
    {Color32::rgba(60, 157, 52, 255), Color32::rgba(255, 255, 255, 255), Color32::rgba(51, 51, 51, 255),
     Color32::rgba(143, 182, 255, 255)},
    {Color32::rgba(208, 52, 44, 255), Color32::rgba(255, 255, 255, 255), Color32::rgba(51, 51, 51, 255),
     Color32::rgba(255, 125, 125, 255)},
    {Color32::rgba(45, 107, 208, 255), Color32::rgba(255, 255, 255, 255), Color32::rgba(51, 51, 51, 255),
     Color32::rgba(255, 155, 230, 255)},
    {Color32::rgba(224, 179, 31, 255), Color32::rgba(58, 26, 8, 255), Color32::rgba(51, 51, 51, 255),
     Color32::rgba(111, 224, 196, 255)},
}};

constexpr Color32 kPromptInk = kInk;
constexpr Color32 kPromptCream = kCream;
constexpr Color32 kPromptKeySide = Color32::rgba(154, 138, 112, 255);
constexpr Color32 kPromptNoticeUnder = kDarkRed;
constexpr float kKeycapText = 0.75F;
constexpr float kKeycapPadding = 0.8F;
constexpr float kKeycapSide = 1.7F;
constexpr float kKeycapRadius = 0.35F;
constexpr float kKeycapDrop = 0.18F;
constexpr float kCircleRadius = 0.85F;
constexpr float kCircleText = 1.1F * kKeycapText;
constexpr float kBarLabel = 0.9F;
constexpr std::string_view kPromptKey = "menu-prompt";
// The notice's backing: a smoke panel this far around its words, and the widest its words may stand
// (they keep this many units from the screen's sides in a narrow window).
constexpr float kNoticePadding = 1.2F;
constexpr float kNoticeRadius = 1.0F;
constexpr float kNoticeMessageWidth = 46.0F;
constexpr float kNoticeScreenMargin = 3.0F;

// The text cut at its spaces into lines no wider than `width` (a word wider than that stands on a
// line of its own); none for an empty text.
std::vector<std::string_view> wrap_words(const ui::Painter& painter, std::string_view text, float size,
                                         MenuStyleWord style, float width) {
  // The lines are views into the given text, which must stay alive and unchanged while they are in
  // use.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && text[start] == ' ') ++start;
    // Only spaces were left, so trailing spaces add no line.
    if (start >= text.size()) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    // Words join the line while it stays within the width.
    for (;;) {
      // The first word is taken unmeasured, so every pass moves forward even when that word is too
      // wide. For "one two three" with room for "one two", the end goes from 3 to 7, the try at 13
      // is too wide, and "three" starts the next line.
      if (end >= text.size()) break;
      std::size_t next = text.find(' ', end + 1);
      if (next == std::string_view::npos) next = text.size();
      // The whole line so far is measured again with the next word, spaces included, rather than
      // adding up word widths.
      if (measure_menu_text(painter, text.substr(start, next - start), size, style).x > width) break;
      end = next;
    }
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// An unknown action reads as the first row, which keeps the table lookups within bounds.
std::size_t action_row(std::uint8_t action) {
  return action < kPromptActions ? action : 0;
}
// Modes serve directly as column numbers, so the mode constants and the glyph table's columns must
// keep the same order; an unknown mode reads as the keyboard.
std::size_t mode_column(std::uint8_t mode) {
  return mode <= kInputSymbolPad ? mode : kInputKeyboard;
}

// Drops this frame's presses, releases and pointer button events, so whatever reads the input
// later in the frame sees no click. Other kinds of event stay in the queue.
void take_pointer_clicks(const ui::UiContext& context) {
  ui::with_input(context, [](ui::InputState& input) {
    input.buttons_pressed = 0;
    input.buttons_released = 0;
    std::erase_if(input.events,
                  [](const ui::InputEvent& event) { return event.kind == ui::EventKind::PointerButton; });
  });
}

}  // namespace

std::string_view prompt_glyph_text(std::uint8_t action, std::uint8_t input_mode) {
  return kPromptGlyphs[action_row(action)][mode_column(input_mode)];
}

// Pad modes show round buttons except for the two tab actions, whose two-character glyphs keep the
// keycap shape. Painting relies on this test to stay inside the four-row colour table.
bool prompt_glyph_is_circle(std::uint8_t action, std::uint8_t input_mode) {
  const std::size_t row = action_row(action);
  const std::size_t mode = mode_column(input_mode);
  return (mode == kInputLetteredPad || mode == kInputSymbolPad) &&
         row != static_cast<std::size_t>(MenuAction::PreviousTab) &&
         row != static_cast<std::size_t>(MenuAction::NextTab);
}

// Must agree with what paint_input_prompt draws, as the bar places labels and click areas by it. A
// circle is 1.7u wide, twice its radius.
float prompt_glyph_width(ui::Ui& ui, float u, std::uint8_t action, std::uint8_t input_mode) {
  if (prompt_glyph_is_circle(action, input_mode)) return kKeycapSide * u;
  const float text = measure_menu_text(ui.painter(), prompt_glyph_text(action, input_mode), kKeycapText * u,
                                       menu_style(kPromptInk, kMenuPlainStyle))
                         .x;
  // Short keys are kept at least square. With u = 20, a glyph 10 wide would need 26 and gets 34,
  // while one 80 wide gets 96.
  return std::max(text + kKeycapPadding * u, kKeycapSide * u);
}

void paint_input_prompt(ui::Ui& ui, float u, float centre_x, float centre_y, std::uint8_t action,
                        std::uint8_t input_mode) {
  const ui::Painter& painter = ui.painter();
  const std::string_view text = prompt_glyph_text(action, input_mode);
  const Vec2 centre{centre_x, centre_y};
  if (prompt_glyph_is_circle(action, input_mode)) {
    // The row is below 4 here because the circle test has ruled out the tab actions.
    const PadColours& colours = kPromptPadColours[action_row(action)];
    const bool symbols = mode_column(input_mode) == kInputSymbolPad;
    ui::painter_circle_filled(painter, centre, kCircleRadius * u,
                              symbols ? colours.symbol_circle : colours.lettered_circle);
    kit::paint_centred_text(
        painter, centre, text, kCircleText * u,
        menu_style(symbols ? colours.symbol_text : colours.lettered_text, kMenuPlainStyle));
    return;
  }
  const float width = prompt_glyph_width(ui, u, action, input_mode);
  const float height = kKeycapSide * u;
  const Rect box{{centre_x - width / 2.0F, centre_y - height / 2.0F},
                 {centre_x + width / 2.0F, centre_y + height / 2.0F}};
  // The darker side goes first, shifted down by 0.18u; the face painted over it leaves only a
  // lower rim, which gives the key its depth.
  fill_convex_polygon(painter, rounded_rect_points(kit::moved(box, 0.0F, kKeycapDrop * u), kKeycapRadius * u),
                      SolidFill{kPromptKeySide});
  fill_convex_polygon(painter, rounded_rect_points(box, kKeycapRadius * u), SolidFill{kPromptCream});
  kit::paint_centred_text(painter, centre, text, kKeycapText * u, menu_style(kPromptInk, kMenuPlainStyle));
}

// Lays the entries out from the right edge, last one first, so they read in their given order.
// Returns the clicked entry's action, or kNoMenuAction when none was clicked.
std::uint8_t paint_prompt_bar(MenuFrame& frame, const Rect& bar, std::span<const MenuPromptEntry> entries) {
  const float u = frame.unit;
  const std::uint8_t mode = frame.focus.input_mode;
  const ui::Painter& painter = frame.ui.painter();
  // The glyphs' centre line lies midway between the click area's top and bottom, which are 1.7u
  // apart, the height of a keycap.
  const float glyph_y = bar.max.y - 2.15F * u;
  const float hit_top = bar.max.y - 3.0F * u;
  const float hit_bottom = bar.max.y - 1.3F * u;
  float cursor = bar.max.x - 0.04F * bar.width();
  std::uint8_t result = kNoMenuAction;
  const MenuStyleWord label_style = menu_style(kPromptCream, kMenuBodyStyle);
  for (std::size_t n = entries.size(); n > 0; --n) {
    const std::size_t index = n - 1;
    const MenuPromptEntry& entry = entries[index];
    const auto action = static_cast<std::uint8_t>(entry.action);
    const Vec2 label = measure_menu_text(painter, entry.label, kBarLabel * u, label_style);
    const float glyph = prompt_glyph_width(frame.ui, u, action, mode);
    // Glyph, half a unit of space, then the label. With u = 20, a 34 wide glyph and a 60 wide
    // label take 104, and the next entry ends 28 further left.
    const float width = 0.5F * u + glyph + label.x;
    const float x = cursor - width;
    const Rect hit{{x, hit_top}, {cursor, hit_bottom}};
    cursor = x - 1.4F * u;
    // The NextTab entry also shows the PreviousTab glyph at its left, so one label serves both
    // keys. That extra glyph is outside the click area: clicking the entry yields NextTab only.
    if (entry.action == MenuAction::NextTab) {
      const auto previous = static_cast<std::uint8_t>(MenuAction::PreviousTab);
      const float extra = prompt_glyph_width(frame.ui, u, previous, mode);
      paint_input_prompt(frame.ui, u, x - 0.5F * u - extra / 2.0F, glyph_y, previous, mode);
      // Moves on by the extra glyph and its gap, so the usual 1.4u still separates it from the
      // entry to the left.
      cursor -= extra + 0.5F * u;
    }
    paint_input_prompt(frame.ui, u, x + glyph / 2.0F, glyph_y, action, mode);
    paint_menu_text(painter, x + glyph + 0.5F * u, glyph_y - label.y / 2.0F + 0.05F * u, entry.label,
                    kBarLabel * u, label_style);
    // The id comes from the entry's place in the list, so a prompt keeps its identity between
    // frames only while the list keeps its order.
    const ui::WidgetId id = ui::widget_id_from_key_index(kPromptKey, index);
    const ui::Response response =
        ui::ui_interact(frame.ui, hit, id, ui::Sense{ui::Sense::kClick | ui::Sense::kFocusable});
    // A prompt is a control too: it reads as the bar shows it, its key first ("F1 Start battle").
    describe_menu_widget(frame.ui, id, hit, ui::kKindButton,
                         fmt::format("{} {}", prompt_glyph_text(action, mode), entry.label), true);
    if (response.clicked) result = action;
  }
  return result;
}

// Works on the age as a fraction of kNoticeSeconds: pop in up to 0.2, settle until 0.8, then grow
// and fade. An expired age returns the default look, which callers must test for before using its
// scale or opacity.
NoticeLook menu_notice_look(double age) {
  const double a = age / kNoticeSeconds;
  // Single-precision rounding of the last frame counts as expired.
  if (a >= 0.99999997) return {};
  NoticeLook look;
  look.expired = false;
  if (a < 0.2) {
    // A negative age is held at the start of the pop, at scale 0.3 and fully transparent.
    const double e = std::max(a, 0.0) / 0.2;
    const double k = 1.0 - std::min(e, 1.0);
    // Eases out from 0.3 to 1.05, fast at first: halfway through this phase the scale is already
    // about 1.0 while the opacity is 0.5.
    look.scale = static_cast<float>(0.3 + 0.75 * (1.0 - k * k * k * k));
    look.opacity = static_cast<float>(std::min(e, 1.0));
  } else if (a < 0.8) {
    // Drifts from 1.05 back to 1.0, so the scale joins the neighbouring phases without a jump.
    look.scale = static_cast<float>(1.05 - 0.05 * (a - 0.2) / 0.6);
    look.opacity = 1.0F;
  } else {
    const double e = a - 0.8;
    // Grows from 1.0 towards 1.2 as the opacity falls to 0; at 0.9 the scale is 1.1 and the
    // opacity 0.5.
    look.scale = static_cast<float>(1.0 + e);
    look.opacity = static_cast<float>(1.0 - 5.0 * e);
  }
  look.opacity = std::clamp(look.opacity, 0.0F, 1.0F);
  return look;
}

// Paints the notice while it lasts and clears it once expired, so later frames leave at the first
// test. The time it was shown must come from the same clock as frame.motion.time.
void paint_menu_notice(MenuFrame& frame, const Rect& screen) {
  MenuNotice& notice = frame.notice;
  if (notice.title.empty() && notice.message.empty()) return;
  const NoticeLook look = menu_notice_look(frame.motion.time - notice.shown_at);
  if (look.expired) {
    notice = MenuNotice{};
    return;
  }
  // Clicks are taken only while a notice is up; the frame in which it expires has already returned
  // and leaves them alone.
  take_pointer_clicks(frame.ui.context());
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const std::uint8_t alpha = kit::alpha_of(look.opacity);
  // The words keep inside the screen: the title shrinks when it would pass its sides and the message
  // wraps, so that nothing of a long sentence is cut in a narrow window.
  const float room = std::max(screen.width() - 2.0F * (kNoticeScreenMargin + kNoticePadding) * u, u);
  const MenuStyleWord plain = menu_style(kPromptCream, kMenuPlainStyle);
  // The animation works through the font size, so the title is measured and centred afresh each
  // frame. A title already limited by the room does not grow past it.
  const float size = shrink_to_fit(4.2F * u * look.scale, room, [&](float s) {
    return measure_menu_text(painter, notice.title, s, plain).x;
  });
  const Vec2 title = measure_menu_text(painter, notice.title, size, plain);
  const float x = screen.center().x - title.x / 2.0F;
  const float y = screen.min.y + 0.42F * screen.height() - title.y / 2.0F;
  const MenuStyleWord body = menu_style(kit::with_alpha(kPromptCream, alpha), kMenuBodyStyle);
  // The message keeps its size and wrap width during the animation, so its line breaks do not
  // shift as the title scales.
  const std::vector<std::string_view> lines =
      wrap_words(painter, notice.message, 1.2F * u, body, std::min(room, kNoticeMessageWidth * u));
  // Starts from the title's width so that the backing covers whichever is wider, title or message.
  float widest = title.x;
  float line_height = 0.0F;
  for (const std::string_view line : lines) {
    const Vec2 m = measure_menu_text(painter, line, 1.2F * u, body);
    widest = std::max(widest, m.x);
    line_height = std::max(line_height, m.y);
  }
  // A message's first line is centred in a band 2 u high whose top lies 0.2 u below the title; the
  // lines after it follow at their own height.
  const float band_top = y + title.y + 0.2F * u;
  const float bottom =
      lines.empty() ? y + title.y + 0.25F * u
                    : band_top + u + line_height / 2.0F + static_cast<float>(lines.size() - 1) * line_height;

  // The backing keeps the words legible over whatever page lies under them.
  const Rect backing{{screen.center().x - widest / 2.0F - kNoticePadding * u, y - kNoticePadding * u},
                     {screen.center().x + widest / 2.0F + kNoticePadding * u, bottom + kNoticePadding * u}};
  // The panel's own alpha is multiplied by the notice's opacity, so it fades with the words and
  // never gets denser than kSmoke.
  fill_convex_polygon(painter, rounded_rect_points(backing, kNoticeRadius * u),
                      SolidFill{kit::with_alpha(kSmoke, kit::alpha_of(look.opacity * kSmoke.a() / 255.0F))});

  // The title is built up from back to front: four ink copies form an outline, the red copy shows
  // below, and the cream face comes last so that it covers them.
  const MenuStyleWord ink = menu_style(kit::with_alpha(kPromptInk, alpha), kMenuPlainStyle);
  for (const Vec2 offset : {Vec2{-2.0F, 0.0F}, Vec2{2.0F, 0.0F}, Vec2{0.0F, -2.0F}, Vec2{0.0F, 2.0F}})
    paint_menu_text(painter, x + offset.x, y + offset.y, notice.title, size, ink);
  paint_menu_text(painter, x, y + 0.25F * u, notice.title, size,
                  menu_style(kit::with_alpha(kPromptNoticeUnder, alpha), kMenuPlainStyle));
  paint_menu_text(painter, x, y, notice.title, size,
                  menu_style(kit::with_alpha(kPromptCream, alpha), kMenuPlainStyle));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    kit::paint_centred_text(painter, {screen.center().x, band_top + u + static_cast<float>(i) * line_height},
                            lines[i], 1.2F * u, body);
  }
}

}  // namespace zk::menu
