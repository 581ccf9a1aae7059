/*
 * Builds a dialog over two steps of a frame, because its real size is known only after its content
 * has been drawn. The constructor places the window by the size stored in widget memory, paints
 * the backdrop and reserves a paint slot; `finish` then measures the content, stores the new size
 * and fills that slot. The stored size and the presence record are the state that links one frame
 * to the next. `original_modal_frame` runs the steps in their required order: construct, draw the
 * content, finish, then test for dismissal.
 */
#include "zk/frontend_controls/classic_modal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "zk/frontend_controls/frame_bound.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_controls {
namespace {

constexpr ui::Vec2 kDefaultSize = kModalDefaultSize;
// Lower bound of the size that `finish` remembers, so a dialog with little or no content still
// stores a usable size.
constexpr ui::Vec2 kSmallestSize{80.0F, 32.0F};
constexpr float kScreenMargin = kModalScreenMargin;
constexpr std::uint8_t kLayerOrder = 2;

// Halves away from zero, as std::round does.
float to_pixels(float value, float scale) {
  return std::round(value * scale) / scale;
}

float up_to_pixels(float value, float scale) {
  // Rounding up keeps the stored size from falling below the measured one. At scale 1.5, 100.1
  // points are 150.15 pixels; this gives 151 pixels, where `to_pixels` would give 150 and cut a
  // little off.
  return std::ceil(value * scale) / scale;
}

}  // namespace

ClassicModalIds::ClassicModalIds(ui::WidgetId window)
    : ClassicModalIds(window, ui::widget_id_with_key(window, "content")) {}

ClassicModalIds::ClassicModalIds(ui::WidgetId window, ui::WidgetId content)
    : window(window),
      presence(ui::widget_id_with_key(window, "modal-presence")),
      size(ui::widget_id_with_key(window, "modal-size")),
      backdrop(ui::widget_id_with_key(window, "backdrop")),
      content(content) {}

ui::Vec2 classic_modal_size(std::optional<ui::Vec2> measured, const ui::Rect& screen) {
  ui::Vec2 size = measured.value_or(kDefaultSize);
  // The upper limit is applied first and the floor of 1 last, so a tiny screen cannot yield a
  // negative size. On an 800 x 600 screen a measured 900 x 300 becomes 776 x 300; on a screen 20
  // points wide the limit is -4 and the width becomes 1.
  size.x = std::max(std::min(size.x, screen.width() - 2.0F * kScreenMargin), 1.0F);
  size.y = std::max(std::min(size.y, screen.height() - 2.0F * kScreenMargin), 1.0F);
  return size;
}

// The context is kept by reference and must outlive this object. The steps run in painting order:
// backdrop, reserved frame slot, content.
ClassicModal::ClassicModal(const ui::UiContext& context, const ClassicModalIds& ids,
                           const ClassicModalLook& look)
    : context_(context), ids_(ids), look_(look), layer_{ids.window, kLayerOrder} {
  first_frame_ = note_window_presence(context, ids.presence);
  ui::set_modal_layer(context, layer_);

  const ui::Rect screen = ui::screen_rect(context);
  const float scale = ui::display_scale(context);
  std::optional<ui::Vec2> measured;
  {
    const ui::WidgetMemoryGuard guard(context);
    measured = ui::widget_state_get_vec2(guard.memory(), ids.size);
  }
  // Kept as measured, not as limited to the screen, because `finish` compares it with the next raw
  // measurement. With the limited size, content 900 points wide on an 800-point screen would
  // compare 776 with 900 every frame and ask for repaints without end.
  placed_by_ = measured;
  const ui::Vec2 size = classic_modal_size(measured, screen);
  // Centred and then rounded to whole pixels: the default 480 x 240 on an 800 x 600 screen starts
  // at (160, 180).
  const ui::Vec2 top_left{to_pixels(screen.min.x + (screen.width() - size.x) / 2.0F, scale),
                          to_pixels(screen.min.y + (screen.height() - size.y) / 2.0F, scale)};

  const ui::Painter backdrop_painter = ui::make_painter(context, layer_, screen);
  static_cast<void>(ui::painter_rect_filled(backdrop_painter, screen, look.backdrop));
  // Covers the whole screen, including the area under the window, so a click alone does not show
  // that it fell outside; `clicked_outside` also checks the pointer against the frame.
  backdrop_ = ui::context_interact(context, screen, screen, ids.backdrop, ui::Sense{ui::Sense::kClick}, true,
                                   layer_, {});
  // An empty shape holds the frame's place between the backdrop and the content. Added only in
  // `finish`, the frame's fill would be painted over the content.
  frame_slot_ = ui::painter_add(backdrop_painter, ui::Shape{ui::NoopShape{}});

  // For the default size on an 800 x 600 screen the window's own bottom is 420, and the content
  // may run down to 588. This widens only the room offered; the frame still follows what the
  // content used.
  const float bottom = look.reaches_screen_bottom
                           ? std::max(top_left.y + size.y, screen.max.y - kScreenMargin)
                           : top_left.y + size.y;
  ui::UiBuilder builder;
  builder.id = ids.content;
  builder.layer = layer_;
  builder.max_rect = ui::Rect{{top_left.x + look.inner_margin, top_left.y + look.inner_margin},
                              {top_left.x + size.x - look.inner_margin, bottom - look.inner_margin}};
  builder.disabled = look.disabled;
  content_.emplace(ui::ui_new(context, ids.content, builder));
}

