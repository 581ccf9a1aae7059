// The principals' actor step and the rope's synchronous visit.
#include "zk/engine/principal_step.h"

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/control_records.h"
#include "zk/engine/deferred_constructors.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/firearms.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/melee_attack.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/placed_weapons.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/rope_operations.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_entry.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {
namespace {

using base::TextError;
using sim::MovementMode;

// Casts without checking that the code names a known mode, so each caller must pass a valid
// number. Being constexpr, it lets the mode numbers below be compile-time constants.
constexpr MovementMode ps_mode(std::uint32_t code) {
  return static_cast<MovementMode>(code);
}
// Only 112 and 120 let a rope visit start. 121 matters once the visit is under way, when the actor
// has just been moved into it, and then it takes the control input like 120.
constexpr MovementMode kPsRopeHanging = ps_mode(120);
constexpr MovementMode kPsRopeSwinging = ps_mode(121);
constexpr MovementMode kPsRopeState = ps_mode(112);
constexpr MovementMode kPsReady = ps_mode(103);
constexpr MovementMode kPsIdle = ps_mode(101);

// Reads the mode afresh from the slot table. The rope code calls it again after each step that may
// change the mode instead of keeping an old value.
std::expected<MovementMode, TextError> ps_mode_of(RopeSlotContext& c, std::uint64_t slot) {
  return actor_slot_mode(*c.actors->slots, slot);
}

// The control input of a tick on the rope (modes 120 and 121).
std::expected<void, TextError> ps_rope_input(RopeSlotContext& c, std::uint64_t slot) {
  SlotInputRecord input = ZK_TRY(slot_input_record(*c.actors->slots, slot));
  const SlotInputRecord held = input;
  // Opposite keys cancel: up and down held together become neither, and the same goes for left and
  // right.
  if (input.up != 0 && input.down != 0) input.up = input.down = 0;
  if (input.left != 0 && input.right != 0) input.left = input.right = 0;
  // The cancelled pair has to be stored because the record is read from the table again further
  // down. Without this write, up and down would both come back set there and up would win.
  if (input != held) ZK_TRY(write_input_record(c, slot, input));

  // Right gives 1, left gives -1, neither gives 0.
  const std::int32_t direction = (input.right != 0 ? 1 : 0) - (input.left != 0 ? 1 : 0);
  if (direction == 0) {
    ZK_TRY(set_rope_push_hold(c, slot, 0));
  } else {
    const MovementMode mode = ZK_TRY(ps_mode_of(c, slot));
    // Pushes are fractions of 65536. Hanging gives 65536 / 10 = 6553 to the right and -6553 to the
    // left; any other mode gets 65536 / 20 = 3276. Multiplying before dividing keeps the fraction,
    // and truncation toward zero keeps both sides equal.
    const std::int32_t push_x = mode == kPsRopeHanging ? direction * 65536 / 10 : direction * 65536 / 20;
    const std::int32_t push_y = mode == kPsRopeHanging ? 65536 / 10 : 0;
    ZK_TRY(apply_rope_push(c, slot, push_x, push_y));
    ZK_TRY(set_rope_push_hold(c, slot, 1));
  }

  // Mode and record are both read again, so the choice between changing the length and changing
  // the swing follows the state the push left behind.
  const MovementMode mode = ZK_TRY(ps_mode_of(c, slot));
  input = ZK_TRY(slot_input_record(*c.actors->slots, slot));
  if (mode == kPsRopeHanging) {
    const std::int32_t length = ZK_TRY(rope_length_of(c, slot));
    if (input.up != 0) {
      ZK_TRY(set_rope_length(c, slot, length - kRopeLengthStep));
    } else if (input.down != 0) {
      const std::int32_t limit = ZK_TRY(rope_length_limit_of(*c.inventory, slot));
      // Length counts in 1/65536 of the limit's unit. The product is taken in 64 bits because a
      // limit of 32768 would already overflow 32 bits. The test looks at the length before the
      // step: at the limit nothing is added, just below it a full step is still requested.
      if (static_cast<std::int64_t>(length) < static_cast<std::int64_t>(limit) * 65536)
        ZK_TRY(set_rope_length(c, slot, length + kRopeLengthStep));
    }
  } else {
    // This is a reference into the slot's controls, so the steps below change the stored swing
    // directly. Up lowers it and down raises it, with no bound applied here.
    std::int32_t& swing = c.inventory->actor_controls[slot].rope_swing;
    if (input.up != 0) {
      swing -= kRopeSwingStep;
    } else if (input.down != 0) {
      swing += kRopeSwingStep;
    }
  }
  // The record is blanked once it has been used, before the visit's flush and movement tick, so
  // one key press is not applied twice in the same visit.
  return write_input_record(c, slot, SlotInputRecord{});
}

// Decides whether the actor comes off the rope, by the mode in the snapshot. Hanging (120) and the
// rope state (112) each have their own rule; in any other mode, 121 included, nothing is changed.
std::expected<void, TextError> ps_leave_rope(RopeSlotContext& c, std::uint64_t slot) {
  // Snapshot and exit state are both taken before anything is edited, so the decisions below do
  // not depend on what mark_rope_exit changes.
  const RopeActorSnapshot snapshot = ZK_TRY(rope_actor_snapshot(c, slot));
  const RopeExitState exit = ZK_TRY(read_rope_exit_state(c, slot));
  if (snapshot.mode == kPsRopeHanging) {
    sim::MatchActorSlot& s = c.actors->slots->edit(slot);
    // The phase is replaced only while the rate is 0; with any other rate it keeps its value.
    if (s.movement.provider.current.rate == 0) {
      const std::int64_t turned = -(static_cast<std::int64_t>(s.movement.facing) * exit.pose_word);
      // The remainder of a negative number is negative in C++, hence the added 65536 and the
      // second remainder. With facing 1 and pose_word 1000, turned is -1000 and wraps to 64536;
      // with turned 0 the second remainder brings 65536 back to 0. The offset comes off after the
      // wrap, so the stored phase can lie outside 0..65535.
      const std::int64_t wrapped = ((turned % 65536) + 65536) % 65536;
      s.movement.provider.current.phase = static_cast<std::int32_t>(wrapped - kRopePoseOffset);
    }
    ZK_TRY(mark_rope_exit(c, slot));
    // An actor counts as driven when it is controlled or when it is the turn's actor. turn_actor
    // may be empty, so it is tested before it is read.
    const bool driven = snapshot.controlled != 0 || (c.turn_actor && *c.turn_actor == slot);
    // A driven actor stays on the rope until rope_release is set, while one that is not driven
    // drops to idle (101) at once.
    if (!driven || exit.rope_release != 0)
      ZK_TRY(c.host->set_rope_actor_mode(*c.actors, slot, kPsIdle, false, 4, 0, nullptr));
  } else if (snapshot.mode == kPsRopeState) {
    const std::int32_t active = ZK_TRY(rope_state_word(c, slot, 2));
    // The actor keeps mode 112 while this state word is nonzero. At 0 it goes to ready (103) if
    // exit_word is set, otherwise to idle (101).
    if (active == 0)
      ZK_TRY(c.host->set_rope_actor_mode(*c.actors, slot, exit.exit_word != 0 ? kPsReady : kPsIdle, false, 4,
                                         0, nullptr));
  }
  return {};
}

// Always returns a failure. The bool in the return type is there so that step_actor_principals can
// return the result directly.
std::expected<bool, MovementSessionError> ps_stage_text(PrincipalCells& cells, TextError text,
                                                        std::string_view label) {
  return std::unexpected(store_visit_failure(*cells.failure_detail, std::move(text), label));
}

// Sets the flag and never clears it, so when several stages run in one step, a later one that did
// not act cannot undo an earlier one that did.
void ps_acted(PrincipalCells& cells, bool acted) {
  if (acted) *cells.weapon_acted = 1;
}

// A profile stage's result: the acted flag, then the suffix when it asks for one and the slot is
// still occupied.
std::expected<void, MovementSessionError> ps_profile(PrincipalStages& stages, PrincipalCells& cells,
                                                     std::uint64_t slot,
                                                     std::expected<PrincipalStageResult, TextError> result,
                                                     std::string_view label, std::string_view terrain_text,
                                                     std::string_view rows_text, bool* suffixed = nullptr) {
  if (!result)
    return std::unexpected(store_visit_failure(*cells.failure_detail, std::move(result).error(), label));
  ps_acted(cells, result->acted);
  // Occupancy is asked for after the stage has run, since the stage itself may have emptied the
  // slot.
  if (result->needs_suffix && stages.slot_view(slot).has_value()) {
    ZK_TRY(apply_terrain_suffix(stages, cells, slot, terrain_text, rows_text));
    // Reached only when the suffix succeeded, because ZK_TRY returns on failure. The animal stage
    // uses this to decide whether the herd step follows.
    if (suffixed != nullptr) *suffixed = true;
  }
  return {};
}

}  // namespace

