// The filter choice of a texture and its byte in the texture options, as the renderer reads it.
#pragma once

#include <cstdint>

#include "zk/ui/texture.h"

namespace zk::ui {

// How a texture is sampled where it is drawn larger or smaller than its pixels.
enum class TextureFilter : std::uint8_t { Linear = 0, Nearest = 1 };
// The filter bytes of the options as the renderer reads them: 1 samples linearly and every other
// value the nearest texel. 2 is the nearest filter's own value, which the renderer also draws through
// its pixel-art program so that texel edges stay sharp at a fractional zoom; 0 is the options'
// default.
inline constexpr std::uint8_t kLinearTextureFilter = 1;
inline constexpr std::uint8_t kNearestTextureFilter = 2;

// The filter's byte in the options. Every filter choice reaches the options through here: the
// enumerators' own numbers are not the renderer's.
[[nodiscard]] constexpr std::uint8_t texture_filter_byte(TextureFilter filter) noexcept {
  return filter == TextureFilter::Linear ? kLinearTextureFilter : kNearestTextureFilter;
}

// Options that magnify and minify by the filter and wrap by the wrap mode.
[[nodiscard]] constexpr TextureOptions texture_filter_options(TextureFilter filter,
                                                              std::uint8_t wrap_mode = 0) noexcept {
  const std::uint8_t byte = texture_filter_byte(filter);
  return TextureOptions{byte, byte, wrap_mode};
}

}  // namespace zk::ui
