// The sampling rule of the preview textures. A whole-number zoom is told apart from a fractional one
// with a small tolerance, so that a zoom that is 2 in all but its last bits still draws sharp.
#include "zk/scene_preview_page/scene_preview_textures.h"

#include <cmath>

namespace zk::scene_preview_page {

namespace {
constexpr double kWholeZoomTolerance = 1e-6;
}  // namespace

ui::TextureOptions preview_texture_sampling(const std::optional<presentation::CameraView>& camera,
                                            bool smooth) noexcept {
  const auto both = [](std::uint8_t filter) { return ui::TextureOptions{filter, filter, 0}; };
  if (!camera) return both(smooth ? kLinearFilter : kDefaultFilter);
  if (!camera->smooth_zoom) return both(kNearestFilter);
  const double zoom = presentation::camera_effective_zoom(*camera);
  const bool whole = zoom >= 1.0 && std::fabs(zoom - std::round(zoom)) < kWholeZoomTolerance;
  return both(whole ? kNearestFilter : kLinearFilter);
}

}  // namespace zk::scene_preview_page
