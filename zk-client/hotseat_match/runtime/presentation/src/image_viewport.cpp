// The image viewport panel. The view measures itself into the camera before anything reads the
// camera, so that a resized window is fitted in the same frame; the keys and the wheel act only on a
// view the user is working with (focused, or under the pointer with Alt alone), and the wheel's
// scroll is taken so that no scroll area around the view moves as well.
#include "zk/presentation/image_viewport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "zk/presentation/presentation_helpers.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/trackbar.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::presentation {
namespace {

constexpr std::uint8_t kIvScrollCentre = 1;
constexpr float kIvSliderHeight = 18.0F;
constexpr float kIvSliderMinWidth = 20.0F;
constexpr float kIvSliderMaxWidth = 160.0F;
// The slider takes the width left in the row less this margin, held between the minimum and the
// maximum: 200 points available give a slider of 140, while 50 available would give -10 and so 20.
constexpr float kIvSliderMargin = 60.0F;
constexpr double kIvSliderSteps = 100.0;

bool no_modifier(const ui::Modifiers& m) noexcept {
  return !m.alt && !m.ctrl && !m.shift && !m.mac_cmd && !m.command;
}

// The arrow keys pressed this frame, each at most once, in the order left, right, up, down.
std::array<bool, 4> arrows_pressed(const ui::InputState& input) {
  constexpr std::array<ui::Key, 4> kKeys = {ui::Key::ArrowLeft, ui::Key::ArrowRight, ui::Key::ArrowUp,
                                            ui::Key::ArrowDown};
  std::array<bool, 4> pressed{};
  for (const ui::InputEvent& event : input.events) {
    if (event.kind != ui::EventKind::Key || !event.pressed) continue;
    // A flag is set rather than a count raised, so several repeat events of one held key within a
    // frame still move the view by a single step.
    for (std::size_t k = 0; k < kKeys.size(); ++k)
      if (event.key == kKeys[k]) pressed[k] = true;
  }
  return pressed;
}

// A focused widget that lies partly outside the visible area is scrolled into view.
void scroll_into_view_when_focused(const ui::Ui& ui, const ui::Response& response) {
  if (!ui::response_has_focus(response)) return;
  const ui::Rect& clip = ui.clip_rect();
  const ui::Rect& r = response.rect;
  // A widget larger than the clip cannot pass this test, so it asks to be scrolled on each frame
  // that it has the focus.
  const bool visible =
      r.min.x >= clip.min.x && r.min.y >= clip.min.y && r.max.x <= clip.max.x && r.max.y <= clip.max.y;
  if (!visible) ui::scroll_to_response(response, kIvScrollCentre);
}

ui::Response iv_button(ui::Ui& ui, std::string_view text) {
  ui::Response response = ui::text_button(ui, text);
  scroll_into_view_when_focused(ui, response);
  return response;
}

// The logarithmic "Pixel scale" slider over the effective zoom; the new zoom when it changed.
std::optional<double> pixel_scale_slider(ui::Ui& ui, const CameraView& camera) {
  // The track is even in the logarithm of the zoom, so equal distances along it multiply the zoom
  // by equal ratios. With a range of 0.25 to 16, for instance, the middle of the track would give
  // 2, the geometric mean, and not 8.125.
  const double cap = image_view_zoom_cap(camera);
  const double low = std::log(kMinCameraZoom);
  const double high = std::log(cap);
  // The effective zoom may lie outside the slider's range. The clamped copy is both the starting
  // value and what the result is compared with at the end, so merely drawing the slider does not
  // pull such a camera into the range.
  const double zoom = std::clamp(camera_effective_zoom(camera), kMinCameraZoom, cap);
  const float width =
      std::clamp(ui.available_width() - kIvSliderMargin, kIvSliderMinWidth, kIvSliderMaxWidth);
  auto [rect, response] = ui::allocate_sized_response(
      ui, width, kIvSliderHeight, ui::Sense{ui::Sense::kClick | ui::Sense::kDrag | ui::Sense::kFocusable});
  double value = zoom;
  // The key step is a fixed amount of zoom, one hundredth of the range, and not a fixed ratio. On
  // the logarithmic track one key press therefore moves the slider further near the low end than
  // near the high end.
  const double step = (cap - kMinCameraZoom) / kIvSliderSteps;
  // The width is divided by below, so a slider without width ignores the pointer. A click sets the
  // value from the pointer's position just as a drag does.
  if ((response.dragged || response.clicked) && rect.width() > 0.0F) {
    const std::optional<ui::Vec2> at =
        ui::with_input(ui.context(), [](const ui::InputState& input) { return input.pointer; });
    if (at) {
      const double t = std::clamp(static_cast<double>((at->x - rect.min.x) / rect.width()), 0.0, 1.0);
      value = std::exp(low + t * (high - low));
    }
  }
  if (ui::response_has_focus(response)) {
    ui::with_input(ui.context(), [&](ui::InputState& input) {
      // Unlike the panning arrows, every press event counts here, repeats included, and they apply
      // in the order they came: Home followed by the right arrow ends one step above the minimum.
      for (const ui::InputEvent& event : input.events) {
        if (event.kind != ui::EventKind::Key || !event.pressed) continue;
        if (event.key == ui::Key::ArrowLeft || event.key == ui::Key::ArrowDown) value -= step;
        if (event.key == ui::Key::ArrowRight || event.key == ui::Key::ArrowUp) value += step;
        if (event.key == ui::Key::Home) value = kMinCameraZoom;
        if (event.key == ui::Key::End) value = cap;
      }
    });
  }
  static_cast<void>(ui::accessibility_value_request(ui, response.id, step, value));
  // The steps above may run past either end, so the value is brought back into the range before it
  // is painted, described and returned.
  value = std::clamp(value, kMinCameraZoom, cap);
  const float fraction =
      static_cast<float>((std::log(std::clamp(value, kMinCameraZoom, cap)) - low) / (high - low));
  ui::paint_trackbar(ui, response, rect, fraction);
  ui::ControlInfo info;
  info.label = std::string(kPixelScaleLabel);
  info.numeric_value = value;
  info.value_text = fmt::format("{:.2f}", value);
  info.enabled = ui.enabled();
  info.kind = ui::kKindValue;
  ui::describe_widget_node(ui.context(), response.id, rect, std::move(info));
  scroll_into_view_when_focused(ui, response);
  // The exact comparison of doubles works because an untouched value is still a plain copy of the
  // zoom. The caller sets the camera's zoom only when it gets a value back.
  if (value != zoom) return value;
  return std::nullopt;
}

}  // namespace

