// The terrain tools' commands, their per-tick step and the weapon-use mark of a tool under way.
#include "terrain_tool_wiring.h"

#include <cstdlib>
#include <string>

#include "match_step_resources.h"
#include "terrain_tool_work.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/control_records.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/target_cursor.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/terrain_tool_wiring.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/terrain_tools/terrain_stamps.h"
#include "zk/terrain_tools/tool_control.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

using base::TextError;
using sim::MovementMode;

// The use states of a terrain tool (TerrainToolState.phase) beyond those the commands set.
constexpr std::uint8_t ttw_kEnding = 3;
// Highest state that counts as under way in mark_terrain_tool_use; a new state numbered above it
// would lose the weapon-use mark and with it the step that carries the use on.
constexpr std::uint8_t ttw_kAimingAgain = 4;
// Slots per team in the flat actor table: team and member numbers start at 1, slots at 0, so
// member 3 of team 2 sits in slot (2 - 1) * 8 + 2 = 10.
constexpr std::uint64_t ttw_kMembers = 8;

TextError ttw_slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

// The slot of the actor whose turn it is while the turn runs, if any.
bool ttw_holds_turn(const sim::TurnRecord& turn, std::uint64_t slot) {
  // A zero team or member has to be refused here, since both are lowered by one below and an
  // unsigned zero would wrap to a huge slot number.
  if (turn.owner_present != 1 || turn.phase != sim::TurnPhase::Active || turn.owner_team == 0 ||
      turn.owner_member == 0)
    return false;
  return slot == (std::uint64_t{turn.owner_team} - 1) * ttw_kMembers + (turn.owner_member - 1u);
}

// The tool's working mode; the Girder has none.
std::optional<MovementMode> ttw_working_mode(std::uint32_t tool) {
  if (tool == engine::kBlowTorchTool) return MovementMode::kToolExit;
  if (tool == engine::kPneumaticDrillTool) return MovementMode::kToolInUse;
  return std::nullopt;
}

// The mode a use state runs in; none for the states without one (ready, finished).
std::optional<MovementMode> ttw_state_mode(std::uint8_t state, std::uint32_t tool) {
  // Each state under way is paired with one movement mode. step_terrain_tool compares this pair
  // with the actor's real mode and ends the use when they differ, so a state and its mode must be
  // changed together.
  switch (state) {
    case engine::kToolStarted:
      return MovementMode::kToolFirstStage;
    case engine::kToolWorking:
      return ttw_working_mode(tool);
    case ttw_kEnding:
      return MovementMode::kToolSecondStage;
    case ttw_kAimingAgain:
      return MovementMode::kToolLastStage;
    default:
      return std::nullopt;
  }
}

// The start of a tool's use from the ground, journalled as every weapon use start is (the tool's
// number in the entry's last word): the tick's statistics count it among the tumbet's tool uses, as
// they count a tool fired from a rope or a cord, whose host journals its own start.
std::expected<void, TextError> ttw_journal_use_start(engine::MeleeWorld& melee, std::uint64_t slot,
                                                     std::uint32_t tool) {
  // Requests the actors have already queued go into the journal first, so that the start entry
  // stands after them and before whatever the tool itself requests.
  ZK_TRY(engine::flush_actor_requests_text(*melee.journal, *melee.actors));
  const sim::MovementRecord& m = (*melee.actors->slots)[slot].movement;
  return engine::append_journal_entry(
      *melee.journal, engine::JournalIndexEntry{slot, engine::kWeaponUseEntryCode, {m.team, m.member, tool}},
      engine::kDetachedRequestLabel);
}

