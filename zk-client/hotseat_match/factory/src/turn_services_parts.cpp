// The inner services of the turn cycle. See turn_services_detail.h.
#include <algorithm>

#include "command_services.h"
#include "computer_player.h"
#include "match_step_resources.h"
#include "turn_services_detail.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/controls/control_lifecycle.h"
#include "zk/controls/shot_choices.h"
#include "zk/controls/weapon_selection.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_start.h"
#include "zk/round_statistics/round_statistics.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::factory::turn_services_detail {

using base::TextError;
using engine::MovementSessionError;

// Splits a failure in two: the detailed text goes into the world's last_failure, and the returned
// error is built from the short label. The mutable borrow lasts for this one assignment, so a
// caller must not still be holding last_failure when it calls this.
MovementSessionError stage_failure(engine::TickWorld& world, std::string text, std::string_view label) {
  *world.last_failure.borrow_mut() = std::move(text);
  return MovementSessionError::invalid(label);
}

// Reads the sizes from the configured roster, so they count the tumbets each team started with and
// not those still alive. An entry without a configured team keeps the zero it is initialised with.
sim::TeamSizes configured_team_sizes(const configuration::MatchConfiguration& configuration) {
  sim::TeamSizes sizes{};
  // The table has a fixed length while the team list does not, so the smaller of the two bounds
  // the loop. Two configured teams of 4 and 3 fill entries 0 and 1 with 4 and 3; teams beyond the
  // table are left out.
  const std::size_t teams = std::min(configuration.teams.size(), sizes.size());
  for (std::size_t t = 0; t < teams; ++t) sizes[t] = configuration.roster[t].count;
  return sizes;
}

// Depends on the configuration alone, so the cue roster does not change with the state of the
// actor slots.
engine::CueRoster configured_cue_roster(const configuration::MatchConfiguration& configuration) {
  return engine::cue_roster(configured_team_sizes(configuration));
}

// ---------------------------------------------------------------------------------------------

std::expected<std::optional<std::string>, TextError> AbsentCaptionTables::read_root_captions(
    std::uint32_t, std::uint8_t, std::uint32_t, std::string_view) const {
  // An empty optional inside a success: having no captions is a normal answer here, which callers
  // can tell apart from a read error.
  return std::optional<std::string>{};
}

// Answers from the live match state: the weapon tables, the armed weapons and the inventory are
// gathered anew on each call, so a change of selection or fuse shows at the next question. Nothing
// is cached between calls.
std::optional<engine::FuseSettings> TickFuseSettings::selected_fuse_settings(
    std::span<const configuration::ConfigTeam> teams, std::uint64_t slot) const {
  ZK_CHECK(world_.configuration != nullptr, "tick world holds the configuration");
  const configuration::MatchConfiguration& configuration = *world_.configuration;
  controls::ControlTables tables;
  tables.catalogue = configuration.descriptor;
  MatchControlState* const controls = owner_.controls();
  // A match can run without control state. The armed table is then left at its default and the
  // lookup works from the descriptor and the inventory.
  if (controls != nullptr) tables.armed = &controls->armed;
  // Held in a named local because the lookup object below is built over the borrowed inventory;
  // the borrow has to last until the answer has been computed.
  const auto inventory = world_.inventory.borrow();
  const controls::SelectedWeaponFuses fuses(inventory->inventory, configuration.weapons, tables);
  return fuses.selected_fuse_settings(teams, slot);
}

// The empty answer means that there is no place for a drop, which is not an error. It is also what
// keeps register_world_object below from being reached.
std::optional<std::pair<std::int32_t, std::int32_t>> NoDropPlace::find_drop_place() {
  return std::nullopt;
}

std::expected<void, MovementSessionError> NoDropPlace::register_world_object(std::int32_t, std::int32_t,
                                                                             std::int32_t, std::int32_t) {
  // Never reached: without a place the timed drops register nothing.
  return std::unexpected(MovementSessionError::invalid(kDropRegistrationLabel));
}