std::expected<bool, TextError> EngineRopeVisitServices::enter_normal_mobility(ActorTable& actors,
                                                                              std::uint64_t slot,
                                                                              bool settle_first) {
  if (!slot_holds_actor(*actors.slots, slot)) return std::unexpected(session_text(actor_slot_error()));
  // The work is done on a copy, so a failed entry leaves the table as it was.
  sim::MatchActorSlot copy = (*actors.slots)[slot];
  std::expected<bool, sim::PreparedMovementError> entered =
      sim::enter_normal_mobility(copy, *view_, settle_first);
  if (!entered)
    return std::unexpected(session_text(MovementSessionError::actor_slot(slot, std::move(entered).error())));
  if (copy != (*actors.slots)[slot]) actors.slots->edit(slot) = std::move(copy);
  // The result tells the rope visit whether to drop the actor's input; it does not say whether the
  // slot changed.
  return *entered;
}

std::expected<void, TextError> EngineRopeVisitServices::flush_actor_requests(ActorTable& actors) {
  return flush_actor_requests_text(*journal_, actors);
}

std::expected<void, TextError> EngineRopeVisitServices::tick_slot_movement(ActorTable& actors,
                                                                           std::uint64_t slot) {
  MovementTickWorld world{view_, random_};
  return movement_error_text(engine::tick_slot_movement(*actors.slots, slot, {}, world));
}

