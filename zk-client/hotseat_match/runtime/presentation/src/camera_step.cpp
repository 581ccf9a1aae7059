// The world camera's arithmetic and the sampling of the textures drawn through it. Every operation
// checks its inputs first and leaves the camera untouched when they are unusable, so that a frame
// with a strange viewport or a stray request never leaves a half-changed camera behind.
#include "zk/presentation/camera_step.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "zk/ui/texture_filter.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation {

namespace {

// How far a zoom may lie from a whole number and still be sampled as whole, which absorbs rounding
// from the divisions and multiplications behind it.
constexpr double kWholeZoomTolerance = 0.000001;

[[nodiscard]] double zoom_cap(const CameraView& camera) noexcept {
  return camera.extended_zoom ? kExtendedCameraZoomCap : kCameraZoomCap;
}

// The smaller quotient; a not-a-number quotient is ignored.
[[nodiscard]] double min_ignoring_nan(double a, double b) noexcept {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

// Confines without std::clamp, whose bounds must be ordered and which misbehaves on not-a-number.
[[nodiscard]] double confine(double value, double low, double high) noexcept {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

[[nodiscard]] bool finite_point(std::array<double, 2> p) noexcept {
  return std::isfinite(p[0]) && std::isfinite(p[1]);
}

// The far edges count as inside, so a point exactly at world_width passes. Infinite and
// not-a-number coordinates fail.
[[nodiscard]] bool within_world(const CameraView& camera, std::array<double, 2> p) noexcept {
  return finite_point(p) && p[0] >= 0.0 && p[1] >= 0.0 && p[0] <= camera.world_width &&
         p[1] <= camera.world_height;
}

// Only a fit with an untouched factor is plain. A fixed zoom that happens to equal the fit is not,
// and is kept as a fixed zoom across viewport changes.
[[nodiscard]] bool plain_fit(const CameraView& camera) noexcept {
  return camera.zoom_mode.kind == CameraZoomMode::Kind::Fit && camera.zoom_factor == 1.0;
}

// After a viewport or smoothing change, a camera that was not plain fit keeps the magnification and
// the world point in the middle that it had before.
void restore_after_change(CameraView& camera, bool was_plain_fit, double zoom,
                          std::array<double, 2> centre) noexcept {
  // The reset to a centred fit gives both cases a clean start. A plain fit stops there and follows
  // the new viewport, and any other camera ends up in fixed mode at its old zoom.
  camera.zoom_mode = CameraZoomMode::fit();
  camera.zoom_factor = 1.0;
  camera.pan = {0.0, 0.0};
  if (camera.focus_bounds) clamp_camera_pan(camera);
  if (was_plain_fit) return;
  // set_camera_zoom keeps the centre of the view it finds, which is now the fitted one. The saved
  // centre must therefore be applied afterwards.
  set_camera_zoom(camera, zoom);
  focus_camera_on_point(camera, centre);
}

}  // namespace

CameraView new_camera_view(std::uint32_t world_width, std::uint32_t world_height, double viewport_width,
                           double viewport_height, double pixels_per_point) noexcept {
  CameraView camera;
  camera.world_width = world_width;
  camera.world_height = world_height;
  camera.viewport_width = viewport_width;
  camera.viewport_height = viewport_height;
  camera.pixels_per_point = pixels_per_point;
  return camera;
}

// The result counts device pixels per world pixel. A 320 x 200 world in an 800 x 600 viewport at
// one pixel per point has ratios 2.5 and 3, so it fits at 2.5, or at 2 without smooth zoom, as
// long as the cap is no lower.
double camera_effective_zoom(const CameraView& camera) noexcept {
  double zoom = 0.0;
  if (camera.zoom_mode.kind == CameraZoomMode::Kind::Fixed) {
    zoom = camera.zoom_mode.zoom;
  } else {
    const double ratio = min_ignoring_nan(camera.viewport_width / camera.world_width,
                                          camera.viewport_height / camera.world_height);
    const double cap = zoom_cap(camera);
    double fit = std::min(ratio * camera.pixels_per_point, cap);
    // Two not-a-number quotients, as from an empty world in an empty viewport, pass through
    // std::min and end at the cap.
    if (std::isnan(fit)) fit = cap;
    // Fits below 1 keep their fraction, since flooring them would give a zoom of zero.
    if (!camera.smooth_zoom && fit >= 1.0) fit = std::floor(fit);
    zoom = fit * camera.zoom_factor;
  }
  // The factor can bring a fraction back, such as 2 x 1.25 = 2.5, so the product is floored again.
  // Fixed zooms are floored here too, and extended zoom skips this step.
  if (zoom >= 1.0 && !camera.smooth_zoom && !camera.extended_zoom) zoom = std::floor(zoom);
  return zoom;
}

// Zoom is in device pixels, but layout and pan are in points: zoom 3 at two pixels per point gives
// 1.5 points per world pixel.
double camera_scale(const CameraView& camera) noexcept {
  return camera_effective_zoom(camera) / camera.pixels_per_point;
}

CameraTransform camera_view_transform(const CameraView& camera) noexcept {
  const double scale = camera_scale(camera);
  const std::array<double, 2> size = {camera.world_width * scale, camera.world_height * scale};
  const std::array<double, 2> viewport = {camera.viewport_width, camera.viewport_height};
  std::array<double, 2> origin{};
  for (std::size_t axis = 0; axis < 2; ++axis) {
    // A pan of zero centres the world. One that is 640 points wide in an 800 point viewport starts
    // at 80, and a pan of 10 moves it to 90.
    double o = camera.pan[axis] + (viewport[axis] - size[axis]) / 2.0;
    // Without smooth zoom the origin snaps to the device pixel grid: at two pixels per point, 10.3
    // becomes round(20.6) / 2 = 10.5.
    if (!camera.smooth_zoom) o = std::round(o * camera.pixels_per_point) / camera.pixels_per_point;
    // With focus bounds the limits come from clamp_camera_pan instead, and the world may leave a
    // gap at the viewport's edge.
    if (!camera.focus_bounds) {
      // A world larger than the viewport must cover it; a smaller one must lie wholly inside.
      if (size[axis] > viewport[axis]) {
        o = confine(o, viewport[axis] - size[axis], 0.0);
      } else {
        o = confine(o, 0.0, viewport[axis] - size[axis]);
      }
    }
    origin[axis] = o;
  }
  return {origin[0], origin[1], size[0], size[1]};
}

// This inverts the drawn transform rather than reading the pan, so rounding and confinement of the
// origin are included.
std::array<double, 2> camera_view_centre(const CameraView& camera) noexcept {
  const CameraTransform t = camera_view_transform(camera);
  const double scale = camera_scale(camera);
  return {(camera.viewport_width / 2.0 - t.origin_x) / scale,
          (camera.viewport_height / 2.0 - t.origin_y) / scale};
}

std::optional<std::array<double, 2>> camera_screen_to_world(const CameraView& camera,
                                                            std::array<double, 2> point) noexcept {
  if (!finite_point(point) || point[0] < 0.0 || point[1] < 0.0 || point[0] > camera.viewport_width ||
      point[1] > camera.viewport_height) {
    return std::nullopt;
  }
  const CameraTransform t = camera_view_transform(camera);
  const double scale = camera_scale(camera);
  const std::array<double, 2> world = {(point[0] - t.origin_x) / scale, (point[1] - t.origin_y) / scale};
  // A point inside the viewport can still fall on the border around a small world, and it then has
  // no world position.
  if (!within_world(camera, world)) return std::nullopt;
  return world;
}

void clamp_camera_pan(CameraView& camera) noexcept {
  const double scale = camera_scale(camera);
  const std::array<double, 2> world = {static_cast<double>(camera.world_width),
                                       static_cast<double>(camera.world_height)};
  const std::array<double, 2> viewport = {camera.viewport_width, camera.viewport_height};
  for (std::size_t axis = 0; axis < 2; ++axis) {
    if (!camera.focus_bounds) {
      // Half of what overhangs the viewport may be panned each way: 1000 points in 800 allow -100
      // to 100. A world that fits gets zero and is centred.
      const double half = std::max((world[axis] * scale - viewport[axis]) / 2.0, 0.0);
      camera.pan[axis] = confine(camera.pan[axis], -half, half);
      continue;
    }
    const FocusBounds& b = *camera.focus_bounds;
    const double low = axis == 0 ? b.min_x : b.min_y;
    const double high = axis == 0 ? b.max_x : b.max_y;
    const double half_view = (viewport[axis] / scale) / 2.0;
    double centre = 0.0;
    // A view wider than the bounds can't stay inside them, so it is centred on them. This also
    // keeps the lower limit below from passing the upper one.
    if (2.0 * half_view > high - low) {
      centre = (low + high) / 2.0;
    } else {
      // The pan is turned into the world coordinate at the view's middle, confined, and turned
      // back. With world 1000, scale 2, viewport 800 and bounds 100 to 900, the centre must lie in
      // 300 to 700, so a pan of 600 (centre 200) becomes 400.
      centre = confine(world[axis] / 2.0 - camera.pan[axis] / scale, low + half_view, high - half_view);
    }
    camera.pan[axis] = scale * (world[axis] / 2.0 - centre);
  }
}

void focus_camera_on_point(CameraView& camera, std::array<double, 2> point) noexcept {
  const double scale = camera_scale(camera);
  const std::array<double, 2> world = {static_cast<double>(camera.world_width),
                                       static_cast<double>(camera.world_height)};
  // With focus bounds the point may lie outside the world, because the clamp brings the view back
  // within the bounds. Without them such a point is ignored.
  if (camera.focus_bounds && finite_point(point)) {
    camera.pan = {scale * (world[0] / 2.0 - point[0]), scale * (world[1] / 2.0 - point[1])};
    clamp_camera_pan(camera);
    return;
  }
  if (!within_world(camera, point)) return;
  const CameraTransform t = camera_view_transform(camera);
  // The shift is the distance from where the point is drawn now to the viewport's middle, so it is
  // added to the current pan rather than replacing it.
  const std::array<double, 2> shift = {camera.viewport_width / 2.0 - (scale * point[0] + t.origin_x),
                                       camera.viewport_height / 2.0 - (scale * point[1] + t.origin_y)};
  if (!finite_point(shift)) return;
  camera.pan[0] += shift[0];
  camera.pan[1] += shift[1];
  clamp_camera_pan(camera);
}

void set_camera_zoom(CameraView& camera, double zoom) noexcept {
  if (!std::isfinite(zoom) || zoom <= 0.0) return;
  const double clamped = std::clamp(zoom, kMinCameraZoom, zoom_cap(camera));
  const double scale = clamped / camera.pixels_per_point;
  // Rejects a pixel density that makes the scale zero, infinite or not a number, and a world too
  // large to measure at that scale. This must stay ahead of the first write so that a refused zoom
  // changes nothing.
  if (!std::isnormal(scale) || !std::isfinite(scale * camera.world_width) ||
      !std::isfinite(scale * camera.world_height)) {
    return;
  }
  // The centre has to be read while the old zoom and pan are still in place. A fractional zoom is
  // stored as given and floored only when camera_effective_zoom reads it.
  const std::array<double, 2> centre = camera_view_centre(camera);
  camera.zoom_mode = CameraZoomMode::fixed(clamped);
  camera.zoom_factor = 1.0;
  camera.pan = {0.0, 0.0};
  focus_camera_on_point(camera, centre);
  // focus_camera_on_point returns without clamping when it can't use the centre, and the zero pan
  // may then lie outside the focus bounds.
  clamp_camera_pan(camera);
}

void set_camera_viewport(CameraView& camera, double width, double height, double pixels_per_point) noexcept {
  // Without this return, a repeated call with the same viewport would reset the pan of a plain fit
  // camera.
  if (width == camera.viewport_width && height == camera.viewport_height &&
      pixels_per_point == camera.pixels_per_point) {
    return;
  }
  const bool was_plain_fit = plain_fit(camera);
  // Zoom and centre depend on the viewport fields, so they are measured before those are
  // overwritten.
  const double zoom = camera_effective_zoom(camera);
  const std::array<double, 2> centre = camera_view_centre(camera);
  camera.viewport_width = width;
  camera.viewport_height = height;
  camera.pixels_per_point = pixels_per_point;
  restore_after_change(camera, was_plain_fit, zoom, centre);
}

// True allows fractional zoom and false brings back whole steps. A camera at 2.5 that turns smooth
// zoom off stores 2.5 as its fixed zoom and shows 2, unless extended zoom is on.
void set_camera_integral_zoom(CameraView& camera, bool smooth) noexcept {
  if (smooth == camera.smooth_zoom) return;
  const bool was_plain_fit = plain_fit(camera);
  const double zoom = camera_effective_zoom(camera);
  const std::array<double, 2> centre = camera_view_centre(camera);
  camera.smooth_zoom = smooth;
  restore_after_change(camera, was_plain_fit, zoom, centre);
}

void focus_camera_on_active_tumbet(CameraView& camera,
                                   std::optional<std::array<std::int32_t, 2>> active_tumbet) noexcept {
  if (!active_tumbet) return;
  constexpr double kFixedOne = 65536.0;
  // Positions have 16 fraction bits, so 6553600 is world pixel 100. The lift aims the camera above
  // the position itself.
  const std::array<double, 2> point = {(*active_tumbet)[0] / kFixedOne,
                                       (*active_tumbet)[1] / kFixedOne - kActiveTumbetLift};
  // Tested before the zoom is set, so that a point the camera can't centre on doesn't change the
  // magnification either.
  if (!within_world(camera, point) && !(camera.focus_bounds && finite_point(point))) return;
  // Zoom comes first because the pan that centres a point depends on the scale.
  set_camera_zoom(camera, kActiveTumbetZoom);
  focus_camera_on_point(camera, point);
}

// Smooth zoom at 3 still samples the nearest texel, as whole steps map texels evenly onto pixels.
// Zooms of 2.5 or 0.5 blend neighbours.
TextureFilter camera_texture_filter(const CameraView& camera) noexcept {
  if (!camera.smooth_zoom) return TextureFilter::Nearest;
  const double zoom = camera_effective_zoom(camera);
  if (zoom >= 1.0 && std::abs(zoom - std::round(zoom)) < kWholeZoomTolerance) return TextureFilter::Nearest;
  return TextureFilter::Linear;
}

namespace {

constexpr std::uint8_t kClampToEdge = 0;

[[nodiscard]] bool texture_registered(const ui::UiContext& context, ui::TextureId id) {
  const auto size = ui::texture_meta(context, id);
  return size[0] != 0 || size[1] != 0;
}

}  // namespace

// The options applied to each texture are remembered in widget memory, so an upload happens only
// when they change. first_texel must be the texture's present colour at (0, 0), because that texel
// is written again to carry the options.
void presentation_camera_samplers(const ui::UiContext& context, const ui::TextureHandle& texture,
                                  ui::Color32 first_texel, const CameraView& camera) {
  const ui::TextureOptions wanted = ui::texture_filter_options(camera_texture_filter(camera), kClampToEdge);
  const ui::TextureId id = texture.id();

  // The liveness of recorded textures is read before the memory lock is taken, so that the texture
  // registry's lock and the memory lock are never held together.
  std::optional<AppliedCameraSamplers> record;
  const ui::WidgetId key = ui::widget_id_from_key(kCameraSamplersKey);
  {
    ui::WidgetMemoryGuard guard(context);
    record = guard.memory().get<AppliedCameraSamplers>(key);
  }
  AppliedCameraSamplers applied = record.value_or(AppliedCameraSamplers{});
  // The entry of a texture that is no longer registered says nothing about it any more, the given
  // texture's included: such a texture is sent its options again.
  std::erase_if(applied.options,
                [&](const auto& entry) { return !texture_registered(context, entry.first); });

  // The old options are copied out before the entry is overwritten and the record is moved back
  // into memory.
  std::optional<ui::TextureOptions> previous;
  if (auto found = applied.options.find(id); found != applied.options.end()) previous = found->second;
  applied.options[id] = wanted;
  {
    ui::WidgetMemoryGuard guard(context);
    guard.memory().put(key, std::move(applied));
  }

  if (previous && *previous == wanted) return;
  // A one-texel image at the corner delivers the new options without uploading the whole texture.
  ui::ColorImage texel = ui::color_image_new({1, 1}, {first_texel});
  ui::set_texture_image(texture, {0, 0}, std::move(texel), wanted);
}

}  // namespace zk::presentation
