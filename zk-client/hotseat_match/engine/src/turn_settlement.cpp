// Turn settlement. The steps run in a fixed order every tick; each step borrows the tick world's
// records it needs only for as long as it uses them, so that the services it calls can borrow them
// in turn. Every operation that changes the slots runs under a slot-table mark that it keeps only
// when it succeeds.
#include "zk/engine/turn_settlement.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

// The helpers live in a namespace of their own so that they cannot meet another file's helpers of
// the same name when sources are compiled together.
namespace settle_detail {

using sim::MovementMode;
using sim::TurnPhase;

constexpr std::uint32_t kTickMs = 20;
constexpr std::uint32_t kBeepWindowMs = 3000;
constexpr std::int64_t kBeepSecondStep = 178956971;  // 1/24 of 1.0 per second, << 16
constexpr std::int32_t kBeepSecondFactor = 65536;    // 1.0
constexpr std::uint32_t kSelectionBeepEntryCode = 13;
constexpr std::uint32_t kTakenOutMode = 132;  // an actor taken out of the match
// Weapons whose receipts earn no retreat: Zedid Uziv, Bungee, Parachute.
constexpr std::array<std::uint32_t, 3> kNoRetreatWeapons{29, 30, 31};
constexpr std::uint32_t kLastAttackWeapon = 48;

MovementSessionError invalid(std::string_view label) {
  return MovementSessionError::invalid(label);
}

// Runs a step that changes the slots under a mark kept only on success.
template <typename Step>
auto on_slots(SlotTable& slots, Step&& step) {
  const SlotTable::Mark mark = slots.mark();
  auto result = step();
  if (result) {
    slots.keep(mark);
  } else {
    slots.rollback(mark);
  }
  return result;
}

// The slot of the turn's tumbet, when the turn names a valid team and tumbet.
std::optional<std::uint64_t> turn_slot(const sim::TurnRecord& turn) {
  if (turn.owner_team < 1 || turn.owner_team > 6 || turn.owner_member < 1 || turn.owner_member > 8) {
    return std::nullopt;
  }
  return std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
}

bool occupied(const SlotTable& slots, std::optional<std::uint64_t> slot) {
  return slot.has_value() && slots[*slot].occupied();
}

bool health_bound(const sim::MatchActorSlot& s) {
  return s.health.bound == 1;
}

// Whether the slot holds a tumbet that is to die next: out of health and not yet taken out. Of
// several, the one furthest left dies first (the lower slot on a tie).
bool dying_tumbet(const sim::MatchActorSlot& s) {
  return s.occupied() && health_bound(s) && s.health.record.health == 0 &&
         sim::mode_code(s.movement.mode) != kTakenOutMode;
}

bool phase_running(TurnPhase phase) {
  return phase == TurnPhase::Active || phase == TurnPhase::Retreat;
}
bool turn_is_over(TurnPhase phase) {
  return phase == TurnPhase::NoTurn || phase == TurnPhase::TurnOver;
}

TickTurn turn_copy(const TickWorld& world) {
  return *world.turn.borrow();
}

// Clears the turn after its tumbet retired: no active turn, and a turn that was active has no
// acknowledgement, retreat, ended controls or retirement left and is over.
void close_turn(TickWorld& world) {
  auto turn = world.turn.borrow_mut();
  const bool was_active = turn->turn.owner_present != 0;
  turn->turn.owner_present = 0;
  if (!was_active) return;
  turn->control.shooting_acknowledgement = 0;
  turn->turn.retreat_left_ms = 0;
  turn->control.controls_ended = 0;
  turn->turn.retreat_ended = 0;
  turn->turn.phase = TurnPhase::TurnOver;
}

sim::TeamSizes team_sizes(const TickWorld& world) {
  sim::TeamSizes sizes{};
  ZK_CHECK(world.configuration != nullptr, "turn settlement has a match configuration");
  const std::size_t n = std::min<std::size_t>(world.configuration->teams.size(), sizes.size());
  for (std::size_t t = 0; t < n; ++t) sizes[t] = world.configuration->roster[t].count;
  return sizes;
}

std::uint64_t team_count(const TickWorld& world) {
  ZK_CHECK(world.configuration != nullptr, "turn settlement has a match configuration");
  return world.configuration->teams.size();
}

std::array<std::int32_t, 6> current_totals(const SlotTable& slots, const TickWorld& world) {
  const std::array<std::uint8_t, 6> surrendered = world.inventory.borrow()->inventory.surrendered;
  return team_health_totals(surrendered, sim::roster_snapshot(slots.slots(), team_sizes(world)));
}

std::uint32_t living_teams(const std::array<std::int32_t, 6>& totals, std::uint64_t teams) {
  std::uint32_t living = 0;
  for (std::uint64_t t = 0; t < std::min<std::uint64_t>(teams, totals.size()); ++t) {
    if (totals[t] >= 1) ++living;
  }
  return living;
}

// A mark that watches the slots from a point of the settlement on: the slot table logs every slot
// it hands out for change under the innermost open mark, and a mark inside this one either takes its
// copies back with the changes or hands them on to it, so while the log is as long as it was when
// the mark opened no slot has changed since. It is opened and started again only at the settlement's
// top level, where no mark of a step is open, and closes with the settlement: kept when the
// settlement succeeds, taken back when it fails (the steps inside have closed their own marks by
// then, innermost first). Two watches close in the reverse order of their opening.
class SlotWatch {
 public:
  explicit SlotWatch(SlotTable& slots) : slots_(slots), mark_(slots.mark()) {}
  SlotWatch(const SlotWatch&) = delete;
  SlotWatch& operator=(const SlotWatch&) = delete;
  ~SlotWatch() {
    if (mark_) slots_.rollback(*mark_);
  }

