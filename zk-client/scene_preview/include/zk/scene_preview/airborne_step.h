// The fall of the scene preview's tumbet: the airborne frames packed into the walking scene's atlas
// after its walk frames, and the airborne step, which advances a tumbet that walked off supported
// ground by exactly one update, on the scene's own copy of its movement record, and redraws it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/scene_preview/scene_preview_error.h"
#include "zk/sim/airborne_record.h"
#include "zk/terrain_source/scene_preview_terrain.h"

namespace zk::scene_preview {

using sim::AirborneRecord;
using sim::SceneTerrainContact;

inline constexpr std::uint64_t kMaxAirborneSpriteBytes = 4'194'304;
inline constexpr std::uint64_t kMaxAirborneStorageBytes = 16'777'216;
inline constexpr std::int32_t kMaxAirborneFrameSide = 4096;
inline constexpr std::int64_t kMaxAirborneFramePixels = 2'097'152;

// The sprite files of the airborne frames, in the order 46, 31, 34.
using AirborneSpriteFiles = std::array<base::Bytes, 3>;
using AirborneFrames = std::array<presentation::RenderedSpriteFrame, 3>;

// Reads, bounds and renders the three airborne frames (phase 0 of each sprite).
[[nodiscard]] std::expected<AirborneFrames, base::TextError> decode_airborne_frames(
    const AirborneSpriteFiles& files, const presentation::AtlasFrameServices& frames);

// The walking preview scene (see `build_walk_preview_scene`) with the airborne frames after its walk
// frames in its atlas. The airborne frames are read and bounded before the scene is built.
[[nodiscard]] std::expected<terrain_source::PreviewScene, ScenePreviewError> prepare_walking_scene(
    base::Bytes landscape, base::Bytes walk_sprite, base::Bytes footprint_image,
    const AirborneSpriteFiles& airborne, std::uint16_t pose_x, std::uint16_t pose_y);

// What stops an airborne step, with the value or the contact it found.
struct AirborneStepFailure {
  enum class Kind : std::uint8_t {
    Precondition = 0,  // a movement word holds a value the step cannot run from
    Water = 1,         // the tumbet is below the water line
    Landing = 2,       // the landing counter is not clear
    Contact = 3,       // a contact query or probe failed, or touched where it must not
    Motion = 4,        // an arithmetic or landing word is out of range
    Spin = 7,          // the spin could not advance
  };
  Kind kind = Kind::Precondition;
  std::uint32_t field = 0;  // Precondition, Motion: the field code
  std::int64_t value = 0;   // Precondition, Motion, Landing: the value found; Water: y
  std::int64_t line = 0;    // Water
  std::uint8_t side = 0;    // Contact at a side (1 top, 2 right, 3 floor, 4 left); 0 a query failure
  std::int32_t x = 0;       // Contact: where (16.16)
  std::int32_t y = 0;
  std::string detail;  // Contact query failure, Spin

  // The text that follows "Could not step the airborne preview: ".
  [[nodiscard]] std::string description() const;
  friend bool operator==(const AirborneStepFailure&, const AirborneStepFailure&) = default;
};

// Where a probe touched: the side (1 top, 2 right, 3 floor, 4 left) and the probed position (16.16).
struct SceneContact {
  std::uint8_t side = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const SceneContact&, const SceneContact&) = default;
};

// A contact, or a failure of the contact query itself.
using SceneProbeError = std::variant<SceneContact, AirborneStepFailure>;

// Advances the airborne preview by one update and redraws the scene, also after a failure.
[[nodiscard]] std::expected<void, base::TextError> step_airborne_preview(terrain_source::PreviewScene& scene);

// Clamps the velocity and, for a walker at rest, probes one pixel below: ground there clears the
// airborne word and may settle it. A failed probe is returned.
[[nodiscard]] std::expected<AirborneRecord, AirborneStepFailure> settle_scene_walker(
    AirborneRecord record, SceneTerrainContact& contact);

struct ProbedVelocity {
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  friend bool operator==(const ProbedVelocity&, const ProbedVelocity&) = default;
};

// The part of the velocity, with the record's steps added, that the walker can take this update.
[[nodiscard]] std::expected<ProbedVelocity, SceneProbeError> probe_scene_walker_move(
    std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, AirborneRecord& record,
    SceneTerrainContact& contact);

struct LandingOutcome {
  bool landed = false;       // ground was under the walker: mode 119 and the sprite chosen
  std::uint32_t sprite = 0;  // the landing sprite when landed
  bool moved_down = false;   // not landed: the one-pixel step down was kept
  friend bool operator==(const LandingOutcome&, const LandingOutcome&) = default;
};

// Lands the walker on the ground under it, or moves it down a pixel and bounces it. `tick` is the
// scene's tick for the facing rule.
[[nodiscard]] std::expected<LandingOutcome, AirborneStepFailure> land_scene_walker(
    AirborneRecord& record, SceneTerrainContact& contact, std::uint32_t tick);

}  // namespace zk::scene_preview
