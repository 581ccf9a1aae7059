// The production services of the turn cycle. Each service borrows the tick world's records that
// the engine step it forwards to works on, for the length of that call only, and never a record the
// step borrows itself; a step's failure text is kept as the tick's last failure under the stage's
// label.
#include "zk/factory/turn_services.h"

#include <algorithm>
#include <utility>

#include "turn_crate_wiring.h"
#include "turn_services_detail.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/between_turns.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_end_crates.h"
#include "zk/engine/turn_outcome.h"
#include "zk/engine/turn_start.h"
#include "zk/environment_rules/flood_row_rule.h"
#include "zk/round_statistics/round_statistics.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::factory {

using base::TextError;
using engine::MovementSessionError;
using engine::TickWorld;
namespace tsd = turn_services_detail;

namespace turn_services_detail {

// The statistics counters the intelligent selection weighs a tumbet by: the first two of its combat
// record, the damage it received and the damage it dealt to other teams.
constexpr std::size_t kFirstSelectionCounter = engine::kDamageReceivedCounter;
constexpr std::size_t kSecondSelectionCounter = engine::kDamageDealtCounter;

const configuration::MatchConfiguration& configuration_of(const TickWorld& world) {
  ZK_CHECK(world.configuration != nullptr, "turn services read the match configuration");
  return *world.configuration;
}

// Whether a world object or a grave still moves or waits.
bool world_objects_busy(const TickWorld& world) {
  const auto objects = world.world_objects.borrow();
  const RecordWorldObjects reader;
  std::size_t position = 0;
  if (engine::next_busy_object(position, objects->projectile, reader).has_value()) return true;
  position = 0;
  return engine::next_busy_grave(position, objects->grave).has_value();
}

}  // namespace turn_services_detail

std::optional<engine::WeaponRetreatProfile> configured_retreat_profile(
    const configuration::MatchConfiguration& configuration, std::uint8_t id) {
  const auto weapon = std::ranges::find_if(
      configuration.weapons, [id](const configuration::ConfiguredWeapon& w) { return w.id == id; });
  if (weapon == configuration.weapons.end()) return std::nullopt;
  engine::WeaponRetreatProfile profile;
  if (weapon->has_firearm()) profile.firearm_retreat_ms = weapon->firearm.retreat_ms;
  if (weapon->has_melee()) profile.melee_retreat_ms = weapon->melee_retreat_ms;
  if (weapon->has_terrain_tool()) profile.terrain_tool_retreat = weapon->terrain_tool.retreat;
  profile.fire_retreat_ms = weapon->retreat_ms;
  return profile;
}

std::vector<engine::InventoryWeaponDescriptor> configured_weapon_descriptors(
    const configuration::MatchConfiguration& configuration) {
  std::vector<engine::InventoryWeaponDescriptor> descriptors;
  descriptors.reserve(configuration.weapons.size());
  for (const configuration::ConfiguredWeapon& weapon : configuration.weapons) {
    descriptors.push_back(engine::InventoryWeaponDescriptor{weapon.id, 0});
  }
  return descriptors;
}

std::vector<engine::WeaponCapability> configured_weapon_capabilities(
    const configuration::MatchConfiguration& configuration) {
  std::vector<engine::WeaponCapability> capabilities;
  capabilities.reserve(configuration.descriptor.size());
  for (const configuration::GameWeaponDescriptor& d : configuration.descriptor)
    capabilities.push_back(engine::WeaponCapability{d.kind, d.subkind, d.mode});
  return capabilities;
}

engine::WorldObjectWords record_world_object_words(const engine::ProjectileRecord& record) {
  constexpr std::uint8_t kFuseRunningStage = 2;
  engine::WorldObjectWords words;
  words.common_debris = record.common_debris.present != 0;
  words.fire_spark = record.fire_spark.present != 0;
  words.world_kind = record.world.present;
  words.hold = record.suspended() != 0 ? 1 : 0;
  words.mode = static_cast<std::uint32_t>(record.crate_state);
  words.activity = record.world.oil_event;
  // A mine keeps the turn waiting while its fuse runs; an idle mine only while it moves.
  if (record.mine.present != engine::kAbsentPartTag && record.mine.triggered != 0) {
    words.mine_stage = kFuseRunningStage;
  }
  words.pending = record.constructor_pending;
  words.motion = {record.body.vx, record.body.vy, record.spin(), record.airborne()};
  words.owner_team = record.owner_team;
  words.remote_trigger = record.remote;
  words.weapon_index = record.weapon;
  return words;
}