// Despite its name this records nothing: it validates the identity of every damaged actor and
// returns the first error found, in slot order. The list of identities passed in is not looked at,
// and the actors are left unchanged.
std::expected<void, TextError> DamageDisplayNotice::record_statistics_notice(engine::ActorTable& actors,
                                                                             std::span<const std::uint32_t>) {
  // The team bars may have dropped the row of a team whose last tumbets are still dying, so the
  // identities are checked against the physical ranges rather than against the bars' team list.
  ZK_CHECK(actors.slots != nullptr, "the damage notice reads the slots");
  // Walks all physical slots rather than a team list, so a tumbet that is still dying is checked
  // as well.
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& s = (*actors.slots)[n];
    // Empty slots, slots without a bound health record and actors that took no damage have nothing
    // to show, so their team and member numbers are not checked.
    if (!s.occupied() || s.health.bound != 1 || s.health.record.damage_total == 0) continue;
    const std::uint32_t team = s.movement.team;
    // Team numbers count from 1 here, so 0 is refused just like a number above kRosterTeams. The
    // member number below follows the same rule with kTeamMembers as its upper end.
    if (team < 1 || team > sim::kRosterTeams) return std::unexpected(TextError(engine::kNoticeTeamText));
    if (s.movement.member < 1 || s.movement.member > sim::kTeamMembers) {
      return std::unexpected(TextError(engine::kNoticeTumbetText));
    }
  }
  return {};
}

engine::WorldObjectWords RecordWorldObjects::world_object_words(
    const engine::ProjectileRecord& record) const {
  return record_world_object_words(record);
}

// One instance serves every caller. It is built at the first call and lives until the program
// ends, so the returned reference may be kept. Sharing it is possible because the methods above
// touch no state.
engine::DropPlacement& no_drop_place() {
  static NoDropPlace place;
  return place;
}

// ---------------------------------------------------------------------------------------------

engine::InventoryContext inventory_context(const TurnServiceParts& parts, InventoryRecords records,
                                           engine::InventoryServices& services, std::uint8_t& changed,
                                           std::uint64_t slot, std::uint32_t now) {
  // The context is a bundle of pointers to the caller's records, change flag and services. It owns
  // none of them, so all must outlive the engine action that runs on it, and whatever the action
  // writes lands directly in those records.
  engine::InventoryContext c;
  c.actors = &records.actors;
  c.weapons = parts.weapons;
  c.sprites = parts.sprites;
  c.control = &records.inventory;
  c.turn = &records.turn;
  c.turn_words = &records.turn_words;
  c.journal = &records.journal;
  // An output of the action. The callers in this file set it to zero beforehand, so a nonzero
  // value afterwards comes from this action and not from an earlier one.
  c.changed = &changed;
  // No staged terrain is handed on: a virtual actor's recovery is refused with the action's own text.
  c.services = &services;
  c.slot = slot;
  c.now = now;
  return c;
}

// The team sizes come from the roster the caller hands in, not from the configuration, so the
// receipt fits the same roster the cue was made for.
std::expected<void, TextError> TickAdapters::push_common_cue_receipt(engine::RequestJournal& journal,
                                                                     const engine::CommonCueRecord& cue,
                                                                     const sim::MatchRoster& roster) {
  return engine::push_common_cue_receipt(journal, cue, engine::cue_roster(roster.team_sizes));
}

// Runs the engine's settlement on the tables passed in, and takes just the turn, its control words
// and the clock from the tick world. This object passes itself on as the inventory services.
std::expected<void, TextError> TickAdapters::settle_utility_actor(engine::ActorTable& actors,
                                                                  engine::EngineInventory& inventory,
                                                                  engine::RequestJournal& journal,
                                                                  engine::TickWorldObjects&,
                                                                  std::uint64_t slot) {
  // The clock is copied out in one statement, so the borrow of the shared record is over before
  // the turn is borrowed.
  const std::uint32_t now = world_.shared.borrow()->shared.active_elapsed;
  // Must stay borrowed until the engine call returns, because the context below is built over the
  // turn and its control words.
  auto turn = world_.turn.borrow_mut();
  std::uint8_t changed = 0;
  engine::InventoryContext context = inventory_context(
      owner_.parts(), InventoryRecords{actors, inventory, turn->turn, turn->control, journal}, *this, changed,
      slot, now);
  return engine::settle_utility_actor(context);
}