  // The watch starts again from here.
  void restart() {
    if (mark_) slots_.keep(*mark_);
    mark_ = slots_.mark();
  }
  [[nodiscard]] std::optional<std::size_t> log_length() const noexcept {
    if (!mark_) return std::nullopt;
    return mark_->log_length;
  }
  [[nodiscard]] bool unchanged() const noexcept {
    return mark_.has_value() && slots_.logged_slots() == mark_->log_length;
  }
  // The settlement succeeded.
  void keep() {
    if (mark_) slots_.keep(*mark_);
    mark_.reset();
  }

 private:
  SlotTable& slots_;
  std::optional<SlotTable::Mark> mark_;
};

// A flush of the settlement's top level. The watch, when open, has watched the slots since the last
// such flush; it starts again after this one (see flush_finds_nothing).
std::expected<void, MovementSessionError> flush(SlotTable& slots, sim::ActorTableTrailer& trailer,
                                                TickWorld& world, std::optional<SlotWatch>& watch) {
  {
    auto journal = world.journal.borrow_mut();
    const std::optional<std::size_t> flushed_log = watch ? watch->log_length() : std::nullopt;
    if (flush_finds_nothing(flushed_log, slots, *journal)) return {};
    ZK_TRY(settle_flush(SettlementSlots{slots, trailer}, *journal));
  }
  if (watch) {
    watch->restart();
  } else {
    watch.emplace(slots);
  }
  return {};
}

// The retreat time a weapon's configuration gives: its firearm's, else its melee profile's, else its
// terrain tool's, else its fire part's.
std::int32_t weapon_retreat_ms(const WeaponRetreatProfile& profile) {
  if (profile.firearm_retreat_ms) return *profile.firearm_retreat_ms;
  if (profile.melee_retreat_ms) return *profile.melee_retreat_ms;
  if (profile.terrain_tool_retreat) return *profile.terrain_tool_retreat;
  return profile.fire_retreat_ms;
}

struct WeaponReceipt {
  std::uint64_t slot = 0;
  std::uint32_t weapon = 0;
};

// Whether a shot with weapon number `weapon` counts as an attack (the weapon-use rule; no weapon
// numbered above 48 does).
bool shot_attacks(std::uint32_t weapon) noexcept {
  return weapon <= kLastAttackWeapon && weapon_use_attacks(static_cast<std::uint8_t>(weapon));
}

// Step 2: every weapon receipt raises the retreat bound that a shot of the turn earns, and a
// receipt in the turn's play acknowledges the shot. A shot of the turn's own tumbet with a weapon
// that counts as an attack marks the turn as attacked, for the commentary too: whichever way the
// weapon left (thrown, fired, launched, placed), this is where the turn's shot is seen, and the
// closing of the turn credits the tumbet with it.
std::expected<void, MovementSessionError> raise_retreat_bound(TurnSettlementState& state,
                                                              const SlotTable& slots, TickWorld& world,
                                                              TurnSettlementServices& services) {
  std::vector<WeaponReceipt> receipts;
  {
    auto journal = world.journal.borrow();
    for (const JournalIndexEntry& e : journal->index) {
      // The receipt's last word is the weapon number; 0 is a receipt without a weapon.
      if (e.kind == kWeaponFiredEntryCode && e.data[2] != 0) receipts.push_back({e.entity, e.data[2]});
    }
  }
  const TickTurn before = turn_copy(world);
  if (receipts.empty() && state.weapon_fired && before.turn.owner_present != 0) {
    if (const std::optional<std::uint64_t> slot = turn_slot(before.turn)) {
      const std::uint8_t weapon = services.current_weapon_id(world, *slot);
      if (weapon != 0) receipts.push_back({*slot, weapon});
    }
  }
  // The flag is read once: it stands for the shot of the tick that set it.
  state.weapon_fired = false;

  for (const WeaponReceipt& receipt : receipts) {
    if (std::ranges::find(kNoRetreatWeapons, receipt.weapon) != kNoRetreatWeapons.end()) continue;
    std::optional<WeaponRetreatProfile> profile;
    if (receipt.weapon <= std::numeric_limits<std::uint8_t>::max()) {
      profile = services.weapon_retreat_profile(world, static_cast<std::uint8_t>(receipt.weapon));
    }
    if (!profile) return std::unexpected(invalid(kWeaponDescriptorAbsentText));
    const std::int32_t ms = weapon_retreat_ms(*profile);
    auto turn = world.turn.borrow_mut();
    const std::optional<std::uint64_t> current = turn_slot(turn->turn);
    const bool healthy_current = current.has_value() && *current == receipt.slot &&
                                 slots[*current].occupied() && health_bound(slots[*current]) &&
                                 slots[*current].health.record.health >= 1;
    sim::raise_retreat_time(turn->turn, ms, healthy_current);
    if (turn->turn.phase == TurnPhase::Active) turn->control.shooting_acknowledgement = 1;
    if (turn->turn.owner_present != 0 && current.has_value() && *current == receipt.slot &&
        shot_attacks(receipt.weapon)) {
      turn->turn.turn_start_flag = 1;  // turn.attacked
      turn->control.attack_commentary = 1;
    }
  }
  if (turn_copy(world).control.shooting_acknowledgement != 0) state.marks.attack_seen = true;
  return {};
}

// Step 4: the active-control clock runs while the current tumbet has live controls.
void advance_active_clock(const SlotTable& slots, TickWorld& world) {
  const TickTurn t = turn_copy(world);
  const std::optional<std::uint64_t> slot = turn_slot(t.turn);
  if (t.turn.owner_present == 0 || !occupied(slots, slot) || t.control.controls_ended != 0 ||
      t.control.shooting_acknowledgement != 0 || t.control.selection.controller_blocked != 0 ||
      t.turn.retreat_left_ms != 0 || slots[*slot].context.holding_flag != 0) {
    return;
  }
  auto shared = world.shared.borrow_mut();
  shared->shared.active_elapsed += kTickMs;
}

bool in_busy_mode(MovementMode mode) {
  switch (mode) {
    case MovementMode::kToolHolding:
    case MovementMode::kToolFirstStage:
    case MovementMode::kToolSecondStage:
    case MovementMode::kToolLastStage:
    case MovementMode::kToolInUse:
    case MovementMode::kToolExit:
      return true;
    default:
      return false;
  }
}

bool in_losing_mode(MovementMode mode) {
  switch (mode) {
    case MovementMode::kFastFall:
    case MovementMode::kFlyingAfterImpact:
    case MovementMode::kDeath:
    case MovementMode::kDrowning:
    case MovementMode::kDrowningPose:
      return true;
    default:
      return false;
  }
}

bool death_pending(const TickWorld& world) {
  auto death = world.death.borrow();
  return death->requested.has_value() || death->animation.has_value();
}

// What the field tests of steps 6, 8 and 18 read of the slots, in one pass: bit n for occupied slot
// n whose motion words are set, that is in a busy mode, whose bound health is acknowledged or has
// damage; and the next dying tumbet (as next_dying_tumbet() finds it).
struct FieldSlots {
  std::uint64_t moving = 0;
  std::uint64_t busy = 0;
  std::uint64_t acknowledged = 0;
  std::uint64_t damaged = 0;
  std::optional<std::uint64_t> dying;
};

FieldSlots field_slots(const SlotTable& slots) {
  static_assert(sim::kActorSlots <= 64, "one bit per actor slot");
  FieldSlots field;
  // The loop stays inside the 48 slots, so it reads the block without the checked accessor.
  const sim::ActorSlotArray& block = slots.slots();
  for (std::uint64_t i = 0; i < sim::kActorSlots; ++i) {
    const sim::MatchActorSlot& s = block[i];
    if (!s.occupied()) continue;
    const std::uint64_t bit = std::uint64_t{1} << i;
    const sim::MovementRecord& m = s.movement;
    if ((m.vx | m.vy | m.rest_words[0] | m.rest_words[1] | m.rest_words[2]) != 0) field.moving |= bit;
    if (in_busy_mode(m.mode)) field.busy |= bit;
    if (!health_bound(s)) continue;
    const sim::TumbetHealth& h = s.health.record;
    if (h.acknowledged != 0) field.acknowledged |= bit;
    if (h.damage_total != 0) field.damaged |= bit;
    if (dying_tumbet(s) && (!field.dying || m.x < block[*field.dying].movement.x)) {
      field.dying = i;
    }
  }
  return field;
}

// The slots' field words, taken at step 6 under a watch of their own, and taken again for a later
// step only when a slot has changed since.
class FieldWatch {
 public:
  explicit FieldWatch(SlotTable& slots) : slots_(slots), watch_(slots), field_(field_slots(slots)) {}
  [[nodiscard]] FieldSlots current() const { return watch_.unchanged() ? field_ : field_slots(slots_); }
  void keep() { watch_.keep(); }

