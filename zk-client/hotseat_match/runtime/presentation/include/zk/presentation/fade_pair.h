// The fade pair of one frame: the outer fade, which darkens everything the scene takes from game
// palettes, and the whiteout, which first brightens the water colours. Both are 16.16 factors kept
// within 0..1. The pair is also the key under which the presentation textures are cached: they are
// shaded for one pair at a time and shaded again only when the pair changes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "zk/base/fixed.h"

namespace zk::presentation {

struct FadePair {
  std::int32_t outer_fade = 0;
  std::int32_t whiteout = 0;
  friend bool operator==(const FadePair&, const FadePair&) = default;
};

// The pair with both factors clamped to 0..0x10000, so that a fade source that overshoots still
// darkens to black at most and never brightens.
[[nodiscard]] constexpr FadePair clamped_fade_pair(std::int64_t outer_fade, std::int64_t whiteout) noexcept {
  constexpr std::int64_t kOne = base::Fixed::kRawOne;
  return FadePair{static_cast<std::int32_t>(std::clamp<std::int64_t>(outer_fade, 0, kOne)),
                  static_cast<std::int32_t>(std::clamp<std::int64_t>(whiteout, 0, kOne))};
}

}  // namespace zk::presentation