// The slider and the wheel both take their upper limit from here, so that they agree on how far a
// view can be enlarged.
double image_view_zoom_cap(const CameraView& camera) noexcept {
  return camera.extended_zoom ? kExtendedCameraZoomCap : kCameraZoomCap;
}

std::optional<std::array<std::uint16_t, 2>> image_pixel_at(const ui::Rect& picture, const ui::Rect& visible,
                                                           std::uint32_t world_width,
                                                           std::uint32_t world_height,
                                                           ui::Vec2 point) noexcept {
  // A not-a-number or infinite coordinate would make the comparisons and the division below
  // meaningless, so one bad value among the ten gives no pixel.
  const float values[] = {picture.min.x, picture.min.y, picture.max.x, picture.max.y, visible.min.x,
                          visible.min.y, visible.max.x, visible.max.y, point.x,       point.y};
  for (const float v : values)
    if (!std::isfinite(v)) return std::nullopt;
  if (!(picture.width() > 0.0F && picture.height() > 0.0F && visible.width() > 0.0F &&
        visible.height() > 0.0F))
    return std::nullopt;
  // The right and bottom edges are outside. A point exactly on the maximum edge would map to
  // column world_width, one past the last.
  const auto inside = [&point](const ui::Rect& r) {
    return point.x >= r.min.x && point.x < r.max.x && point.y >= r.min.y && point.y < r.max.y;
  };
  if (!inside(picture) || !inside(visible)) return std::nullopt;
  // The point's share of the picture's width is scaled to the world's. With a picture from 100 to
  // 300, a world 400 pixels wide and a point at 150.5, 50.5 / 200 * 400 gives column 101.
  const double px = std::floor(static_cast<double>(point.x - picture.min.x) / picture.width() * world_width);
  const double py =
      std::floor(static_cast<double>(point.y - picture.min.y) / picture.height() * world_height);
  // Rounding can still carry a point just inside the edge to the world's full size, and a world
  // without width or height has no pixel at all, so both are refused here. The upper limit applies
  // before the values are narrowed to 16 bits.
  if (!(px >= 0.0 && py >= 0.0) || px >= world_width || py >= world_height || px > kMaxPickedPixel ||
      py > kMaxPickedPixel) {
    return std::nullopt;
  }
  return std::array<std::uint16_t, 2>{static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py)};
}