 private:
  const SlotTable& slots_;
  SlotWatch watch_;
  FieldSlots field_;
};

// Step 8: nothing on the field still moves or waits to be shown.
bool field_all_quiet(const FieldWatch& field, TickWorld& world, TurnSettlementServices& services) {
  if (services.world_objects_active(world) || services.tasks_active(world) || death_pending(world))
    return false;
  const FieldSlots f = field.current();
  return (f.moving | f.busy | f.acknowledged) == 0;
}

// Step 18: something on the field still moves.
bool field_moving(const TurnSettlementState& state, const FieldWatch& field, TickWorld& world,
                  TurnSettlementServices& services, bool displays_running) {
  if (state.hud_wait_code != kHudWaitFree || displays_running || death_pending(world)) return true;
  if (services.tasks_active(world)) return true;
  const FieldSlots f = field.current();
  if (f.dying.has_value() || services.world_objects_active(world)) return true;
  return (f.moving | f.damaged | f.acknowledged) != 0;
}

TurnResult turn_result(const sim::TurnStep& step, const sim::TurnRecord& turn) {
  switch (step.kind) {
    case sim::TurnStep::Kind::None:
      return {};
    case sim::TurnStep::Kind::TurnStarted:
      return {kTurnResultNewTurn, step.team, step.member};
    case sim::TurnStep::Kind::TurnOver:
      return {kTurnResultTurnOver, step.team, 0};
    case sim::TurnStep::Kind::MatchOver:
      return {kTurnResultRoundOver, turn.no_winner, turn.outcome_team};
  }
  return {};
}

// Step 23: the turn owner, with the engine's turn words shown to it under its own names.
TurnResult run_turn_owner(const TurnSettlementState& state, const SlotTable& slots, TickWorld& world,
                          bool hold) {
  auto turn = world.turn.borrow_mut();
  sim::TurnRecord& record = turn->turn;
  const std::optional<std::uint64_t> slot = turn_slot(record);
  const bool clock =
      record.owner_present != 0 && occupied(slots, slot) && slots[*slot].context.holding_flag == 0;
  record.retreat_pending = turn->control.shooting_acknowledgement;
  record.timer_held = turn->control.controls_ended;
  record.timer_paused = turn->control.selection.controller_blocked;
  std::optional<std::array<std::int32_t, sim::kRosterTeams>> totals;
  if (state.totals_recorded) totals = state.team_totals;
  const sim::TurnStep step = sim::advance_turn(record, slots.slots(), team_sizes(world), clock, hold, totals);
  // A new turn starts with both words clear; otherwise the turn owner leaves the acknowledgement
  // as it was.
  turn->control.controls_ended = record.timer_held;
  turn->control.shooting_acknowledgement = record.retreat_pending;
  return turn_result(step, record);
}

std::expected<void, MovementSessionError> settle_on(TurnSettlementState& state, SlotTable& slots,
                                                    sim::ActorTableTrailer& trailer, TickWorld& world,
                                                    const TickMovementContext& context,
                                                    TurnSettlementServices& services) {
  SettlementTickFlags flags;
  state.marks.totals_taken = false;
  state.marks.turn_over = false;
  const std::uint64_t teams = team_count(world);

  // 1. Team bars, announcements and environment.
  ZK_TRY(on_slots(slots, [&] { return services.advance_team_bars(slots, trailer, world); }));

  // 2. Retreat bound from shots.
  ZK_TRY(raise_retreat_bound(state, slots, world, services));

  // 3. Selection pauses.
  {
    auto turn = world.turn.borrow_mut();
    auto journal = world.journal.borrow_mut();
    ZK_TRY(advance_selection_pauses(turn->control, turn->turn, *journal, teams));
  }

  // 4. Active-control clock.
  advance_active_clock(slots, world);

  // 5. Timed object drops while a turn is active.
  if (turn_copy(world).turn.owner_present != 0) {
    ZK_TRY(on_slots(slots, [&] { return services.drop_timed_objects(slots, trailer, world); }));
  }

  // 6. Current tumbet lost.
  FieldWatch field(slots);
  flags.damage_pending = field.current().damaged != 0;
  {
    const TickTurn t = turn_copy(world);
    if (t.turn.owner_present != 0) {
      const std::optional<std::uint64_t> slot = turn_slot(t.turn);
      const bool lost =
          !occupied(slots, slot) || (health_bound(slots[*slot]) && slots[*slot].health.record.health == 0);
      if (lost && ZK_TRY(end_active_team_turn(state, slots, world, t.turn.owner_team, services))) {
        flags.turn_ended = true;
      }
    }
  }
  {
    const TickTurn t = turn_copy(world);
    const std::optional<std::uint64_t> slot = turn_slot(t.turn);
    if (t.turn.owner_present != 0 && phase_running(t.turn.phase) && occupied(slots, slot) &&
        in_losing_mode(slots[*slot].movement.mode)) {
      state.hud_wait_code = kHudWaitRedraw;
      if (ZK_TRY(end_active_team_turn(state, slots, world, t.turn.owner_team, services)))
        flags.turn_ended = true;
    }
  }

  // 7. Field quiet: a tumbet ready to retire does so.
  flags.objects_quiet = !services.world_objects_unsettled(world);
  {
    const TickTurn t = turn_copy(world);
    const std::optional<std::uint64_t> selected =
        active_tumbet_is_selected(world.inventory.borrow()->inventory, t.turn);
    if (t.turn.owner_present != 0 && flags.objects_quiet && !flags.turn_ended && t.turn.retreat_ended != 0 &&
        selected.has_value()) {
      ZK_TRY(finish_tumbet_inventory_turn(state, slots, world, *selected, services));
      close_turn(world);
      flags.turn_ended = true;
      state.marks.turn_over = true;
    }
  }

  // 8. All quiet, and between turns.
  if (flags.objects_quiet) flags.all_quiet = field_all_quiet(field, world, services);
  {
    const TickTurn t = turn_copy(world);
    flags.between_turns =
        turn_is_over(t.turn.phase) || (t.turn.phase == TurnPhase::Active && t.control.controls_ended != 0);
  }

  // 9. Requests into the journal, receipts to the statistics. From here on a watch follows the slots
  // from the last flush of the settlement's own.
  std::optional<SlotWatch> watch;
  ZK_TRY(flush(slots, trailer, world, watch));
  ZK_TRY(services.record_statistics_receipts(world));

  // 10. Team totals.
  if (flags.all_quiet && flags.between_turns) {
    ZK_TRY(flush(slots, trailer, world, watch));
    if (turn_copy(world).turn.current_team != 0 && state.hud_wait_code == kHudWaitFree &&
        !services.hud_request_pending(world)) {
      state.team_totals = current_totals(slots, world);
      state.totals_recorded = true;
      state.marks.totals_taken = true;
      state.marks.living_teams = living_teams(state.team_totals, teams);
    }
  }

  // 11 to 15. The between-turn displays.
  const bool displays_running = ZK_TRY(
      on_slots(slots, [&] { return services.between_turn_displays(state, slots, trailer, world, flags); }));

  // 16. Living teams, from the latest totals (from the live slots before any were taken).
  const std::uint32_t living =
      living_teams(state.totals_recorded ? state.team_totals : current_totals(slots, world), teams);
  state.marks.living_teams = living;

  // 17. Retreat start.
  {
    const TickTurn t = turn_copy(world);
    const std::optional<std::uint64_t> slot = turn_slot(t.turn);
    if (t.turn.owner_present != 0 && occupied(slots, slot) && slots[*slot].context.holding_flag == 0 &&
        t.turn.phase == TurnPhase::Active && t.control.shooting_acknowledgement != 0) {
      {
        auto turn = world.turn.borrow_mut();
        turn->control.shooting_acknowledgement = 0;
        turn->turn.retreat_ended = 0;
        turn->turn.retreat_left_ms = std::max(turn->turn.retreat_ms, 1);
        turn->turn.phase = TurnPhase::Retreat;
      }
      ZK_TRY(on_slots(slots, [&] { return services.release_current_utility(slots, world, *slot); }));
      flags.retreat_started = true;
    }
  }

  // 18. Motion.
  flags.moving = field_moving(state, field, world, services, displays_running);

  // 19. Next-turn wait.
  std::optional<std::uint64_t> recorded_receipts;
  {
    const TickTurn t = turn_copy(world);
    if (!flags.moving && !flags.retreat_started && turn_is_over(t.turn.phase)) {
      const bool played = t.turn.current_team != 0;
      const bool no_outcome = t.turn.no_winner == 0 && t.turn.outcome_team == 0;
      if (played && living >= 2 && no_outcome) {
        if (ZK_TRY(on_slots(slots,
                            [&] { return services.statistics_turn_notice(state, slots, trailer, world); }))) {
          state.hud_wait_code = kHudWaitStatistics;
          flags.next_turn_pending = true;
        }
      }
      if (!flags.next_turn_pending && played) {
        ZK_TRY(flush(slots, trailer, world, watch));
        recorded_receipts = world.journal.borrow()->health_receipts.size();
        state.marks.receipt_count = recorded_receipts;
      }
    }
  }

  // 20. Sudden death.
  flags.sudden_death_event = ZK_TRY(
      on_slots(slots, [&] { return services.advance_sudden_death(state, slots, trailer, world, flags); }));

  // 21. Turn-end crates.
  if (!flags.moving && !flags.retreat_started && !flags.sudden_death_event && !flags.next_turn_pending &&
      turn_is_over(turn_copy(world).turn.phase) && living >= 2) {
    flags.crate_placing =
        ZK_TRY(on_slots(slots, [&] { return services.drop_turn_end_crates(state, slots, trailer, world); }));
  }

  // 22. Round over during a turn: the last team's tumbet retires once the field is quiet.
  {
    const std::optional<std::uint64_t> selected =
        active_tumbet_is_selected(world.inventory.borrow()->inventory, turn_copy(world).turn);
    if (!flags.turn_ended && selected.has_value() && flags.all_quiet && !flags.retreat_started &&
        !flags.moving && !flags.sudden_death_event && !flags.crate_placing && living < 2) {
      ZK_TRY(finish_tumbet_inventory_turn(state, slots, world, *selected, services));
      close_turn(world);
      state.marks.turn_over = true;
    }
  }

  // 23. The turn owner.
  TurnOwnerFollowUp follow_up;
  {
    const TickTurn t = turn_copy(world);
    follow_up.active = t.turn.owner_present != 0;
    follow_up.phase = static_cast<std::uint8_t>(t.turn.phase);
    follow_up.team = t.turn.owner_team;
    follow_up.tumbet = t.turn.owner_member;
    follow_up.remaining = t.turn.turn_left_ms;
    follow_up.controls_ended = t.control.controls_ended != 0;
    follow_up.recorded_receipts = recorded_receipts;
    follow_up.flushed_log = watch->log_length();
  }
  TurnResult result{};
  if (!flags.retreat_started && !flags.turn_ended) {
    const bool hold =
        flags.moving || flags.next_turn_pending || flags.sudden_death_event || flags.crate_placing;
    result = run_turn_owner(state, slots, world, hold);
    follow_up.controls_ended_by_owner =
        !follow_up.controls_ended && turn_copy(world).control.controls_ended != 0;
  }

  // 24 to 30. The turn owner's follow-up.
  ZK_TRY(on_slots(slots,
                  [&] { return services.turn_outcome(state, slots, trailer, world, follow_up, result); }));

  // 31. New turn.
  if (result.code == kTurnResultNewTurn) {
    const std::uint8_t team = result.first;
    const std::uint8_t tumbet = result.second;
    result = ZK_TRY(on_slots(
        slots, [&] { return services.start_turn(state, slots, trailer, world, team, tumbet, context); }));
    // The turn handed on makes one turn-end crate due: once the new turn is over and the field has
    // settled, the crate production's two percentage draws decide whether it falls. A crate that is
    // placed clears the mark, so that a settled turn end drops at most one.
    world.turn_crates.borrow_mut()->pending = 1;
  }

  // 32. The result, the control markers, the last flush and the fall sprites.
  state.result = result;
  if (state.control_markers) {
    const TickTurn t = turn_copy(world);
    const std::optional<std::uint64_t> slot = turn_slot(t.turn);
    const bool active = t.turn.owner_present != 0 && slot.has_value();
    services.mark_controlled_tumbet(slots, active, active ? *slot : 0, phase_running(t.turn.phase));
  }
  {
    auto journal = world.journal.borrow_mut();
    auto sprites = world.effect_sprites.borrow_mut();
    ZK_TRY(settle_fall_sprites(SettlementSlots{slots, trailer}, *journal, *sprites, watch->log_length()));
  }
  watch->keep();
  field.keep();
  return {};
}

}  // namespace settle_detail

