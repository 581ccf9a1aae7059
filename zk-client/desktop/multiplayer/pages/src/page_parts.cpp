// The shared parts of the multiplayer pages. Each takes the memory lock only around its own reads
// and writes, never while it calls into a widget that may take it again.
#include "zk/multiplayer_pages/page_parts.h"

#include "list_well.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/hint_footer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

#include "zk/base/ascii.h"

namespace zk::multiplayer_pages {

namespace {

using detail::inset;
using detail::kWellFill;
// Holds the widgets and input rules that the multiplayer pages have in common: text field, chat
// log, hints and the press and double press of a row. What must outlast a frame, such as when the
// pointer came to rest or where the last press fell, is kept in the context's widget memory under
// fixed or derived keys. store_hints_allowed writes the flags that offer_multiplayer_hint reads
// later. Functions that need input copy it out first and only then take the memory lock.
constexpr std::array<ui::Color32, 10> kChatColours = {
    ui::Color32::rgba(0, 0, 0, 255),     ui::Color32::rgba(0, 128, 0, 255),
    ui::Color32::rgba(144, 112, 0, 255), ui::Color32::rgba(0, 0, 192, 255),
    ui::Color32::rgba(96, 96, 96, 255),  ui::Color32::rgba(58, 26, 8, 255),
    ui::Color32::rgba(31, 122, 42, 255), ui::Color32::rgba(144, 112, 0, 255),
    ui::Color32::rgba(31, 79, 176, 255), ui::Color32::rgba(96, 96, 96, 255)};

constexpr ui::Color32 kTooltipFill = ui::Color32::rgba(255, 255, 225, 255);
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
// Tooltips are painted above the pop-up layer.
constexpr std::uint8_t kTooltipLayerOrder = 3;
// Puts the box below the pointer instead of under it.
constexpr ui::Vec2 kTooltipOffset{0.0F, 20.0F};
constexpr ui::Vec2 kTooltipPadding{4.0F, 2.0F};

// All four edges count as inside, so a pointer exactly on the right or bottom border still keeps
// the hint alive.
[[nodiscard]] bool contains_with_edges(const ui::Rect& rect, ui::Vec2 point) {
  return point.x >= rect.min.x && point.x <= rect.max.x && point.y >= rect.min.y && point.y <= rect.max.y;
}

// A font set on the region's style wins; the regular body font is the fallback. Tooltips therefore
// follow the page they belong to.
[[nodiscard]] ui::FontId region_font(const ui::Ui& ui) {
  return ui.style().override_font.value_or(font_roles::regular_body_font().font);
}

// Paints the text on one line in a framed box. With the pointer at (100, 50) and a text of 80 by
// 14, the box runs from (100, 70) to (188, 88) and the text starts at (104, 72).
void paint_tooltip(const ui::Ui& ui, ui::Vec2 pointer, std::string_view text) {
  const ui::UiContext& context = ui.context();
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(context);
  if (!layout) return;
  std::shared_ptr<const ui::Galley> galley =
      layout->layout_no_wrap(std::string(base::trim_ascii_space(text)), region_font(ui), kBlack);
  if (!galley) return;
  const ui::Vec2 size{galley->rect.width(), galley->rect.height()};
  const ui::Vec2 corner{pointer.x + kTooltipOffset.x, pointer.y + kTooltipOffset.y};
  const ui::Rect box{
      corner, {corner.x + size.x + 2.0F * kTooltipPadding.x, corner.y + size.y + 2.0F * kTooltipPadding.y}};
  const ui::LayerId layer{ui::widget_id_from_key_pair(kHintKey, "tooltip"), kTooltipLayerOrder};
  // Clipped to the whole screen and not to the calling region, so the box can reach beyond the
  // small area it explains.
  const ui::Painter painter = ui::make_painter(context, layer, ui::screen_rect(context));
  (void)ui::painter_rect_filled(painter, box, kTooltipFill);
  const ui::Stroke outline{1.0F, kBlack};
  (void)ui::painter_line_segment(painter, box.min, {box.max.x, box.min.y}, outline);
  (void)ui::painter_line_segment(painter, {box.max.x, box.min.y}, box.max, outline);
  (void)ui::painter_line_segment(painter, box.max, {box.min.x, box.max.y}, outline);
  (void)ui::painter_line_segment(painter, {box.min.x, box.max.y}, box.min, outline);
  (void)ui::painter_galley(painter, {corner.x + kTooltipPadding.x, corner.y + kTooltipPadding.y},
                           std::move(galley), kBlack);
}

}  // namespace

// A kind past the end of the table takes the first colour, so an unknown kind still gives a
// readable line and no read out of bounds.
ui::Color32 chat_line_colour(std::uint8_t kind) {
  return kind < kChatColours.size() ? kChatColours[kind] : kChatColours[0];
}

// Shows a single edit field in a child region of its own. Edits land in the caller's string, and
// the caller looks at changed in the response to learn whether to keep them. The key gives the
// region its id, so it should stay the same from frame to frame.
ui::Response multiplayer_text_field(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                    std::string_view label, std::string& text, bool enabled,
                                    std::uint64_t char_limit, std::optional<ui::Color32> cursor_colour,
                                    bool masked) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(key);
  builder.max_rect = rect;
  ui::Ui field = ui::ui_new_child(ui, builder);
  ui::ui_set_clip_rect(field, ui::rect_never_inverted(rect.intersect(ui.clip_rect())));
  frontend_controls::apply_original_visuals(field);
  // A page that draws its texts in another colour keeps it in its fields.
  if (const std::optional<ui::Color32> colour = ui.style().override_text_color)
    ui::ui_style_mut(field).override_text_color = colour;
  // The buffer refers to the caller's string and options points to the buffer, so both must
  // outlive the call to text_edit_show.
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.desired_width = rect.width();
  options.char_limit = char_limit;
  options.cursor_color = cursor_colour;
  options.masked = masked;
  if (!enabled) field.set_enabled(false);
  ui::Response response = ui::text_edit_show(field, std::move(options));
  field.set_enabled(true);
  // Done after the field is shown, because the node is found by the id in its response.
  ui::update_widget_node(ui.context(), response.id,
                         [label](ui::AccessNode& node) { node.label = std::string(label); });
  return response;
}

