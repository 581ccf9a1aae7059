// The two sets of placements a level theme's artwork carries beside its sprite layers: the small
// animated scene details spread across the world and down into the water, and the 32 clouds of three
// sizes that drift across the sky. Both are generated once per match from fixed seeds with the
// match's linear congruential step, so the same world edge and water extent give the same
// placements in every run and on every machine. A failed placement stays inside its own result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/text_error.h"

namespace zk::presentation {

inline constexpr std::uint32_t kSceneDetailSeed = 0x87654321;
inline constexpr std::uint32_t kCloudSeed = 0x12345678;
inline constexpr std::size_t kCloudCount = 32;
// Details per world: a world whose left edge lies left of 0 is wider and gets more of them.
inline constexpr std::size_t kSceneDetailsNarrow = 66;
inline constexpr std::size_t kSceneDetailsWide = 200;
// 1920.0 in 16.16: the world's right edge mirrors its left edge about the middle of this width.
inline constexpr std::int64_t kSceneWorldWidthFixed = std::int64_t{1920} * 65536;
// The depth of the first cloud; each later cloud is drawn one step behind.
inline constexpr std::int32_t kFirstCloudDepth = 0x150000;

// A scene detail is placed at rest; each tick of the match then lets it fall and drift with the
// wind (scene_advance.h), which moves its velocity and its animation cycle on.
struct DetailPlacement {
  std::int32_t x = 0;   // 16.16, whole pixels when placed
  std::int32_t y = 0;   // 16.16, whole pixels when placed
  std::int32_t vx = 0;  // 16.16 per tick, 0 when placed
  std::int32_t vy = 0;
  // 16.16: a third, two thirds or a whole cycle. The starting animation phase, and the share of its
  // horizontal velocity the detail takes, so that details drift at three different speeds.
  std::int32_t phase = 0;
  std::int32_t cycle = 0;   // the animation phase run since it was placed, 0..65535
  std::int32_t period = 0;  // 262 to 589: the cycle's step per tick
  friend bool operator==(const DetailPlacement&, const DetailPlacement&) = default;
};

// A cloud drifts by its own velocity and by the wind it follows, one step per tick of the match
// (scene_advance.h).
struct CloudPlacement {
  std::int32_t x = 0;            // 16.16, whole pixels when placed
  std::int32_t y = 0;            // 16.16, whole pixels, -213 to -147
  std::int32_t depth = 0;        // drawing order key, larger first
  std::int32_t phase = 0;        // the sprite's animation phase, 0 when placed
  std::uint32_t kind_value = 0;  // 204, 358 or 512 by cloud size: the phase's step per tick
  std::uint32_t sprite_id = 0;   // 5, 4 or 3: the large, middle and small cloud sprites
  std::int32_t velocity = 0;     // 16.16 horizontal drift, either way
  std::int32_t wind_follow = 0;  // 16.16: the wind as the cloud has caught up with it, 0 when placed
  std::int32_t wind = 0;         // 16.16: the wind of the last tick, 0 when placed
  friend bool operator==(const CloudPlacement&, const CloudPlacement&) = default;
};

struct SceneDetailSeeding {
  std::vector<DetailPlacement> placements;
  // Set when the placement failed; the list is then empty and the state is the seed.
  std::optional<base::TextError> failure;
  std::uint32_t generator_state = kSceneDetailSeed;
};

struct CloudSeeding {
  // An empty list when clouds are suppressed, else the 32 clouds, or the failure.
  std::expected<std::vector<CloudPlacement>, base::TextError> clouds;
  std::int32_t left_fixed = 0;
  std::int32_t right_fixed = 0;
};

// One step of the match's generator: 1664525 s + 1013904223 (mod 2^32).
[[nodiscard]] std::uint32_t scene_generator_step(std::uint32_t state) noexcept;

// 1920.0 - left in 16.16 (wrapped to 32 bits when it does not fit; both placements refuse such a
// world because its span cannot fit either).
[[nodiscard]] std::int32_t scene_right_edge(std::int32_t left_fixed) noexcept;

// The scene details of a world whose left edge is `left_fixed` (16.16) and whose water level is
// `water_level` whole pixels.
[[nodiscard]] SceneDetailSeeding seed_scene_details(std::int32_t left_fixed, std::int32_t water_level);

// The clouds of the world; a suppression flag of 1 gives none.
[[nodiscard]] CloudSeeding seed_clouds(std::int32_t left_fixed, std::uint8_t suppression);

}  // namespace zk::presentation