std::int32_t selection_pause_beep_factor(std::uint32_t remaining) noexcept {
  using namespace settle_detail;
  const std::int64_t seconds = (std::int64_t{remaining} + 999) / 1000;
  return static_cast<std::int32_t>(kSelectionPauseBeepFactor - seconds * kBeepSecondStep / kBeepSecondFactor);
}

std::expected<void, MovementSessionError> advance_selection_pauses(TurnControlWords& control,
                                                                   const sim::TurnRecord& turn,
                                                                   RequestJournal& journal,
                                                                   std::uint64_t team_count) {
  using namespace settle_detail;
  if (team_count < 2 || team_count > kEngineTeams)
    return std::unexpected(invalid(kSelectionPauseTeamCountLabel));
  SelectionPause& pause = control.selection;
  for (std::uint64_t t = 0; t < team_count; ++t) {
    if (pause.a8[t] == 0) continue;
    const std::uint8_t member = turn.current_member[t];
    if (member < 1 || member > 8) return std::unexpected(invalid(kSelectionPauseTeamLabel));
    const std::uint64_t slot = t * 8 + (member - 1u);
    const std::uint32_t before = pause.a8[t];
    const std::uint32_t now = before <= kTickMs ? 0 : before - kTickMs;
    std::optional<std::int32_t> factor;
    if (before <= kTickMs) {
      factor = kSelectionPauseBeepFactor;
    } else {
      if (now <= kBeepWindowMs && now / 1000 != pause.ac[t] / 1000) factor = selection_pause_beep_factor(now);
      pause.ac[t] = now;
    }
    pause.a8[t] = now;
    if (factor) {
      const CueRequest beep{kSelectionPauseBeepSound, kTurnFlowCueChannel, *factor, kBeepSecondFactor, 0};
      ZK_TRY(push_committed_request(journal, slot, static_cast<std::uint32_t>(t + 1), cue_payload(beep),
                                    kSelectionBeepEntryCode));
    }
    if (now < 1) {
      if (journal.poisoned || journal.index.size() >= kJournalIndexLimit || !journal.fits(24)) {
        return std::unexpected(invalid(kDetachedRequestLabel));
      }
      journal.index.push_back(JournalIndexEntry{slot, kSelectionPauseEndCode, {0, 0, 0}});
      pause.controller_blocked = 0;
    }
  }
  for (const JournalIndexEntry& e : journal.index) {
    if (e.kind == kSelectionPauseStartCode) pause.controller_blocked = 1;
    if (e.kind == kSelectionPauseEndCode) pause.controller_blocked = 0;
  }
  return {};
}

