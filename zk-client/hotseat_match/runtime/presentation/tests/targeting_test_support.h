// Shared inputs of the targeting tests: engine facts of one active tumbet with a chosen weapon, a
// target resolver double that records its calls, and lookups of accessibility nodes by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/presentation/targeting_engine.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::targeting_test {

// Weapon records by index: 0 a plain weapon (id 1), then the Homing Missile, the Girder, the
// Teleport, an Air Strike whose direction may be chosen, a strike whose direction may not, and the
// Concrete Donkey.
inline constexpr std::uint64_t kPlainWeapon = 0;
inline constexpr std::uint64_t kHomingMissileIndex = 1;
inline constexpr std::uint64_t kGirderIndex = 2;
inline constexpr std::uint64_t kTeleportIndex = 3;
inline constexpr std::uint64_t kAirStrikeIndex = 4;
inline constexpr std::uint64_t kFixedStrikeIndex = 5;
inline constexpr std::uint64_t kDonkeyIndex = 6;

inline constexpr std::int32_t kPixel = 0x10000;

// Team `team`'s member `member` holds the turn in its active phase, aiming (mode 103) with
// `weapon`; every team has one round of every weapon. The world is 1920 x 696.
inline TargetingEngineFacts facts_with_weapon(std::uint8_t team, std::uint8_t member, std::uint64_t weapon) {
  TargetingEngineFacts facts;
  facts.turn_active = true;
  facts.team = team;
  facts.member = member;
  facts.turn_phase = kTargetingTurnPhase;
  facts.turn_running = true;
  facts.weapons = {
      {1, kNoStrikeBlock, 0},
      {kHomingMissileWeapon, kNoStrikeBlock, 0},
      {kGirderWeapon, kNoStrikeBlock, 0},
      {kTeleportWeapon, kNoStrikeBlock, 0},
      {kAirStrikeWeapon, 0, 1},
      {kNapalmStrikeWeapon, 0, 0},
      {kConcreteDonkeyWeapon, 0, 0},
  };
  facts.ammunition.assign(facts.weapons.size(), {1, 1, 1, 1, 1, 1});
  facts.world_width = 1920;
  facts.world_height = 696;
  const std::size_t slot = (team - 1u) * kTargetingTeamMembers + (member - 1u);
  facts.slots[slot].occupied = true;
  facts.slots[slot].movement_mode = 103;
  facts.slots[slot].weapon_selected = true;
  facts.slots[slot].weapon_index = weapon;
  return facts;
}

struct ResolverCall {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool teleport = false;
  bool girder = false;
  friend bool operator==(const ResolverCall&, const ResolverCall&) = default;
};

// Answers with `answer`, or refuses with `refusal_text` when it holds none.
class ResolverDouble final : public TargetResolver {
 public:
  [[nodiscard]] std::optional<sim::FixedPair> resolve_target(std::optional<std::string>& refusal,
                                                             std::int32_t x, std::int32_t y, bool teleport,
                                                             bool girder) const override {
    calls.push_back({x, y, teleport, girder});
    if (!answer) refusal = refusal_text;
    return answer;
  }
  std::optional<sim::FixedPair> answer;
  std::string refusal_text = "Girder cannot be placed here (blocked or out of range).";
  mutable std::vector<ResolverCall> calls;
};

// The first node of the last frame whose name is `name` and whose role is not a label's.
inline const ui::AccessNode* control_node(const ui_testkit::UiHarness& harness, std::string_view name) {
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.role != ui::Role::Label && ui_testkit::node_name(node) == name) return &node;
  }
  return nullptr;
}

// Whether the last frame shows a label of this text.
inline bool shows_label(const ui_testkit::UiHarness& harness, std::string_view text) {
  return harness.find_node(ui::Role::Label, text) != nullptr;
}

}  // namespace zk::presentation::targeting_test