// Runs one rope tick in a fixed order: enter mobility, take input, leave the rope if due, flush
// requests, then tick movement. The tick comes last so that it works on the mode and requests the
// earlier steps produced. A failure stops the visit, and the steps already done are not rolled
// back here.
std::expected<RopeVisitOutcome, TextError> rope_synchronous_visit(RopeSlotContext& context,
                                                                  RopeVisitServices& services,
                                                                  std::uint64_t slot, bool settle_first) {
  const MovementMode entry_mode = ZK_TRY(ps_mode_of(context, slot));
  // Returns before anything is written, so the caller can carry on with its other stages as if no
  // visit had been tried.
  if (entry_mode != kPsRopeState && entry_mode != kPsRopeHanging) return RopeVisitOutcome::NotApplicable;

  const bool drop_inputs = ZK_TRY(services.enter_normal_mobility(*context.actors, slot, settle_first));
  // Dropping the input has to come before ps_rope_input, which then finds a blank record, gives no
  // push and sets the push hold to 0.
  if (drop_inputs) ZK_TRY(write_input_record(context, slot, SlotInputRecord{}));

  // Entering normal mobility can change the mode, so entry_mode is no longer good enough here.
  const MovementMode mode = ZK_TRY(ps_mode_of(context, slot));
  if (mode == kPsRopeHanging || mode == kPsRopeSwinging) ZK_TRY(ps_rope_input(context, slot));
  ZK_TRY(ps_leave_rope(context, slot));
  ZK_TRY(services.flush_actor_requests(*context.actors));
  ZK_TRY(services.tick_slot_movement(*context.actors, slot));
  return RopeVisitOutcome::Done;
}

