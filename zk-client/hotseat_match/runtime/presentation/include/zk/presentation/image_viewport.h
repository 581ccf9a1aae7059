// The image viewport panel: a pannable, zoomable view of one picture (a texture of known pixel size)
// driven by a camera, and the row of view controls that goes with it. The view keeps the camera's
// viewport in step with its own size, pans by drag and by the arrow keys, zooms with Alt and the
// wheel, and turns a Ctrl-click into a picture pixel. The scene and resource previews draw through
// it; the camera is the caller's and is the panel's whole state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/presentation/camera_step.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

namespace zk::presentation {

// Each arrow key pans the view by this many points.
inline constexpr double kImageViewArrowPan = 32.0;
// Alt+wheel multiplies the zoom by exp(delta / this).
inline constexpr double kImageViewWheelScale = 200.0;
// A picked pixel lies at most this far from the picture's corner on each axis.
inline constexpr std::uint32_t kMaxPickedPixel = 32767;
inline constexpr std::string_view kOnePixelZoomText = "1\u00d7 pixels";
inline constexpr std::string_view kPixelScaleText = "Pixel scale";
inline constexpr std::string_view kPixelScaleLabel =
    "Physical pixels per world/image pixel. Fit can show the whole image below this range.";

struct ImageViewport {
  ui::Rect picture{};  // where the picture lies on screen, in points
  ui::Response response;
};

struct PaintedImageViewport {
  ui::Response response;
  ui::Rect picture{};
  std::optional<std::array<std::uint16_t, 2>> pixel;  // the picture pixel a Ctrl-click picked
};

// Allocates the view (each side at least 1 point), measures it into the camera, applies drag, arrow
// keys and Alt+wheel, paints the background and returns where the picture lies.
[[nodiscard]] ImageViewport image_viewport(ui::Ui& ui, CameraView& camera, float width, float height,
                                           std::string_view label, ui::Color32 background, bool focusable,
                                           bool drag_pans);

// The focusable, drag-panned view with the texture painted into it and a Ctrl-click picked.
[[nodiscard]] PaintedImageViewport paint_image_viewport(ui::Ui& ui, bool smooth, CameraView& camera,
                                                        ui::TextureId texture, float width, float height,
                                                        ui::Color32 background, std::string_view label);

// The Fit button, "1× pixels", the two filtering modes, the "Pixel scale" slider and the status line.
void image_view_controls(ui::Ui& ui, CameraView& camera, std::string_view fit_text,
                         std::string_view classic_text, std::string_view smooth_text);

// The sampling options the texture is drawn with: the texture registry's, else what the camera
// samplers last applied to it, else none.
[[nodiscard]] std::optional<ui::TextureOptions> texture_sampler_options(const ui::UiContext& context,
                                                                        ui::TextureId texture);

// The picture pixel under `point`: the picture rectangle and the visible one must have a positive
// size and hold the point (left and top edges in, right and bottom out), and the pixel must lie
// below the world size and at most 32,767 on each axis.
[[nodiscard]] std::optional<std::array<std::uint16_t, 2>> image_pixel_at(const ui::Rect& picture,
                                                                         const ui::Rect& visible,
                                                                         std::uint32_t world_width,
                                                                         std::uint32_t world_height,
                                                                         ui::Vec2 point) noexcept;

// "Display scale: {:.0}% · Pixel scale: {:.2}×".
[[nodiscard]] std::string image_view_status_text(const CameraView& camera);

// The zoom cap of the camera: 16, or 255 with the extended range.
[[nodiscard]] double image_view_zoom_cap(const CameraView& camera) noexcept;

}  // namespace zk::presentation