engine::SelectionCounters statistics_selection_counters(const engine::Statistics& statistics,
                                                        std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return {};
  return engine::SelectionCounters{statistics.counters[tsd::kFirstSelectionCounter][slot],
                                   statistics.counters[tsd::kSecondSelectionCounter][slot],
                                   statistics.starting[slot]};
}

// ---------------------------------------------------------------------------------------------

EngineTurnSettlement::EngineTurnSettlement(TurnServiceParts parts) : parts_(std::move(parts)) {
  ZK_CHECK(parts_.sprites != nullptr, "turn services have the match sprite table");
}

const engine::RootCaptionTables& EngineTurnSettlement::captions() const noexcept {
  static const tsd::AbsentCaptionTables absent;
  return parts_.captions != nullptr ? *parts_.captions : absent;
}

std::expected<void, MovementSessionError> EngineTurnSettlement::advance_team_bars(
    engine::SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world) {
  // The first service of every settlement.
  redraw_requested_ = false;
  objects_busy_.reset();
  const engine::CueRoster roster = tsd::configured_cue_roster(tsd::configuration_of(world));
  ZK_CHECK(world.terrain != nullptr, "tick world holds the match terrain");
  std::uint32_t wait = engine::kHudWaitFree;
  std::expected<void, TextError> advanced;
  {
    // The rising water floods the rows it passes in the tick's working copy of the terrain, which
    // the tick writes back only when it succeeds; the water rule's other records (the slots and the
    // water level in the trailer) are the tick's own copies too.
    auto held = world.held_terrain.borrow_mut();
    auto changed = world.terrain_changed.borrow_mut();
    const environment_rules::FloodContext flood{&slots, &trailer, world.terrain, &*held, &*changed};
    environment_rules::FloodRowRule flooding(flood);
    engine::WaterRowRule& rule = parts_.water_rows != nullptr ? *parts_.water_rows : flooding;
    auto hud = world.root_hud.borrow_mut();
    auto motion = world.team_bars.borrow_mut();
    auto shared = world.shared.borrow_mut();
    auto environment = world.environment.borrow_mut();
    auto announcements = world.announcements.borrow_mut();
    auto ambient = world.ambient_loop.borrow_mut();
    auto journal = world.journal.borrow_mut();
    const engine::TeamBarSettlement target{engine::TeamBarRows{hud->hud.teams, hud->hud.order, *motion},
                                           shared->health_bars,
                                           engine::environment_words(*environment),
                                           *announcements,
                                           *ambient,
                                           trailer.entry_context.world_height,
                                           wait,
                                           &hud->hud};
    advanced = engine::advance_team_bars(target, slots, *journal, roster, rule);
  }
  if (!advanced)
    return std::unexpected(tsd::stage_failure(world, advanced.error().message(), kTeamBarsLabel));
  if (wait != engine::kHudWaitFree) redraw_requested_ = true;
  return {};
}

std::expected<void, MovementSessionError> EngineTurnSettlement::drop_timed_objects(
    engine::SlotTable&, sim::ActorTableTrailer& trailer, TickWorld& world) {
  engine::DropPlacement& placement =
      parts_.drop_placement != nullptr ? *parts_.drop_placement : tsd::no_drop_place();
  std::uint32_t wait = engine::kHudWaitFree;
  std::expected<void, TextError> dropped;
  {
    auto drops = world.timed_drops.borrow_mut();
    dropped = engine::step_timed_drops(*drops, wait, trailer.random.play, placement);
  }
  if (!dropped)
    return std::unexpected(tsd::stage_failure(world, dropped.error().message(), kTimedDropsLabel));
  if (wait != engine::kHudWaitFree) redraw_requested_ = true;
  return {};
}

std::optional<engine::WeaponRetreatProfile> EngineTurnSettlement::weapon_retreat_profile(
    const TickWorld& world, std::uint8_t id) {
  return configured_retreat_profile(tsd::configuration_of(world), id);
}