namespace {

constexpr std::string_view kPsDetachedBudget = "match detached request budget";

// Requires an occupied slot and fails the check otherwise. Callers use it again after steps that
// may edit the slot.
const sim::MatchActorSlot& ps_utility_actor(const InventoryContext& c) {
  const sim::MatchActorSlot& s = (*c.actors->slots)[c.slot];
  ZK_CHECK(s.occupied(), kCurrentUtilityActor);
  return s;
}

// Counts the countdown down; true when it was found at 0.
bool ps_count_down(std::int32_t& remaining) {
  // Starting from 2, the calls find 2, 1 and 0, and the third returns true, leaving -1. The
  // subtraction is unsigned so that the lowest value wraps instead of overflowing.
  const std::int32_t before = remaining;
  remaining = static_cast<std::int32_t>(static_cast<std::uint32_t>(remaining) - 1u);
  return before == 0;
}

std::expected<void, TextError> ps_fire_utility(InventoryContext& c, UtilityRecovery& recovery,
                                               const UtilitySelection& selection) {
  // Requests already in the journal are applied first, ahead of the use entry appended below.
  ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
  const sim::MatchActorSlot& s = ps_utility_actor(c);
  const sim::TurnRecord& turn = *c.turn;
  // Team and member count from 1, with eight slots to a team: team 2, member 3 gives (2 - 1) * 8 +
  // 2 = slot 10. The answer is fixed here, before recovery and the finishing action can change the
  // turn or the actor.
  const bool current = turn.owner_present == 1 &&
                       (static_cast<std::int64_t>(turn.owner_team) - 1) * 8 + (turn.owner_member - 1) ==
                           static_cast<std::int64_t>(c.slot) &&
                       command_actor_alive(s);
  c.control->actor_controls[c.slot].shooting.ammo_pending = 1;
  // With surrender 0 the last value is kSkipGoWeapon itself, with 1 it is the next number.
  const JournalIndexEntry use{
      c.slot, kWeaponUseEntryCode, {s.movement.team, s.movement.member, kSkipGoWeapon + selection.surrender}};
  if (std::expected<void, TextError> appended = append_journal_entry(*c.journal, use, kPsDetachedBudget);
      !appended)
    return std::unexpected(session_text(MovementSessionError::invalid(kPsDetachedBudget)));
  ZK_TRY(recovery.recover_actor(c.slot));
  std::int32_t& bound = c.turn->retreat_ms;
  // A negative word resets the time to 0, any other can only raise it. If the time is 2000 and the
  // word 5000, the result is 5000. With word -1 it becomes 0, and a current actor with 3 retreat
  // seconds then brings it up to 3000.
  if (selection.configuration_word < 0) {
    bound = 0;
  } else {
    bound = std::max(bound, selection.configuration_word);
  }
  if (current) bound = std::max(bound, static_cast<std::int32_t>(c.turn->retreat_seconds) * 1000);
  ZK_TRY(
      finish_utility_action(c, selection.surrender != 0 ? UtilityAction::Surrender : UtilityAction::SkipGo));
  // The slot is looked up anew because the finishing action may have changed the mode; 106 is
  // entered only if the actor is still in 105.
  if (ps_utility_actor(c).movement.mode == ps_mode(105)) ZK_TRY(enter_utility_mode(c, ps_mode(106)));
  return {};
}

}  // namespace

