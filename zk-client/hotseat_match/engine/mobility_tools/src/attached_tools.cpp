/*
 * Puts a mobility-selected tool to work on the tumbet that holds it, be it the Pneumatic Drill,
 * the Girder, the Nuclear Bomb or the Teleport. The entry from the mobility side sends the
 * Teleport to its own producer and the others to the common host. Both paths check the
 * preconditions, mark the tool as used, build a launch record, start the effect and compare the
 * movement mode before and after. An unchanged mode ends the use at once; a changed one leaves it
 * open. The steps open transactions inside one another, so a late failure also takes back the
 * earlier steps.
 */
#include "zk/mobility_tools/attached_tools.h"

#include <algorithm>
#include <array>
#include <optional>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/team_bars.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::mobility_tools {

using base::TextError;
using sim::MovementMode;

namespace {

// The kind and subkinds are the weapon slot table's numbers. They are a different numbering from
// the weapon ids, which are checked separately.
constexpr std::int32_t at_kind_tool = 4;
constexpr std::int32_t at_subkind_drill = 7;
constexpr std::int32_t at_subkind_teleport = 10;
constexpr std::int32_t at_subkind_nuclear = 15;
constexpr std::int32_t at_subkind_girder = 16;
constexpr std::int32_t at_whole_pixel = 1 << 16;

TextError at_slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

bool at_attached_subkind(std::int32_t subkind) {
  return subkind == at_subkind_drill || subkind == at_subkind_teleport || subkind == at_subkind_nuclear ||
         subkind == at_subkind_girder;
}

MobilityContext& at_mobility(const AttachedToolContext& c) {
  // A missing pointer here is a broken invariant, not a TextError. Members checked in this place
  // are used below without another test; optional ones such as `receipts` and `weapon_used` are
  // tested where they are used.
  ZK_CHECK(c.mobility != nullptr && c.mobility->actors != nullptr && c.mobility->journal != nullptr &&
               c.mobility->inventory != nullptr && c.mobility->turn != nullptr,
           "attached tool context holds its mobility context");
  return *c.mobility;
}

// Must pass before the slot is used as an index: it bounds the slot, ties it to the one the
// context borrows, and the size check makes `c.mobility[slot]` valid.
std::expected<void, TextError> at_borrowed(const MobilityContext& c, std::uint64_t slot) {
  if (slot >= sim::kActorSlots || slot != c.slot) return std::unexpected(TextError(kForeignMobilitySlot));
  ZK_CHECK(c.mobility.size() == sim::kActorSlots, "mobility context holds every actor's record");
  return {};
}

std::expected<void, TextError> at_occupied(const MobilityContext& c, std::uint64_t slot) {
  // The bound is tested first, so the slot table is not asked about an index beyond it.
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*c.actors->slots, slot))
    return std::unexpected(at_slot_text());
  return {};
}

std::expected<void, TextError> at_flush(MobilityContext& c) {
  return engine::flush_actor_requests_text(*c.journal, *c.actors);
}

// The descriptor of the slot's selected weapon, which the host's caller found inside the list (a
// broken invariant otherwise).
const weapons::ConfiguredWeapon& at_descriptor(const MobilityContext& c, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "attached tool of an actor slot");
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  ZK_CHECK(controls.selection_present != 0 && controls.selected_weapon < c.weapons.size(),
           "attached tool's descriptor inside the configuration");
  return c.weapons[controls.selected_weapon];
}

// The use count the context raises and clears: the mobility use count on a tool, the weapon-use
// count on the rope.
std::int32_t& at_chosen_uses(const AttachedToolContext& ac, std::uint64_t slot) {
  // Returns a reference because callers both raise and clear the count. With `from_mobility` set,
  // a first use takes `mobility[slot].uses` from 0 to 1 and leaves `exit_count` alone; without it
  // the reverse holds.
  MobilityContext& c = at_mobility(ac);
  if (ac.from_mobility) return c.mobility[slot].uses;
  return c.inventory->actor_controls[slot].exit.exit_count;
}