std::expected<void, TextError> TickAdapters::weapon_selection_state(engine::RequestJournal&,
                                                                    engine::ActorTable&, std::uint64_t,
                                                                    const engine::WeaponSelectionInput&) {
  // The turn start's selection update is the controls' activation of the remembered weapon, which
  // the turn start runs with the tumbet's other controls (StartAdapters::start_turn_controls), so
  // that it comes before the team's use records are cleared.
  return {};
}

std::expected<void, TextError> TickAdapters::announce_sudden_death(std::vector<engine::CueRequest>& cues,
                                                                   engine::RootHud& hud,
                                                                   sim::EngineRandomSet& random) {
  return engine::sudden_death_notice(cues, &hud, random, owner_.captions());
}

std::expected<void, TextError> TickAdapters::apply_sudden_death_health(engine::RequestJournal& journal,
                                                                       engine::ActorTable& actors) {
  return engine::sudden_death_health_drop(journal, actors);
}

// The roster is a snapshot of the slots as they are now, laid out by the configured team sizes.
// This object is handed over as the settlement services, so the cue receipts of the reply arrive
// at push_common_cue_receipt above.
std::expected<void, TextError> TickAdapters::push_controller_reply(engine::RequestJournal& journal,
                                                                   const engine::ActorTable& actors,
                                                                   std::uint32_t team) {
  ZK_CHECK(world_.configuration != nullptr && actors.slots != nullptr, "controller reply has its records");
  const sim::MatchRoster roster =
      sim::roster_snapshot(actors.slots->slots(), configured_team_sizes(*world_.configuration));
  return engine::push_controller_reply(journal, *actors.slots, team, roster, *this);
}

// Needs no snapshot and no services, unlike the controller reply: the cue roster follows from the
// configured sizes, and the engine reads the rest from the slots.
std::expected<void, TextError> TickAdapters::push_surrender_reply(engine::RequestJournal& journal,
                                                                  const engine::ActorTable& actors,
                                                                  std::uint32_t team) {
  ZK_CHECK(world_.configuration != nullptr && actors.slots != nullptr, "surrender reply has its records");
  return engine::push_surrender_reply(journal, configured_cue_roster(*world_.configuration), team,
                                      *actors.slots);
}

// ---------------------------------------------------------------------------------------------

std::int32_t DisplayAdapters::team_bars_slide_position() {
  return motion_.slide_position;
}

// Returned by reference so that the caller can set a new target: a write lands in the shared
// motion record. The position above is handed out as a copy and cannot be changed this way.
std::int32_t& DisplayAdapters::team_bars_slide_target() {
  return motion_.slide_target;
}

engine::StatisticsNotice& DisplayAdapters::damage_notice() {
  return notice_;
}

engine::IdentityRetirement& DisplayAdapters::identity_retirement() {
  return retirement_;
}

const engine::RootCaptionTables& DisplayAdapters::caption_tables() {
  return owner_.captions();
}

bool DisplayAdapters::hud_request_pending(const engine::TickWorld&) {
  // No HUD request of the match is raised outside the presentation (see EngineTurnSettlement).
  return false;
}

// ---------------------------------------------------------------------------------------------

std::expected<std::uint64_t, TextError> OutcomeAdapters::statistics_switches(const engine::RequestJournal&) {
  // This pass is the only one that credits the tick's receipts, so no switch has observed any of them
  // before it: the prefix is the start of the journal's receipts. The switches themselves (the
  // cycle's selection list) are checked against the receipts when they are credited.
  return std::uint64_t{0};
}