// The tool control's firing at the end of the wind-up: an admitted girder's stamps, sound, requests
// and the turn's retreat time, or the start of a digging tool, each after the use's start entry. The
// unit of ammunition the use spends is marked pending here and taken once the use ends.
std::expected<bool, TextError> ttw_fire_tool(const TerrainToolStepRecords& r, std::uint64_t slot,
                                             std::uint32_t tool, const weapons::ConfiguredWeapon& weapon,
                                             engine::TerrainToolState& state) {
  engine::MeleeWorld& melee = *r.melee;
  // The digging tools leave here early: start_digging_tool sets their ammo_pending mark itself,
  // inside a transaction that puts the controls back on failure. The Girder's mark is set at the
  // end of this function instead.
  if (tool != engine::kGirderTool) {
    // Refused before the start entry is written, so a match without a hit receiver gets no journal
    // entry for a use that never began.
    if (r.hits == nullptr) return std::unexpected(TextError(kDiggingToolControlUnavailable));
    ZK_TRY(ttw_journal_use_start(melee, slot, tool));
    ZK_TRY(start_digging_tool(DiggingToolRecords{r.melee, r.hits, r.team_count}, slot, weapon, state));
    return true;
  }
  if (state.girder_present != 1) return std::unexpected(TextError(terrain_tools::kGirderNeedsPlacement));
  ZK_TRY(ttw_journal_use_start(melee, slot, tool));
  const terrain_tools::MatchGirderBank* bank = girder_bank_of(r.girders);
  // Handed to the girder tool by address and read back after the run; it becomes this function's
  // result and so the stage's acted flag.
  std::uint8_t used = 0;
  terrain_tools::GirderToolWorld world{&melee, bank != nullptr ? bank->sources().girders : nullptr,
                                       r.team_count, &used};
  const sim::MatchActorSlot& actor = (*melee.actors->slots)[slot];
  const terrain_tools::ToolRetreat retreat{weapon.terrain_tool.retreat,
                                           actor.health.bound == 1 && actor.health.record.health > 0};
  ZK_TRY(terrain_tools::run_girder_tool(world, slot, state, retreat));
  // Reached only when run_girder_tool succeeded, so a failed run does not mark a unit of
  // ammunition as owed. The finish step of step_terrain_tool later settles the mark.
  melee.inventory->actor_controls[slot].shooting.ammo_pending = 1;
  return used != 0;
}

const masks::MatchFootprints* ttw_checked_footprints(const masks::MatchFootprints* footprints) noexcept {
  // The constructor's initializer list dereferences this pointer for holders_, which happens
  // before the checks in the constructor body run, so the test has to be made on the way in.
  ZK_CHECK(footprints != nullptr, "match step resources hold the footprints");
  return footprints;
}

}  // namespace

const terrain_tools::MatchGirderBank* girder_bank_of(const engine::GirderStamper* girders) {
  // The cast gives null both for a null stamper and for a stamper of another class, so callers
  // need one null test to cover the two cases.
  return dynamic_cast<const terrain_tools::MatchGirderBank*>(girders);
}

bool terrain_tools_equipped(const engine::GirderStamper* girders) noexcept {
  const terrain_tools::MatchGirderBank* bank = girder_bank_of(girders);
  if (bank == nullptr) return false;
  const terrain_tools::TerrainStampSources& sources = bank->sources();
  return sources.girders != nullptr && sources.tool_masks != nullptr && sources.tool_rings != nullptr;
}

bool terrain_tool_use_needs_bank(const weapons::ConfiguredWeapon& weapon, WeaponCommandUse use) noexcept {
  return use == WeaponCommandUse::kFire && weapon.has_terrain_tool();
}

bool terrain_tool_use_cuts(const weapons::ConfiguredWeapon& weapon, WeaponCommandUse use) noexcept {
  // The left side must come first: it establishes that the weapon has a terrain tool before the
  // tool's id is read. A use other than kFire answers false here as well.
  return terrain_tool_use_needs_bank(weapon, use) &&
         engine::terrain_tool_number(weapon.terrain_tool.id) != engine::kGirderTool;
}

terrain_tools::GirderPlacementState ChosenGirderPlacements::girder_placement_state(std::uint64_t slot) const {
  terrain_tools::GirderPlacementState state;
  // An unknown slot or a missing weapon table yields the default placement state rather than an
  // error. The aims and the armed table are separate arrays, so the slot is tested against both
  // lengths.
  if (slot >= aims_.size() || armed_ == nullptr || slot >= armed_->size()) return state;
  const engine::StrikeAim& aim = aims_[slot];
  state.admitted = aim.target_present != 0;
  state.cell = static_cast<std::uint32_t>((*armed_)[slot].girder_variant);
  state.cursor_x = aim.target_x;
  state.cursor_y = aim.target_y;
  return state;
}

std::optional<std::uint32_t> MatchTerrainToolCommands::ExitSprites::exit_aiming_kind(
    std::uint64_t slot) const {
  return selected_exit_aiming_kind(weapons_, inventory_, slot);
}

std::expected<sim::ProviderEntry, TextError> MatchTerrainToolCommands::ExitSprites::lookup_match_sprite(
    std::uint32_t sprite, std::int32_t phase) {
  return sprites_.lookup_match_sprite(sprite, phase);
}