std::string image_view_status_text(const CameraView& camera) {
  // A camera whose scale is not positive, as before its first measurement, is reported as 100%; a
  // scale of 1.5 reads 150%.
  const double display = camera.pixels_per_point > 0.0 ? camera.pixels_per_point * 100.0 : 100.0;
  return fmt::format("Display scale: {:.0f}% \u00b7 Pixel scale: {:.2f}\u00d7", display,
                     camera_effective_zoom(camera));
}

ImageViewport image_viewport(ui::Ui& ui, CameraView& camera, float width, float height,
                             std::string_view label, ui::Color32 background, bool focusable, bool drag_pans) {
  // The steps change the camera first and read its transform last, so the returned picture already
  // reflects this frame's size, drag, keys and wheel. The picture itself is left to the caller,
  // which gets its rectangle in screen points; that rectangle may reach beyond the view.
  const ui::UiContext& context = ui.context();
  const ui::Sense sense{ui::Sense::kClick | ui::Sense::kDrag | (focusable ? ui::Sense::kFocusable : 0u)};
  auto [rect, response] =
      ui::allocate_sized_response(ui, std::max(width, 1.0F), std::max(height, 1.0F), sense);
  ui::ControlInfo info;
  info.label = std::string(label);
  info.enabled = ui.enabled();
  info.kind = ui::kKindImage;
  ui::describe_widget_node(context, response.id, rect, std::move(info));

  // 2. Measure.
  if (const auto scale =
          checked_presentation_scale(static_cast<double>(rect.width()), static_cast<double>(rect.height()),
                                     static_cast<double>(ui::display_scale(context)))) {
    // The camera is written and a repaint asked for only on a change. Asking on each frame would
    // keep the interface repainting without end. When the measurement is refused, the camera keeps
    // its former size.
    if ((*scale)[0] != camera.viewport_width || (*scale)[1] != camera.viewport_height ||
        (*scale)[2] != camera.pixels_per_point) {
      set_camera_viewport(camera, (*scale)[0], (*scale)[1], (*scale)[2]);
      ui::request_repaint(context);
    }
  }
  // 3. A click focuses the view.
  if (focusable && response.clicked) ui::request_focus_and_scroll(response);
  // 4. Dragging pans.
  if (drag_pans && response.dragged && std::isfinite(response.drag_delta.x) &&
      std::isfinite(response.drag_delta.y)) {
    // The pan is in the same points as the drag. Both deltas were checked first because a
    // not-a-number, once added to the stored pan, would stay in it through all later additions.
    camera.pan[0] += static_cast<double>(response.drag_delta.x);
    camera.pan[1] += static_cast<double>(response.drag_delta.y);
    clamp_camera_pan(camera);
  }
  const bool focused = ui::response_has_focus(response);
  ui::with_input(context, [&](ui::InputState& input) {
    // 5. The arrow keys, once each, in a fixed order.
    if (focused && no_modifier(input.modifiers) && input.focused) {
      const std::array<bool, 4> pressed = arrows_pressed(input);
      // The left arrow adds to the pan, with the same sign as a drag to the right: the picture
      // moves right and uncovers what lies on its left.
      const std::array<std::array<double, 2>, 4> moves = {{{kImageViewArrowPan, 0.0},
                                                           {-kImageViewArrowPan, 0.0},
                                                           {0.0, kImageViewArrowPan},
                                                           {0.0, -kImageViewArrowPan}}};
      for (std::size_t k = 0; k < moves.size(); ++k) {
        if (!pressed[k]) continue;
        camera.pan[0] += moves[k][0];
        camera.pan[1] += moves[k][1];
        // Clamping after each key makes the order count. With left and right pressed together at
        // the limit for left, the left step is lost and the right step then applies in full,
        // instead of the two cancelling.
        clamp_camera_pan(camera);
      }
    }
    // 6. Alt and the wheel zoom about the view's centre; the scroll is taken.
    const ui::Modifiers& m = input.modifiers;
    if (response.hovered && m.alt && !m.ctrl && !m.shift && !m.command) {
      const float delta = input.raw_scroll.y;
      // Both scroll values are cleared before the test for zero, so smoothed scroll that carries
      // on into a frame without new wheel movement is taken too.
      input.raw_scroll.y = 0.0F;
      input.smooth_scroll.y = 0.0F;
      if (delta != 0.0F) {
        // The exponential makes wheel steps multiply: a delta equal to the scale enlarges by about
        // 2.718, and the opposite delta undoes it. Starting from the effective zoom lets a fitted
        // view continue from the size it shows.
        const double zoom =
            std::exp(static_cast<double>(delta) / kImageViewWheelScale) * camera_effective_zoom(camera);
        set_camera_zoom(camera, std::clamp(zoom, kMinCameraZoom, image_view_zoom_cap(camera)));
      }
    }
  });
  // 7. Where the picture lies.
  const CameraTransform transform = camera_view_transform(camera);
  double x = static_cast<double>(rect.min.x) + transform.origin_x;
  double y = static_cast<double>(rect.min.y) + transform.origin_y;
  if (!camera.smooth_zoom && camera.pixels_per_point > 0.0) {
    // Without smooth zoom the picture's corner is moved to a whole device pixel, so that texels
    // line up with the screen. At 1.5 pixels a point, 10.4 becomes 15.6, rounds to 16 and returns
    // as about 10.67. The size is not rounded.
    x = std::round(x * camera.pixels_per_point) / camera.pixels_per_point;
    y = std::round(y * camera.pixels_per_point) / camera.pixels_per_point;
  }
  const ui::Rect picture{{static_cast<float>(x), static_cast<float>(y)},
                         {static_cast<float>(x + transform.width), static_cast<float>(y + transform.height)}};
  // 8. The background, and the focus outline.
  ui::painter_rect_filled(ui.painter(), rect, background);
  if (focused) {
    ui::RectShape outline;
    outline.rect = rect;
    outline.stroke = ui.style().focus_stroke;
    ui::painter_add(ui.painter(), ui::Shape{outline});
    scroll_into_view_when_focused(ui, response);
  }
  return ImageViewport{picture, std::move(response)};
}

