// The per-tick life of a theme's scene details and clouds after their seeding: each tick of the
// match a detail falls and drifts with the wind like a falling environment particle, and starts
// again at the top once it reaches the lower limit; each cloud drifts by its own velocity and by the
// wind it slowly catches up with, within 128 pixels of the world's horizontal extent. The steps use
// 16.16 integers only and draw from the details' own generator state, so the same match gives the
// same scene on every machine and the match's own random sources are never touched.
#pragma once

#include <cstdint>
#include <span>

namespace zk::presentation {

struct DetailPlacement;
struct CloudPlacement;
struct ThemeArtwork;

// A dead detail's y: -256.0, the top of the band the details are spread over.
inline constexpr std::int32_t kFallenDetailY = static_cast<std::int32_t>(0xFF000000u);
// How far a cloud may drift outside the world's horizontal extent (16.16).
inline constexpr std::int32_t kCloudBandMargin = 128 << 16;
// How much a cloud's wind moves towards the wind per tick.
inline constexpr std::int32_t kCloudWindStep = 327;

// What a tick reads of the match: the engine's wind (16.16) and the lower limit of the falling
// details (whole pixels).
struct SceneTickFacts {
  std::int32_t wind = 0;
  std::int32_t lower_limit = 0;
};

// One tick of the details: x += vx × phase; y += vy; the velocities move by the generator's next two
// outputs, the wind and the period, each kept at 0.8; a detail whose whole-pixel y reaches the lower
// limit starts again at the top, the others wrap around the world's edges [left, 1920.0 − left);
// the cycle moves on by the period. Two generator steps per detail.
void advance_scene_details(std::span<DetailPlacement> details, std::uint32_t& generator_state,
                           std::int32_t left_fixed, const SceneTickFacts& facts) noexcept;

// One tick of the clouds: the phase moves on by the kind value; x moves by the velocity and ten
// times the followed wind, wrapping within [left − 128.0, right + 128.0); the followed wind moves
// towards the last tick's wind by at most 327, and the wind becomes this tick's.
void advance_clouds(std::span<CloudPlacement> clouds, std::int32_t left_fixed, std::int32_t right_fixed,
                    std::int32_t wind) noexcept;

// Both, on the theme artwork's own lists and generator state; a failed placement has nothing to move.
void advance_scene_placements(ThemeArtwork& artwork, const SceneTickFacts& facts) noexcept;

}  // namespace zk::presentation