// The water rise words of the lent environment as they were before an operation, put back when it
// fails.
struct AtWaterWords {
  // The order of the six words is shared by at_save_water and at_restore_water, so a change to one
  // needs the same change in the other.
  std::array<std::int32_t, 6> words{};
  std::uint32_t step_counter = 0;
};

// An empty result means that the environment was not fully lent, so there is nothing to put back.
// A filled one also tells at_restore_water that both pointers can be followed.
std::optional<AtWaterWords> at_save_water(const AttachedToolContext& c) {
  if (c.environment == nullptr || c.environment->water == nullptr || c.environment->step_counter == nullptr)
    return std::nullopt;
  const engine::EnvironmentWords& w = *c.environment->water;
  return AtWaterWords{{w.water_start, w.water_target, w.water_progress, w.water_coefficient,
                       w.environmental_progress, w.environmental_value},
                      *c.environment->step_counter};
}

void at_restore_water(const AttachedToolContext& c, const AtWaterWords& saved) {
  engine::EnvironmentWords& w = *c.environment->water;
  w.water_start = saved.words[0];
  w.water_target = saved.words[1];
  w.water_progress = saved.words[2];
  w.water_coefficient = saved.words[3];
  w.environmental_progress = saved.words[4];
  w.environmental_value = saved.words[5];
  *c.environment->step_counter = saved.step_counter;
}

// Runs `step` so that a failure leaves no trace, the lent water rise words included.
template <typename Step>
auto at_atomic(const AttachedToolContext& c, std::uint64_t slot, Step&& step) {
  // The transaction covers the slots, journal, inventory and turn but not the environment, hence
  // the separate copy of the water words. An early return inside `step` leaves only the step, so
  // the restore below still runs.
  MobilityTransaction transaction(at_mobility(c), slot);
  const std::optional<AtWaterWords> water = at_save_water(c);
  auto result = step();
  // Tests whether the step succeeded, not the value it carries: an expected<bool> that holds false
  // is committed too.
  if (result) {
    transaction.commit();
  } else if (water) {
    at_restore_water(c, *water);
  }
  // On failure the uncommitted transaction is undone by its destructor as this function returns.
  return result;
}

// A 16.16 row of a whole-pixel level; the levels a terrain has all have one.
std::int32_t at_row(std::int64_t level) {
  // The upper bound keeps the product in 32 bits: 32767 * 65536 is 2147418112 and fits, while
  // 32768 * 65536 is 2^31 and would not.
  ZK_CHECK(level >= 0 && level <= 0x7FFF, "water level has a 16.16 row");
  return static_cast<std::int32_t>(level * at_whole_pixel);
}

// The steps of the host after its preconditions held, inside its transaction.
std::expected<bool, TextError> at_run(AttachedToolContext& ac, std::uint64_t slot, MobilityToolState state) {
  // `state` is a copy of what the caller read, so the changes reach the slot only through the
  // store below.
  MobilityContext& c = at_mobility(ac);
  state.rope_word = 0;
  state.charge = 0;
  state.use_flag = 1;
  state.settled_use_flag = 1;
  ZK_TRY(store_mobility_tool_state(c, slot, state));
  // Raised after the store, because the store writes back the mobility use count as it was read
  // and would overwrite an earlier raise.
  at_chosen_uses(ac, slot) += 1;
  // The Drill and the Nuclear Bomb get no sound here; the bomb's is raised with the water.
  if (state.subkind == at_subkind_teleport || state.subkind == at_subkind_girder) {
    const std::uint32_t sound =
        state.subkind == at_subkind_teleport ? kAttachedTeleportSound : kAttachedGirderSound;
    ZK_TRY(engine::raise_slot_sound_on(*c.journal, *c.actors, slot, sound, kToolSoundChannel));
  }
  // Read before the start, since starting the tool may change the mode and the comparison below
  // decides whether the use is over.
  const MovementMode before = ZK_TRY(engine::actor_slot_mode(*c.actors->slots, slot));
  const LaunchRecord launch = ZK_TRY(attached_tool_launch(ac, slot));
  ZK_TRY(start_attached_tool(ac, slot, launch));
  const MovementMode after = ZK_TRY(engine::actor_slot_mode(*c.actors->slots, slot));
  // A tool that left the mode alone has finished its use here. If the mode changed, the counts and
  // the weapon in use stay set when this function returns.
  if (after == before) ZK_TRY(end_attached_tool_use(ac, slot));
  ZK_TRY(at_flush(c));
  return true;
}

}  // namespace