std::optional<std::uint64_t> active_tumbet_is_selected(const EngineInventory& inventory,
                                                       const sim::TurnRecord& turn) {
  using namespace settle_detail;
  if (turn.owner_present == 0) return std::nullopt;
  const std::optional<std::uint64_t> slot = turn_slot(turn);
  if (!slot || inventory.active_tumbet[turn.owner_team - 1u] != turn.owner_member) return std::nullopt;
  return slot;
}

std::optional<std::uint64_t> next_dying_tumbet(const SlotTable& slots) {
  using namespace settle_detail;
  std::optional<std::uint64_t> found;
  for (std::uint64_t i = 0; i < sim::kActorSlots; ++i) {
    const sim::MatchActorSlot& s = slots[i];
    if (!dying_tumbet(s)) continue;
    if (!found || s.movement.x < slots[*found].movement.x) found = i;
  }
  return found;
}

std::expected<void, MovementSessionError> finish_tumbet_inventory_turn(TurnSettlementState& state,
                                                                       SlotTable& slots, TickWorld& world,
                                                                       std::uint64_t slot,
                                                                       TurnSettlementServices& services) {
  using namespace settle_detail;
  ZK_CHECK(slot < sim::kActorSlots, "a retiring tumbet has an actor slot");
  const std::uint32_t clock = world.shared.borrow()->shared.active_elapsed;
  const bool fired =
      ZK_TRY(on_slots(slots, [&] { return services.retire_inventory_actor(slots, world, slot, clock); }));
  if (fired) state.weapon_fired = true;
  auto inventory = world.inventory.borrow_mut();
  const std::size_t team = slot / 8;
  if (state.weapon_armed[slot] != 0) {
    // The armed weapon is charged by the one charge rule: an empty count stays empty.
    (void)charge_selected_weapon(inventory->inventory, team);
    state.weapon_armed[slot] = 0;
  }
  inventory->inventory.team_weapon[team] = 0;
  return {};
}