PaintedImageViewport paint_image_viewport(ui::Ui& ui, bool smooth, CameraView& camera, ui::TextureId texture,
                                          float width, float height, ui::Color32 background,
                                          std::string_view label) {
  // This comes before the view is laid out, because the layout depends on whether the zoom is
  // smooth.
  set_camera_integral_zoom(camera, smooth);
  ImageViewport view = image_viewport(ui, camera, width, height, label, background, true, true);
  PaintedImageViewport out{view.response, view.picture, std::nullopt};
  // An enlarged picture can be much bigger than its view, so the texture is clipped to the part of
  // the view that is visible.
  const ui::Rect clip = view.response.rect.intersect(ui.clip_rect());
  // 3. A Ctrl-click, newest event first.
  if (view.response.clicked) {
    ui::with_input(ui.context(), [&](const ui::InputState& input) {
      if (!input.focused) return;
      for (auto it = input.events.rbegin(); it != input.events.rend(); ++it) {
        const ui::InputEvent& event = *it;
        // The release of the primary button is what counts, and the modifiers tested below are
        // those recorded with that event, not the ones held when the frame runs.
        if (event.kind != ui::EventKind::PointerButton || event.pressed ||
            event.button != ui::PointerButton::Primary) {
          continue;
        }
        const ui::Modifiers& m = event.modifiers;
        if (!m.ctrl || m.alt || m.shift || m.mac_cmd) continue;
        const auto inside = [&event](const ui::Rect& r) {
          return event.pos.x >= r.min.x && event.pos.x < r.max.x && event.pos.y >= r.min.y &&
                 event.pos.y < r.max.y;
        };
        // A release outside the picture or the visible area is passed over and the next older one
        // is tried. The first that lies inside ends the search, even if no pixel comes of it.
        if (!inside(view.picture) || !inside(ui.clip_rect())) continue;
        out.pixel =
            image_pixel_at(view.picture, ui.clip_rect(), camera.world_width, camera.world_height, event.pos);
        break;
      }
    });
  }
  // 4. The texture, clipped to the view.
  const ui::Painter painter = ui::make_painter(ui.context(), ui.painter().layer, clip);
  ui::painter_image(painter, texture, view.picture, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}},
                    ui::Color32::rgba(255, 255, 255, 255));
  return out;
}

