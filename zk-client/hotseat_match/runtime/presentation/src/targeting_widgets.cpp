// The targeting panel's controls. Each draws a framed text: a dark frame, lighter while hovered or
// focused, the selection fill while selected, and a greyed look when its region is disabled.
#include "targeting_widgets.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "zk/base/crash.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"

namespace zk::presentation::targeting_widgets {

namespace {

constexpr ui::Vec2 kTwPadding{6.0F, 3.0F};
constexpr float kTwBoxSide = 10.0F;
constexpr float kTwBoxSpacing = 4.0F;
constexpr float kTwEntryMinWidth = 48.0F;
constexpr std::uint32_t kTwDecimal = 10;
const ui::Color32 kTwFill = ui::Color32::rgba(60, 60, 60, 255);
const ui::Color32 kTwHoverFill = ui::Color32::rgba(90, 90, 90, 255);
const ui::Color32 kTwSelectedFill = ui::Color32::rgba(0, 92, 170, 255);
const ui::Color32 kTwDisabledFill = ui::Color32::rgba(45, 45, 45, 255);
const ui::Color32 kTwDisabledText = ui::Color32::rgba(128, 128, 128, 255);
const ui::Color32 kTwBoxFill = ui::Color32::rgba(255, 255, 255, 255);
const ui::Color32 kTwCheckColour = ui::Color32::rgba(0, 0, 0, 255);
const ui::Stroke kTwFocusStroke{1.0F, ui::Color32::rgba(255, 255, 255, 255)};

enum class TwIndicator : std::uint8_t { kNone, kCheckBox };

struct TwLook {
  bool selected = false;
  TwIndicator indicator = TwIndicator::kNone;
  bool checked = false;
};

[[nodiscard]] std::shared_ptr<const ui::Galley> tw_galley(const ui::Ui& ui, std::string text,
                                                          ui::Color32 colour) {
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(ui.context());
  ZK_CHECK(layout != nullptr, "a text layout is installed before the targeting panel draws");
  return layout->layout_no_wrap(std::move(text), ui::FontId{}, colour);
}

[[nodiscard]] ui::Color32 tw_text_colour(const ui::Ui& ui) {
  return ui.enabled() ? ui.style().block.text_color : kTwDisabledText;
}

// Allocates, interacts and paints one framed text; the caller describes it.
ui::Response tw_framed(ui::Ui& ui, ui::WidgetId id, std::string text, const TwLook& look, float min_width,
                       ui::Sense sense) {
  const ui::Color32 colour = tw_text_colour(ui);
  std::shared_ptr<const ui::Galley> galley = tw_galley(ui, std::move(text), colour);
  const float indicator = look.indicator == TwIndicator::kNone ? 0.0F : kTwBoxSide + kTwBoxSpacing;
  const float width = std::max(galley->rect.width() + indicator + 2.0F * kTwPadding.x, min_width);
  const float height = std::max(galley->rect.height(), kTwBoxSide) + 2.0F * kTwPadding.y;
  const ui::Rect rect = ui::ui_allocate_space(ui, width, height);
  ui::Response response = ui::ui_interact(ui, rect, id, sense);
  const bool focused = ui::response_has_focus(response);

  ui::Color32 fill = kTwFill;
  if (!ui.enabled()) {
    fill = kTwDisabledFill;
  } else if (look.selected) {
    fill = kTwSelectedFill;
  } else if (response.hovered || focused) {
    fill = kTwHoverFill;
  }
  ui::painter_rect_filled(ui.painter(), rect, fill);
  if (focused) {
    ui::RectShape ring;
    ring.rect = ui::Rect{{rect.min.x + 1.0F, rect.min.y + 1.0F}, {rect.max.x - 1.0F, rect.max.y - 1.0F}};
    ring.stroke = kTwFocusStroke;
    ui::painter_add(ui.painter(), ui::Shape{ring});
  }
  float text_x = rect.min.x + kTwPadding.x;
  if (look.indicator == TwIndicator::kCheckBox) {
    const ui::Vec2 box_min{text_x, rect.center().y - kTwBoxSide * 0.5F};
    const ui::Rect box = ui::Rect::from_min_size(box_min, {kTwBoxSide, kTwBoxSide});
    ui::painter_rect_filled(ui.painter(), box, ui.enabled() ? kTwBoxFill : kTwDisabledText);
    if (look.checked) {
      const ui::Vec2 c = box.center();
      const ui::Stroke mark{2.0F, kTwCheckColour};
      ui::painter_line_segment(ui.painter(), {c.x - 3.0F, c.y}, {c.x - 1.0F, c.y + 2.0F}, mark);
      ui::painter_line_segment(ui.painter(), {c.x - 1.0F, c.y + 2.0F}, {c.x + 3.0F, c.y - 2.0F}, mark);
    }
    text_x += indicator;
  }
  const ui::Vec2 text_at{text_x, rect.center().y - galley->rect.height() * 0.5F};
  ui::painter_galley(ui.painter(), text_at, std::move(galley), colour);
  return response;
}

void tw_describe(const ui::Ui& ui, const ui::Response& response, std::string label, ui::WidgetKind kind,
                 std::uint8_t selected) {
  ui::ControlInfo info;
  info.label = std::move(label);
  info.enabled = ui.enabled();
  info.kind = kind;
  info.selected = selected;
  ui::describe_widget_node(ui.context(), response.id, response.rect, std::move(info));
}

// The keys and text the focused entry takes this frame.
struct TwEntryInput {
  std::string digits;
  std::size_t backspaces = 0;
  std::size_t ups = 0;
  std::size_t downs = 0;
};

TwEntryInput tw_take_entry_input(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    TwEntryInput taken;
    for (const ui::InputEvent& event : input.events) {
      if (event.kind != ui::EventKind::Text) continue;
      for (const char c : event.text) {
        if (c >= '0' && c <= '9') taken.digits.push_back(c);
      }
    }
    taken.backspaces = ui::consume_key(input, ui::Modifiers{}, ui::Key::Backspace);
    taken.ups = ui::consume_key(input, ui::Modifiers{}, ui::Key::ArrowUp);
    taken.downs = ui::consume_key(input, ui::Modifiers{}, ui::Key::ArrowDown);
    return taken;
  });
}

