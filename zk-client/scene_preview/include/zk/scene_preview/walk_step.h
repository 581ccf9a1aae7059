// The walking preview's step and its contacts: one step of the walker along its walk cycle against
// the scene's contact holders (it climbs up to eight pixels, steps down up to seven, keeps out of
// bodies it did not already touch and hands off to the fall when no ground lies within reach), the
// vertical settling that step relies on, the footprint test against a holder's mask, and the
// airborne walker's terrain contact check. Everything is integer 16.16 and leaves the walker as it
// was when it fails.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "zk/scene_preview/scene_preview_error.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/contact_registry.h"
#include "zk/walk_preview/walk_frames.h"

namespace zk::scene_preview {

// The flat-walk resource, the only one the walking preview steps.
inline constexpr std::uint32_t kFlatWalkResource = 37;
inline constexpr std::size_t kMaxWalkHolders = 256;
// The terrain's contact category, and the contact mask and footprint identity of a walker that
// touches the terrain.
inline constexpr std::uint32_t kTerrainContactCategory = 18;
inline constexpr std::uint32_t kWalkerContactMask = sim::kSceneContactMask;
inline constexpr std::uint32_t kWalkerFootprintIdentity = 1;
// The step result's codes.
inline constexpr std::int32_t kStepOnGround = 1;
inline constexpr std::int32_t kStepBlocked = 0;
inline constexpr std::int32_t kStepLostGround = -1;
inline constexpr std::int32_t kStepIdle = -2;
inline constexpr std::uint8_t kPositionNotTested = 2;
// Each advancing step moves the phase by this much; a cycle is 65,536.
inline constexpr std::uint32_t kWalkPhaseStep = 3932;

// The packed control value of a step.
struct WalkControl {
  std::uint32_t resource = kFlatWalkResource;
  std::uint8_t walk_left = 0;
  std::uint8_t walk_right = 0;
};

// A body the walker may touch: its position (16.16; the mask's hotspot stands there), its mask, its
// category (0 to 31) and whether it is active.
struct WalkContactHolder {
  std::int32_t x = 0;
  std::int32_t y = 0;
  sim::BodyMask mask{};
  std::uint8_t category = 0;
  std::uint8_t active = 1;
};

struct WalkStepResult {
  std::int32_t status = kStepIdle;
  std::uint8_t stepped = 0;
  std::uint8_t handed_off = 0;
  std::uint8_t advanced = 0;
  std::uint8_t accepted = kPositionNotTested;  // 1 free of bodies, 0 touched one
  std::uint32_t outcome = 0;  // 0 idle, 1 settled at once or blocked, 2 after the one-pixel retry
  friend bool operator==(const WalkStepResult&, const WalkStepResult&) = default;
};

// One step of the walking preview. On success the walker is stored and the hand-off holds no mode;
// when the walker walks off the ground the walker stays as it was, the hand-off receives the walk
// (mode 101, the position the step kept, status -1) and the step fails with `UnsupportedGround`.
[[nodiscard]] std::expected<WalkStepResult, walk_preview::WalkingPreviewError> step_walk_preview(
    walk_preview::WalkPreviewState& state, WalkControl control, std::uint32_t contact_mask,
    std::span<const WalkContactHolder> holders);

// The same step over a walker, its hand-off and its footprint banks held apart.
[[nodiscard]] std::expected<WalkStepResult, walk_preview::WalkingPreviewError> step_walker(
    walk_preview::WalkerState& walker, walk_preview::AirborneHandOff& airborne,
    const sim::WalkerPhaseMasks& banks, WalkControl control, std::uint32_t contact_mask,
    std::span<const WalkContactHolder> holders);

// What a settling step asks: the prepared baseline (its exclusions and category lists), the walker's
// contact mask, the holders' masks and the walker's footprint banks.
struct WalkContactQuery {
  const sim::ContactBaseline& baseline;
  std::uint32_t contact_mask = 0;
  std::span<const sim::FootprintView> holders;
  const sim::WalkerPhaseMasks& banks;
};

struct SettledWalker {
  std::int32_t status = kStepBlocked;  // 1 on ground, 0 blocked, -1 no ground within reach
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const SettledWalker&, const SettledWalker&) = default;
};

// Moves the walker by dx and finds where it stands: up to eight pixels up out of a body, else the
// first of eight pixels down that touches (standing just above it). Blocked returns the start.
[[nodiscard]] std::expected<SettledWalker, sim::ContactRegistryError> settle_walker(
    const WalkContactQuery& query, std::int32_t x, std::int32_t y, std::int32_t dx);

// Whether the walker's footprint at (x, y) overlaps a mask whose top-left corner stands at
// (mask_x, mask_y), all 16.16; the test combines the pre-shifted bank of the walker's offset.
[[nodiscard]] std::expected<bool, sim::HolderOverlapError> footprint_overlaps_mask(
    const sim::WalkerPhaseMasks& banks, std::int32_t x, std::int32_t y, const sim::FootprintView& mask,
    std::int32_t mask_x, std::int32_t mask_y);

// The airborne walker as its terrain contact check sees it.
struct AirborneContactWalker {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;  // 16.16
  std::uint32_t contact_mask = kWalkerContactMask;
  std::uint32_t footprint_identity = kWalkerFootprintIdentity;
};

// Sets `touching` when the airborne walker's footprint overlaps the terrain (a mask at the origin);
// a zero contact mask keeps the flag. Any other mask or identity is refused with its sentence.
[[nodiscard]] std::expected<void, PreviewTerrainContactError> check_airborne_terrain_contact(
    const sim::WalkerPhaseMasks& banks, const sim::FootprintView& terrain, bool& touching,
    const AirborneContactWalker& walker);

}  // namespace zk::scene_preview