std::uint8_t EngineTurnSettlement::current_weapon_id(const TickWorld& world, std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return 0;
  // The selected weapon indexes the configuration's weapon list.
  const std::vector<configuration::ConfiguredWeapon>& weapons = tsd::configuration_of(world).weapons;
  const auto inventory = world.inventory.borrow();
  const engine::ActorControls& controls = inventory->inventory.actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return 0;
  return weapons[controls.selected_weapon].id;
}

bool EngineTurnSettlement::world_objects_busy(const TickWorld& world) {
  const std::uint64_t borrows = world.world_objects.exclusive_borrows();
  if (objects_busy_ && objects_busy_->world == &world && objects_busy_->borrows == borrows) {
    return objects_busy_->busy;
  }
  const bool busy = tsd::world_objects_busy(world);
  objects_busy_ = ObjectsBusy{&world, borrows, busy};
  return busy;
}

bool EngineTurnSettlement::world_objects_unsettled(const TickWorld& world) {
  // The records carry no unsettled mark of their own: a record that keeps the turn waiting is
  // unsettled.
  return world_objects_busy(world);
}

bool EngineTurnSettlement::world_objects_active(const TickWorld& world) {
  return world_objects_busy(world);
}

bool EngineTurnSettlement::tasks_active(const TickWorld&) {
  // The engine keeps no task records with activity words; none is active.
  return false;
}

std::expected<void, MovementSessionError> EngineTurnSettlement::record_statistics_receipts(TickWorld&) {
  // The tick's health receipts are credited once, by the turn outcome's statistics pass (after the
  // turn owner, when the attribution clear of a finished turn is known), and the journal keeps no
  // reply mask: nothing to pass on here.
  return {};
}

bool EngineTurnSettlement::hud_request_pending(const TickWorld&) {
  // The HUD requests are raised by the presentation; the engine holds none.
  return false;
}

std::expected<bool, MovementSessionError> EngineTurnSettlement::between_turn_displays(
    engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world, const engine::SettlementTickFlags& flags) {
  if (redraw_requested_) {
    state.hud_wait_code = engine::kHudWaitRedraw;
    redraw_requested_ = false;
  }
  auto cycle = world.turn_cycle.borrow_mut();
  auto motion = world.team_bars.borrow_mut();
  tsd::DisplayAdapters adapters(*this, *motion);
  const engine::BetweenTurnDisplays shown =
      ZK_TRY(engine::settle_between_turns(state, *cycle, slots, trailer, world, flags, adapters));
  return shown.any();
}

std::expected<void, MovementSessionError> EngineTurnSettlement::release_current_utility(
    engine::SlotTable& slots, TickWorld& world, std::uint64_t slot) {
  // The step only puts the trailer back when it fails, and reads nothing of it.
  sim::ActorTableTrailer unread{};
  tsd::TickAdapters adapters(*this, world);
  auto finished = engine::finish_utility_actor(engine::SettlementSlots{slots, unread}, world, adapters, slot);
  if (!finished)
    return std::unexpected(tsd::stage_failure(world, finished.error().message(), kCurrentUtilityLabel));
  return {};
}

std::expected<bool, MovementSessionError> EngineTurnSettlement::statistics_turn_notice(
    engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world) {
  const engine::CueRoster roster = tsd::configured_cue_roster(tsd::configuration_of(world));
  std::expected<bool, TextError> closed;
  {
    auto statistics = world.statistics.borrow_mut();
    auto journal = world.journal.borrow_mut();
    auto turn = world.turn.borrow_mut();
    const auto cycle = world.turn_cycle.borrow();
    // The commentary draws on a copy of the random state, which the trailer takes only when the turn
    // has closed; anything else the closing changed is the tick's, which a failure takes back whole.
    sim::EngineRandom random = trailer.random.play;
    // What the owner's turn came to decides its compliment and fatality; the read zeroes the
    // owner's kills since the last read.
    round_statistics::read_owner_turn_kills(*statistics);
    round_statistics::TurnClosing closing{random,
                                          *journal,
                                          cycle->controller,
                                          slots,
                                          *statistics,
                                          turn->turn,
                                          turn->control.attack_commentary,
                                          roster,
                                          state.team_totals};
    closed = round_statistics::record_statistics_notice(statistics->commentary, closing);
    if (closed) trailer.random.play = random;
  }
  if (!closed)
    return std::unexpected(tsd::stage_failure(world, closed.error().message(), kTurnStatisticsLabel));
  return *closed;
}