// The contexts are joined by addresses of members: exit_ points to the words, sprites and holders,
// melee_ to modes_ and exit_, and context_ to modes_, melee_ and the placement check. The records
// passed in are mostly kept as pointers too, so what they point to must outlive this object.
MatchTerrainToolCommands::MatchTerrainToolCommands(const TerrainToolCommandRecords& r)
    : mode_services_(*r.resources->sprites, *r.world->inventory),
      exit_services_(*r.resources->sprites, r.world->weapons, r.world->inventory),
      holders_(*ttw_checked_footprints(r.resources->footprints)),
      placements_(r.aims, r.armed) {
  ZK_CHECK(r.world != nullptr && r.tick != nullptr && r.changes != nullptr && r.resources != nullptr &&
               r.held != nullptr && r.tick->configuration != nullptr && r.tick->terrain != nullptr &&
               r.projectiles != nullptr && r.graves != nullptr,
           "terrain-tool commands hold their records");
  engine::CommandWorld& w = *r.world;
  const engine::GirderStamper* girders = r.resources->girders;

  modes_.services = &mode_services_;
  modes_.inventory = w.inventory;
  modes_.journal = w.journal;

  exit_.slots = w.actors->slots;
  exit_.words = &terrain_words_;
  // exit_.terrain keeps the address of holders_, so the tables have to be bound before a command
  // makes an actor's exit ask about the bodies below it.
  holders_.bind(r.projectiles, r.graves);
  exit_.terrain = engine::ActorTerrain{r.tick->terrain, r.changes, girders, &holders_};
  exit_.inventory = w.inventory;
  exit_.registry = &w.journal->registry;
  exit_.services = &exit_services_;

  melee_.weapons = w.weapons;
  melee_.inventory = w.inventory;
  melee_.turn = w.turn;
  melee_.turn_words = w.turn_words;
  melee_.journal = w.journal;
  melee_.actors = w.actors;
  melee_.random = w.random;
  melee_.modes = &modes_;
  melee_.exit = &exit_;
  melee_.terrain = r.tick->terrain;
  melee_.changes = r.changes;
  melee_.girders = girders;

  // The girder must keep clear of the terrain with this turn's changes and of the tumbets.
  const terrain_tools::MatchGirderBank* bank = girder_bank_of(girders);
  terrain_tools::GirderPlacementWorld placement;
  placement.placements = &placements_;
  // A match without a girder bank still gets a placement check, built with a null girder source;
  // construction does not fail for it.
  placement.bank = bank != nullptr ? bank->sources().girders : nullptr;
  placement.girder_restrict_word = r.tick->configuration->girder_restrict_word;
  placement.clearance.inputs.terrain = r.tick->terrain;
  placement.clearance.inputs.slots = &w.actors->slots->slots();
  placement.clearance.inputs.footprints = r.resources->holder_footprints;
  placement.clearance.changes = r.changes;
  placement.clearance.stamper = girders;
  placement.clearance.bank = bank;
  // The check is made only once its world is filled in, and before context_ takes its address
  // below; dereferencing the optional while it is empty would be undefined.
  check_.emplace(placement);

  context_.weapons = w.weapons;
  context_.inventory = w.inventory;
  context_.turn = w.turn;
  context_.turn_words = w.turn_words;
  context_.actors = w.actors;
  context_.modes = &modes_;
  context_.melee = &melee_;
  context_.girder_check = &*check_;
  context_.held = r.held;
  context_.terrain = r.tick->terrain;
  context_.changes = r.changes;
  context_.girders = girders;
  context_.weapon_acted = r.weapon_acted;
  context_.failure_detail = w.failure_detail;
  context_.actor_inventory = w.actor_inventory;
}

