// The control steps the engine runs over a turn, beside the control application: the reset of a
// team's use records when its turn starts, and the per-tick step of a charged launch (the Grenade,
// the Bazooka and the other weapons whose shot is charged while fire is held). The launch step moves
// the shot through its phases with the simulation core's charge step, gives the tumbet the pose of
// each phase, hands the launch record to its caller, which builds the flying weapon, and marks the
// unit of ammunition the shot takes; the unit is taken when the shot has finished.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/controls/control_application.h"
#include "zk/engine/session_error.h"
#include "zk/sim/launch.h"
#include "zk/sim/trig.h"

namespace zk::sim {
struct EngineRandomSet;
}
namespace zk::engine {
class SlotTable;
struct EngineInventory;
struct StrikeAim;
}  // namespace zk::engine
namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::controls {

inline constexpr std::string_view kGrenadeThrowSpriteText = "grenade throw sprite";
// The throwing pose of the thrown weapons, shown while the thrown body leaves the hand.
inline constexpr std::uint32_t kGrenadeThrowSprite = 135;
// The bounce words a launch hands on: 60 for the high bounce setting, 30 for the low one.
inline constexpr std::int32_t kHighBounce = 60;
inline constexpr std::int32_t kLowBounce = 30;

// Whether a weapon code is thrown (its body starts at the tumbet and the throw pose lasts five
// ticks): 5 to 8, 33, 34 and 37.
[[nodiscard]] bool thrown_weapon(std::uint32_t code) noexcept;

// What the launch step reads and changes: the actor slots (poses and requests), the inventory (the
// shot record, the selection, the team's weapon and ammunition), the weapon list, the tables (the
// catalogue and the sprite table), every slot's target (empty: none) and the match random words.
struct LaunchStepContext {
  engine::SlotTable* slots = nullptr;
  engine::EngineInventory* inventory = nullptr;
  std::span<const weapons::ConfiguredWeapon> weapons{};
  const ControlTables* tables = nullptr;
  std::span<const engine::StrikeAim> aims{};
  sim::EngineRandomSet* random = nullptr;
};

enum class ChargedLaunchOutcome : std::uint8_t { kNone, kLaunch, kFinished };

// The answer of one launch step. `stepped` is whether the slot runs a charged launch at all this
// tick. With kLaunch: the weapon row, the launch record of the simulation core (its identity is the
// slot number; `life_ticks` carries the bounce word), the tumbet's team and member numbers and its
// target when one is present.
struct ChargedLaunchStep {
  bool stepped = false;
  ChargedLaunchOutcome outcome = ChargedLaunchOutcome::kNone;
  std::uint64_t row = 0;
  sim::LaunchRecord launch{};
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::optional<sim::FixedPair> target{};
  friend bool operator==(const ChargedLaunchStep&, const ChargedLaunchStep&) = default;
};

// One tick of the charged launch of `slot`, run only while the slot has a weapon selected inside the
// list, stands in modes 103 to 107 and the weapon is a charged launch (otherwise nothing is stepped).
// Failures: a vacant slot ("match actor slot"), the sprite lookups ("grenade throw sprite", "weapon
// prefire sprite"), the idle pose, a full request list; the state changed so far stays for the
// caller's rollback.
[[nodiscard]] std::expected<ChargedLaunchStep, engine::MovementSessionError> step_charged_launch(
    LaunchStepContext& context, std::uint64_t slot);

// The reset of the team's use records at the start of a turn of `slot`'s team: the firearm, melee
// and terrain-tool records and the firearm loop of the team's eight slots are cleared. With
// `full_start` the mobility record of each of them is reset too and, when `slot` has a weapon
// selected that is no terrain tool and no Nuclear Bomb, its armed code (in `armed`, when given)
// becomes the weapon's code while the team holds ammunition of it, else 0.
void reset_team_use_records(engine::EngineInventory& inventory, std::uint64_t slot,
                            std::span<const weapons::ConfiguredWeapon> weapons, bool full_start,
                            ArmedWeaponTable* armed);

}  // namespace zk::controls
