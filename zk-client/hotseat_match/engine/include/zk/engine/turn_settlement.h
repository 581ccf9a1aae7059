// Turn settlement: the last step of every engine tick. It owns the turn cycle of the match: the team
// bars and environment, the selection pauses and their beeps, the active-control clock, the retreat
// that a shot earns, the end of a turn when the current tumbet is lost or retires, the wait until
// everything on the field has come to rest, the turn owner's decision (keep going, turn over, next
// turn, round over), sudden death, the turn-end crates and the start of the next turn.
//
// Settlement runs on the tick's working slot table and tick world. Every operation that changes the
// slots runs under a mark of the slot table and the journal and is kept only when it succeeds, so a
// failure leaves the slots as the last successful operation left them and returns at once; the tick
// then drops its whole world.
//
// Names: the engine's `turn` record is sim::TurnRecord with the turn words beside it
// (TurnControlWords). The mapping used here: `turn.revision` = turns_started, `turn.remaining` =
// turn_left_ms, `turn.retreat` = retreat_left_ms, `turn.retreat_bound` = retreat_ms,
// `turn.config.seconds` / `.retreat` = turn_seconds / retreat_seconds, `turn.previous_tumbet` =
// current_member, `turn.outcome` = no_winner / outcome_team, `turn.previous_team` = current_team,
// `turn.active` = owner_present, `turn.team` / `turn.tumbet` = owner_team / owner_member,
// `turn.retirement_ready` = retreat_ended, `turn.attacked` = turn_start_flag;
// `turn.shooting_acknowledgement`, `turn.controls_ended` and `turn.controller_blocked` are the
// engine's TurnControlWords, which the turn owner sees as retreat_pending, timer_held and
// timer_paused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/session_error.h"

namespace zk::sim {
struct ActorTableTrailer;
struct MatchRoster;
struct TurnRecord;
}  // namespace zk::sim