// Advances the use by at most one state per call. The work is done on a copy of the tool state
// that is stored near the end, so an early error return leaves the stored phase and counter as
// they were. A mode change made here is paired with the phase that expects it, or the next call
// would take the use for interrupted.
std::expected<engine::PrincipalStageResult, TextError> step_terrain_tool(const TerrainToolStepRecords& r,
                                                                         std::uint64_t slot) {
  ZK_CHECK(r.melee != nullptr && r.melee->inventory != nullptr && r.melee->actors != nullptr &&
               r.melee->actors->slots != nullptr && r.melee->journal != nullptr && r.melee->turn != nullptr &&
               r.melee->modes != nullptr,
           "terrain-tool step holds its melee world");
  engine::MeleeWorld& melee = *r.melee;
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kTerrainToolSlotUnavailable));
  engine::ActorControls& controls = melee.inventory->actor_controls[slot];
  const std::uint32_t row = controls.selected_weapon;
  if (row >= melee.weapons.size() || !melee.weapons[row].has_terrain_tool())
    return std::unexpected(TextError(kTerrainToolProfileDisagrees));
  const weapons::ConfiguredWeapon& weapon = melee.weapons[row];
  const std::uint32_t tool = engine::terrain_tool_number(weapon.terrain_tool.id);
  // The weapon's own id and its tool profile must name the same tool, because the id chosen here
  // selects modes, poses and the firing path.
  if (weapon.id != tool) return std::unexpected(TextError(kTerrainToolProfileDisagrees));
  if (!engine::slot_holds_actor(*melee.actors->slots, slot)) return std::unexpected(ttw_slot_text());

  engine::TerrainToolState state = controls.terrain_tool;
  const MovementMode mode = (*melee.actors->slots)[slot].movement.mode;
  const std::optional<MovementMode> expected = ttw_state_mode(state.phase, tool);
  bool acted = false;
  // Shared by each way a use can end. It changes the copy of the state, which is stored further
  // down, but settles the pending ammunition in the inventory at once.
  const auto finish = [&] {
    state.phase = engine::kToolFinished;
    state.remaining = 0;
    engine::consume_pending_ammo(*melee.inventory, slot);
  };

  if (!expected) {
    // Ready or finished: nothing under way.
  } else if (mode != *expected) {
    // The tumbet left the use's mode (knocked, drowned, put away): the use is over.
    finish();
  } else if (state.phase == engine::kToolStarted) {
    // The counter is tested before it is lowered: with 1 remaining, this call brings it to 0 and
    // the next one fires.
    if (state.remaining > 0) {
      --state.remaining;
    } else {
      acted = ZK_TRY(ttw_fire_tool(r, slot, tool, weapon, state));
      // Read again because firing may have switched the actor's mode; the value taken before
      // firing would be out of date.
      const MovementMode now = (*melee.actors->slots)[slot].movement.mode;
      // The outcome is judged by the mode that firing left behind. For the Girder the working mode
      // is empty, and an empty optional never equals a mode, so it falls through to the next test.
      if (now == ttw_working_mode(tool)) {
        state.phase = engine::kToolWorking;
      } else if (now == MovementMode::kToolFirstStage) {
        state.phase = ttw_kEnding;
        // With the counter at 0 the ending state lasts until the next call, which moves straight
        // on to the last stage.
        state.remaining = 0;
        ZK_TRY(engine::switch_melee_actor_mode(melee, slot, MovementMode::kToolSecondStage));
      } else {
        finish();
      }
    }
  } else if (state.phase == engine::kToolWorking) {
    // Only the Blow Torch and the Drill work over several ticks.
    if (r.hits == nullptr) return std::unexpected(TextError(kDiggingToolControlUnavailable));
    const bool ended =
        ZK_TRY(advance_digging_tool(DiggingToolRecords{r.melee, r.hits, r.team_count}, slot, weapon, state));
    if (ended) finish();
  } else if (state.phase == ttw_kEnding) {
    // Unlike the wind-up, lowering and testing are separate steps here: a counter of 1 drops to 0
    // and moves on within the same call.
    if (state.remaining > 0) --state.remaining;
    if (state.remaining == 0) {
      state.phase = ttw_kAimingAgain;
      ZK_TRY(engine::switch_melee_actor_mode(melee, slot, MovementMode::kToolLastStage));
    }
  } else {
    // Another use needs both the turn and an action left: with 2 actions allowed, 1 used goes back
    // to ready and 2 used finishes. Going back to ready skips finish, so the pending unit of
    // ammunition is not taken yet.
    if (ttw_holds_turn(*melee.turn, slot) &&
        static_cast<std::int64_t>(state.actions_used) < weapon.terrain_tool.actions) {
      state.phase = engine::kToolReady;
      ZK_TRY(engine::enter_terrain_tool_pose(*melee.modes, *melee.actors, slot, tool, mode,
                                             static_cast<std::uint32_t>(controls.shooting.aim)));
    } else {
      finish();
      ZK_TRY(engine::require_terrain_tool_principal(melee, slot, MovementMode::kIdle));
    }
  }
  // The state is stored after the last mode change has succeeded, then the requests those changes
  // queued are flushed to the journal.
  controls.terrain_tool = state;
  ZK_TRY(engine::flush_actor_requests_text(*melee.journal, *melee.actors));
  return engine::PrincipalStageResult{acted, true};
}

