/*
 * Carries out one match command for the weapon an actor has selected. apply_weapon_command looks
 * the weapon up, deals with the utilities, the Nuclear Bomb and the terrain tools first, and sends
 * a remaining fire command along the path weapon_fire_route picks. A result of true means the
 * command is used up, even when a gate refused it and nothing happened; false leaves it to the
 * caller. The branches share one context of borrowed records and copy a sub-context before setting
 * the slot or busy state in it. Several of them note the journal's length first, so that a shot
 * entry added during their own call can be found and weapon_acted set.
 */
#include "zk/engine/weapon_commands.h"

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/placed_weapons.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

namespace {

using base::TextError;
using sim::MovementMode;
using sim::TurnPhase;
using weapons::ConfiguredWeapon;

// Slots run in blocks of eight, so slot / 8 is the zero-based team: slot 17 belongs to team index
// 2 and is the second member there.
constexpr std::uint64_t wc_team_slots = 8;

// These values have to match the numbers command.kind() yields, because wc_tag_of casts without a
// check. A kind that is not listed matches none of the three tests below.
enum class wc_tag : std::uint8_t { aim = 8, aim_alias = 9, fire = 14, skip = 17 };

wc_tag wc_tag_of(const MatchCommand& command) {
  return static_cast<wc_tag>(command.kind());
}
bool wc_is_aim(const MatchCommand& command) {
  return wc_tag_of(command) == wc_tag::aim || wc_tag_of(command) == wc_tag::aim_alias;
}
bool wc_is_fire(const MatchCommand& command) {
  return wc_tag_of(command) == wc_tag::fire;
}
bool wc_is_skip(const MatchCommand& command) {
  return wc_tag_of(command) == wc_tag::skip;
}

// The modes from which a grounded shot may start. They share nothing with the four modes of
// weapon_actor_airborne, so an actor is never both standing and airborne.
bool wc_standing(MovementMode mode) {
  return mode == MovementMode::kIdle || mode == MovementMode::kWalking || mode == MovementMode::kAiming;
}

bool wc_phase_one(const sim::TurnRecord& turn) {
  return turn.phase == TurnPhase::Active;
}

// The owner, phase-1 and ammunition gate most branches share.
bool wc_may_fire(const WeaponCommandContext& c, std::uint64_t slot, bool may_act) {
  return may_act && wc_phase_one(*c.turn) && team_has_selected_ammunition(*c.inventory, slot / wc_team_slots);
}

// The active actor's slot of a running turn.
std::optional<std::uint64_t> wc_active_slot(const sim::TurnRecord& turn) {
  // Only the low bit of owner_present counts. Team and member are numbered from 1, and a zero has
  // to be turned away here because the subtraction below would wrap around.
  if ((turn.owner_present & 1) == 0 || turn.owner_team < 1 || turn.owner_member < 1) return std::nullopt;
  // Team 2, member 3 gives 1 * 8 + 2 = slot 10.
  return std::uint64_t{turn.owner_team - 1u} * wc_team_slots + (turn.owner_member - 1u);
}

// Whether an index entry with code 1061 for the slot was appended from `from` on.
bool wc_shot_committed(const RequestJournal& journal, std::size_t from, std::uint64_t slot) {
  // The caller takes `from` from the index size before its own work, so shots journaled earlier
  // are not counted again.
  for (std::size_t n = from; n < journal.index.size(); ++n) {
    if (journal.index[n].kind == kShotCommittedEntry && journal.index[n].entity == slot) return true;
  }
  return false;
}

// Sets the flag and never clears it, so calling it after a shot that was already noted does no
// harm.
void wc_mark_acted(WeaponCommandContext& c) {
  *c.weapon_acted = 1;
}

template <typename T>
std::expected<T, MovementSessionError> wc_label(WeaponCommandContext& c, std::expected<T, TextError> result,
                                                std::string_view label) {
  // Text errors of the lower steps pass through here to become session errors, with a label that
  // tells which step of which branch failed.
  return convert_visit_result(*c.failure_detail, std::move(result), label);
}

MovementSessionError wc_fail(WeaponCommandContext& c, TextError text, std::string_view label) {
  return store_visit_failure(*c.failure_detail, std::move(text), label);
}

std::expected<void, TextError> wc_refresh(WeaponCommandContext& c) {
  // apply_weapon_command does not check these three pointers. They are needed just by the branches
  // that refresh the terrain copy after a shot: strike, Kamikaze, placed weapons and animals.
  ZK_CHECK(c.held != nullptr && c.terrain != nullptr && c.changes != nullptr,
           "weapon command context holds the terrain copy");
  return refresh_terrain_copy(*c.held, *c.terrain, *c.changes, c.girders);
}

// Indexes without a test, so ask wc_occupied first, as burst_remote_bomblets does.
const sim::MatchActorSlot& wc_live(const WeaponCommandContext& c, std::uint64_t slot) {
  return (*c.actors->slots)[slot];
}
bool wc_occupied(const WeaponCommandContext& c, std::uint64_t slot) {
  return slot_holds_actor(*c.actors->slots, slot);
}

// ---- U: Skip Go and Surrender.

std::expected<bool, MovementSessionError> wc_utility(WeaponCommandContext& c, const MatchCommand& command,
                                                     const sim::MatchActorSlot& copy, std::uint64_t slot,
                                                     bool may_act) {
  ZK_CHECK(c.utilities != nullptr, "weapon command context holds the inventory actions");
  // A copy, so that pointing slot and changed at this call's values leaves the shared context as
  // it was. The `changed` byte lands in the local `shot`.
  InventoryContext u = *c.utilities;
  u.slot = slot;
  std::uint8_t shot = 0;
  u.changed = &shot;
  const std::size_t entries = c.journal->index.size();

  if (wc_is_skip(command)) {
    // An actor that may not act still uses up the command; nothing is released.
    if (!may_act) return true;
    ZK_TRY(wc_label(c, release_utility_selection(u), kUtilityOwnerReleaseLabel));
    // Either sign is enough: the byte the inventory step set, or a shot entry added to the journal
    // since `entries` was taken.
    if (shot != 0 || wc_shot_committed(*c.journal, entries, slot)) wc_mark_acted(c);
    return true;
  }
  if (!wc_is_fire(command)) return false;  // G finds nothing for a utility
  if (!wc_may_fire(c, slot, may_act)) return true;

  const auto fire = [&]() -> std::expected<void, TextError> {
    const UtilitySelection selection = ZK_TRY(check_utility_selection(u));
    const std::uint32_t number = selection.surrender != 0 ? kSurrenderWeapon : kSkipGoWeapon;
    ActorControls& controls = c.inventory->actor_controls[slot];
    const MovementMode mode = copy.movement.mode;
    // The exit record must already carry the number of the selected utility and be flagged, with
    // no hold on the slot. Otherwise the command ends here as a success without effect. The mode
    // comes from the copy handed in, not from the live slot.
    if (controls.exit.exit_word != number || controls.exit.exit_flag == 0 ||
        c.inventory->slot_words[slot].utility_hold != 0 || !wc_standing(mode)) {
      return {};
    }
    // An idle or walking actor passes through the aiming mode first; one that already aims goes
    // straight on to the first tool stage.
    if (mode != MovementMode::kAiming) ZK_TRY(enter_utility_mode(u, MovementMode::kAiming));
    // The count rises by one with each accepted fire, while its limit is taken from the
    // selection's configuration word. The closing pair is set to one of one.
    controls.exit.exit_count += 1;
    controls.exit.exit_limit = selection.configuration_word;
    controls.exit.closing_count = 1;
    controls.exit.closing_limit = 1;
    controls.shooting.charge = 0;
    // Requests still waiting are journaled before the next mode change, so they keep their place
    // ahead of whatever that change adds.
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
    return enter_utility_mode(u, MovementMode::kToolFirstStage);
  };
  // The result is held back instead of returned at once. If firing fails after a shot was already
  // recorded, weapon_acted is still set before the error leaves.
  auto result = fire();
  if (shot != 0 || wc_shot_committed(*c.journal, entries, slot)) wc_mark_acted(c);
  ZK_TRY(wc_label(c, std::move(result), kUtilityNormalFireLabel));
  return true;
}

// ---- N: the Nuclear Bomb.

std::expected<bool, MovementSessionError> wc_nuclear_fire(WeaponCommandContext& c,
                                                          const sim::MatchActorSlot& copy, std::uint64_t slot,
                                                          bool may_act) {
  if (!wc_may_fire(c, slot, may_act)) return true;
  // Asked after the gate, so a command that may not act is swallowed quietly even for an empty
  // slot; just a permitted one reports the error.
  if (!wc_occupied(c, slot))
    return std::unexpected(wc_fail(c, session_text(actor_slot_error()), kNuclearNormalInputLabel));
  ExitRecord& exit = c.inventory->actor_controls[slot].exit;
  const MovementMode mode = copy.movement.mode;
  // Beyond the shared gate the actor must stand, be at rest and have the bomb's number flagged in
  // its exit record.
  if (!wc_standing(mode) || exit.exit_flag == 0 || exit.exit_word != kNuclearBombWeapon ||
      weapon_actor_busy(copy)) {
    return true;
  }
  ZK_CHECK(c.modes != nullptr, "weapon command context holds the mode context");
  const auto fire = [&]() -> std::expected<void, TextError> {
    if (mode != MovementMode::kAiming) {
      ZK_TRY(restart_actor_idle_provider(*c.modes, *c.actors, *c.journal, slot, MovementMode::kAiming));
    }
    exit.exit_word = kNuclearBombWeapon;
    exit.exit_count += 1;
    // The limit comes from the context here, whereas the utilities take theirs from the selection.
    exit.exit_limit = c.nuclear_limit;
    exit.closing_count = 1;
    exit.closing_limit = 1;
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
    AimControl& aim = c.inventory->actor_controls[slot].shooting;
    // One shot with no charge is set up before the first tool stage starts, so the restarted
    // provider begins with these values in place.
    aim.charge = 0;
    aim.remaining = 1;
    return restart_actor_idle_provider(*c.modes, *c.actors, *c.journal, slot, MovementMode::kToolFirstStage);
  };
  ZK_TRY(wc_label(c, fire(), kNuclearNormalInputLabel));
  return true;
}

// ---- S: strikes from the air.

std::expected<bool, MovementSessionError> wc_strike(WeaponCommandContext& c, const ConfiguredWeapon& weapon,
                                                    const sim::MatchActorSlot& copy, std::uint64_t slot,
                                                    bool may_act) {
  // Only may_act is tested up front. Phase and ammunition are part of goes_ahead, so a refused
  // strike still reaches the terrain refresh at the end.
  if (!may_act) return true;
  ZK_CHECK(c.strikes != nullptr, "weapon command context holds the strike host");
  StrikeHostContext strikes = *c.strikes;
  // Set on the local copy before strike_fire_facts reads it; the facts would otherwise describe
  // the shared host's busy state.
  strikes.busy = weapon_actor_busy(copy);
  const StrikeFireFacts facts = strike_fire_facts(strikes, slot);
  const std::uint8_t kind = weapon.strike.physical;
  // The range test must come first because kind indexes the table. The table's weapon must equal
  // the one in the facts, and a roofed target is accepted just when descriptor4c is non-zero.
  const bool goes_ahead = kind < kStrikeWeapons.size() && facts.weapon == kStrikeWeapons[kind] &&
                          facts.ready && !facts.busy && facts.has_ammunition && wc_phase_one(*c.turn) &&
                          facts.target_chosen && (!facts.roofed || weapon.strike.descriptor4c != 0);
  if (goes_ahead) {
    const auto call = [&]() -> std::expected<void, TextError> {
      // The mode is read again from the live slot, not from the copy. Leaving here because of mode
      // or aim phase counts as success, so the terrain refresh still follows.
      const MovementMode mode = ZK_TRY(actor_slot_mode(*c.actors->slots, slot));
      if (!wc_standing(mode) || c.inventory->actor_controls[slot].shooting.phase != 0) return {};
      // The selection is committed to the inventory before the host takes its step for the slot.
      commit_strike_selection(c.weapons, *c.inventory, slot);
      return step_strike_host(strikes, slot);
    };
    ZK_TRY(wc_label(c, call(), kStrikeClass3InputLabel));
  }
  ZK_TRY(wc_label(c, wc_refresh(c), kStrikeCommandTerrainLabel));
  return true;
}

// ---- K: the airborne Kamikaze.

std::expected<bool, MovementSessionError> wc_kamikaze(WeaponCommandContext& c, std::uint64_t slot,
                                                      bool may_act) {
  if (!wc_may_fire(c, slot, may_act)) return true;
  ZK_CHECK(c.melee != nullptr, "weapon command context holds the melee world");
  // A failure here returns at once, so the terrain copy is refreshed only after a start that
  // succeeded.
  ZK_TRY(wc_label(c, start_airborne_kamikaze(*c.melee, slot), kAirborneKamikazeInputLabel));
  ZK_TRY(wc_label(c, wc_refresh(c), kAirborneKamikazeTerrainLabel));
  return true;
}

// ---- P: placed explosives.

std::expected<bool, MovementSessionError> wc_placed(WeaponCommandContext& c, const sim::MatchActorSlot& copy,
                                                    std::uint64_t slot, bool may_act) {
  if (!wc_may_fire(c, slot, may_act)) return true;
  const std::uint8_t aim_phase = c.inventory->actor_controls[slot].shooting.phase;
  // On the ground the actor must be at rest with aim phase 0. In a jump or fall neither is asked,
  // since a moving actor would fail the ready test.
  if (!weapon_actor_ready(copy, aim_phase) && !weapon_actor_airborne(copy.movement.mode)) return true;
  ZK_CHECK(c.placed != nullptr && c.sequence != nullptr && c.new_entities != nullptr,
           "weapon command context holds the placed weapons");
  PlacedContext placed = *c.placed;
  placed.slot = slot;
  // Sequence numbers handed out during the run belong to the new entities. If the counter goes
  // from 40 to 42, entities 40 and 41 are added to the list; if it stays, none are.
  const std::uint64_t before = *c.sequence;
  const std::size_t entries = c.journal->index.size();
  ZK_TRY(wc_label(c, run_placed_actor(placed, slot), kPlacedClass2InputLabel));
  for (std::uint64_t n = before; n < *c.sequence; ++n) c.new_entities->push_back(n);
  if (wc_shot_committed(*c.journal, entries, slot)) wc_mark_acted(c);
  ZK_TRY(wc_label(c, wc_refresh(c), kPlacedClass2TerrainLabel));
  return true;
}

// ---- A: animals.

std::expected<bool, MovementSessionError> wc_animal(WeaponCommandContext& c, const ConfiguredWeapon& weapon,
                                                    const sim::MatchActorSlot& copy, std::uint64_t slot,
                                                    bool may_act) {
  const ActorControls& controls = c.inventory->actor_controls[slot];
  // The shared gate is spelled out here with more conditions: no action word may be pending on the
  // slot, and the exit record must hold a flagged, non-zero number.
  if (!may_act || !wc_phase_one(*c.turn) || c.inventory->slot_words[slot].action_word != 0 ||
      controls.exit.exit_word == 0 || controls.exit.exit_flag == 0 ||
      !team_has_selected_ammunition(*c.inventory, slot / wc_team_slots)) {
    return true;
  }
  ZK_CHECK(c.animals != nullptr, "weapon command context holds the animals");
  const std::size_t entries = c.journal->index.size();
  // In the air, fire steers and may commit a shot; on the ground it deploys the selected weapon's
  // animal, which needs a ready actor. An actor that is not ready returns before the terrain
  // refresh.
  if (weapon_actor_airborne(copy.movement.mode)) {
    ZK_TRY(wc_label(c, c.animals->steer_animal(slot), kAnimalClass2InputLabel));
    if (wc_shot_committed(*c.journal, entries, slot)) wc_mark_acted(c);
  } else {
    if (!weapon_actor_ready(copy, controls.shooting.phase)) return true;
    ZK_TRY(wc_label(c, c.animals->deploy_animal(slot, weapon), kAnimalClass2InputLabel));
  }
  ZK_TRY(wc_label(c, wc_refresh(c), kAnimalClass2TerrainLabel));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool team_has_remote_bodies(std::span<const ProjectileRecord> projectiles,
                            std::uint32_t team_identity) noexcept {
  // A live body of the team with a remote value. burst_remote_bomblets filters by the same four
  // conditions; change both together, or the bomblet route may be chosen with nothing to burst.
  return std::ranges::any_of(projectiles, [&](const ProjectileRecord& r) {
    return !r.vacant() && r.removed() == 0 && r.owner_tag[0] == team_identity && r.remote != 0;
  });
}

// The first match wins, so the order is part of the rule. A weapon with both a terrain tool and a
// strike takes the tool's path, and one with both a placed and an animal profile is placed.
// Whatever matches nothing ends in kControls, which apply_weapon_command answers with false.
WeaponFireRoute weapon_fire_route(const ConfiguredWeapon& weapon, MovementMode mode,
                                  bool remote_bodies) noexcept {
  const std::uint32_t id = weapon.id;
  if (id == kSkipGoWeapon || id == kSurrenderWeapon) return WeaponFireRoute::kUtility;
  if (id == kNuclearBombWeapon) return WeaponFireRoute::kNuclear;
  if (weapon.has_terrain_tool()) return WeaponFireRoute::kTerrainTool;
  if (weapon.has_strike()) return WeaponFireRoute::kStrike;
  // On the ground the same weapon falls past this line and is judged by the later tests.
  if (weapon.melee.kind == kKamikazeMeleeKind && weapon_actor_airborne(mode))
    return WeaponFireRoute::kAirborneKamikaze;
  // The Holy Grenade's placed profile is its throw from the rope; on its feet the actor throws it like
  // any grenade, through the control step.
  if (id == kHolyGrenadeWeapon && !weapon_actor_airborne(mode)) return WeaponFireRoute::kControls;
  if (weapon.has_placed()) return WeaponFireRoute::kPlaced;
  if (weapon.has_animal()) return WeaponFireRoute::kAnimal;
  // With no live remote body the weapon goes to the controls like an ordinary one, so the same
  // fire command either launches or bursts.
  if (id == kRemoteBurstWeapon && remote_bodies) return WeaponFireRoute::kBomblets;
  return WeaponFireRoute::kControls;
}

bool weapon_actor_busy(const sim::MatchActorSlot& slot) noexcept {
  const sim::MovementRecord& m = slot.movement;
  // Any velocity or any non-zero rest word counts as busy, so an actor that stands still can be
  // busy too.
  return m.vx != 0 || m.vy != 0 || std::ranges::any_of(m.rest_words, [](std::int32_t v) { return v != 0; });
}

bool weapon_actor_ready(const sim::MatchActorSlot& slot, std::uint8_t aim_phase) noexcept {
  return wc_standing(slot.movement.mode) && !weapon_actor_busy(slot) && aim_phase == 0;
}

bool weapon_actor_airborne(MovementMode mode) noexcept {
  return mode == MovementMode::kJumpWindUp || mode == MovementMode::kJumpInAir ||
         mode == MovementMode::kJumpLanding || mode == MovementMode::kFalling;
}

std::expected<void, TextError> restart_actor_idle_provider(ModeContext& modes, ActorTable& actors,
                                                           RequestJournal& journal, std::uint64_t slot,
                                                           MovementMode mode) {
  ZK_CHECK(modes.services != nullptr && actors.slots != nullptr, "mode context holds its services");
  if (!slot_holds_actor(*actors.slots, slot)) return std::unexpected(session_text(actor_slot_error()));
  // The flush comes before the pose is asked for, so the pose is worked out from the slot as it
  // stands afterwards. An empty slot has already returned an error without touching the journal.
  ZK_TRY(flush_actor_requests_text(journal, actors));
  const IdlePose pose = ZK_TRY(modes.services->actor_idle_pose((*actors.slots)[slot], slot));
  return start_actor_provider(modes, actors, slot, mode, pose.reset_queue, pose.items);
}

std::expected<void, MovementSessionError> burst_remote_bomblets(WeaponCommandContext& c, std::uint64_t slot) {
  ZK_CHECK(c.projectiles != nullptr && c.random != nullptr, "weapon command context holds the bodies");
  if (!wc_occupied(c, slot)) return std::unexpected(actor_slot_error());
  const sim::MatchActorSlot& actor = wc_live(c, slot);
  // An actor that is not bound or has no health left bursts nothing, and that is a success, not an
  // error.
  if (actor.health.bound != 1 || actor.health.record.health <= 0) return {};
  const std::uint32_t team = actor.movement.team;
  ProjectileTable& table = *c.projectiles;
  // The search reads through the const table: only the bomblets it finds are reached for change, so
  // the tick's undo copies no other record.
  const ProjectileTable& records = table;
  std::vector<std::size_t> owned;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ProjectileRecord& r = records[i];
    if (!r.vacant() && r.removed() == 0 && r.owner_tag[0] == team && r.remote != 0) owned.push_back(i);
  }
  // Sorted by order, with the table index to settle ties. The loop below draws random fuses in
  // this sequence, so another order would give the same bomblets different fuses.
  std::ranges::sort(owned, [&](std::size_t a, std::size_t b) {
    return std::pair{records[a].order, a} < std::pair{records[b].order, b};
  });
  for (const std::size_t i : owned) {
    ProjectileRecord& r = table[i];
    // A body in water is passed over without a draw and keeps its remote value.
    if (r.in_water() != 0) continue;
    // A value of 1 triggers the body at once. Any other loses its remote value, so a second burst
    // no longer finds it, and gets a random fuse from 0 to kBombletFuseBound - 1 out of the play
    // stream.
    if (r.remote == 1) {
      r.triggered() = 1;
    } else {
      r.remote = 0;
      r.body.fuse1 = static_cast<std::int32_t>((c.random->play.draw() & 0xFFFFu) % kBombletFuseBound);
    }
  }
  return {};
}

std::expected<bool, MovementSessionError> apply_weapon_command(WeaponCommandContext& c,
                                                               const MatchCommand& command,
                                                               const sim::MatchActorSlot& copy,
                                                               std::uint64_t slot, bool may_act) {
  // Broken preconditions stop the program through ZK_CHECK; they are not reported as session
  // errors.
  ZK_CHECK(slot < sim::kActorSlots, "weapon command actor slot");
  ZK_CHECK(c.inventory != nullptr && c.turn != nullptr && c.actors != nullptr && c.actors->slots != nullptr &&
               c.journal != nullptr && c.weapon_acted != nullptr && c.failure_detail != nullptr,
           "weapon command context holds its records");
  const ActorControls& controls = c.inventory->actor_controls[slot];
  // With nothing selected, selected_weapon has no meaning and must not be used as an index.
  if (controls.selection_present == 0) return false;
  ZK_CHECK(controls.selected_weapon < c.weapons.size(), "weapon command selected weapon");
  const ConfiguredWeapon& weapon = c.weapons[controls.selected_weapon];
  const std::uint32_t id = weapon.id;
  const bool fire = wc_is_fire(command);

  // U. The utilities.
  if (id == kSkipGoWeapon || id == kSurrenderWeapon) {
    if (fire || wc_is_skip(command)) return wc_utility(c, command, copy, slot, may_act);
    return false;
  }
  // N. The Nuclear Bomb.
  if (id == kNuclearBombWeapon) {
    if (fire) return wc_nuclear_fire(c, copy, slot, may_act);
    // In the tool pose, commands other than skip are swallowed. The rest go on below, where a
    // command that is not fire ends in false unless the weapon has a terrain tool.
    if (copy.movement.mode == MovementMode::kToolPose && !wc_is_skip(command)) return true;
  }
  // G. Every other weapon.
  if (weapon.has_terrain_tool() && (wc_is_aim(command) || fire || wc_is_skip(command))) {
    ZK_CHECK(c.terrain_tools != nullptr, "weapon command context holds the terrain tools");
    return run_terrain_tool_command(*c.terrain_tools, command, slot, may_act);
  }
  if (!fire) return false;

  // The null test guards the dereference. Without a projectile table the weapon counts as having
  // no bodies out.
  const bool remote = c.projectiles != nullptr && id == kRemoteBurstWeapon &&
                      team_has_remote_bodies(*c.projectiles, copy.movement.team);
  switch (weapon_fire_route(weapon, copy.movement.mode, remote)) {
    case WeaponFireRoute::kStrike:
      return wc_strike(c, weapon, copy, slot, may_act);
    case WeaponFireRoute::kAirborneKamikaze:
      return wc_kamikaze(c, slot, may_act);
    case WeaponFireRoute::kPlaced:
      return wc_placed(c, copy, slot, may_act);
    case WeaponFireRoute::kAnimal:
      return wc_animal(c, weapon, copy, slot, may_act);
    case WeaponFireRoute::kBomblets: {
      const std::optional<std::uint64_t> active = wc_active_slot(*c.turn);
      const TurnPhase phase = c.turn->phase;
      // Bursting asks neither may_act nor ammunition. It is open to the active actor in three
      // phases, so bomblets can still be set off during retreat. An empty `active` never equals a
      // slot.
      const bool acts = active == slot && (phase == TurnPhase::Active || phase == TurnPhase::Retreat ||
                                           phase == TurnPhase::TurnOver);
      if (!wc_occupied(c, slot)) return std::unexpected(actor_slot_error());
      if (acts) ZK_TRY(burst_remote_bomblets(c, slot));
      return true;
    }
    case WeaponFireRoute::kControls:
      return false;
    // These three have returned above for a fire command. Arriving here means the route and the
    // tests above disagree, and the check below stops the program.
    case WeaponFireRoute::kUtility:
    case WeaponFireRoute::kNuclear:
    case WeaponFireRoute::kTerrainTool:
      break;
  }
  ZK_CHECK(false, "weapon command route");
  return false;
}

}  // namespace zk::engine