// Moves the actor along the chain of modes 105, 106 and 107. The mode is read once, so a call that
// fires and enters 106 leaves that mode's countdown to the next call. The selection is checked
// first in every mode, and a failure there stops the step.
std::expected<bool, TextError> utility_principal_step(InventoryContext& context, UtilityRecovery& recovery) {
  const UtilitySelection selection = ZK_TRY(check_utility_selection(context));
  ActorControls& controls = context.control->actor_controls[context.slot];
  const MovementMode current_mode = ps_utility_actor(context).movement.mode;
  if (current_mode == ps_mode(105)) {
    if (ps_count_down(controls.shooting.remaining)) ZK_TRY(ps_fire_utility(context, recovery, selection));
  } else if (current_mode == ps_mode(106)) {
    if (ps_count_down(controls.shooting.remaining)) {
      // A set utility_exit_word sends the actor straight to 101, skipping mode 107 and its test
      // for another use.
      const bool hold = context.control->slot_words[context.slot].utility_exit_word != 0;
      ZK_TRY(enter_utility_mode(context, ps_mode(hold ? 101 : 107)));
    }
  } else if (current_mode == ps_mode(107)) {
    const ExitRecord& exit = controls.exit;
    // Another use needs both a set flag and a count below the limit: with count 1 and limit 2 the
    // actor returns to 103, with count 2 it goes to 101.
    const bool again = exit.exit_count < exit.exit_limit && exit.exit_flag != 0;
    ZK_TRY(enter_utility_mode(context, ps_mode(again ? 103 : 101)));
  }
  // The changed cell is not cleared here, so a value set before this call also counts as acted.
  // Without a cell the answer is false.
  return context.changed != nullptr && *context.changed != 0;
}

// The profiles are independent flags, so one weapon can have several and pass through several
// stages in one step.
PrincipalWeaponProfiles principal_weapon_profiles(const weapons::ConfiguredWeapon& weapon) noexcept {
  PrincipalWeaponProfiles profiles;
  profiles.id = weapon.id;
  profiles.firearm = weapon.has_firearm();
  profiles.placed = weapon.has_placed();
  profiles.strike = weapon.has_strike();
  profiles.animal = weapon.has_animal();
  profiles.terrain_tool = weapon.has_terrain_tool();
  profiles.melee = weapon.has_melee();
  return profiles;
}

