// The numeric slider. Both members run one type-independent pass over the working value in f64 and
// differ only in how the result is saturated into their number type; every input is applied to the
// working value in a fixed order (accessibility requests, pointer, keys), then stored once.
#include "zk/lists/numeric_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/trackbar.h"
#include "zk/ui/ui.h"

namespace zk::lists {

namespace {

constexpr float kSliderMinWidth = 20.0F;
constexpr float kCaptionSize = 12.0F;
constexpr double kSliderStep = 1.0;

// Rounds halves away from zero and saturates to T; NaN gives 0.
template <class T>
[[nodiscard]] T saturate(double x) {
  if (std::isnan(x)) return 0;
  const double rounded = std::round(x);
  if (rounded <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(rounded);
}

// The keys of one frame: each line counts once however many presses of its key the frame holds, and
// the second key of a line is taken only when the first had no press.
[[nodiscard]] bool apply_slider_keys(const ui::UiContext& context, double& value, double min, double max) {
  return ui::with_input(context, [&](ui::InputState& input) {
    bool edited = false;
    auto line = [&](ui::Key first, ui::Key second) {
      if (ui::consume_key(input, ui::Modifiers{}, first) > 0) return true;
      return ui::consume_key(input, ui::Modifiers{}, second) > 0;
    };
    if (line(ui::Key::ArrowLeft, ui::Key::ArrowDown)) {
      value -= kSliderStep;
      edited = true;
    }
    if (line(ui::Key::ArrowRight, ui::Key::ArrowUp)) {
      value += kSliderStep;
      edited = true;
    }
    if (ui::consume_key(input, ui::Modifiers{}, ui::Key::Home) > 0) {
      value = min;
      edited = true;
    }
    if (ui::consume_key(input, ui::Modifiers{}, ui::Key::End) > 0) {
      value = max;
      edited = true;
    }
    return edited;
  });
}

[[nodiscard]] bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

// The caption over the track, centred on the slider's rectangle in both directions.
void paint_slider_caption(const ui::Ui& ui, const ui::Rect& rect, const std::string& caption) {
  if (is_blank(caption)) return;
  const ui::Style& style = ui.style();
  const ui::Color32 color = style.override_text_color.value_or(style.widgets.noninteractive.fg_stroke.color);
  const ui::FontId font{ui::FontFamily{}, kCaptionSize};
  (void)dialog_geometry::paint_text(ui.painter(), rect.center(), dialog_geometry::kAlignCentre, caption, font,
                                    color);
}

// What one member needs to know of its number type.
struct SliderCall {
  const std::string& label;
  double current = 0.0;
  double min = 0.0;
  double max = 0.0;
  bool show_value = false;
  bool show_caption = true;
  bool clamping = false;
  double (*store)(double value, void* target) = nullptr;
  void* target = nullptr;
};

ui::Response slider_pass(ui::Ui& ui, const SliderCall& call) {
  ZK_CHECK(!(call.clamping && call.min > call.max), "a clamping slider has min <= max");
  const ui::Style& style = ui.style();
  const float width = std::max(std::min(style.slider_width, ui.available_width()), kSliderMinWidth);
  const float height = style.interact_size.y;
  const ui::WidgetId id = ui::ui_take_auto_id(ui);
  const ui::Rect rect = ui::ui_allocate_space(ui, width, height);
  ui::Response response = ui::ui_interact(ui, rect, id, ui::kSenseClickDragFocusable);

  double v = call.current;
  bool edited = false;
  if (ui.enabled() && ui::accessibility_value_request(ui, id, kSliderStep, v)) edited = true;
  if ((response.clicked || response.dragged || response.pressed) && response.hover_pos) {
    const float t = std::clamp((response.hover_pos->x - rect.min.x) / rect.width(), 0.0F, 1.0F);
    v = call.min + (call.max - call.min) * static_cast<double>(t);
    edited = true;
    ui::request_focus_and_scroll(response);
  }
  if (ui.enabled() && ui::focused_widget(ui.context()) == id &&
      apply_slider_keys(ui.context(), v, call.min, call.max)) {
    edited = true;
  }

  double stored = call.current;
  if (edited) {
    if (call.clamping) v = std::clamp(v, call.min, call.max);
    stored = call.store(v, call.target);
  }
  response.changed = stored != call.current;

  float fraction = 0.0F;
  if (call.min != call.max)
    fraction = std::clamp(static_cast<float>((stored - call.min) / (call.max - call.min)), 0.0F, 1.0F);
  ui::paint_trackbar(ui, response, rect, fraction);

  const std::string number = std::to_string(static_cast<std::int64_t>(stored));
  if (call.show_caption)
    paint_slider_caption(ui, rect, call.show_value ? call.label + " " + number : call.label);

  ui::ControlInfo info;
  info.kind = ui::kKindValue;
  info.enabled = ui.enabled();
  info.label = call.label;
  info.numeric_value = stored;
  ui::describe_widget_node(ui.context(), id, rect, std::move(info));
  const double min = call.min;
  const double max = call.max;
  ui::update_widget_node(ui.context(), id, [&](ui::AccessNode& node) {
    node.min_numeric_value = min;
    node.max_numeric_value = max;
    node.numeric_step = kSliderStep;
    node.action_increment = true;
    node.action_decrement = true;
    node.action_set_value = true;
  });
  return response;
}

template <class T>
ui::Response numeric_slider_of(ui::Ui& ui, const NumericSliderArgs<T>& args) {
  SliderCall call{args.label};
  call.current = static_cast<double>(args.value);
  call.min = static_cast<double>(args.min);
  call.max = static_cast<double>(args.max);
  call.show_value = args.show_value;
  call.show_caption = args.show_caption;
  call.clamping = args.clamping != 0;
  call.store = [](double value, void* target) {
    T& out = *static_cast<T*>(target);
    out = saturate<T>(value);
    return static_cast<double>(out);
  };
  call.target = &args.value;
  return slider_pass(ui, call);
}

}  // namespace

ui::Response numeric_slider(ui::Ui& ui, const NumericSliderArgs<std::uint8_t>& args) {
  return numeric_slider_of(ui, args);
}

ui::Response numeric_slider(ui::Ui& ui, const NumericSliderArgs<std::int32_t>& args) {
  return numeric_slider_of(ui, args);
}

}  // namespace zk::lists
