// The per-tick steps of the scene details and clouds. A detail falls with the rule of the falling
// environment particles (its seeded phase is its share of the horizontal velocity, its period its
// cycle's step); a cloud drifts with the rule of the presentation's drift list.
#include "zk/presentation/scene_advance.h"

#include <algorithm>

#include "zk/presentation/scene_seeding.h"
#include "zk/presentation/theme_artwork.h"

namespace zk::presentation {
namespace {

// Scene details and clouds move in place by one tick in 16.16 fixed point.
// advance_scene_placements runs the details first, then the clouds if the artwork holds them, and
// both wrap horizontally through sa_wrap. Sums are formed in 64 bits and cut back to a word by
// sa_word. The details share one generator state, so their order in the span decides which random
// values each one receives.
constexpr std::int64_t kSaOne = 65536;
constexpr std::int64_t kSaHalf = kSaOne / 2;
// A velocity keeps 0.8 of itself each tick.
constexpr std::int64_t kSaKeep = 52428;
constexpr std::int64_t kSaWindShare = 10;
constexpr std::int64_t kSaPeriodShare = 50;
constexpr std::uint32_t kSaCycleMask = 0xFFFF;

// Keeps the low 32 bits, so a value past the signed range wraps: 2^31 comes out as -2^31.
[[nodiscard]] std::int32_t sa_word(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// `value` brought into [low, low + width) by whole widths; unchanged without a width.
[[nodiscard]] std::int32_t sa_wrap(std::int64_t value, std::int64_t low, std::int64_t width) noexcept {
  if (width <= 0) return sa_word(value);
  std::int64_t offset = (value - low) % width;
  // The remainder takes the sign of its dividend: with low -100 and width 300, the value -150
  // leaves -50, which becomes 250 and lands at 150.
  if (offset < 0) offset += width;
  return sa_word(low + offset);
}

}  // namespace

void advance_scene_details(std::span<DetailPlacement> details, std::uint32_t& generator_state,
                           std::int32_t left_fixed, const SceneTickFacts& facts) noexcept {
  const std::int64_t left = left_fixed;
  const std::int64_t width = kSceneWorldWidthFixed - 2 * left;
  std::uint32_t state = generator_state;
  for (DetailPlacement& detail : details) {
    // Positions move by the velocity of the previous tick, before it is renewed below.
    detail.x = sa_word(detail.x + ((std::int64_t{detail.vx} * detail.phase) >> 16));
    detail.y = sa_word(std::int64_t{detail.y} + detail.vy);
    const std::uint32_t first = state;
    const std::uint32_t second = scene_generator_step(first);
    const std::int64_t vx =
        std::int64_t{detail.vx} + (first % kSaOne) + std::int64_t{facts.wind} * kSaWindShare - kSaHalf;
    const std::int64_t vy =
        std::int64_t{detail.vy} + (second % kSaOne) + std::int64_t{detail.period} * kSaPeriodShare - kSaHalf;
    detail.vx = sa_word((vx * kSaKeep) >> 16);
    detail.vy = sa_word((vy * kSaKeep) >> 16);
    if ((detail.y >> 16) >= facts.lower_limit) {
      detail.y = kFallenDetailY;
    } else {
      detail.x = sa_wrap(detail.x, left, width);
    }
    // A sum past 65535 wraps, as 65000 + 1000 gives 464.
    detail.cycle =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(detail.cycle + detail.period) & kSaCycleMask);
    // Each detail uses up two generator steps; writing the state back after the loop lets the next
    // tick continue the sequence.
    state = scene_generator_step(second);
  }
  generator_state = state;
}

void advance_clouds(std::span<CloudPlacement> clouds, std::int32_t left_fixed, std::int32_t right_fixed,
                    std::int32_t wind) noexcept {
  const std::int64_t low = std::int64_t{left_fixed} - kCloudBandMargin;
  const std::int64_t width = std::int64_t{right_fixed} + kCloudBandMargin - low;
  for (CloudPlacement& cloud : clouds) {
    cloud.phase = sa_word(std::int64_t{cloud.phase} + cloud.kind_value);
    cloud.x = sa_wrap(std::int64_t{cloud.x} + cloud.velocity + kSaWindShare * cloud.wind_follow, low, width);
    // The followed wind closes in on the stored wind by at most one step and does not overshoot.
    if (cloud.wind_follow < cloud.wind) {
      cloud.wind_follow =
          sa_word(std::min<std::int64_t>(cloud.wind, std::int64_t{cloud.wind_follow} + kCloudWindStep));
    } else if (cloud.wind_follow > cloud.wind) {
      cloud.wind_follow =
          sa_word(std::max<std::int64_t>(cloud.wind, std::int64_t{cloud.wind_follow} - kCloudWindStep));
    }
    // Stored last, so a new wind reaches the followed wind one tick later and the position two
    // ticks later.
    cloud.wind = wind;
  }
}

void advance_scene_placements(ThemeArtwork& artwork, const SceneTickFacts& facts) noexcept {
  advance_scene_details(artwork.scene_detail, artwork.detail_generator_state, artwork.clouds.left_fixed,
                        facts);
  if (artwork.clouds.clouds) {
    advance_clouds(*artwork.clouds.clouds, artwork.clouds.left_fixed, artwork.clouds.right_fixed, facts.wind);
  }
}

}  // namespace zk::presentation