namespace zk::engine {

class SlotTable;
struct ActorTable;
struct EngineInventory;
struct RequestJournal;
struct TickWorld;
struct TickTurn;
struct TickMovementContext;
struct TurnControlWords;

inline constexpr std::string_view kSelectionPauseTeamCountLabel = "selection pause registered team count";
inline constexpr std::string_view kSelectionPauseTeamLabel = "selection pause retained team";
inline constexpr std::string_view kWeaponDescriptorAbsentText =
    "The actual425 descriptor is absent from this prepared match.";

// Index entry codes settlement reads and writes.
inline constexpr std::uint32_t kWeaponFiredEntryCode = 1061;
inline constexpr std::uint32_t kSelectionPauseStartCode = 1075;
inline constexpr std::uint32_t kSelectionPauseEndCode = 1076;

// The selection-pause beep: sound 60 on the turn-flow channel, 1.2 in 16.16 at its loudest.
inline constexpr std::uint32_t kSelectionPauseBeepSound = 60;
inline constexpr std::int32_t kSelectionPauseBeepFactor = 78643;

// HUD wait codes of the engine.
inline constexpr std::uint32_t kHudWaitFree = 0;
inline constexpr std::uint32_t kHudWaitRedraw = 12;
inline constexpr std::uint32_t kHudWaitSuddenDeath = 50;
inline constexpr std::uint32_t kHudWaitStatistics = 100;

// The turn result the runtime reads after the tick: code 0 nothing, 1 new turn (team, tumbet),
// 2 turn over (team), 3 round over (draw flag, winner team).
inline constexpr std::uint8_t kTurnResultNothing = 0;
inline constexpr std::uint8_t kTurnResultNewTurn = 1;
inline constexpr std::uint8_t kTurnResultTurnOver = 2;
inline constexpr std::uint8_t kTurnResultRoundOver = 3;

struct TurnResult {
  std::uint8_t code = kTurnResultNothing;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  friend bool operator==(const TurnResult&, const TurnResult&) = default;
};

// What settlement leaves for the runtime and the presentation besides the turn result.
struct SettlementMarks {
  bool totals_taken = false;                   // the team totals were taken this tick
  std::uint32_t living_teams = 0;              // teams with a total of at least 1
  std::optional<std::uint64_t> receipt_count;  // health receipts seen when the turn was last recorded
  bool attack_seen = false;                    // sticky: a shot of some turn has been acknowledged
  bool turn_over = false;                      // a turn ended in this tick
  friend bool operator==(const SettlementMarks&, const SettlementMarks&) = default;
};

// The engine cells that settlement keeps from tick to tick beside the turn record and the tick
// world's records.
struct TurnSettlementState {
  std::uint32_t hud_wait_code = kHudWaitFree;
  TurnResult result{};
  SettlementMarks marks{};
  std::array<std::int32_t, 6> team_totals{};  // entry t - 1 for team t
  // The team totals have been taken at least once; before that the living teams and the turn owner
  // count from the live slots instead of from totals that were never taken.
  bool totals_recorded = false;
  // The weapon-fired flag: set by the weapon-intake movement tick or by a retirement that committed
  // a shot; read (and cleared) by the retreat bound of the first settlement that follows.
  bool weapon_fired = false;
  // Per slot: a weapon is armed and is charged one unit when the tumbet's turn ends.
  std::array<std::uint8_t, 48> weapon_armed{};
  // The presentation asked for the control markers of the current tumbet.
  bool control_markers = false;
  friend bool operator==(const TurnSettlementState&, const TurnSettlementState&) = default;
};

// The flags of one settlement that the services of the later steps read.
struct SettlementTickFlags {
  bool damage_pending = false;
  bool turn_ended = false;
  bool objects_quiet = false;
  bool all_quiet = false;
  bool between_turns = false;
  bool retreat_started = false;
  bool moving = false;
  bool next_turn_pending = false;
  bool sudden_death_event = false;
  bool crate_placing = false;
  friend bool operator==(const SettlementTickFlags&, const SettlementTickFlags&) = default;
};

// What the turn owner's follow-up reads of this settlement: the turn words as they were before the
// turn owner ran, whether the turn owner ended the controls, the receipt count that this tick's
// next-turn wait recorded, if it recorded one, and the slot log's length at the mark that watches
// the slots since the settlement's last flush, when one is open (see flush_finds_nothing).
struct TurnOwnerFollowUp {
  bool active = false;
  std::uint8_t phase = 0;
  std::uint8_t team = 0;
  std::uint8_t tumbet = 0;
  std::int32_t remaining = 0;  // ms
  bool controls_ended = false;
  bool controls_ended_by_owner = false;
  std::optional<std::uint64_t> recorded_receipts{};
  std::optional<std::size_t> flushed_log{};
  friend bool operator==(const TurnOwnerFollowUp&, const TurnOwnerFollowUp&) = default;
};

// The retreat times of one weapon's configuration; absent profiles are nothing.
struct WeaponRetreatProfile {
  std::optional<std::int32_t> firearm_retreat_ms{};
  std::optional<std::int32_t> melee_retreat_ms{};
  std::optional<std::int32_t> terrain_tool_retreat{};
  std::int32_t fire_retreat_ms = 0;
};

// The steps of the turn cycle that other parts of the engine own (team bars, between-turn
// displays, turn outcome, turn start, inventory retirement, sudden death, crates, statistics,
// world objects and configuration). The match assembly provides them; tests use doubles.
class TurnSettlementServices {
 public:
  virtual ~TurnSettlementServices() = default;

