// How the scene preview's textures are sampled: nearest texels whenever the picture is drawn at a
// whole number of physical pixels per picture pixel (and always in classic mode), linear filtering
// for a fractional or reducing smooth zoom. The resource image preview samples its texture by the
// same rule.
#pragma once

#include <optional>

#include "zk/presentation/camera_step.h"
#include "zk/ui/texture.h"

namespace zk::scene_preview_page {

// The filter values: 1 linear, 2 nearest, and 0 the library's default (also drawn nearest).
inline constexpr std::uint8_t kDefaultFilter = 0;
inline constexpr std::uint8_t kLinearFilter = 1;
inline constexpr std::uint8_t kNearestFilter = 2;

// Without a camera: linear when the smooth choice is set, the default otherwise. In classic mode:
// nearest. In smooth mode: nearest at a whole-number zoom of at least 1, linear otherwise.
[[nodiscard]] ui::TextureOptions preview_texture_sampling(
    const std::optional<presentation::CameraView>& camera, bool smooth) noexcept;

}  // namespace zk::scene_preview_page
