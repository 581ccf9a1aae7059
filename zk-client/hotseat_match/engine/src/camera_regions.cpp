// Camera regions and the manual selection's search for the next tumbet.
#include "zk/engine/camera_regions.h"

#include <algorithm>

#include "zk/base/crash.h"
#include "zk/sim/movement_mode.h"

namespace zk::engine {
namespace {

constexpr std::string_view kCameraManualSelectionLabel = "manual selection physical tumbet";
// A slot number is the team index times eight plus the zero-based member.
constexpr std::uint32_t kCameraMembersPerTeam = 8;
constexpr std::uint64_t kCameraTeams = sim::kActorSlots / kCameraMembersPerTeam;

// Zero velocity is not enough for rest: one nonzero rest word still keeps the actor out of both
// resting regions.
bool camera_actor_moving(const CameraMotion& m) noexcept {
  return m.vy != 0 || m.vx != 0 || std::ranges::any_of(m.rest_words, [](std::int32_t w) { return w != 0; });
}

// The order of the tests decides the region. A falling actor in the drowning pose is filed as
// falling, and the bounds matter only to an actor that is neither falling, drowning nor moving.
std::size_t camera_region_kind(const CameraRegionRecord& record, std::uint8_t team_byte,
                               const CameraMotion& m, const CameraBounds& bounds) noexcept {
  if (m.fall_block != 0)
    return record.override_word != 0 || team_byte != record.current_team ? kRegionFallingOther
                                                                         : kRegionFallingCurrent;
  if (m.mode == sim::MovementMode::kDrowningPose) return kRegionDrowning;
  if (camera_actor_moving(m)) return kRegionMoving;
  const base::Fixed x = base::Fixed::from_raw(m.x);
  const base::Fixed y = base::Fixed::from_raw(m.y);
  // The edges are inclusive, and y is tested on one side only, so any y from min_y upward in value
  // can count as inside.
  const bool inside = x >= bounds.min_x && x <= bounds.max_x && y >= bounds.min_y;
  return inside ? kRegionRestingInside : kRegionRestingOutside;
}

}  // namespace

void CameraCandidates::set(std::size_t slot, const sim::MatchActorSlot& copy) {
  ZK_CHECK(slot < sim::kActorSlots, "camera candidate slot is below 48");
  // place_ holds the index into copies_ plus one, with 0 for a slot that was never set. If slot 5
  // comes first, place_[5] becomes 1 and its copy is copies_[0].
  if (place_[slot] == 0) {
    // Room for every actor at once, so that no copy moves while a caller reads it.
    if (copies_.empty()) copies_.reserve(sim::kActorSlots);
    // Built in place: a temporary candidate would be one more copy of the movement record.
    copies_.emplace_back(camera_motion(copy.movement), copy.occupied());
    place_[slot] = static_cast<std::uint8_t>(copies_.size());
  } else {
    // A slot that was set before reuses its entry, even after take(), so copies_ stays within its
    // reserved size. A pointer handed out earlier for this slot then reads the new values.
    CameraCandidate& candidate = copies_[place_[slot] - 1u];
    candidate.movement = camera_motion(copy.movement);
    candidate.occupied = copy.occupied();
  }
  present_ |= std::uint64_t{1} << slot;
}

const CameraCandidate* CameraCandidates::find(std::size_t slot) const {
  ZK_CHECK(slot < sim::kActorSlots, "camera candidate slot is below 48");
  if ((present_ >> slot & 1u) == 0) return nullptr;
  return &copies_[place_[slot] - 1u];
}

const CameraCandidate* CameraCandidates::take(std::size_t slot) {
  const CameraCandidate* copy = find(slot);
  // Only the presence bit is cleared. The entry stays in copies_, so the returned pointer remains
  // usable until the slot is set again.
  present_ &= ~(std::uint64_t{1} << slot);
  return copy;
}

CameraBounds camera_bounds(base::Fixed left_fixed, base::Fixed top_fixed) noexcept {
  // The right edge mirrors the left margin: a left edge of 10 puts max_x at the world span minus
  // 10.
  return CameraBounds{left_fixed, kCameraWorldSpan - left_fixed, top_fixed};
}

void record_camera_region(CameraRegionRecord& record, std::uint64_t team_count,
                          const CameraTeamTable* team_table, const sim::MatchActorSlot& actor,
                          const CameraBounds& bounds) {
  record_camera_region(record, team_count, team_table, actor.movement, bounds);
}

void record_camera_region(CameraRegionRecord& record, std::uint64_t team_count,
                          const CameraTeamTable* team_table, const sim::MovementRecord& movement,
                          const CameraBounds& bounds) {
  record_camera_region(record, team_count, team_table, camera_motion(movement), bounds);
}

void record_camera_region(CameraRegionRecord& record, std::uint64_t team_count,
                          const CameraTeamTable* team_table, const CameraMotion& m,
                          const CameraBounds& bounds) {
  // A falling actor is sorted by comparing its team with the current team, so without a current
  // team it is left out.
  if (m.fall_block != 0 && record.current_team_present == 0) return;
  const std::uint32_t team = m.team;
  // Teams count from 1. Zero is rejected first, which keeps the unsigned subtraction from
  // wrapping.
  if (team < 1 || team - 1 >= team_count) return;
  std::uint8_t team_byte = 0;
  if (team_table != nullptr) {
    ZK_CHECK(team - 1 < team_table->size(), "camera region team index lies in the roster team table");
    team_byte = (*team_table)[team - 1];
  }

  CameraRegionBox& box = record.regions[camera_region_kind(record, team_byte, m, bounds)];
  const base::Fixed x = base::Fixed::from_raw(m.x);
  const base::Fixed y = base::Fixed::from_raw(m.y);
  // The first actor makes a box of a single point and later ones widen it: (3, 7) then (5, 2)
  // gives minimum (3, 2) and maximum (5, 7).
  if (box.present != 0) {
    box.min_x = std::min(box.min_x, x);
    box.min_y = std::min(box.min_y, y);
    box.max_x = std::max(box.max_x, x);
    box.max_y = std::max(box.max_y, y);
  } else {
    box = CameraRegionBox{1, x, y, x, y};
  }
}

std::expected<std::optional<ManualSelection>, MovementSessionError> manual_selection_tumbet(
    std::uint32_t current_member, std::uint32_t team_size, const sim::ActorSlotArray& actors,
    std::uint64_t team_index) {
  if (team_size < 1 || team_size > kCameraMembersPerTeam || current_member < 1 ||
      current_member > team_size || team_index >= kCameraTeams)
    return std::unexpected(MovementSessionError::invalid(kCameraManualSelectionLabel));
  for (std::uint32_t tried = 1; tried <= team_size; ++tried) {
    // The search starts after the current member, wraps round and tries the current member last.
    // With a team of 4 and member 3 the order is 4, 1, 2, 3.
    const std::uint32_t member = (current_member - 1 + tried) % team_size + 1;
    const std::uint64_t slot = team_index * kCameraMembersPerTeam + (member - 1);
    const sim::MatchActorSlot& actor = actors[slot];
    if (actor.occupied() && actor.health.bound == 1 && actor.health.record.health > 0)
      return ManualSelection{slot, member};
  }
  // A team with nobody left to select is a normal empty result, unlike the out-of-range arguments,
  // which are an error.
  return std::nullopt;
}

}  // namespace zk::engine