// False means the command was not handled, an error that it failed. The borrowed-slot check comes
// first because at_descriptor treats a slot out of range as a broken invariant rather than an
// error.
std::expected<bool, TextError> run_attached_tool(AttachedToolContext& ac, std::uint64_t slot) {
  MobilityContext& c = at_mobility(ac);
  ZK_TRY(at_borrowed(c, slot));
  const weapons::ConfiguredWeapon& weapon = at_descriptor(c, slot);
  if (weapon.id != kPneumaticDrill && weapon.id != kGirder && weapon.id != kNuclearBomb)
    return std::unexpected(TextError(kAttachedToolForeign));
  // A Girder without a valid placement is not used at all.
  if (weapon.has_terrain_tool() && weapon.terrain_tool.id == kGirderToolClass) {
    // The placement is tested before the transaction and the use count, so a refused Girder costs
    // no use.
    if (ac.terrain_tools == nullptr) return std::unexpected(TextError(kAttachedToolNoFactory));
    if (!ZK_TRY(ac.terrain_tools->check_girder_placement(slot))) return false;
  }
  const MobilityToolState state = ZK_TRY(mobility_tool_state(c, slot));
  const weapons::GameWeaponSlot row = weapons::game_weapon_slot(weapon.id);
  // The state tells whether a tool is ready, while kind and subkind are taken from the table row
  // of the selected weapon. If any test fails, no use is counted and no launch is journaled.
  if (state.availability == 0 || state.weapon_in_use == 0 || row.kind != at_kind_tool ||
      !at_attached_subkind(row.subkind)) {
    ZK_TRY(at_flush(c));
    return false;
  }
  return at_atomic(ac, slot, [&] { return at_run(ac, slot, state); });
}

std::expected<LaunchRecord, TextError> attached_tool_launch(const AttachedToolContext& ac,
                                                            std::uint64_t slot) {
  return target_launch_record(at_mobility(ac), slot);
}

std::expected<void, TextError> start_attached_tool(AttachedToolContext& ac, std::uint64_t slot,
                                                   const LaunchRecord& launch) {
  MobilityContext& c = at_mobility(ac);
  const weapons::ConfiguredWeapon& weapon = at_descriptor(c, slot);
  // The receipt keeps the index into the weapon list, whereas the journal entry below carries the
  // weapon's id.
  const std::uint64_t descriptor = c.inventory->actor_controls[slot].selected_weapon;
  return at_atomic(ac, slot, [&]() -> std::expected<void, TextError> {
    // at_run has already raised this count, so a first use arrives here as 1.
    const std::int32_t uses = at_chosen_uses(ac, slot);
    // Flushed before the entry is appended directly, so that requests still held by the actors are
    // not left behind it.
    ZK_TRY(at_flush(c));
    ZK_TRY(engine::append_journal_entry(
        *c.journal,
        engine::JournalIndexEntry{slot, kMobilityUseStarts, {launch.team, launch.member, weapon.id}},
        engine::kDetachedRequestLabel));
    // The receipt list may be absent. If a later step fails, the transaction cuts the list back to
    // its old length.
    if (c.receipts != nullptr) c.receipts->push_back(LaunchReceipt{descriptor, launch});
    if (!weapon.has_terrain_tool()) {
      if (weapon.id != kNuclearBomb) return std::unexpected(TextError(kAttachedToolNoFactory));
      if (ac.environment == nullptr) return std::unexpected(TextError(kAttachedNuclearOwnerMissing));
      // The bomb has no terrain tool and takes its own path. The second count is the limit of the
      // weapon-use record, which start_attached_nuclear compares with `uses`.
      return start_attached_nuclear(ac, slot, uses, c.inventory->actor_controls[slot].exit.exit_limit);
    }
    if (ac.terrain_tools == nullptr) return std::unexpected(TextError(kAttachedToolNoFactory));
    ZK_TRY(ac.terrain_tools->run_terrain_tool(slot, weapon.terrain_tool, uses));
    // Read after the tool ran, because the resulting mode selects the phase.
    const MovementMode mode = ZK_TRY(engine::actor_slot_mode(*c.actors->slots, slot));
    engine::TerrainToolState& tool = c.inventory->actor_controls[slot].terrain_tool;
    // The working modes of the Blow Torch (class 0) and the Pneumatic Drill (class 1).
    const MovementMode working =
        weapon.terrain_tool.id == 0 ? MovementMode::kToolExit : MovementMode::kToolInUse;
    // The class test is needed because `working` is kToolInUse for any class other than 0. A Drill
    // (class 1) in kToolInUse gets phase 2 and keeps `remaining`; a Girder in that same mode must
    // not.
    if (weapon.terrain_tool.id <= 1 && mode == working) {
      tool.phase = 2;
    } else {
      // Reached by other classes and by a Blow Torch or Drill that did not enter its working mode.
      // No work time is left over in either case.
      tool.phase = mode == MovementMode::kToolFirstStage ? 3 : 5;
      tool.remaining = 0;
    }
    return at_flush(c);
  });
}