// Runs one actor through the rope, mobility and weapon stages. Each path that does not fail
// returns true, so the result does not tell whether the actor acted; that goes into weapon_acted.
// Failures with a text are stored in failure_detail under the stage's label.
std::expected<bool, MovementSessionError> step_actor_principals(PrincipalStages& stages,
                                                                PrincipalCells& cells, std::uint64_t slot,
                                                                bool settle_first, bool rope_herd_done) {
  const std::optional<PrincipalSlotView> view = stages.slot_view(slot);
  if (!view) return std::unexpected(actor_slot_error());

  // The rope.
  if (view->rope_active != 0 || view->mode == kPsRopeState || view->mode == kPsRopeHanging) {
    std::expected<RopeVisitOutcome, TextError> rope = stages.rope_visit(slot, settle_first);
    if (!rope) return ps_stage_text(cells, std::move(rope).error(), kRopeSynchronousActorVisit);
    if (*rope == RopeVisitOutcome::Done) return true;
  }

  // This is a copy taken after the rope visit, so the choice of stages holds for the rest of the
  // step even if one of them changes the selected weapon.
  const PrincipalWeaponProfiles weapon = stages.selected_weapon(slot);

  // A synchronous mobility tool, or normal mobility.
  if (cells.synchronous_mobility) {
    if (stages.mobility_tool_present(slot)) {
      std::expected<bool, TextError> visit = stages.mobility_synchronous_visit(slot);
      if (!visit) return ps_stage_text(cells, std::move(visit).error(), kMobilitySynchronousActorVisit);
      // A tool visit that returns true has completed the step. On false the actor goes on to the
      // weapon stages, like one without a tool.
      if (*visit) return true;
    } else {
      ZK_TRY(stages.normal_mobility_entry_step(slot));
    }
    const bool utility_or_nuclear =
        weapon.id == kSkipGoWeapon || weapon.id == kSurrenderWeapon || weapon.id == kNuclearBombWeapon;
    // Movement is advanced here only for weapons with none of the listed profiles, for example a
    // plain firearm. The utilities and the Nuclear Bomb tick movement in their own branches, and
    // the other profiles can do so through the terrain suffix.
    if (!utility_or_nuclear && !weapon.terrain_tool && !weapon.melee && !weapon.animal && !weapon.strike &&
        !weapon.placed)
      ZK_TRY(stages.normal_mobility_advance_step(slot));
  }

  // Skip Go and Surrender.
  if (weapon.id == kSkipGoWeapon || weapon.id == kSurrenderWeapon) {
    std::expected<bool, TextError> acted = stages.utility_step(slot);
    if (!acted) return ps_stage_text(cells, std::move(acted).error(), kUtilitySynchronousActorPrincipal);
    ps_acted(cells, *acted);
    ZK_TRY(stages.tick_slot_movement(slot));
    return true;
  }

  // The Nuclear Bomb.
  if (weapon.id == kNuclearBombWeapon) {
    std::expected<bool, TextError> acted = stages.nuclear_actor_step(slot);
    if (!acted) return ps_stage_text(cells, std::move(acted).error(), kNuclearNormalPrincipal);
    ps_acted(cells, *acted);
    ZK_TRY(stages.tick_slot_movement(slot));
  }

  // The profile stages, in their fixed order.
  if (weapon.firearm) {
    if (!stages.firearm_terrain_copy())
      return std::unexpected(MovementSessionError::invalid(kFirearmCurrentTerrain));
    std::expected<bool, TextError> acted = stages.firearm_world_step(slot);
    if (!acted) return ps_stage_text(cells, std::move(acted).error(), kFirearmSynchronousActorVisit);
    ps_acted(cells, *acted);
  }
  if (weapon.placed) {
    // Counting before and after shows which strike footprints the placed step added. If the count
    // goes from 3 to 5, entries 3 and 4 are marked as skipped; if it does not grow, the loop does
    // nothing.
    const std::uint64_t before = stages.strike_footprint_count();
    std::expected<PrincipalStageResult, TextError> placed = stages.placed_actor_step(slot);
    if (placed) {
      const std::uint64_t after = stages.strike_footprint_count();
      for (std::uint64_t index = before; index < after; ++index) stages.skip_strike_footprint(index);
    }
    ZK_TRY(ps_profile(stages, cells, slot, std::move(placed), kPlacedActorPrincipal, "placed suffix terrain",
                      "placed suffix rows"));
  }
  if (weapon.strike) {
    ZK_TRY(ps_profile(stages, cells, slot, stages.strike_actor_step(slot), kStrikeActorPrincipal,
                      "strike suffix terrain", "strike suffix rows"));
  }
  if (weapon.animal) {
    bool suffixed = false;
    ZK_TRY(ps_profile(stages, cells, slot, stages.animal_actor_step(slot), kAnimalActorPrincipal,
                      "animal suffix terrain", "animal suffix rows", &suffixed));
    // The herd step needs a completed suffix and is left out when the caller reports it as already
    // done.
    if (suffixed && !rope_herd_done) {
      std::expected<bool, TextError> herd = stages.animal_herd_step(slot);
      if (!herd) return ps_stage_text(cells, std::move(herd).error(), kAnimalHerdSuffix);
      ps_acted(cells, *herd);
    }
  }
  if (weapon.terrain_tool) {
    ZK_TRY(ps_profile(stages, cells, slot, stages.terrain_tool_actor_step(slot), kTerrainToolActorPrincipal,
                      "tool suffix terrain", "tool suffix rows"));
  }
  if (weapon.melee) {
    ZK_TRY(ps_profile(stages, cells, slot, stages.step_melee_attack(slot), kMeleeSynchronousActorVisit,
                      "melee suffix terrain", "melee suffix terrain rows"));
  }
  return true;
}

