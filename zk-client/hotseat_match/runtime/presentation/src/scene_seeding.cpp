// Scene detail and cloud placement. Both walk the match's generator from their own fixed seed; the
// generator is only the step shared with the match's random words, never one of those words, so
// the placements neither draw from nor disturb the match.
#include "zk/presentation/scene_seeding.h"

#include <limits>

#include "zk/sim/random.h"

namespace zk::presentation {

namespace {

constexpr std::int64_t kSeedingOne = 0x10000;
// The water level's distance below which a detail may sit, and the details' height above it.
constexpr std::int64_t kSeedingDetailRise = 256;
constexpr std::int32_t kSeedingCloudTop = -213;
constexpr std::int32_t kSeedingCloudStep = 0x22800;  // 2.15625 pixels between cloud heights
constexpr std::int32_t kSeedingCloudDrift = 0x8000;  // the slowest drift, half a pixel

struct SeedingCloudKind {
  std::uint32_t value = 0;
  std::uint32_t sprite_id = 0;
};
constexpr SeedingCloudKind kSeedingCloudKinds[3] = {{204, 5}, {358, 4}, {512, 3}};

// Whole pixels in 16.16: the fraction bits cleared, rounding toward minus infinity.
[[nodiscard]] std::int32_t seeding_whole_pixels(std::int64_t fixed) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(fixed) & 0xFFFF0000u);
}

[[nodiscard]] bool seeding_fits_i32(std::int64_t value) noexcept {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

[[nodiscard]] SceneDetailSeeding seeding_detail_failure(const char* text) {
  SceneDetailSeeding seeding;
  seeding.failure = base::TextError(text);
  return seeding;
}

}  // namespace

std::uint32_t scene_generator_step(std::uint32_t state) noexcept {
  return state * sim::kRandomMultiplier + sim::kRandomIncrement;
}

std::int32_t scene_right_edge(std::int32_t left_fixed) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(kSceneWorldWidthFixed) -
                                   static_cast<std::uint32_t>(left_fixed));
}

SceneDetailSeeding seed_scene_details(std::int32_t left_fixed, std::int32_t water_level) {
  const std::size_t count = left_fixed >= 0 ? kSceneDetailsNarrow : kSceneDetailsWide;
  const std::int64_t water_extent = std::int64_t{water_level} + kSeedingDetailRise;
  if (water_extent < 1 || !seeding_fits_i32(water_extent)) {
    return seeding_detail_failure("The scene detail water extent is unavailable.");
  }
  // The edges in 64 bits, so that a world whose right edge or span does not fit 32 bits is refused
  // rather than wrapped into a plausible one.
  const std::int64_t left = left_fixed;
  const std::int64_t right = kSceneWorldWidthFixed - left;
  const std::int64_t extent = right - left;
  if (right <= left || !seeding_fits_i32(right) || !seeding_fits_i32(extent)) {
    return seeding_detail_failure("The scene detail horizontal extent is unavailable.");
  }
  SceneDetailSeeding seeding;
  seeding.placements.reserve(count);
  const std::uint64_t span = static_cast<std::uint64_t>(extent) >> 16;
  const std::int64_t base = seeding_whole_pixels(left);
  std::uint32_t s = kSceneDetailSeed;
  for (std::size_t i = 0; i < count; ++i) {
    DetailPlacement detail;
    detail.x = static_cast<std::int32_t>(base + static_cast<std::int64_t>((i * span) / count) * kSeedingOne);
    const std::int64_t row = static_cast<std::int64_t>(s & 0xFFF) % water_extent - kSeedingDetailRise;
    detail.y = static_cast<std::int32_t>(row * kSeedingOne);
    const std::uint32_t s1 = scene_generator_step(s);
    detail.period = static_cast<std::int32_t>(262 + (s1 & 0xFFFF) / 200);
    detail.phase = static_cast<std::int32_t>((static_cast<std::int64_t>(i % 3) + 1) * kSeedingOne / 3);
    seeding.placements.push_back(detail);
    s = scene_generator_step(s1);
  }
  seeding.generator_state = s;
  return seeding;
}

CloudSeeding seed_clouds(std::int32_t left_fixed, std::uint8_t suppression) {
  CloudSeeding seeding;
  seeding.left_fixed = left_fixed;
  seeding.right_fixed = scene_right_edge(left_fixed);
  if (suppression == 1) return seeding;
  const std::int64_t extent = kSceneWorldWidthFixed - 2 * std::int64_t{left_fixed};
  if (!seeding_fits_i32(kSceneWorldWidthFixed - std::int64_t{left_fixed}) || !seeding_fits_i32(extent) ||
      extent < kSeedingOne) {
    seeding.clouds = std::unexpected(base::TextError("The cloud horizontal extent is unavailable."));
    return seeding;
  }
  const std::uint32_t units = static_cast<std::uint32_t>(extent >> 16);
  std::vector<CloudPlacement> clouds;
  clouds.reserve(kCloudCount);
  std::uint32_t s = kCloudSeed;
  std::int32_t height = 0;
  for (std::size_t i = 0; i < kCloudCount; ++i) {
    CloudPlacement cloud;
    cloud.x = seeding_whole_pixels(std::int64_t{(s & 0xFFFF) % units} * kSeedingOne + left_fixed);
    cloud.y = (((height >> 16) & 0x7F) + kSeedingCloudTop) * static_cast<std::int32_t>(kSeedingOne);
    cloud.depth = kFirstCloudDepth - static_cast<std::int32_t>(i);
    const SeedingCloudKind& kind = kSeedingCloudKinds[(3 * i) >> 5];
    cloud.kind_value = kind.value;
    cloud.sprite_id = kind.sprite_id;
    const std::uint32_t s1 = scene_generator_step(s);
    const std::uint32_t s2 = scene_generator_step(s1);
    cloud.velocity = kSeedingCloudDrift + static_cast<std::int32_t>(s1 & 0xFFFF);
    if ((s2 & 0x10000) != 0) cloud.velocity = -cloud.velocity;
    clouds.push_back(cloud);
    s = scene_generator_step(s2);
    height += kSeedingCloudStep;
  }
  seeding.clouds = std::move(clouds);
  return seeding;
}

}  // namespace zk::presentation