std::expected<bool, MovementSessionError> end_active_team_turn(TurnSettlementState& state, SlotTable& slots,
                                                               TickWorld& world, std::uint8_t team,
                                                               TurnSettlementServices& services) {
  using namespace settle_detail;
  bool ended = false;
  const std::optional<std::uint64_t> selected =
      active_tumbet_is_selected(world.inventory.borrow()->inventory, turn_copy(world).turn);
  if (selected && slots[*selected].occupied()) {
    ZK_TRY(finish_tumbet_inventory_turn(state, slots, world, *selected, services));
    close_turn(world);
    ended = true;
  }
  ZK_TRY(claim_active_team_index(world.inventory.borrow_mut()->inventory, team));
  {
    auto turn = world.turn.borrow_mut();
    if (phase_running(turn->turn.phase)) {
      turn->turn.phase = TurnPhase::TurnOver;
      turn->control.shooting_acknowledgement = 0;
      turn->control.controls_ended = 0;
      turn->turn.retreat_ended = 0;
      turn->turn.retreat_left_ms = 0;
    }
  }
  state.marks.turn_over = true;
  return ended;
}

std::expected<void, MovementSessionError> settle_turn(TurnSettlementState& state, SlotTable& slots,
                                                      sim::ActorTableTrailer& trailer, TickWorld& world,
                                                      const TickMovementContext& context,
                                                      TurnSettlementServices& services) {
  using namespace settle_detail;
  // The settlement's own cells change only with a settlement that succeeded.
  TurnSettlementState working = state;
  // The HUD wait code tells what keeps this tick's settlement waiting; each step that waits sets it
  // again every tick it still waits. A code carried over from an earlier tick would hold the next
  // turn forever, as nothing else clears it.
  working.hud_wait_code = kHudWaitFree;
  ZK_TRY(settle_on(working, slots, trailer, world, context, services));
  state = working;
  return {};
}

std::expected<void, base::TextError> settle_turn_text(TurnSettlementState& state, SlotTable& slots,
                                                      sim::ActorTableTrailer& trailer, TickWorld& world,
                                                      const TickMovementContext& context,
                                                      TurnSettlementServices& services) {
  using namespace settle_detail;
  auto settled = settle_turn(state, slots, trailer, world, context, services);
  if (settled) return {};
  // A stage that failed with a sentence left it as the tick's last failure text and failed with its
  // fixed label; the sentence is what the user is shown, as for the actor step.
  std::optional<std::string> stored = std::exchange(*world.last_failure.borrow_mut(), std::nullopt);
  if (stored) return std::unexpected(base::TextError(std::move(*stored)));
  return movement_error_text(std::move(settled));
}

}  // namespace zk::engine