// Turns the journal's health receipts from the prefix onward into statistics notices, places the
// cycle's selection switches among them, and applies both in one go. A refused step returns its
// error and leaves the selection list in place.
std::expected<void, TextError> OutcomeAdapters::record_statistics_receipts(
    const engine::RequestJournal& journal, std::uint64_t prefix) {
  const std::vector<engine::JournalHealthReceipt>& receipts = journal.health_receipts;
  // Guards the unsigned subtraction below: a prefix past the end would wrap to a huge reserve. A
  // prefix equal to the size is fine and yields no notices.
  ZK_CHECK(prefix <= receipts.size(), "the observed receipt prefix lies within the journal");
  std::vector<round_statistics::StatisticsNotice> notices;
  notices.reserve(receipts.size() - prefix);
  for (std::size_t i = prefix; i < receipts.size(); ++i) {
    const engine::JournalHealthReceipt& r = receipts[i];
    // The last field is a survival flag, not an amount: a health_after of 35 gives 1, and 0 gives
    // 0. Team and member are folded into one physical identity, the same form the switches use
    // below, so that the two can be matched.
    notices.push_back(round_statistics::StatisticsNotice{
        round_statistics::physical_identity(r.team, r.member), static_cast<std::int32_t>(r.damage), r.flag,
        r.health_after != 0 ? 1u : 0u});
  }
  // Each entry pairs the number of receipts noted at a switch with the tumbet that was selected,
  // so the position tells which receipts came before the switch and which after it.
  std::vector<engine::StatisticsPosition> switches;
  switches.reserve(records_.cycle.selection_list.size());
  for (const engine::SelectionListEntry& s : records_.cycle.selection_list) {
    switches.push_back(
        engine::StatisticsPosition{s.receipts, round_statistics::physical_identity(s.team, s.member)});
  }
  // The notices start at the prefix, so the switch positions must be counted from there too. With
  // the prefix 0 that statistics_switches returns, a switch at position 3 stays at 3. Positions
  // the engine refuses end the pass before the statistics are touched.
  const std::vector<engine::StatisticsPosition> rebased =
      ZK_TRY(engine::rebase_statistics_positions(switches, prefix));
  // The same pairs once more, in the type that the statistics library takes.
  std::vector<round_statistics::OwnerBoundary> boundaries;
  boundaries.reserve(rebased.size());
  for (const engine::StatisticsPosition& p : rebased) boundaries.push_back({p.position, p.value});
  std::optional<std::uint64_t> clear;
  // Moved to the same base as the notices: 5 recorded receipts with prefix 0 give 5. Without a
  // recorded count the optional stays empty and no clearing position is passed.
  if (recorded_receipts_) clear = *recorded_receipts_ - prefix;
  ZK_TRY(round_statistics::apply_statistics_notices(statistics_, notices, boundaries, clear));
  // Emptied just after the switches have been applied. Left in place, they would be applied again
  // by the next pass, against receipts they do not belong to.
  records_.cycle.selection_list.clear();
  return {};
}

std::expected<std::int64_t, TextError> OutcomeAdapters::received_damage(std::uint32_t team) {
  return ZK_TRY(round_statistics::team_received_damage(statistics_, team));
}

// Differs from end_cpu_task below in the flag alone: true marks a task that has finished, false
// one that is ended for another reason.
std::expected<void, TextError> OutcomeAdapters::end_finished_cpu_task(
    const engine::EngineInventory& inventory) {
  return end_computer_turn(replies_.world(), inventory, true);
}

std::expected<void, TextError> OutcomeAdapters::end_cpu_task(const engine::EngineInventory& inventory) {
  return end_computer_turn(replies_.world(), inventory, false);
}

std::expected<void, TextError> OutcomeAdapters::finish_tumbet_inventory_turn(std::uint64_t slot) {
  // The outcome holds the inventory, the turn and the journal, so the inventory turn-end action runs
  // on its records; then the armed weapon's charge, as engine::finish_tumbet_inventory_turn does.
  ZK_CHECK(slot < sim::kActorSlots, "a retiring tumbet has an actor slot");
  // A table made for this call over the outcome's own slots, so the action changes the real actors
  // and not a copy.
  engine::ActorTable actors{};
  actors.slots = &records_.slots;
  std::uint8_t changed = 0;
  engine::InventoryContext context = inventory_context(
      owner_.parts(),
      InventoryRecords{actors, records_.inventory, records_.turn, records_.control, records_.journal},
      replies_, changed, slot, now_);
  // Comes first, and a refusal returns at once: the weapon is then neither charged nor disarmed,
  // and the team's weapon stays as it was.
  ZK_TRY(engine::retire_inventory_actor(context));
  // Raises the flag but does not lower it, so a shot noted earlier is kept when this action
  // changes nothing.
  if (changed != 0) state_.weapon_fired = true;
  // The slots of a team lie next to each other and this index counts from 0: slots 0 to
  // kTeamMembers - 1 give team 0, and slot kTeamMembers gives team 1. The team numbers in the
  // movement records count from 1.
  const std::size_t team = slot / sim::kTeamMembers;
  // The armed mark stands for a charge that is still due. It is cleared together with the charge,
  // so a second turn end for the same slot does not charge the weapon again.
  if (state_.weapon_armed[slot] != 0) {
    (void)engine::charge_selected_weapon(records_.inventory, team);
    state_.weapon_armed[slot] = 0;
  }
  // Done whether or not a weapon was armed, and after the charge, so the team goes into its next
  // turn without a weapon carried over in this field.
  records_.inventory.team_weapon[team] = 0;
  return {};
}