std::expected<void, TextError> end_attached_tool_use(AttachedToolContext& ac, std::uint64_t slot) {
  MobilityContext& c = at_mobility(ac);
  return at_atomic(ac, slot, [&]() -> std::expected<void, TextError> {
    ZK_TRY(at_flush(c));
    // Checked after the flush and before the movement record is read, as the journal entry needs
    // the tumbet's team and member.
    ZK_TRY(at_occupied(c, slot));
    const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
    engine::ActorControls& controls = c.inventory->actor_controls[slot];
    // Saved before the word is cleared, since the closing entry names the weapon that was in use.
    const std::uint32_t in_use = controls.exit.exit_word;
    // In a mobility use this clears the mobility count and the next line the weapon-use count.
    // Otherwise both lines clear the same word.
    at_chosen_uses(ac, slot) = 0;
    controls.exit.exit_count = 0;
    controls.exit.exit_limit = 0;
    controls.exit.exit_word = 0;
    c.inventory->slot_words[slot].action_word = 0;
    ZK_TRY(engine::append_journal_entry(
        *c.journal, engine::JournalIndexEntry{slot, kMobilityUseEnds, {m.team, m.member, in_use}},
        engine::kDetachedRequestLabel));
    // The pending unit is charged when the use ends. Being inside the transaction, the charge is
    // taken back if the flush fails.
    engine::consume_pending_ammo(*c.inventory, slot);
    return at_flush(c);
  });
}

std::expected<void, TextError> start_attached_nuclear(AttachedToolContext& ac, std::uint64_t slot,
                                                      std::int32_t uses, std::int32_t settled_uses) {
  MobilityContext& c = at_mobility(ac);
  // The water words are required even when the nuclear host does the work, because the branch is
  // chosen only further down.
  if (ac.environment == nullptr || ac.environment->water == nullptr ||
      ac.environment->step_counter == nullptr)
    return std::unexpected(TextError(kAttachedNuclearOwnerMissing));
  ZK_CHECK(slot < sim::kActorSlots, "attached Nuclear Bomb of an actor slot");
  return at_atomic(ac, slot, [&]() -> std::expected<void, TextError> {
    const AttachedEnvironment& env = *ac.environment;
    engine::ActorControls& controls = c.inventory->actor_controls[slot];
    // In a mobility use this carries the mobility count over into the weapon-use record.
    controls.exit.exit_count = uses;
    controls.exit.exit_limit = settled_uses;
    // Only marks the unit as owed; end_attached_tool_use charges it.
    controls.shooting.ammo_pending = 1;
    // With uses 1 and settled uses 0 the flag is set, provided the turn's timer is not held. With
    // 1 and 1 this line leaves it as it is.
    if (c.weapon_used != nullptr && !*c.weapon_used && uses != settled_uses && c.turn->timer_held == 0)
      *c.weapon_used = true;
    ZK_CHECK(c.controls != nullptr, "attached Nuclear Bomb holds the controls");
    ZK_TRY(c.controls->lifecycle_actor_slot(slot, env.retreat_ms));
    // The controls have just acted on the slot, so its occupant is checked again before the slot
    // is read. The same is done after the effect.
    ZK_TRY(at_occupied(c, slot));
    // A nonzero `jump_boost` raises the water directly; zero hands the work to the nuclear host,
    // which is required on that branch alone.
    if ((*c.actors->slots)[slot].jump_boost != 0) {
      ZK_TRY(raise_attached_nuclear_water(ac, slot));
    } else {
      if (env.nuclear == nullptr) return std::unexpected(TextError(kAttachedNuclearOwnerMissing));
      ZK_TRY(env.nuclear->step_nuclear_host(slot));
    }
    ZK_TRY(at_occupied(c, slot));
    c.inventory->slot_words[slot].launch_mark = 1;
    return {};
  });
}