void image_view_controls(ui::Ui& ui, CameraView& camera, std::string_view fit_text,
                         std::string_view classic_text, std::string_view smooth_text) {
  if (iv_button(ui, fit_text).clicked) {
    camera.zoom_factor = 1.0;
    camera.zoom_mode = CameraZoomMode::fit();
    camera.pan = {0.0, 0.0};
    // A pan of zero is left as it is unless the camera has focus bounds, which may call for
    // another position.
    if (camera.focus_bounds) clamp_camera_pan(camera);
  }
  if (iv_button(ui, kOnePixelZoomText).clicked) set_camera_zoom(camera, 1.0);
  bool smooth = camera.smooth_zoom;
  ui::Response classic = ui::selectable_label(ui, ui::widget_text_from_str(classic_text), !smooth);
  scroll_into_view_when_focused(ui, classic);
  if (classic.clicked && smooth) smooth = false;
  ui::Response smooth_label = ui::selectable_label(ui, ui::widget_text_from_str(smooth_text), smooth);
  scroll_into_view_when_focused(ui, smooth_label);
  // The camera still holds the old mode here. If both labels report a click in one frame, the one
  // that differs from that old mode wins, so the mode changes at most once.
  if (smooth_label.clicked && !camera.smooth_zoom) smooth = true;
  // The mode is applied before the slider and the status text, so both show the zoom that results
  // from it.
  set_camera_integral_zoom(camera, smooth);
  static_cast<void>(ui::ui_label(ui, std::string(kPixelScaleText)));
  if (const std::optional<double> zoom = pixel_scale_slider(ui, camera)) set_camera_zoom(camera, *zoom);
  static_cast<void>(ui::ui_label(ui, image_view_status_text(camera)));
}

std::optional<ui::TextureOptions> texture_sampler_options(const ui::UiContext& context,
                                                          ui::TextureId texture) {
  // The context's own record of the texture comes first; the samplers noted under the camera key
  // are consulted only when it has none. A texture known to neither gives nothing.
  if (auto options = ui::texture_options(context, texture)) return options;
  const ui::WidgetMemoryGuard guard(context);
  const auto applied = guard.memory().get<AppliedCameraSamplers>(ui::widget_id_from_key(kCameraSamplersKey));
  if (!applied) return std::nullopt;
  const auto found = applied->options.find(texture);
  if (found == applied->options.end()) return std::nullopt;
  return found->second;
}

}  // namespace zk::presentation