// ---------------------------------------------------------------------------------------------

StartAdapters::StartAdapters(const EngineTurnSettlement& owner, engine::TickWorld& world,
                             engine::TeamBarMotion& motion, StartRecords records)
    : owner_(owner),
      motion_(motion),
      records_(records),
      settlement_(owner, world),
      captions_{owner.captions(), owner.parts().activation_prefix},
      fuses_(owner, world) {}

std::int32_t& StartAdapters::team_bars_slide_target() {
  return motion_.slide_target;
}

engine::SelectionCounters StartAdapters::selection_counters(const engine::Statistics& statistics,
                                                            std::uint64_t slot) {
  return statistics_selection_counters(statistics, slot);
}

const engine::CaptionContext& StartAdapters::caption_context() {
  return captions_;
}

// Settings supplied with the parts take precedence; otherwise this adapter's own lookup over the
// tick world answers. The reference is to one of two longer-lived objects, not to a temporary.
const engine::SelectedFuseSettings& StartAdapters::selected_fuse_settings() {
  return owner_.parts().fuses != nullptr ? *owner_.parts().fuses : fuses_;
}

engine::SettlementServices& StartAdapters::settlement_services() {
  return settlement_;
}

// A default input is enough, because TickAdapters::weapon_selection_state ignores it; the real
// selection happens in start_turn_controls.
engine::WeaponSelectionInput StartAdapters::weapon_selection_input(const engine::TickWorld&, std::uint64_t) {
  return engine::WeaponSelectionInput{};
}

std::expected<void, MovementSessionError> StartAdapters::start_cpu_turn_task(engine::TickWorld& world,
                                                                             sim::ActorTableTrailer& trailer,
                                                                             std::uint8_t team,
                                                                             std::uint32_t live) {
  return start_computer_turn(world, trailer, team, live);
}

std::expected<void, MovementSessionError> StartAdapters::raise_round_clock_caption(
    engine::TickWorld& world, sim::ActorTableTrailer& trailer, std::uint32_t) {
  // Declared outside the block so that the result outlives the borrow of the HUD. The borrow has
  // ended by the time the failure is staged.
  std::expected<void, TextError> raised;
  {
    auto hud = world.root_hud.borrow_mut();
    raised = engine::raise_turn_start_caption(hud->hud, trailer, owner_.captions());
  }
  // The caption's own message goes into last_failure, while the caller gets the round clock label.
  if (!raised)
    return std::unexpected(stage_failure(world, raised.error().message(), kRoundClockCaptionLabel));
  return {};
}

std::expected<void, MovementSessionError> StartAdapters::start_turn_controls(engine::TickWorld& world,
                                                                             std::uint64_t slot,
                                                                             std::uint8_t) {
  // The remembered weapon is drawn again first, then the team's use records are cleared: a
  // firearm, melee or terrain-tool record that an earlier turn left finished (or skipped) would
  // otherwise keep refusing the tumbet's weapon selection, fuse and bounce for the rest of the
  // match. This is not a full start: the mobility records and the armed code are kept by the
  // mobility tools' own lifecycle, so they are left as they are here.
  ZK_CHECK(world.configuration != nullptr, "tick world holds the configuration");
  // Has to run before the borrow below, since the activation borrows the same inventory mutably
  // itself. If it is refused, the use records are not cleared.
  ZK_TRY(activate_remembered_weapon(world, slot));
  auto inventory = world.inventory.borrow_mut();
  controls::reset_team_use_records(inventory->inventory, slot, world.configuration->weapons, false, nullptr);
  return {};
}

