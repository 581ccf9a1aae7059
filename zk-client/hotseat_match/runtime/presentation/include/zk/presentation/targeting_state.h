// The per-view record of the target choice: what the targeting panel and the pointer steps request,
// the target the player is working towards in world pixels, and the active tumbet and weapon the
// last frame saw, by which the next frame notices a change. Also the target a frame hands back to its
// runtime. Both are plain data; the frame presentation keeps one record per presented view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zk/ui/ui_context.h"

namespace zk::presentation {

// The world target a frame chose: bit 0 of the tag says a target is present, then the point in 16.16
// world coordinates.
struct ChosenTarget {
  std::uint32_t tag = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  [[nodiscard]] bool present() const noexcept { return (tag & 1u) != 0; }
  friend bool operator==(const ChosenTarget&, const ChosenTarget&) = default;
};

// The active tumbet a frame saw: whether there was one, and its team and member.
struct TrackedActor {
  bool active = false;
  std::uint8_t team = 0;
  std::uint8_t member = 0;
  friend bool operator==(const TrackedActor&, const TrackedActor&) = default;
};

struct TargetingState {
  // The target feedback line; emptied when the active tumbet changes.
  std::string target_refusal;
  // The last refusal sentence of the target cursor's resolution.
  std::optional<std::string> pending_refusal;
  // 1 = strike from the left, -1 = strike from the right.
  std::optional<std::int32_t> pending_strike_direction;
  // A girder variant 0..17: size x 9 + orientation.
  std::optional<std::int32_t> pending_girder_variant;
  // The context and UI frame of the last change claimed, so that one frame applies one change.
  std::optional<ui::UiContext> claim_context;
  std::uint64_t claim_frame = 0;
  bool weapon_known = false;
  std::uint8_t weapon_id = 0;
  // The map-click step's copy of (weapon_known, weapon_id).
  std::uint8_t pointer_weapon_known = 0;
  std::uint8_t pointer_weapon_id = 0;
  std::uint16_t target_x = 0;
  std::uint16_t target_y = 0;
  TrackedActor tracked_actor{};
  bool choose_on_map = false;
  // Clicks on the landscape choose the target directly.
  bool immersive = false;
  bool targeting_available = false;
  bool awaiting_target = false;
};

}  // namespace zk::presentation
