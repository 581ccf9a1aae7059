// The Nuclear Bomb in a running match. See the header for the course of a use.
#include "nuclear_wiring.h"

#include "zk/factory/hanging_uses.h"

#include <algorithm>
#include <string_view>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/control_records.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/weapon_commands.h"
#include "zk/environment_rules/nuclear_host.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {

using base::TextError;
using sim::MovementMode;

namespace {

constexpr std::string_view kNwDetachedBudget = "match detached request budget";
constexpr std::int32_t kNwUseHold = 1;

bool nw_holds_bomb(const engine::ActorControls& controls,
                   std::span<const weapons::ConfiguredWeapon> weapons) noexcept {
  return controls.selection_present != 0 && controls.selected_weapon < weapons.size() &&
         weapons[controls.selected_weapon].id == engine::kNuclearBombWeapon;
}

// The Fire committed the bomb's use and left the tumbet in the first tool stage with its one
// countdown tick; the stage sets the bomb off once.
bool nw_fire_committed(const engine::ActorControls& controls, MovementMode mode) noexcept {
  return mode == MovementMode::kToolFirstStage && controls.exit.exit_word == engine::kNuclearBombWeapon &&
         controls.shooting.remaining != 0;
}

// The use's journal entry (1060), its pending stock and the turn's retreat bound. The bomb's
// retirement time is the retreat: a negative one leaves no retreat time of its own, and the turn's
// tumbet always keeps the configured retreat.
std::expected<void, TextError> nw_commit_use(const NuclearStageRecords& r, std::uint64_t slot) {
  ZK_TRY(engine::flush_actor_requests_text(*r.journal, *r.actors));
  const sim::MatchActorSlot& s = (*r.actors->slots)[slot];
  const sim::TurnRecord& turn = *r.turn;
  const bool current = turn.owner_present == 1 &&
                       (static_cast<std::int64_t>(turn.owner_team) - 1) * 8 + (turn.owner_member - 1) ==
                           static_cast<std::int64_t>(slot) &&
                       engine::command_actor_alive(s);
  engine::ActorControls& controls = r.inventory->actor_controls[slot];
  controls.shooting.remaining = 0;
  controls.shooting.ammo_pending = 1;
  const engine::JournalIndexEntry use{
      slot, engine::kWeaponUseEntryCode, {s.movement.team, s.movement.member, engine::kNuclearBombWeapon}};
  if (!engine::append_journal_entry(*r.journal, use, kNwDetachedBudget))
    return std::unexpected(engine::session_text(engine::MovementSessionError::invalid(kNwDetachedBudget)));
  std::int32_t& bound = r.turn->retreat_ms;
  const std::int32_t retirement = r.configuration->nuclear.retirement_ms;
  bound = retirement < 0 ? 0 : std::max(bound, retirement);
  if (current) bound = std::max(bound, static_cast<std::int32_t>(r.turn->retreat_seconds) * 1000);
  return {};
}

}  // namespace

MatchNuclearCommand::MatchNuclearCommand(sim::MatchSpriteTable& sprites, engine::EngineInventory& inventory,
                                         engine::RequestJournal& journal,
                                         std::uint8_t configuration_byte) noexcept
    : services_(sprites, inventory) {
  modes_.services = &services_;
  modes_.inventory = &inventory;
  modes_.journal = &journal;
  modes_.configuration_byte = configuration_byte;
}

void MatchNuclearCommand::bind(engine::WeaponCommandContext& context,
                               const configuration::MatchConfiguration& configuration) {
  context.modes = &modes_;
  context.nuclear_limit = configuration.nuclear.actions;
}

void MatchNuclearCommand::arm_fire(engine::EngineInventory& inventory,
                                   std::span<const weapons::ConfiguredWeapon> weapons,
                                   controls::ArmedWeaponTable* armed, bool fire,
                                   std::uint64_t slot) noexcept {
  fire_arming_.disarm();
  if (!fire || armed == nullptr || slot >= sim::kActorSlots) return;
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  if (!nw_holds_bomb(controls, weapons) || (*armed)[slot].code != engine::kNuclearBombWeapon) return;
  if (fire_arming_.arm(inventory, slot, engine::kNuclearBombWeapon)) armed_ = armed;
}