std::optional<std::string> girder_target_refusal(const engine::MatchEngine& engine,
                                                 const MatchStepResources& resources, std::int32_t variant,
                                                 std::uint64_t slot, std::int32_t x, std::int32_t y) {
  const terrain_tools::MatchGirderBank* bank = girder_bank_of(resources.girders);
  if (bank == nullptr || bank->sources().girders == nullptr) return std::nullopt;
  // The negative test comes first, since the cast to an unsigned size would turn -1 into a huge
  // index.
  if (variant < 0 || static_cast<std::size_t>(variant) >= terrain_tools::kGirderCells)
    return std::string(engine::kGirderSourceImageUnavailable);
  const terrain_tools::GirderCell& cell = bank->sources().girders->cells[static_cast<std::size_t>(variant)];
  if (cell.width == 0 || cell.height == 0) return std::string(engine::kGirderSourceDimensionsInvalid);
  // The shift drops the fraction and the halved size is rounded down: a target x of 100.5
  // (6586368) and a width of 45 give 100 - 22 = 78.
  const std::int64_t left = std::int64_t{x >> 16} - cell.width / 2;
  const std::int64_t top = std::int64_t{y >> 16} - cell.height / 2;
  const std::string cannot(engine::kGirderCannotBePlaced);
  // A girder may touch the far edges exactly, as left plus width is one past its last column. The
  // slot's range is tested before the actor is looked up, so the order of these terms matters.
  if (left < 0 || top < 0 || left + cell.width > engine::kGirderPlayfieldWidth ||
      top + cell.height > engine::kGirderPlayfieldHeight || slot >= sim::kActorSlots ||
      !engine.actors[slot].occupied())
    return cannot;
  const sim::MovementRecord& m = engine.actors[slot].movement;
  // The reach is the sum of the horizontal and vertical distances in whole pixels, measured from
  // the girder's top left corner, not its centre. A corner at (78, 40) and a tumbet at (100, 60)
  // give 22 + 20 = 42; a distance equal to the limit is still accepted.
  const std::int64_t distance = std::llabs(left - (m.x >> 16)) + std::llabs(top - (m.y >> 16));
  if (distance > engine.configuration.girder_restrict_word) return cannot;
  engine::CursorGirderContext clearance;
  clearance.inputs.terrain = &engine.terrain;
  clearance.inputs.slots = &engine.actors.slots();
  clearance.inputs.footprints = resources.holder_footprints;
  clearance.bank = bank;
  // The request carries the corner, not the target point, turned back into 16.16: 78 becomes
  // 5111808.
  const engine::GirderPlacementRequest request{
      static_cast<std::uint32_t>(variant),
      sim::FixedPair{static_cast<std::int32_t>(left * 65536), static_cast<std::int32_t>(top * 65536)}};
  // A true result means blocked. A failed check is also reported as a refusal, with the error's
  // own text.
  const std::expected<bool, TextError> blocked = engine::cursor_girder_placement_check(clearance, request);
  if (!blocked) return std::string(blocked.error().message());
  if (*blocked) return cannot;
  return std::nullopt;
}

// The caller must keep owned from one call to the next, as it is the only record of who set the
// mark.
void mark_terrain_tool_use(const engine::ActorControls& controls, std::uint8_t& mark, bool& owned) noexcept {
  const std::uint8_t state = controls.terrain_tool.phase;
  // The range test relies on the states from started to aiming again being numbered without a gap
  // that means something else.
  const bool under_way = state >= engine::kToolStarted && state <= ttw_kAimingAgain;
  if (under_way) {
    // Ownership is decided before the mark is overwritten. If another rule had already set it,
    // owned stays false and the mark survives the end of the tool's use.
    if (mark == 0) owned = true;
    mark = 1;
  } else if (owned) {
    // Cleared once, when the use ends; with owned reset, later calls leave a mark set by another
    // rule in place.
    mark = 0;
    owned = false;
  }
}

}  // namespace zk::factory
