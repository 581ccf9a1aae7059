/*
 * Decides whether the water takes a tumbet, advances its movement by one tick, and folds weapon
 * use into that tick. Drowning has two paths: a tumbet bound to a rope or tool is changed in the
 * table under a mark, while a free one is changed on a copy. The ticks also work on copies of the
 * slot and the random words and write both back after the last step that can fail. An error
 * therefore leaves the slot and the random words as they were, and new steps should keep that
 * order.
 */
#include "zk/engine/drowning_step.h"

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/health.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_tick.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"

namespace zk::engine {

using base::TextError;
using sim::MatchActorSlot;
using sim::MovementMode;
using sim::PreparedMovementError;

// Named rather than anonymous: the library is compiled in unity batches.
namespace drowning_detail {

// Journal budget asked for per index entry. A weapon use and a shot in the same tick ask for 2 *
// 24 = 48 before either entry is pushed.
constexpr std::uint64_t kIndexEntryWeight = 24;

// Dying or drowning already: the water has nothing more to do with the tumbet.
bool out_of_the_water(MovementMode mode) noexcept {
  return mode == MovementMode::kDeath || mode == MovementMode::kDrowning ||
         mode == MovementMode::kDrowningPose;
}

// The row of the tumbet's position in whole pixels.
std::int32_t pixel_row(const MatchActorSlot& slot) noexcept {
  // The low 16 bits are the fraction, and the shift rounds down rather than toward zero: 98304
  // (1.5 pixels) gives row 1, and -32768 (minus half a pixel) gives row -1.
  return slot.movement.y >> 16;
}

// The in-water word: the first rest word, set once the body has touched the water.
bool touched_water(const MatchActorSlot& slot) noexcept {
  return slot.movement.rest_words[0] != 0;
}

// A nonzero entry word counts as a tether, which sends a drowning tumbet through
// drown_bound_tumbet so that its binding is released.
bool tethered(const MatchActorSlot& slot) noexcept {
  return slot.movement.entry_word != 0;
}

TextError slot_text(std::uint64_t slot, PreparedMovementError error) {
  return session_text(MovementSessionError::actor_slot(slot, std::move(error)));
}

// A tumbet on a rope or leaving a tool: its whole health as damage, the tether released, the exit
// mode finished, then the drowning pose. Worked on the table under a mark (and on a copy of the exit
// words), so a failure takes everything back.
std::expected<void, TextError> drown_bound_tumbet(SlotTable& slots, std::uint64_t slot,
                                                  DrowningWorld& world) {
  // The exit context must point at this very table, because the mark taken below can only undo
  // changes made to it.
  ZK_CHECK(world.exit != nullptr && world.exit->slots == &slots && world.exit->words != nullptr,
           "drowning step holds the exit context of its slot table");
  if (slots[slot].health.bound != 1) return std::unexpected(TextError(kDrowningRosterHealthText));
  // The mark covers the slot table alone, so the exit words are saved by value and put back by
  // hand next to the rollback.
  const SlotTerrainWordTable words_before = *world.exit->words;
  const SlotTable::Mark mark = slots.mark();
  // The steps sit in a lambda so that ZK_TRY leaves only the lambda. A direct return from the
  // function would skip the rollback and leave the mark open.
  auto drowned = [&]() -> std::expected<void, TextError> {
    // Read by value before the damage call changes the record: a tumbet with 37 health takes 37
    // damage.
    const std::int32_t health = slots[slot].health.record.health;
    ZK_TRY_WITH(damage_actor_health(slots, slot, health, false),
                [](const MovementSessionError& e) { return session_text(e); });
    ZK_TRY(release_slot_tool_binding(slots, slot, world.tether_tick));
    ZK_TRY(finish_slot_exit_mode(*world.exit, slot));
    // The dereference relies on drowning_step having found the provider present. The span views
    // the one inside the world and copies nothing.
    const ProviderRequest request{MovementMode::kDrowningPose, true, std::span(&*world.drown_provider, 1)};
    ZK_TRY_WITH(start_slot_movement_provider(slots, slot, request),
                [](const MovementSessionError& e) { return session_text(e); });
    return {};
  }();
  if (!drowned) {
    slots.rollback(mark);
    *world.exit->words = words_before;
    return std::unexpected(std::move(drowned.error()));
  }
  slots.keep(mark);
  return {};
}

// Changes the slot and the random words it is given, even on a tick that then fails, so callers
// pass copies and commit them on success. The slot number serves the range check and the error
// text.
std::expected<void, MovementSessionError> tick_copy(std::uint64_t slot_number, MatchActorSlot& slot,
                                                    std::span<const std::uint32_t> inputs,
                                                    const sim::MoverCollisionView& view,
                                                    sim::EngineRandomSet& random) {
  if (slot_number >= sim::kActorSlots || !slot.occupied()) return std::unexpected(actor_slot_error());
  ZK_TRY_WITH(sim::tick_tumbet_movement(slot, view, inputs, &random.play, true, true),
              [slot_number](PreparedMovementError e) {
                return MovementSessionError::actor_slot(slot_number, std::move(e));
              });
  return {};
}

void check_world(const MovementTickWorld& world) {
  ZK_CHECK(world.view != nullptr && world.random != nullptr,
           "movement tick holds its context and random words");
}

// The active turn's tumbet, health-bound and alive: its retreat is at least the configured one.
bool living_turn_tumbet(const sim::TurnRecord& turn, std::uint64_t slot,
                        const MatchActorSlot& record) noexcept {
  // Owner team and member count from 1 and zero means no owner; rejecting zero also keeps the
  // subtractions below from wrapping.
  if (turn.owner_present == 0 || turn.owner_team == 0 || turn.owner_member == 0) return false;
  // Slots run team by team: team 1 member 1 is slot 0, and team 2 member 3 is slot kTeamMembers +
  // 2.
  const std::uint64_t active =
      std::uint64_t{turn.owner_team - 1u} * sim::kTeamMembers + (turn.owner_member - 1u);
  return active == slot && record.health.bound == 1 && record.health.record.health > 0;
}

}  // namespace drowning_detail

// Rows grow downward, so a smaller row is above the removal line. With a line of 600, a wet tumbet
// on row 599 can start to drown, while one on row 600 cannot and is handled as sunk.
bool drowning_starts(const MatchActorSlot& actor, std::int32_t removal_y) noexcept {
  using namespace drowning_detail;
  return !out_of_the_water(actor.movement.mode) && pixel_row(actor) < removal_y && touched_water(actor);
}

// True only where drowning_starts is true, so it tells a caller beforehand that drowning_step will
// need the exit context in its world.
bool drowning_needs_exit(const MatchActorSlot& actor, std::int32_t removal_y) noexcept {
  using namespace drowning_detail;
  return drowning_starts(actor, removal_y) &&
         (actor.movement.mode == MovementMode::kToolExit || tethered(actor));
}

// Tests run in a fixed order: the bound path first, then the removal line, then the free path. A
// tumbet at or below the line yields kSunk whatever its mode.
std::expected<std::uint8_t, TextError> drowning_step(SlotTable& slots, std::uint64_t slot,
                                                     std::int32_t removal_y, DrowningWorld& world) {
  using namespace drowning_detail;
  ZK_CHECK(world.random != nullptr, "drowning step holds the random words");
  if (!slot_holds_actor(slots, slot)) return std::unexpected(session_text(actor_slot_error()));
  const MatchActorSlot& current = slots[slot];
  const MovementMode mode = current.movement.mode;
  const bool above_line = pixel_row(current) < removal_y;
  const bool starts_drowning = drowning_starts(current, removal_y);
  if (starts_drowning) {
    // Both drowning paths dereference the provider, so its absence is reported here, before
    // anything has changed.
    if (!world.drown_provider) return std::unexpected(TextError(kDrownProviderMissingText));
    if (drowning_needs_exit(current, removal_y)) {
      ZK_TRY(drown_bound_tumbet(slots, slot, world));
      return kDrowning;
    }
  }

  // A tumbet that starts to drown is above the line by definition, so it never enters this branch.
  // The drawn value is discarded, but the draw advances the play sequence, and leaving it out
  // would shift the later ones.
  if (!above_line) {
    // The draw is the step's only change and cannot fail, so it is made on the words themselves.
    (void)world.random->play.draw();
    return kSunk;
  }
  if (!starts_drowning) return mode == MovementMode::kDrowningPose ? kDrowning : kNotDrowning;

  // Damage and pose are both applied to the copy, so a failure in either leaves the table's slot
  // untouched.
  MatchActorSlot copy = current;
  if (copy.health.bound != 1) {
    return std::unexpected(session_text(MovementSessionError::invalid(kDrowningHealthBindingLabel)));
  }
  ZK_TRY_WITH(sim::apply_tumbet_damage(copy, copy.health.record.health, true),
              [slot](PreparedMovementError e) { return slot_text(slot, std::move(e)); });
  ZK_TRY_WITH(sim::start_movement_provider(copy, MovementMode::kDrowningPose, true,
                                           std::span(&*world.drown_provider, 1)),
              [slot](PreparedMovementError e) { return slot_text(slot, std::move(e)); });
  slots.edit(slot) = std::move(copy);
  return kDrowning;
}

// Ticks a slot that lives in the table. The random words are copied too, so a failed tick uses up
// no draws.
std::expected<void, MovementSessionError> tick_slot_movement(SlotTable& slots, std::uint64_t slot,
                                                             std::span<const std::uint32_t> inputs,
                                                             MovementTickWorld& world) {
  drowning_detail::check_world(world);
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  MatchActorSlot copy = slots[slot];
  sim::EngineRandomSet random = *world.random;
  ZK_TRY(drowning_detail::tick_copy(slot, copy, inputs, *world.view, random));
  slots.edit(slot) = std::move(copy);
  *world.random = random;
  return {};
}

// The same tick for a slot the caller holds itself. No table is consulted, so the range and
// occupancy test in tick_copy is the one that applies.
std::expected<void, MovementSessionError> tick_given_slot_movement(std::uint64_t slot_number,
                                                                   MatchActorSlot& slot,
                                                                   std::span<const std::uint32_t> inputs,
                                                                   MovementTickWorld& world) {
  drowning_detail::check_world(world);
  MatchActorSlot copy = slot;
  sim::EngineRandomSet random = *world.random;
  ZK_TRY(drowning_detail::tick_copy(slot_number, copy, inputs, *world.view, random));
  slot = std::move(copy);
  *world.random = random;
  return {};
}

// Tells whether using a weapon marks the turn as attacked. An id missing from the list counts as
// an attack, so a new harmless tool has to be added here.
bool weapon_use_attacks(std::uint8_t id) noexcept {
  switch (id) {
    case 0:   // none
    case 16:  // Prod
    case 25:  // Blow Torch
    case 26:  // Pneumatic Drill
    case 27:  // Girder
    case 29:  // Zedid Uziv
    case 30:  // Bungee
    case 31:  // Parachute
    case 32:  // Teleport
    case 45:  // Skip Go
    case 46:  // Surrender
    case 47:  // Nuclear Bomb
      return false;
    default:
      return true;
  }
}

// The first value present wins, in the order written, and presence is tested rather than size: a
// firearm retreat of 0 beats a fire retreat of 3000.
std::int32_t weapon_retreat_time(const WeaponRetreatProfile& profile) noexcept {
  if (profile.firearm_retreat_ms) return *profile.firearm_retreat_ms;
  if (profile.melee_retreat_ms) return *profile.melee_retreat_ms;
  if (profile.terrain_tool_retreat) return *profile.terrain_tool_retreat;
  return profile.fire_retreat_ms;
}

std::expected<void, MovementSessionError> tick_slot_with_weapon_intake(std::uint64_t slot_number,
                                                                       MatchActorSlot& slot,
                                                                       std::span<const std::uint32_t> inputs,
                                                                       WeaponIntakeWorld& world) {
  using namespace drowning_detail;
  ZK_CHECK(world.services != nullptr && world.inventory != nullptr && world.journal != nullptr &&
               world.turn != nullptr && world.turn_words != nullptr && world.attacks != nullptr &&
               world.weapon_fired != nullptr,
           "weapon intake world holds its records");
  check_world(world.movement);

  // Everything is worked out on copies first and written back only once nothing can fail.
  EngineInventory inventory = *world.inventory;
  sim::EngineRandomSet random = *world.movement.random;
  // Intake and the movement tick share one random copy, so draws made by the intake come before
  // those of the movement.
  const WeaponIntake intake =
      ZK_TRY(world.services->take_weapon_intake(inventory, slot_number, slot, random));

  RequestJournal& journal = *world.journal;
  const std::uint64_t entries = (intake.use ? 1u : 0u) + (intake.fired ? 1u : 0u);
  // Room for both entries is settled before the first push, so the journal never receives a use
  // without its shot. A tick with neither skips the test and passes even with a poisoned journal.
  if (entries != 0 &&
      (journal.poisoned || slot_number >= sim::kActorSlots ||
       journal.index.size() + entries > kJournalIndexLimit || !journal.fits(kIndexEntryWeight * entries))) {
    return std::unexpected(MovementSessionError::invalid(kWeaponIntakeBudgetLabel));
  }
  std::optional<WeaponUseProfile> profile;
  if (intake.use) {
    profile = world.services->weapon_use_profile(intake.use->weapon_index);
    if (!profile) return std::unexpected(MovementSessionError::invalid(kWeaponDescriptorAbsentText));
    if (world.attacks->size() >= kAttackListLimit) {
      return std::unexpected(MovementSessionError::invalid(kWeaponIntakeBudgetLabel));
    }
  }
  std::optional<FiredWeapon> fired;
  // Looked up in the inventory copy after the intake has run on it, not in the world's inventory,
  // which is still unchanged here.
  if (intake.fired) fired = world.services->fired_weapon(inventory, slot_number);

  MatchActorSlot moved = slot;
  // The last step that can return an error; everything below commits. With movement skipped, the
  // unmoved copy is written back instead.
  if (!intake.skip_movement) ZK_TRY(tick_copy(slot_number, moved, inputs, *world.movement.view, random));

  // Index entries are {slot, code, value, word, position}; both put the weapon number last, where
  // turn settlement reads the shots' weapons.
  if (intake.use) {
    const WeaponUse& use = *intake.use;
    journal.index.push_back(
        JournalIndexEntry{slot_number, kWeaponUseEntryCode, {use.words[0], use.words[1], profile->id}});
    // A Bungee (id 30) still gets its journal entry, retreat time and attack record, but leaves
    // the turn unattacked.
    if (weapon_use_attacks(profile->id)) {
      world.turn->turn_start_flag = 1;  // turn.attacked
      world.turn_words->attack_commentary = 1;
    }
    // The living test reads the slot as it was before this tick's movement, since the moved copy
    // is stored only at the end.
    sim::raise_retreat_time(*world.turn, weapon_retreat_time(profile->retreat),
                            living_turn_tumbet(*world.turn, slot_number, slot));
    world.attacks->push_back(WeaponAttackRecord{use.weapon_index, use.words, use.data, slot_number});
  }
  // Pushed after the use entry, so when one tick holds both, the index lists the use first and the
  // shot second.
  if (fired) {
    journal.index.push_back(
        JournalIndexEntry{slot_number, kWeaponShotEntryCode, {fired->inventory_word, 0, fired->id}});
    *world.weapon_fired = true;
  }
  *world.inventory = std::move(inventory);
  *world.movement.random = random;
  slot = std::move(moved);
  return {};
}

}  // namespace zk::engine