std::expected<void, TextError> raise_attached_nuclear_water(AttachedToolContext& ac, std::uint64_t slot) {
  MobilityContext& c = at_mobility(ac);
  if (ac.environment == nullptr || ac.environment->water == nullptr ||
      ac.environment->step_counter == nullptr)
    return std::unexpected(TextError(kAttachedNuclearOwnerMissing));
  return at_atomic(ac, slot, [&]() -> std::expected<void, TextError> {
    const AttachedEnvironment& env = *ac.environment;
    engine::EnvironmentWords& w = *env.water;
    // Both rows are 16.16 and count downward, so a smaller target means higher water. A level of
    // 600 with a rise of 100 goes from 39321600 to 32768000.
    w.water_start = at_row(env.water_level);
    // Subtracted in 64 bits and held at row 0: a level of 60 with a rise of 100 gives 0, where
    // at_row would reject -40.
    w.water_target = at_row(std::max<std::int64_t>(std::int64_t{env.water_level} - env.rise, 0));
    w.water_progress = 0;
    w.water_coefficient = kAttachedRiseSeconds;
    w.environmental_progress = 0;
    w.environmental_value = kAttachedRiseSeconds;
    *env.step_counter = kAttachedRiseStepCounter;
    return engine::raise_slot_sound(*c.journal, *c.actors, slot, kAttachedNuclearSound);
  });
}

std::expected<LaunchRecord, TextError> check_attached_teleport_target(const MobilityContext& c,
                                                                      std::uint64_t slot) {
  ZK_TRY(at_borrowed(c, slot));
  // The span of targets may end before the slot, which counts as having no target.
  if (slot >= c.targets.size() || c.targets[slot].target_present == 0)
    return std::unexpected(TextError(kAttachedTeleportTargetMissing));
  ZK_CHECK(c.terrain != nullptr, "attached Teleport holds the terrain");
  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(*c.terrain);
  // Widened to 64 bits because a width of 32768 pixels or more, times 65536, no longer fits in 32.
  const std::int64_t x = c.targets[slot].target_x;
  const std::int64_t y = c.targets[slot].target_y;
  const std::int64_t width = layout.width;
  const std::int64_t height = layout.height;
  // The right and bottom edges are exclusive: at a width of 1920, 1919.5 pixels is inside and 1920
  // is not.
  const bool inside = x >= 0 && y >= 0 && x < width * at_whole_pixel && y < height * at_whole_pixel;
  // A target on whole pixels may also lie in the margins around the terrain.
  const bool whole = x % at_whole_pixel == 0 && y % at_whole_pixel == 0;
  // The division is exact for whole-pixel targets, the only ones the margin test accepts. Half a
  // pixel left of the terrain (-32768) leaves a remainder and fails both tests.
  const std::int64_t px = x / at_whole_pixel;
  const std::int64_t py = y / at_whole_pixel;
  // Under a roof no target above row 0 is accepted.
  const std::int64_t highest = c.terrain->roof ? 0 : kAttachedTeleportHighest;
  const bool margin = whole && px <= width - kAttachedTeleportRightMargin && py >= highest &&
                      py <= height + kAttachedTeleportBottomMargin;
  if (!inside && !margin) return std::unexpected(TextError(kAttachedTeleportTargetOutside));
  return target_launch_record(c, slot);
}