  // Team bars, announcements and environment of the tick, before anything else.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> advance_team_bars(
      SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world) = 0;
  // The timed object drops of an active turn.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> drop_timed_objects(
      SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world) = 0;

  // The weapon configuration of weapon number `id` (1 ..= 48), or nothing when the match has none.
  [[nodiscard]] virtual std::optional<WeaponRetreatProfile> weapon_retreat_profile(const TickWorld& world,
                                                                                   std::uint8_t id) = 0;
  // The weapon number in the slot's weapon entry (0: none).
  [[nodiscard]] virtual std::uint8_t current_weapon_id(const TickWorld& world, std::uint64_t slot) = 0;

  // Whether some world object that is not vacant carries its unsettled mark; whether some world
  // object is still active; whether some task record that is not vacant has an activity word set.
  [[nodiscard]] virtual bool world_objects_unsettled(const TickWorld& world) = 0;
  [[nodiscard]] virtual bool world_objects_active(const TickWorld& world) = 0;
  [[nodiscard]] virtual bool tasks_active(const TickWorld& world) = 0;

  // The journal's receipts and statistics switches to the round statistics, and the journal's
  // reply mask and flag to the engine's reply record (both cleared afterwards).
  [[nodiscard]] virtual std::expected<void, MovementSessionError> record_statistics_receipts(
      TickWorld& world) = 0;
  // Whether a pending HUD request is raised (the team totals are not taken while one is).
  [[nodiscard]] virtual bool hud_request_pending(const TickWorld& world) = 0;

  // The between-turn displays (damage display, bar order, kill caption, dying order, eliminated
  // rows); returns whether one of them is running.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> between_turn_displays(
      TurnSettlementState& state, SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world,
      const SettlementTickFlags& flags) = 0;

  // Ends the current tumbet's utility for the retreat.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> release_current_utility(
      SlotTable& slots, TickWorld& world, std::uint64_t slot) = 0;
  // Records the finished turn with the round statistics; returns whether settlement must wait. The
  // commentary draws from the trailer's random state.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> statistics_turn_notice(
      TurnSettlementState& state, SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world) = 0;
  // The round clock and sudden death; returns whether a sudden-death event happened this tick.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> advance_sudden_death(
      TurnSettlementState& state, SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world,
      const SettlementTickFlags& flags) = 0;
  // The turn-end crates; returns whether one is being placed.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> drop_turn_end_crates(
      TurnSettlementState& state, SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world) = 0;
  // The follow-up of the turn owner's result (controls check, controller reply, time-out and
  // countdown cues, statistics pass, round-over announcement, computer-player tasks).
  [[nodiscard]] virtual std::expected<void, MovementSessionError> turn_outcome(
      TurnSettlementState& state, SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world,
      const TurnOwnerFollowUp& follow_up, TurnResult& result) = 0;
  // Starts the turn of `team`'s `tumbet`; its result replaces the turn result.
  [[nodiscard]] virtual std::expected<TurnResult, MovementSessionError> start_turn(
      TurnSettlementState& state, SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world,
      std::uint8_t team, std::uint8_t tumbet, const TickMovementContext& context) = 0;
  // The inventory turn-end action of the slot with the active-control clock; returns whether it
  // committed a shot (the fired-by-inventory-action flag).
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> retire_inventory_actor(
      SlotTable& slots, TickWorld& world, std::uint64_t slot, std::uint32_t active_clock) = 0;
  // Writes the control markers of every slot (the given one set when `active`).
  virtual void mark_controlled_tumbet(SlotTable& slots, bool active, std::uint64_t slot, bool phase_flag) = 0;
};

// Runs one settlement; see the file comment.
[[nodiscard]] std::expected<void, MovementSessionError> settle_turn(
    TurnSettlementState& state, SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world,
    const TickMovementContext& context, TurnSettlementServices& services);

// The same with the failure as its display text, for TickServices::settle_turn: the sentence a
// failing stage left as the tick's last failure text when there is one, else the error's text.
[[nodiscard]] std::expected<void, base::TextError> settle_turn_text(
    TurnSettlementState& state, SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world,
    const TickMovementContext& context, TurnSettlementServices& services);

// Ends the active turn of team `team` (1 ..= 6): retires the selected current tumbet, clears the
// team's selected tumbet and moves a running turn to phase 3. Returns whether the turn was ended.
[[nodiscard]] std::expected<bool, MovementSessionError> end_active_team_turn(
    TurnSettlementState& state, SlotTable& slots, TickWorld& world, std::uint8_t team,
    TurnSettlementServices& services);

// The inventory turn-end action of `slot`, then the armed weapon's charge.
[[nodiscard]] std::expected<void, MovementSessionError> finish_tumbet_inventory_turn(
    TurnSettlementState& state, SlotTable& slots, TickWorld& world, std::uint64_t slot,
    TurnSettlementServices& services);

// A turn is active and the team's selected tumbet is the turn's: the current slot.
[[nodiscard]] std::optional<std::uint64_t> active_tumbet_is_selected(const EngineInventory& inventory,
                                                                     const sim::TurnRecord& turn);

// The occupied, health-bound tumbet with health 0 not taken out of the match that lies furthest
// left (ties to the lower slot).
[[nodiscard]] std::optional<std::uint64_t> next_dying_tumbet(const SlotTable& slots);

// One tick of the selection pauses of teams 1 ..= `team_count`: beeps, the pause end entry and the
// controller block from the journal's pause entries.
[[nodiscard]] std::expected<void, MovementSessionError> advance_selection_pauses(TurnControlWords& control,
                                                                                 const sim::TurnRecord& turn,
                                                                                 RequestJournal& journal,
                                                                                 std::uint64_t team_count);

// The beep factor (16.16) for a pause with `remaining` ms left after this tick.
[[nodiscard]] std::int32_t selection_pause_beep_factor(std::uint32_t remaining) noexcept;

}  // namespace zk::engine