void MatchNuclearCommand::settle_fire(engine::EngineInventory& inventory) noexcept {
  if (!fire_arming_.settle(inventory)) return;
  // The committed use holds the tumbet's weapon until the bomb has gone off and the tumbet rests
  // again (NuclearUseMarks lets go): a weapon chosen later in the same tick is turned down instead
  // of taking over a tumbet in the middle of the bomb's use.
  if (armed_ != nullptr) (*armed_)[fire_arming_.slot()].hold = kNwUseHold;
}

void NuclearUseMarks::update(engine::ActorStepWorld& world, const engine::ActorTable& actors,
                             std::uint64_t slot, std::span<const weapons::ConfiguredWeapon> weapons,
                             controls::ArmedWeaponTable& armed) noexcept {
  ZK_CHECK(world.actor_inventory != nullptr && world.inventory != nullptr && slot < sim::kActorSlots,
           "actor step world holds the actor inventory");
  std::uint8_t& mark = world.actor_inventory->weapon_use_mark[slot];
  const engine::ActorControls& controls = world.inventory->actor_controls[slot];
  bool in_use = false;
  if (nw_holds_bomb(controls, weapons) && engine::slot_holds_actor(*actors.slots, slot)) {
    const MovementMode mode = (*actors.slots)[slot].movement.mode;
    in_use = nw_fire_committed(controls, mode) || mode == environment_rules::kNuclearActionMode;
  }
  if (latch_.follow(mark, slot, in_use) && armed[slot].hold == kNwUseHold) armed[slot].hold = 0;
}

std::expected<bool, TextError> step_match_nuclear_actor(const NuclearStageRecords& r, std::uint64_t slot) {
  ZK_CHECK(r.modes != nullptr && r.actors != nullptr && r.actors->slots != nullptr && r.journal != nullptr &&
               r.inventory != nullptr && r.turn != nullptr && r.environment != nullptr &&
               r.configuration != nullptr,
           "nuclear stage holds its records");
  engine::SlotTable& slots = *r.actors->slots;
  if (!engine::slot_holds_actor(slots, slot))
    return std::unexpected(engine::session_text(engine::actor_slot_error()));
  const MovementMode mode = slots[slot].movement.mode;
  const engine::ActorControls& controls = r.inventory->actor_controls[slot];
  // A tumbet hanging from a Bungee's cord or a Parachute holds the bomb in its hold's own pose: the
  // bomb goes off from there through the attached tool host (hanging_wiring.h), and the idle pose
  // of the hold's mode has no provider to restart.
  if (hanging_hold(mode).has_value()) return false;

  // The records the host writes beyond the actor table, the journal and the water rise have no cell
  // in the tick world: the pending byte, the nuclear flag and mark, and the HUD's step counter, which
  // the settlement sets itself for every tick of the rise.
  std::uint8_t pending = 0;
  std::uint8_t nuclear_flag = 0;
  environment_rules::NuclearMark mark{};
  std::uint32_t step_counter = 0;
  engine::EnvironmentWords words = engine::environment_words(*r.environment);
  environment_rules::NuclearHostContext host;
  host.modes = r.modes;
  host.actors = r.actors;
  host.journal = r.journal;
  host.inventory = r.inventory;
  host.weapons = r.configuration->weapons;
  host.slot = slot;
  host.pending = &pending;
  host.nuclear_flag = &nuclear_flag;
  host.mark = &mark;
  host.water = environment_rules::WaterRise{&words, &step_counter};
  host.water_level = r.water_level;
  host.rise_amount = r.configuration->nuclear.mode;

  if (nw_fire_committed(controls, mode)) {
    ZK_TRY(nw_commit_use(r, slot));
    // The bomb's pose replaces whatever poses the tumbet still had queued: a tumbet that aimed and
    // jumped with the bomb for a long turn may have its provider queue full, and the pose must not
    // fail the tick for that.
    ZK_TRY(engine::start_actor_provider(*r.modes, *r.actors, slot, mode, true, {}));
    ZK_TRY(environment_rules::step_nuclear_host(host, environment_rules::kNuclearActionMode));
    return true;
  }
  // The pose is held for the one tick the bomb goes off in; the tumbet then rests again. Stepping
  // the host in its pose again would set the bomb off a second time.
  const MovementMode next = mode == environment_rules::kNuclearActionMode ? MovementMode::kIdle : mode;
  ZK_TRY(environment_rules::step_nuclear_host(host, next));
  return false;
}

}  // namespace zk::factory
