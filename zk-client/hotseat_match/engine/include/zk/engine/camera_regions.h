// Two small services that several engine steps share. The camera regions: an actor is sorted into
// one of twelve regions (falling under the current team's control or not, drowning, moving, resting
// inside or outside the camera bounds) and that region's box is widened to contain it; the camera
// follows the boxes. The manual selection: the tumbet a team's manual selection moves to next.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/fixed.h"
#include "zk/engine/session_error.h"
#include "zk/sim/actor_slot.h"

namespace zk::engine {

inline constexpr std::size_t kCameraRegionKinds = 12;
inline constexpr std::size_t kCameraTeamTableSize = 6;
// The right camera bound lies this far from the left one, mirrored about the middle of the world.
inline constexpr base::Fixed kCameraWorldSpan = base::Fixed::from_int(1920);

// The region kinds that record_camera_region chooses (0, 5 to 8 and 10 are not chosen there).
inline constexpr std::size_t kRegionFallingCurrent = 1;  // falling, under the current team's control
inline constexpr std::size_t kRegionMoving = 2;
inline constexpr std::size_t kRegionRestingOutside = 3;
inline constexpr std::size_t kRegionRestingInside = 4;
inline constexpr std::size_t kRegionDrowning = 9;
inline constexpr std::size_t kRegionFallingOther = 11;

// One region box in 16.16 world coordinates, like the actor positions.
struct CameraRegionBox {
  std::uint32_t present = 0;
  base::Fixed min_x{};
  base::Fixed min_y{};
  base::Fixed max_x{};
  base::Fixed max_y{};
  friend bool operator==(const CameraRegionBox&, const CameraRegionBox&) = default;
};

// The camera region record of the tick world.
struct CameraRegionRecord {
  std::uint64_t pending_mask = 0;  // bit N: actor N's region must be recorded this tick
  std::uint32_t current_team_present = 0;
  std::uint32_t override_word = 0;
  std::uint8_t current_team = 0;  // valid when current_team_present is 1
  std::array<CameraRegionBox, kCameraRegionKinds> regions{};
  friend bool operator==(const CameraRegionRecord&, const CameraRegionRecord&) = default;
};

// The camera bounds an actor at rest is compared with: inside when min_x <= x <= max_x and y >= min_y.
struct CameraBounds {
  base::Fixed min_x{};
  base::Fixed max_x{};
  base::Fixed min_y{};
  friend bool operator==(const CameraBounds&, const CameraBounds&) = default;
};

// The bounds from the engine's controller bounds: left, 1920.0 minus left, and top.
[[nodiscard]] CameraBounds camera_bounds(base::Fixed left_fixed, base::Fixed top_fixed) noexcept;

// The words of an actor's movement record that the camera regions and the candidate rule read.
struct CameraMotion {
  std::int32_t fall_block = 0;
  sim::MovementMode mode = sim::MovementMode::kIdle;
  std::uint32_t team = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vy = 0;
  std::int32_t vx = 0;
  std::array<std::int32_t, 3> rest_words{};
  friend bool operator==(const CameraMotion&, const CameraMotion&) = default;
};

[[nodiscard]] inline CameraMotion camera_motion(const sim::MovementRecord& m) noexcept {
  return CameraMotion{m.fall_block, m.mode, m.team, m.x, m.y, m.vy, m.vx, m.rest_words};
}

// What the camera regions read of an actor's candidate copy: those words of its movement record,
// and whether the slot was occupied. The rest of the slot is not kept: it is large, and a copy is
// made for every actor's movement tick.
struct CameraCandidate {
  CameraMotion movement{};
  bool occupied = false;
  friend bool operator==(const CameraCandidate&, const CameraCandidate&) = default;
};

// The camera candidates of one tick: at most one copy per actor, left by the actor's movement tick
// and taken after the actor's turn. Only the copies the tick makes take room: a table of 48 optional
// copies would be cleared every tick, which cost as much as the tick's own work.
class CameraCandidates {
 public:
  void set(std::size_t slot, const sim::MatchActorSlot& copy);
  // The actor's copy, or null; it stays readable until the next set() of the same actor.
  [[nodiscard]] const CameraCandidate* find(std::size_t slot) const;
  // Like find(), and the actor has no candidate afterwards.
  [[nodiscard]] const CameraCandidate* take(std::size_t slot);

 private:
  std::uint64_t present_ = 0;                           // bit N: actor N has a candidate
  std::array<std::uint8_t, sim::kActorSlots> place_{};  // 0: never set; else the copy's index + 1
  std::vector<CameraCandidate> copies_{};
};

// The roster's byte per team (team index 0 to 5) that is compared with the current team byte.
using CameraTeamTable = std::array<std::uint8_t, kCameraTeamTableSize>;

// Sorts the actor into its region and widens that box. Nothing is recorded for a falling actor
// while no current team is set, nor for an actor whose team number is 0 or above the team count.
// With a team table, a team number above 6 within the team count is a broken invariant.
void record_camera_region(CameraRegionRecord& record, std::uint64_t team_count,
                          const CameraTeamTable* team_table, const sim::MatchActorSlot& actor,
                          const CameraBounds& bounds);
// The same for an actor's movement record, and for the words of it that the rule reads.
void record_camera_region(CameraRegionRecord& record, std::uint64_t team_count,
                          const CameraTeamTable* team_table, const sim::MovementRecord& movement,
                          const CameraBounds& bounds);
void record_camera_region(CameraRegionRecord& record, std::uint64_t team_count,
                          const CameraTeamTable* team_table, const CameraMotion& motion,
                          const CameraBounds& bounds);

// The tumbet the manual selection of a team moves to.
struct ManualSelection {
  std::uint64_t slot = 0;
  std::uint32_t member = 0;  // 1 to 8
  friend bool operator==(const ManualSelection&, const ManualSelection&) = default;
};

// The next selectable tumbet of the team after the current member (wrapping, the current member
// tried last): the first that is occupied, has bound health and health above 0; nothing when none
// is. A team size outside 1 to 8, a current member outside 1 to the size, or a team index of 6 or
// more fails with Invalid "manual selection physical tumbet".
[[nodiscard]] std::expected<std::optional<ManualSelection>, MovementSessionError> manual_selection_tumbet(
    std::uint32_t current_member, std::uint32_t team_size, const sim::ActorSlotArray& actors,
    std::uint64_t team_index);

}  // namespace zk::engine