ui::Rect ClassicModal::finish() {
  const float scale = ui::display_scale(context_);
  const float margin = look_.inner_margin;
  const ui::Rect used = content_->used_rect();
  const ui::Rect frame{{used.min.x - margin, used.min.y - margin},
                       {used.max.x + margin, used.max.y + margin}};
  {
    // The minimum and the rounding apply to the remembered size only; the returned frame stays
    // exact. At scale 1 a frame of 300.3 x 20 is remembered as 301 x 32.
    const ui::Vec2 measured{up_to_pixels(std::max(frame.width(), kSmallestSize.x), scale),
                            up_to_pixels(std::max(frame.height(), kSmallestSize.y), scale)};
    {
      const ui::WidgetMemoryGuard guard(context_);
      ui::widget_state_put_vec2(guard.memory(), ids_.size, measured);
    }
    // The placement is settled once the size measured equals the size the window was placed by.
    if (!placed_by_ || *placed_by_ != measured) ui::request_repaint(context_);
  }
  // The reserved slot is filled in both cases; without a painted frame it gets a shape with
  // default colour and stroke. The inside stroke keeps the outline within the measured rectangle.
  const ui::Shape shape =
      look_.painted_frame
          ? ui::Shape{ui::RectShape{frame,
                                    {},
                                    content_->style().window_fill,
                                    content_->style().widgets.noninteractive.bg_stroke,
                                    ui::StrokeKind::Inside}}
          : ui::Shape{ui::RectShape{frame, {}, ui::Color32{}, ui::Stroke{}, ui::StrokeKind::Inside}};
  ui::painter_set(context_, frame_slot_, shape);
  ui::set_layer_rect(context_, layer_, frame);
  return frame;
}

bool ClassicModal::clicked_outside(const ui::Rect& frame) const {
  return !first_frame_ && backdrop_.clicked && pointer_outside(frame);
}

bool ClassicModal::pointer_outside(const ui::Rect& frame) const {
  const auto pointer = ui::with_input(context_, [](ui::InputState& input) { return input.pointer; });
  // A missing pointer counts as outside.
  return !pointer || !frame.contains(*pointer);
}

// Without this, a dialog dismissed and opened again in the very next frame would look like one
// still showing, and `first_frame` would stay false.
void ClassicModal::forget_presence() const {
  const ui::WidgetMemoryGuard guard(context_);
  static_cast<void>(guard.memory().take_value<std::array<std::uint64_t, 2>>(ids_.presence));
}

void ClassicModal::forget_size() const {
  const ui::WidgetMemoryGuard guard(context_);
  static_cast<void>(guard.memory().take_value<ui::Vec2>(ids_.size));
}

bool consume_escape(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    return ui::consume_key(input, ui::Modifiers{}, ui::Key::Escape) > 0;
  });
}

ModalFrameOutcome original_modal_frame(const ui::UiContext& context, std::string_view key,
                                       const std::function<void(ui::Ui& content)>& content,
                                       const ClassicModalLook& look) {
  ClassicModal modal(context, ClassicModalIds(ui::widget_id_from_key(key)), look);
  apply_original_visuals(modal.content());
  if (content) content(modal.content());
  ModalFrameOutcome outcome;
  outcome.frame = modal.finish();
  outcome.first_frame = modal.first_frame();
  // Escape is taken after the content, so a field of the dialog sees it first, and before any
  // dialog drawn later in the frame or the page behind can; the click that opened the dialog never
  // closes it.
  if (consume_escape(context)) {
    // Escape wins when both dismissals fall in the same frame.
    outcome.dismissal = ModalDismissal::Escape;
  } else if (modal.clicked_outside(outcome.frame)) {
    outcome.dismissal = ModalDismissal::Outside;
  }
  // Has to come after `finish`, which stores the size anew in each frame and would undo an earlier
  // forgetting.
  if (outcome.dismissed()) {
    modal.forget_presence();
    modal.forget_size();
  }
  outcome.hover = ui::ui_region_response(modal.content());
  return outcome;
}

}  // namespace zk::frontend_controls