void multiplayer_chat_panel(ui::Ui& ui, const ui::Rect& rect, std::span<const ChatLogLine> lines) {
  frontend_controls::paint_bevel(ui.painter(), rect, true, kWellFill);
  const ui::Rect inner = inset(rect, kListInset);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(kChatKey);
  builder.max_rect = inner;
  ui::Ui panel = ui::ui_new_child(ui, builder);
  ui::ui_set_clip_rect(panel, ui::rect_never_inverted(inner.intersect(ui.clip_rect())));
  frontend_controls::apply_original_visuals(panel);
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key(kChatKey).value;
  // Maximum and minimum are both the height of the well, so the area fills it even when there are
  // few lines or none.
  area.max_height = inner.height();
  area.min_scrolled_height = inner.height();
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_thickness = kScrollBarWidth;
  (void)ui::scroll_area_show(panel, area, [&](ui::Ui& content) {
    for (const ChatLogLine& line : lines) {
      ui::WidgetText text = ui::widget_text_from_str(line.text);
      text.color = chat_line_colour(line.kind);
      (void)ui::ui_label(content, std::move(text), content.style().wrap_mode);
    }
  });
}

void store_hints_allowed(const ui::UiContext& context, HintsAllowed allowed) {
  ui::WidgetMemoryGuard guard(context);
  guard.memory().put(ui::widget_id_from_key(kHintsAllowedKey), allowed);
}