std::expected<AttachedTeleportResult, TextError> attached_teleport_producer(
    MobilityContext& c, std::uint64_t slot, const weapons::MobilityGroup& descriptor) {
  ZK_TRY(at_borrowed(c, slot));
  if (descriptor.id != kTeleport) return std::unexpected(TextError(kAttachedTeleportRequiresTeleport));
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  // The index is bounded before it is used. The selected weapon must be a Teleport as well as the
  // descriptor passed in, or the launch would be booked under another weapon.
  if (controls.selection_present == 0 || controls.selected_weapon >= c.weapons.size() ||
      c.weapons[controls.selected_weapon].id != kTeleport) {
    return std::unexpected(TextError(kAttachedTeleportDisagrees));
  }
  MobilityToolState state = ZK_TRY(mobility_tool_state(c, slot));
  // Nothing to use is a result, not an error, and is returned before any count changes.
  if (state.weapon_in_use == 0 || state.availability == 0) {
    ZK_TRY(at_flush(c));
    return AttachedTeleportResult::kNothingInUse;
  }
  if (state.kind != at_kind_tool || state.subkind != at_subkind_teleport) {
    ZK_TRY(at_flush(c));
    return AttachedTeleportResult::kNotTeleport;
  }
  // A plain transaction is enough here, as this path does not write the water words. Each failing
  // ZK_TRY up to the commit lets the destructor undo the use.
  MobilityTransaction transaction(c, slot);
  state.rope_word = 0;
  state.charge = 0;
  // Raised in the state itself, so the store below writes the new count; at_run raises its count
  // separately after the store.
  state.uses += 1;
  state.use_flag = 1;
  state.settled_use_flag = 1;
  ZK_TRY(store_mobility_tool_state(c, slot, state));
  ZK_TRY(engine::raise_slot_sound_on(*c.journal, *c.actors, slot, kAttachedTeleportSound, kToolSoundChannel));
  const MovementMode before = ZK_TRY(engine::actor_slot_mode(*c.actors->slots, slot));
  // The target is checked after the use was counted and the sound raised, so a bad target relies
  // on the transaction to take both back.
  const LaunchRecord launch = ZK_TRY(check_attached_teleport_target(c, slot));
  ZK_TRY(launch_teleport(c, slot, descriptor.retirement, launch));
  const MovementMode after = ZK_TRY(engine::actor_slot_mode(*c.actors->slots, slot));
  if (after == before) {
    // The mobility use ends at once: the tool is detached and the unit charged.
    ZK_TRY(detach_installed_tool(*c.actors, *c.journal, *c.inventory, c.mobility, slot));
    engine::consume_pending_ammo(*c.inventory, slot);
  }
  ZK_TRY(at_flush(c));
  transaction.commit();
  return after == before ? AttachedTeleportResult::kModeKept : AttachedTeleportResult::kModeChanged;
}

// True means that the tool was used. For the Teleport both mode results count as used, while
// nothing in use and a tool of another subkind give false.
std::expected<bool, TextError> use_tool_from_mobility(AttachedToolContext& ac, std::uint64_t slot) {
  MobilityContext& c = at_mobility(ac);
  const weapons::ConfiguredWeapon& weapon = at_descriptor(c, slot);
  if (weapon.id == kTeleport) {
    if (weapon.mobility.id == kNoMobility) return std::unexpected(TextError(kTeleportWithoutMobility));
    const AttachedTeleportResult result = ZK_TRY(attached_teleport_producer(c, slot, weapon.mobility));
    return result == AttachedTeleportResult::kModeChanged || result == AttachedTeleportResult::kModeKept;
  }
  // Asked after the Teleport branch, because the Teleport works from the mobility context alone.
  if (!ac.owners_lent) return std::unexpected(TextError(kAttachedOwnersMissing));
  // Makes at_chosen_uses count on the mobility record. It is set on the caller's context and stays
  // set after the call.
  ac.from_mobility = true;
  return run_attached_tool(ac, slot);
}

}  // namespace zk::mobility_tools