std::expected<bool, MovementSessionError> EngineTurnSettlement::advance_sudden_death(
    engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world, const engine::SettlementTickFlags& flags) {
  const configuration::MatchConfiguration& configuration = tsd::configuration_of(world);
  const engine::TickTurn turn = *world.turn.borrow();
  std::uint32_t hold = 0;
  if (turn.turn.owner_team >= 1 && turn.turn.owner_team <= sim::kRosterTeams && turn.turn.owner_member >= 1 &&
      turn.turn.owner_member <= sim::kTeamMembers) {
    const std::uint64_t slot =
        std::uint64_t{turn.turn.owner_team - 1u} * sim::kTeamMembers + (turn.turn.owner_member - 1u);
    if (slots[slot].occupied()) hold = slots[slot].context.holding_flag;
  }
  engine::RoundExpiryGates gates;
  // The round clock runs only while a turn is active (the fourth word) and nothing else is set.
  gates.activity = {turn.control.controls_ended,
                    turn.control.shooting_acknowledgement,
                    turn.turn.retreat_left_ms != 0 ? 1u : 0u,
                    turn.turn.owner_present,
                    turn.control.selection.controller_blocked,
                    hold};
  gates.stop = {flags.retreat_started, flags.moving, flags.next_turn_pending};
  gates.phase = static_cast<std::uint8_t>(turn.turn.phase);
  gates.living_teams = state.marks.living_teams;
  gates.team_count = configuration.teams.size();
  const engine::RoundExpirySettings settings{
      configuration.water_rise_pixels, static_cast<std::uint8_t>(configuration.reduce_energy ? 1 : 0), 0};
  std::expected<bool, TextError> advanced;
  {
    auto journal = world.journal.borrow_mut();
    auto record = world.sudden_death.borrow_mut();
    auto environment = world.environment.borrow_mut();
    auto hud = world.root_hud.borrow_mut();
    auto cues = world.cues.borrow_mut();
    const engine::RoundExpiryTargets targets{environment->water_start,
                                             environment->water_target,
                                             environment->water_progress,
                                             environment->water_coefficient,
                                             environment->controller.selection_mode,
                                             state.hud_wait_code,
                                             hud->hud,
                                             *cues};
    tsd::TickAdapters adapters(*this, world);
    advanced = engine::advance_round_expiry(engine::SettlementSlots{slots, trailer}, *journal, *record,
                                            settings, gates, targets, adapters);
  }
  if (!advanced)
    return std::unexpected(tsd::stage_failure(world, advanced.error().message(), kSuddenDeathLabel));
  return *advanced;
}

std::expected<bool, MovementSessionError> EngineTurnSettlement::drop_turn_end_crates(
    engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world) {
  if (parts_.crate_world != nullptr && parts_.crate_source != nullptr) {
    return engine::drop_turn_end_crates(state, slots, trailer, world, *parts_.crate_source,
                                        *parts_.crate_world);
  }
  if (!parts_.turn_end_crates || resources_ == nullptr) return false;
  return drop_match_turn_crates(state, slots, trailer, world, *resources_);
}

std::expected<void, MovementSessionError> EngineTurnSettlement::turn_outcome(
    engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world, const engine::TurnOwnerFollowUp& follow_up, engine::TurnResult& result) {
  const configuration::MatchConfiguration& configuration = tsd::configuration_of(world);
  const engine::CueRoster roster = tsd::configured_cue_roster(configuration);
  const std::uint32_t now = world.shared.borrow()->shared.active_elapsed;
  std::expected<void, TextError> settled;
  {
    auto journal = world.journal.borrow_mut();
    auto turn = world.turn.borrow_mut();
    auto inventory = world.inventory.borrow_mut();
    auto cycle = world.turn_cycle.borrow_mut();
    auto countdown = world.controller_countdown.borrow_mut();
    auto hud = world.root_hud.borrow_mut();
    auto statistics = world.statistics.borrow_mut();
    const engine::TurnOutcomeRecords records{
        slots,      trailer,  *journal,   turn->turn,          turn->control, inventory->inventory, *cycle,
        *countdown, hud->hud, captions(), configuration.teams, roster,        state.marks.turn_over};
    tsd::TickAdapters replies(*this, world);
    tsd::OutcomeAdapters adapters(*this, state, records, replies, *statistics, follow_up.recorded_receipts,
                                  now);
    // The tick's undo takes back whatever a failing outcome changed: the outcome keeps no copies.
    settled =
        engine::settle_tick_turn_outcome(records, engine::turn_outcome_inputs(follow_up, result), adapters);
  }
  if (!settled)
    return std::unexpected(tsd::stage_failure(world, settled.error().message(), kTurnOutcomeLabel));
  return {};
}