// Ticks the slot's movement once, on either the unchanged or the changed terrain. Changed terrain
// must first be built and its rows must match, so the tick never runs on a failed build. A build
// failure is stored under terrain_text, while a row mismatch returns rows_text directly.
std::expected<void, MovementSessionError> apply_terrain_suffix(PrincipalStages& stages, PrincipalCells& cells,
                                                               std::uint64_t slot,
                                                               std::string_view terrain_text,
                                                               std::string_view rows_text) {
  if (!stages.terrain_changed()) return stages.tick_slot_movement(slot);
  std::expected<void, TextError> built = stages.build_changed_terrain();
  if (!built)
    return std::unexpected(
        store_visit_failure(*cells.failure_detail, std::move(built).error(), terrain_text));
  if (!stages.changed_rows_match()) return std::unexpected(MovementSessionError::invalid(rows_text));
  return stages.tick_slot_movement_on_changed(slot);
}

const weapons::ConfiguredWeapon& EnginePrincipalStages::weapon_of(std::uint64_t slot) const {
  // selected_weapon is a position in the weapons list, not a weapon id, and is checked against the
  // list's size before use.
  const std::uint32_t index = parts_.inventory->actor_controls[slot].selected_weapon;
  ZK_CHECK(index < parts_.weapons.size(), "selected weapon of a principal actor");
  return parts_.weapons[index];
}

// An empty result means that the slot holds no actor, which is what ps_profile relies on to skip
// the suffix. The view is a copy and does not follow later changes to the slot.
std::optional<PrincipalSlotView> EnginePrincipalStages::slot_view(std::uint64_t slot) {
  if (!slot_holds_actor(*parts_.slots, slot)) return std::nullopt;
  const sim::MatchActorSlot& s = (*parts_.slots)[slot];
  return PrincipalSlotView{true, s.movement.mode, s.movement.entry_tail,
                           parts_.inventory->slot_words[slot].utility_exit_word};
}

PrincipalWeaponProfiles EnginePrincipalStages::selected_weapon(std::uint64_t slot) {
  return principal_weapon_profiles(weapon_of(slot));
}

std::expected<bool, TextError> EnginePrincipalStages::firearm_world_step(std::uint64_t slot) {
  return engine::firearm_world_step(*parts_.firearm, slot, weapon_of(slot).firearm,
                                    parts_.inventory->actor_controls[slot].shooting.aim);
}

std::expected<PrincipalStageResult, TextError> EnginePrincipalStages::placed_actor_step(std::uint64_t slot) {
  const PlacedStep step = ZK_TRY(engine::placed_actor_step(*parts_.placed, slot));
  return PrincipalStageResult{step.acted, step.needs_suffix};
}

std::uint64_t EnginePrincipalStages::strike_footprint_count() {
  return parts_.strike_footprints->entries.size();
}

// The entry stays in the list and only its index is noted, so the indexes of the other footprints
// do not shift.
void EnginePrincipalStages::skip_strike_footprint(std::uint64_t index) {
  parts_.strike_footprints->skip.push_back(index);
}

std::expected<PrincipalStageResult, TextError> EnginePrincipalStages::step_melee_attack(std::uint64_t slot) {
  const MeleeStepResult step = ZK_TRY(engine::step_melee_attack(*parts_.melee, slot));
  // Melee reports acted when its sequence ends, not on each step of it, and asks for the suffix
  // through continue_actor.
  return PrincipalStageResult{step.sequence_ended, step.continue_actor};
}

std::expected<RopeVisitOutcome, TextError> EnginePrincipalStages::rope_visit(std::uint64_t slot,
                                                                             bool settle_first) {
  return rope_synchronous_visit(*parts_.rope, *parts_.rope_services, slot, settle_first);
}

std::expected<bool, TextError> EnginePrincipalStages::utility_step(std::uint64_t slot) {
  // The utility context is shared between slots, and utility_principal_step takes its slot from
  // there, so it must be set before the call.
  parts_.utility->slot = slot;
  return utility_principal_step(*parts_.utility, *parts_.recovery);
}

}  // namespace zk::engine
