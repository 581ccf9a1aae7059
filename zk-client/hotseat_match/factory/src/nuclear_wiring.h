// The Nuclear Bomb in a running match. Its Fire reaches the weapon commands, which commit the use
// and raise the tumbet into the first tool stage (mode 105). The Nuclear stage of the principals'
// step then sets the bomb off: the use is journalled and its stock made pending, the tumbet takes the
// tool pose (mode 115), in which the nuclear host marks where the bomb went off, starts the rise of
// the water by the configured amount and plays the bomb's sound. On the next tick the tumbet leaves
// the pose for idle; the settlement lets the water climb over the rise's ten seconds, flooding the
// rows it reaches, and the turn's end charges the stock.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>

#include "exit_word_arming.h"
#include "principal_services_detail.h"
#include "use_mark_latch.h"
#include "zk/base/text_error.h"
#include "zk/controls/control_application.h"
#include "zk/engine/actor_modes.h"
#include "zk/sim/actor_slot.h"

namespace zk::configuration {
struct MatchConfiguration;
}
namespace zk::sim {
class MatchSpriteTable;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::engine {
struct ActorStepWorld;
struct ActorTable;
struct EngineInventory;
struct TickEnvironment;
struct RequestJournal;
struct WeaponCommandContext;
}  // namespace zk::engine

namespace zk::factory {

// The mode context the Nuclear Bomb's Fire restarts the tumbet's pose through, and the uses a Fire
// commits. It refers to itself: neither copied nor moved.
class MatchNuclearCommand {
 public:
  MatchNuclearCommand(sim::MatchSpriteTable& sprites, engine::EngineInventory& inventory,
                      engine::RequestJournal& journal, std::uint8_t configuration_byte) noexcept;
  MatchNuclearCommand(const MatchNuclearCommand&) = delete;
  MatchNuclearCommand& operator=(const MatchNuclearCommand&) = delete;

  // Gives the weapon command context the mode context and the Nuclear Bomb's allowed uses.
  void bind(engine::WeaponCommandContext& context, const configuration::MatchConfiguration& configuration);

  // The Fire of the bomb needs the bomb's use in the actor's exit record. The selection records it
  // for every other weapon but not for the bomb, whose arming is the controls' (armed while the team
  // holds stock): before a Fire with the bomb selected and armed, the exit record takes the bomb's
  // use; `settle_fire` takes it back when the Fire committed nothing, and otherwise holds the armed
  // weapon for the use.
  void arm_fire(engine::EngineInventory& inventory, std::span<const weapons::ConfiguredWeapon> weapons,
                controls::ArmedWeaponTable* armed, bool fire, std::uint64_t slot) noexcept;
  void settle_fire(engine::EngineInventory& inventory) noexcept;

 private:
  principal_detail::MatchActorModes services_;
  engine::ModeContext modes_{};
  ExitWordArming fire_arming_;
  controls::ArmedWeaponTable* armed_ = nullptr;
};

// The weapon-use marks of the Nuclear Bomb: a tumbet holding the bomb whose Fire was committed
// (mode 105 with the bomb's use in its exit record) or which stands in the bomb's pose (mode 115) is
// marked, so that the actor step hands it to the principals' step, whose Nuclear stage sets the
// bomb off and takes the tumbet out of the pose. The mark set here is cleared once the use is over;
// marks set by others are left alone.
class NuclearUseMarks {
 public:
  // `armed` is the controls' armed weapons, whose hold the bomb's Fire set for the use.
  void update(engine::ActorStepWorld& world, const engine::ActorTable& actors, std::uint64_t slot,
              std::span<const weapons::ConfiguredWeapon> weapons, controls::ArmedWeaponTable& armed) noexcept;

 private:
  UseMarkLatch latch_;
};

// What the Nuclear stage of the principals' step works on. `water_level` is the water line (whole
// pixels) the rise starts from.
struct NuclearStageRecords {
  engine::ModeContext* modes = nullptr;
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  engine::TickEnvironment* environment = nullptr;
  const configuration::MatchConfiguration* configuration = nullptr;
  std::int32_t water_level = 0;
};

// The Nuclear stage for the slot whose selected weapon is the Nuclear Bomb; see the file comment.
// Acted: the bomb went off this tick. A tumbet at rest or in any other mode only has its idle pose
// restarted in that mode.
[[nodiscard]] std::expected<bool, base::TextError> step_match_nuclear_actor(
    const NuclearStageRecords& records, std::uint64_t slot);

}  // namespace zk::factory