std::expected<engine::TurnResult, MovementSessionError> EngineTurnSettlement::start_turn(
    engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world, std::uint8_t team, std::uint8_t tumbet, const engine::TickMovementContext& context) {
  auto cycle = world.turn_cycle.borrow_mut();
  auto motion = world.team_bars.borrow_mut();
  tsd::StartAdapters adapters(*this, world, *motion, tsd::StartRecords{slots, trailer, *cycle, state});
  const engine::TurnResult result =
      ZK_TRY(engine::start_turn(state, *cycle, slots, trailer, world, team, tumbet, context, adapters));
  // The activation record of the new tumbet is the stamp its inventory turn-end action counts the
  // tumbet's active seconds from.
  if (result.first >= 1 && result.first <= sim::kRosterTeams && result.second >= 1 &&
      result.second <= sim::kTeamMembers) {
    const std::uint64_t slot = std::uint64_t{result.first - 1u} * sim::kTeamMembers + (result.second - 1u);
    const engine::SlotTurnWords& words = cycle->slots[slot];
    world.inventory.borrow_mut()->inventory.activated[slot] =
        engine::ActivityStamp{words.activation_present, words.activation_clock};
  }
  // Every turn counts its own last seconds down, beginning with the team's speech.
  *world.controller_countdown.borrow_mut() = engine::CountdownState{};
  // The hits from here on are the new tumbet's: the tick's receipts so far have been credited by the
  // turn outcome's statistics pass.
  if (result.first != 0 && result.second != 0) {
    const std::array<round_statistics::OwnerBoundary, 1> owner{
        round_statistics::OwnerBoundary{0, round_statistics::physical_identity(result.first, result.second)}};
    auto statistics = world.statistics.borrow_mut();
    const auto moved = round_statistics::apply_statistics_notices(*statistics, {}, owner, std::nullopt);
    if (!moved)
      return std::unexpected(tsd::stage_failure(world, moved.error().message(), kStatisticsOwnerLabel));
  }
  return result;
}

std::expected<bool, MovementSessionError> EngineTurnSettlement::retire_inventory_actor(
    engine::SlotTable& slots, TickWorld& world, std::uint64_t slot, std::uint32_t active_clock) {
  std::uint8_t changed = 0;
  std::expected<void, TextError> retired;
  {
    auto inventory = world.inventory.borrow_mut();
    auto turn = world.turn.borrow_mut();
    auto journal = world.journal.borrow_mut();
    engine::ActorTable actors{};
    actors.slots = &slots;
    tsd::TickAdapters replies(*this, world);
    engine::InventoryContext context = tsd::inventory_context(
        parts_, tsd::InventoryRecords{actors, inventory->inventory, turn->turn, turn->control, *journal},
        replies, changed, slot, active_clock);
    retired = engine::retire_inventory_actor(context);
  }
  if (!retired)
    return std::unexpected(tsd::stage_failure(world, retired.error().message(), kInventoryRetirementLabel));
  return changed != 0;
}

void EngineTurnSettlement::mark_controlled_tumbet(engine::SlotTable& slots, bool active, std::uint64_t slot,
                                                  bool phase_flag) {
  for (std::uint64_t n = 0; n < sim::kActorSlots; ++n) {
    if (!slots[n].occupied()) continue;
    const std::uint32_t mark = active && phase_flag && n == slot ? 1 : 0;
    if (slots[n].context.context_tail_word != mark) slots.edit(n).context.context_tail_word = mark;
  }
}

}  // namespace zk::factory