[[nodiscard]] std::uint32_t tw_edited_value(std::uint32_t value, const TwEntryInput& input, std::uint32_t min,
                                            std::uint32_t max) {
  // Every step is clamped at once, so that the value stays small while it is typed.
  for (std::size_t i = 0; i < input.backspaces; ++i) value /= kTwDecimal;
  for (const char c : input.digits) {
    value = std::min<std::uint32_t>(value * kTwDecimal + static_cast<std::uint32_t>(c - '0'), max);
  }
  value = std::clamp<std::uint32_t>(value, min, max);
  for (std::size_t i = 0; i < input.ups && value < max; ++i) ++value;
  for (std::size_t i = 0; i < input.downs && value > min; ++i) --value;
  return value;
}

}  // namespace

ui::Response push_button(ui::Ui& ui, std::string_view text) {
  const ui::WidgetId id = ui::widget_id_with_key(ui.id(), text);
  ui::Response response = tw_framed(ui, id, std::string(text), TwLook{}, 0.0F, ui::kSenseClickFocusable);
  tw_describe(ui, response, std::string(text), ui::kKindButton, 2);
  return response;
}

ui::Response popup_row(ui::Ui& ui, bool selected, std::string_view text) {
  const ui::WidgetId id = ui::widget_id_with_key(ui.id(), text);
  TwLook look;
  look.selected = selected;
  ui::Response response = tw_framed(ui, id, std::string(text), look, 0.0F, ui::kSenseClickFocusable);
  tw_describe(ui, response, std::string(text), ui::kKindRadio, selected ? 1 : 0);
  return response;
}

ui::Response toggle_button(ui::Ui& ui, std::string_view text, bool& flag) {
  const ui::WidgetId id = ui::widget_id_with_key(ui.id(), text);
  TwLook look;
  look.indicator = TwIndicator::kCheckBox;
  look.checked = flag;
  ui::Response response = tw_framed(ui, id, std::string(text), look, 0.0F, ui::kSenseClickFocusable);
  if (response.clicked) {
    flag = !flag;
    response.changed = true;
  }
  tw_describe(ui, response, std::string(text), ui::kKindCheckBox, flag ? 1 : 0);
  return response;
}

ui::Response numeric_entry(ui::Ui& ui, std::string_view key, std::uint16_t& value, std::uint16_t min,
                           std::uint16_t max) {
  const ui::WidgetId id = ui::widget_id_with_key(ui.id(), key);
  const bool focused = ui::focused_widget(ui.context()) == id;
  std::uint32_t next = std::clamp<std::uint32_t>(value, min, max);
  if (focused && ui.enabled()) next = tw_edited_value(next, tw_take_entry_input(ui.context()), min, max);
  ui::Response response =
      tw_framed(ui, id, std::to_string(next), TwLook{}, kTwEntryMinWidth, ui::kSenseClickFocusable);
  if (response.clicked) ui::request_focus(ui.context(), id);
  if (next != value) {
    value = static_cast<std::uint16_t>(next);
    response.changed = true;
  }
  ui::ControlInfo info;
  info.label = std::string(key);
  info.numeric_value = static_cast<double>(value);
  info.value_text = std::to_string(value);
  info.enabled = ui.enabled();
  info.kind = ui::kKindValue;
  ui::describe_widget_node(ui.context(), response.id, response.rect, std::move(info));
  return response;
}

ui::Ui wrapping_row(ui::Ui& parent, bool disabled) {
  ui::UiBuilder builder;
  builder.layout = 0;
  builder.wrap = true;
  builder.disabled = disabled;
  return ui::ui_new_child(parent, builder);
}

ui::Ui child_region(ui::Ui& parent, ui::WidgetId id, bool disabled) {
  ui::UiBuilder builder;
  builder.id = id;
  builder.layout = parent.vertical() ? 1 : 0;
  builder.disabled = disabled;
  return ui::ui_new_child(parent, builder);
}

void end_region(ui::Ui& parent, const ui::Ui& child) {
  const ui::Rect used = child.used_rect();
  const ui::Vec2 at = parent.cursor();
  static_cast<void>(
      ui::ui_allocate_space(parent, std::max(0.0F, used.max.x - at.x), std::max(0.0F, used.max.y - at.y)));
}

void keep_visible(const ui::Ui& region, const ui::Response& response) {
  const bool focused = ui::response_has_focus(response);
  const ui::Rect clip = region.clip_rect();
  const bool inside = clip.contains(response.rect.min) && clip.contains(response.rect.max);
  if (response.gained_focus || (focused && !inside)) ui::scroll_to_response(response, 1);
}

}  // namespace zk::presentation::targeting_widgets