// Shows a hint over an area that is not itself a control. The first frame with the pointer inside
// stores the time, later frames measure from it, and leaving the area drops it, so coming back
// starts the wait again. The time is stored under the area's own key, so each area counts for
// itself.
void multiplayer_hint_area(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string_view text) {
  const ui::UiContext& context = ui.context();
  const ui::WidgetId id = ui::widget_id_from_key_pair(kHintKey, key);
  const ui::Response response = ui::ui_interact(ui, rect, id, ui::kSenseNone);
  hints::context_help(ui, response, text);
  const auto [now, pointer] = ui::with_input(context, [](ui::InputState& input) {
    return std::pair{input.time, input.pointer};
  });
  if (!pointer || !contains_with_edges(rect, *pointer)) {
    ui::WidgetMemoryGuard guard(context);
    (void)guard.memory().take_value<double>(id);
    return;
  }
  double start = now;
  {
    ui::WidgetMemoryGuard guard(context);
    // Keeps the earlier start if there is one. Writing the current time on each frame would
    // restart the wait for ever.
    start = guard.memory().get<double>(id).value_or(now);
    guard.memory().put(id, start);
  }
  const double rested = now - start;
  if (rested >= kHintDelaySeconds) {
    paint_tooltip(ui, *pointer, text);
    return;
  }
  // The tooltip shows when the half second is over, with no further input.
  const double wait = std::max(kHintDelaySeconds - rested, 0.0);
  // Rounded up so the repaint does not come just before the wait is over. Entering at 10.0 and
  // drawing again at 10.2 leaves 0.3 s of the half second, or 300,000,000 ns. The cap keeps the
  // nanoseconds below one full second, as the seconds part is zero.
  const auto nanos = static_cast<std::uint32_t>(std::ceil(wait * 1e9));
  ui::request_repaint_after(context, ui::RepaintDelay{0, std::min<std::uint32_t>(nanos, 999'999'999U)});
}

void offer_multiplayer_hint(ui::Ui& ui, const ui::Response& response, std::string_view text) {
  const ui::UiContext& context = ui.context();
  std::optional<HintsAllowed> allowed;
  {
    ui::WidgetMemoryGuard guard(context);
    allowed = guard.memory().get<HintsAllowed>(ui::widget_id_from_key(kHintsAllowedKey));
  }
  // Before anything has been stored, the default flags of HintsAllowed apply.
  const HintsAllowed flags = allowed.value_or(HintsAllowed{});
  const bool focused = ui::focused_widget(context) == response.id;
  if ((response.hovered && flags.hover) || (focused && flags.focus)) hints::context_help(ui, response, text);
}

// Returns the sound for a press on this widget, or nothing. The sound is due when the button goes
// down, not on the later click. One record serves all widgets, so pressing A, then B, then A again
// makes no pair: the record holds B by then.
std::optional<std::uint8_t> multiplayer_tree_press(const ui::UiContext& context, const ui::Response& response,
                                                   PressMode mode) {
  if (mode == PressMode::None || !response.interactive) return std::nullopt;
  struct Input {
    bool went_down = false;
    bool released = false;
    std::optional<ui::Vec2> pointer;
    double time = 0.0;
  };
  const Input input = ui::with_input(context, [](ui::InputState& state) {
    return Input{(state.buttons_pressed & 1U) != 0, (state.buttons_released & 1U) != 0, state.pointer,
                 state.time};
  });
  if (input.went_down && response.hovered) {
    if (!input.pointer) return std::nullopt;
    const ui::WidgetId key = ui::widget_id_from_key(kTreePressKey);
    ui::WidgetMemoryGuard guard(context);
    const std::optional<TreePressRecord> last = guard.memory().get<TreePressRecord>(key);
    const std::uint64_t frame = ui::frame_number(context);
    // A frame laid out in several passes sees its one press in each of them.
    if (last && last->frame == frame && last->widget == response.id.value) return last->sound;
    if (mode == PressMode::DoublePress && last && !last->spent && last->widget == response.id.value) {
      const double since = input.time - last->time;
      // Distances are compared as squares, which needs no root: a move of 3 by 4 gives 25, set
      // against the square of kDoublePressDistance.
      const float dx = input.pointer->x - last->pointer.x;
      const float dy = input.pointer->y - last->pointer.y;
      if (since >= 0.0 && since <= kDoublePressSeconds &&
          dx * dx + dy * dy <= kDoublePressDistance * kDoublePressDistance) {
        // The pair is spent: a third press starts over, but later passes of this frame still see it.
        guard.memory().put(key, TreePressRecord{response.id.value, input.time, *input.pointer, frame,
                                                kDoublePressSound, true});
        return kDoublePressSound;
      }
    }
    // Also reached by a press that came too late, too far away or after a spent pair. It becomes
    // the first half of a possible new pair.
    guard.memory().put(
        key, TreePressRecord{response.id.value, input.time, *input.pointer, frame, kPressSound, false});
    return kPressSound;
  }
  // A click without a button release in this frame did not come from the mouse button, so it gets
  // its sound here. A mouse click had its sound when the button went down.
  if (response.clicked && !input.released) return kPressSound;
  return std::nullopt;
}

}  // namespace zk::multiplayer_pages