namespace {

// The activation selects through the control application without a movement input.
class NoMovementInput final : public controls::MovementInput {
 public:
  // Refuses each request with the code that was asked for, so an activation that did need movement
  // input fails visibly instead of going on with an invented value.
  std::expected<void, MovementSessionError> movement_input(engine::CommandWorld&, std::uint64_t,
                                                           std::uint32_t code) override {
    return std::unexpected(MovementSessionError::unavailable_input(code));
  }
};

}  // namespace

// Works like a transaction: it takes copies and marks, lets the control application select the
// weapon on the live records, and then either restores them or keeps the result. The world's
// records stay borrowed for the whole call, so nothing called from here may borrow them anew.
std::expected<void, MovementSessionError> StartAdapters::activate_remembered_weapon(engine::TickWorld& world,
                                                                                    std::uint64_t slot) {
  MatchControlState* const controls = owner_.controls();
  const MatchStepResources* const resources = owner_.resources();
  // Without control state or step resources there is no weapon to draw again. This counts as
  // success, so the turn start goes on and clears the use records.
  if (controls == nullptr || resources == nullptr) return {};
  // The activation changes the inventory, the actors, the journal and the armed weapons; a refused
  // one leaves all of them as they were, and the turn start fails with its text.
  auto inventory = world.inventory.borrow_mut();
  auto turn = world.turn.borrow_mut();
  auto journal = world.journal.borrow_mut();
  auto hud = world.root_hud.borrow_mut();
  auto objects = world.world_objects.borrow();
  auto failure = world.last_failure.borrow_mut();
  // The inventory and the control state are saved as whole copies, as the command changes them in
  // place. The journal and the slots are covered by marks instead.
  const engine::EngineInventory saved_inventory = inventory->inventory;
  const MatchControlState saved_controls = *controls;
  // Each mark has to be closed on both ways out: by a rollback when the activation is refused, by
  // a keep when it succeeds.
  const engine::RequestJournal::Mark journal_mark = journal->mark();
  const engine::SlotTable::Mark slot_mark = records_.slots.mark();

  engine::ActorTable actors{};
  actors.slots = &records_.slots;
  CommandRecords records;
  // The command gets pointers into the live records, not copies, so its effects are visible to the
  // rest of the turn start without being written back.
  records.actors = &actors;
  records.random = &records_.trailer.random;
  records.inventory = &inventory->inventory;
  records.turn = &*turn;
  records.journal = &*journal;
  records.cycle = &records_.cycle;
  // last_failure is already borrowed here, so the command writes its detail through this pointer;
  // calling stage_failure in this function would borrow it a second time.
  records.failure_detail = &*failure;
  records.weapon_acted = &records_.state.weapon_fired;
  records.hud = &*hud;
  records.projectiles = &objects->projectile;
  // This and the next two values are copies taken before the command runs, and they stay fixed
  // during the activation.
  records.selection_mode = world.environment.borrow()->controller.selection_mode;
  records.match_clock = world.shared.borrow()->shared.active_elapsed;
  records.terrain_length = terrain_source::terrain_layout_view(*world.terrain).plane.valid_len;
  MatchCommandWorld command(records, world, *resources, *controls);
  NoMovementInput movement;
  auto activated = controls::activate_remembered_weapon(command.world, slot, command.tables, movement);
  if (!activated) {
    // Undoes the activation: the two copies are written back and the journal and slots return to
    // their marks. The failure text is left alone, since it explains the refusal to the caller.
    inventory->inventory = saved_inventory;
    *controls = saved_controls;
    journal->rollback(journal_mark);
    records_.slots.rollback(slot_mark);
    return std::unexpected(std::move(activated).error());
  }
  // Success closes both marks and leaves the changes standing.
  records_.slots.keep(slot_mark);
  journal->keep(journal_mark);
  return {};
}

}  // namespace zk::factory::turn_services_detail
