// The world camera of a match view: how a world of whole world pixels is fitted or zoomed into a
// viewport of UI points, where it lies, how far it may be panned and how screen points map back to
// the world. The record is plain data and is copied freely; no operation fails: a request with an
// unusable value leaves the camera as it was.
//
// Three units meet here: world pixels, points (the viewport, the pan and all screen positions) and
// physical pixels (points times pixels per point). A zoom is always physical pixels per world pixel.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/ui/texture_filter.h"

namespace zk::presentation {

// The smallest zoom a request may set, and the caps without and with the extended zoom range.
inline constexpr double kMinCameraZoom = 0.25;
inline constexpr double kCameraZoomCap = 16.0;
inline constexpr double kExtendedCameraZoomCap = 255.0;
// The zoom of a camera focused on the active tumbet, and how far above its position it looks.
inline constexpr double kActiveTumbetZoom = 4.0;
inline constexpr double kActiveTumbetLift = 32.0;

// `Fit` follows the viewport; `Fixed` keeps its zoom in physical pixels per world pixel.
struct CameraZoomMode {
  enum class Kind : std::uint8_t { Fit, Fixed };
  Kind kind = Kind::Fit;
  double zoom = 1.0;  // Fixed only

  [[nodiscard]] static CameraZoomMode fit() noexcept { return {}; }
  [[nodiscard]] static CameraZoomMode fixed(double zoom) noexcept { return {Kind::Fixed, zoom}; }
  friend bool operator==(const CameraZoomMode&, const CameraZoomMode&) = default;
};

// A world-pixel area to which the view centre is confined.
struct FocusBounds {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  friend bool operator==(const FocusBounds&, const FocusBounds&) = default;
};

struct CameraView {
  CameraZoomMode zoom_mode{};
  std::optional<FocusBounds> focus_bounds{};
  std::uint32_t world_width = 0;
  std::uint32_t world_height = 0;
  double viewport_width = 0.0;
  double viewport_height = 0.0;
  double pixels_per_point = 1.0;
  double zoom_factor = 1.0;
  // Offset in points of the world's centre from the viewport's centre.
  std::array<double, 2> pan{};
  // Set: zooms are used as they are and the origin is not snapped to physical pixels.
  bool smooth_zoom = false;
  // Set: the zoom cap is 255 and the final whole-number rounding is skipped.
  bool extended_zoom = false;
  friend bool operator==(const CameraView&, const CameraView&) = default;
};

// The world's rectangle in the viewport, in points: world point p is drawn at origin + p x scale.
struct CameraTransform {
  double origin_x = 0.0;
  double origin_y = 0.0;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const CameraTransform&, const CameraTransform&) = default;
};

// A fresh camera: fitted, centred, free, both flags clear.
[[nodiscard]] CameraView new_camera_view(std::uint32_t world_width, std::uint32_t world_height,
                                         double viewport_width, double viewport_height,
                                         double pixels_per_point) noexcept;

// The zoom the camera draws at, in physical pixels per world pixel.
[[nodiscard]] double camera_effective_zoom(const CameraView& camera) noexcept;
// Points per world pixel.
[[nodiscard]] double camera_scale(const CameraView& camera) noexcept;

[[nodiscard]] CameraTransform camera_view_transform(const CameraView& camera) noexcept;
// The world point under the viewport's centre.
[[nodiscard]] std::array<double, 2> camera_view_centre(const CameraView& camera) noexcept;
// The world point under a screen point; nothing outside the viewport or the world (edges inclusive).
[[nodiscard]] std::optional<std::array<double, 2>> camera_screen_to_world(
    const CameraView& camera, std::array<double, 2> point) noexcept;

void set_camera_viewport(CameraView& camera, double width, double height, double pixels_per_point) noexcept;
void set_camera_zoom(CameraView& camera, double zoom) noexcept;
void set_camera_integral_zoom(CameraView& camera, bool smooth) noexcept;
void focus_camera_on_point(CameraView& camera, std::array<double, 2> point) noexcept;
void clamp_camera_pan(CameraView& camera) noexcept;
// Zooms to 4 and centres 32 world pixels above the active tumbet's 16.16 position, which the caller
// reads from the engine; nothing happens without an active tumbet or for an unusable point.
void focus_camera_on_active_tumbet(CameraView& camera,
                                   std::optional<std::array<std::int32_t, 2>> active_tumbet) noexcept;

// Nearest-texel sampling unless smoothing is on and the zoom is fractional or below 1. The filter
// reaches a texture's options through `ui::texture_filter_options`.
using ui::TextureFilter;
[[nodiscard]] TextureFilter camera_texture_filter(const CameraView& camera) noexcept;

// The options the sampling below last applied to each world texture, kept in the context's typed
// widget memory under the key's widget id from frame to frame.
inline constexpr std::string_view kCameraSamplersKey = "presentation-camera-samplers";
struct AppliedCameraSamplers {
  std::map<ui::TextureId, ui::TextureOptions> options;
};

// Brings the world texture's sampling options in line with the camera, sending a one-texel update
// of `first_texel` (the colour the texture's top-left texel already has) only when the options the
// texture last got differ from the wanted ones. Main thread only.
void presentation_camera_samplers(const ui::UiContext& context, const ui::TextureHandle& texture,
                                  ui::Color32 first_texel, const CameraView& camera);

}  // namespace zk::presentation
