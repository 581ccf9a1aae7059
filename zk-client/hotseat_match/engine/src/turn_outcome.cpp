/*
 * Carries out what follows once the turn owner has run: restored controls, time cues, statistics,
 * the end of the round and the computer task. Each step compares a view of the turn taken before
 * the owner ran with the live records, so it can tell a change made this tick from an older state.
 * The steps share one set of borrowed records and run in a fixed order, stopping at the first
 * error. One entry point undoes its changes on failure, while the other leaves that to its caller.
 * The sudden death functions stand apart: they raise the notice, lower health and flush actor
 * requests.
 */
#include "zk/engine/turn_outcome.h"

#include <string_view>

#include "zk/base/byte_text.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/health.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

using base::TextError;

namespace {

// The owner view holds the phase as a byte, so the enum value is converted once here for the
// comparisons below.
constexpr std::uint8_t kToPhaseTurn = static_cast<std::uint8_t>(sim::TurnPhase::Active);
constexpr std::size_t kToNoticeCueLimit = 64;
constexpr std::uint32_t kToSuddenDeathCueKind = 8;

// The current slot when a turn is active and its team has the turn's tumbet selected.
std::optional<std::uint64_t> outcome_selected_turn_slot(const EngineInventory& inventory,
                                                        const sim::TurnRecord& turn) noexcept {
  if (turn.owner_present == 0) return std::nullopt;
  // Teams and members count from 1, so both ranges must hold before either is used for an index or
  // has 1 taken from it.
  if (turn.owner_team < 1 || turn.owner_team > sim::kRosterTeams) return std::nullopt;
  if (turn.owner_member < 1 || turn.owner_member > sim::kTeamMembers) return std::nullopt;
  if (inventory.active_tumbet[turn.owner_team - 1] != turn.owner_member) return std::nullopt;
  // Slots are grouped by team: team 2, member 3 gives 1 * kTeamMembers + 2.
  return std::uint64_t{turn.owner_team - 1u} * sim::kTeamMembers + (turn.owner_member - 1u);
}

// The end of an active turn after the current tumbet's inventory turn-end action.
void outcome_end_turn_words(sim::TurnRecord& turn, TurnControlWords& control) noexcept {
  // Read before the flag is cleared. A turn that was not active keeps its phase and its other
  // words.
  const bool was_active = turn.owner_present != 0;
  turn.owner_present = 0;
  if (was_active) {
    control.shooting_acknowledgement = 0;
    turn.retreat_left_ms = 0;
    control.controls_ended = 0;
    turn.retreat_ended = 0;
    turn.phase = sim::TurnPhase::TurnOver;
  }
}

std::string_view outcome_team_name(const configuration::ConfigTeam& team) noexcept {
  return base::bytes_text(team.name);
}

// Runs `step` with every record the outcome may change put back unless it succeeds. A journal that
// the step poisoned stays poisoned.
template <typename Step>
std::expected<void, TextError> outcome_outcome_transaction(TurnOutcomeRecords r, Step&& step) {
  // These are full copies, because a failing step may already have written to several records. A
  // new record that the steps can change needs a copy here and a line in the restore below.
  const sim::TurnRecord turn = r.turn;
  const TurnControlWords control = r.control;
  const EngineInventory inventory = r.inventory;
  const TurnCycleRecords cycle = r.cycle;
  const CountdownState countdown = r.countdown;
  const RootHud hud = r.hud;
  const sim::EngineRandomSet random = r.trailer.random;
  const bool turn_over = r.turn_over;
  RequestJournal::Mark journal_mark = r.journal.mark();
  const SlotTable::Mark slot_mark = r.slots.mark();
  std::expected<void, TextError> result = step();
  if (result) {
    // The slot mark was opened last, so it is closed first, on success and on failure alike.
    r.slots.keep(slot_mark);
    r.journal.keep(journal_mark);
    return result;
  }
  r.slots.rollback(slot_mark);
  // Saved before the rollback, which could otherwise put back the earlier, unpoisoned state.
  const bool poisoned = r.journal.poisoned;
  r.journal.rollback(std::move(journal_mark));
  r.journal.poisoned = r.journal.poisoned || poisoned;
  r.turn = turn;
  r.control = control;
  r.inventory = inventory;
  r.cycle = cycle;
  r.countdown = countdown;
  r.hud = hud;
  r.trailer.random = random;
  r.turn_over = turn_over;
  return result;
}

}  // namespace

TurnOwnerView turn_owner_view(const sim::TurnRecord& turn, const TurnControlWords& control) noexcept {
  return TurnOwnerView{turn.owner_present != 0, static_cast<std::uint8_t>(turn.phase),
                       turn.owner_team,         turn.owner_member,
                       turn.turn_left_ms,       control.controls_ended != 0};
}

// The follow-up was filled in before the turn owner ran, so it becomes the "before" side of each
// later comparison, and the result is what the owner returned.
TurnOutcomeInputs turn_outcome_inputs(const TurnOwnerFollowUp& follow_up, const TurnResult& result) {
  TurnOutcomeInputs in;
  in.before = TurnOwnerView{follow_up.active, follow_up.phase,     follow_up.team,
                            follow_up.tumbet, follow_up.remaining, follow_up.controls_ended};
  in.result = result;
  in.recorded_receipts = follow_up.recorded_receipts;
  in.flushed_log = follow_up.flushed_log;
  return in;
}

std::expected<void, TextError> check_restored_controls(TurnOutcomeRecords r, const TurnOutcomeInputs& in) {
  // Restored controls: the controls had ended before the turn owner ran and it gave them back while
  // the turn is still in phase 1.
  const TurnOwnerView now = turn_owner_view(r.turn, r.control);
  if (!in.before.controls_ended || now.controls_ended || now.phase != kToPhaseTurn) return {};
  if (!now.active) {
    // Phase 1 with no owner is an error only if the turn was active in phase 1 beforehand;
    // otherwise there is nothing to refocus.
    if (in.before.active && in.before.phase == kToPhaseTurn)
      return std::unexpected(TextError(kRestoredControlsText));
    return {};
  }
  // Live controls on a different tumbet do not count as given back, so its identity, marker and
  // camera are left alone.
  if (now.team != in.before.team || now.tumbet != in.before.tumbet) return {};
  if (now.team < 1 || now.team > sim::kRosterTeams || now.tumbet < 1 || now.tumbet > sim::kTeamMembers)
    return {};
  const std::uint64_t slot = std::uint64_t{now.team - 1u} * sim::kTeamMembers + (now.tumbet - 1u);
  // Refocus: the tumbet's identity back to rank 0, its action marker cleared, the camera on it.
  if (!r.slots[slot].occupied())
    return std::unexpected(session_text(MovementSessionError::invalid("match actor slot")));
  std::uint64_t position = 0;
  const auto found = find_actor_identity(position, static_cast<std::uint8_t>(slot), r.journal.registry);
  if (!found) return std::unexpected(TextError(kRefocusIdentityText));
  // An identity already at rank 0 needs no retirement, but the marker and camera are still set.
  if (found->rank != 0) {
    JournalIdentityRetirement retirement;
    ZK_TRY(retirement.retire_physical_identity(r.journal, found->entry));
  }
  r.cycle.slots[slot].action_marker = 0;
  const sim::MatchActorSlot& s = r.slots[slot];
  r.cycle.camera_focus = CameraFocus{s.movement.x, s.movement.y, s.movement.x, s.movement.y};
  return {};
}

void retain_controller_reply(const RequestJournal& journal, ControllerPosition& retained) noexcept {
  // Without a new reply in the journal, the one kept from an earlier tick stays in force.
  if (journal.controller_position) retained = journal.controller_position;
}

std::expected<void, TextError> push_turn_time_cues(TurnOutcomeRecords r, const TurnOutcomeInputs& in,
                                                   TurnOutcomeServices& services) {
  // Judged from the earlier view, since the turn owner may have changed the live phase by now.
  const bool turn_in_phase1 = in.before.active && in.before.phase == kToPhaseTurn;
  const bool timed_out = in.result.code == kTurnResultTurnOver;
  // The time-out: heard once, on the tick the turn clock reaches 0.
  if (in.before.remaining >= 1 && turn_in_phase1 && r.turn.turn_left_ms == 0 && timed_out) {
    // With 20 ms left before and 0 now the cue is pushed; with 0 already left before, it is not
    // pushed again.
    ZK_TRY(push_common_cue_receipt(r.journal, turn_flow_environment_cue(kTurnTimeoutSound), r.roster));
  }
  if (!turn_in_phase1) return {};
  const std::optional<CommonCueRecord> countdown =
      ZK_TRY(controller_countdown_cue(r.countdown, in.before.team, r.turn.turn_left_ms));
  if (countdown) ZK_TRY(push_common_cue_receipt(r.journal, *countdown, r.roster));
  if (!timed_out) return {};
  const CommonCueRecord reply =
      ZK_TRY(timeout_reply_cue(in.before.team, r.cycle.controller, r.journal.registry, r.slots));
  ZK_TRY(push_common_cue_receipt(r.journal, reply, r.roster));
  // The inventory action must come first, while the turn still names its owner. If the slot is not
  // the selected one, the turn words stay as they are, but the turn is still marked over and the
  // team index claimed.
  if (const auto slot = outcome_selected_turn_slot(r.inventory, r.turn)) {
    ZK_TRY(services.finish_tumbet_inventory_turn(*slot));
    outcome_end_turn_words(r.turn, r.control);
  }
  r.turn_over = true;
  if (const auto claimed = claim_active_team_index(r.inventory, in.before.team); !claimed) {
    return std::unexpected(session_text(claimed.error()));
  }
  return {};
}

std::expected<void, TextError> pass_tick_statistics(TurnOutcomeRecords r, const TurnOutcomeInputs& in,
                                                    TurnOutcomeServices& services) {
  // The flush is skipped when neither the slots nor the journal hold anything new since the logged
  // length.
  if (!flush_finds_nothing(in.flushed_log, r.slots, r.journal)) {
    ActorTable actors{};
    actors.slots = &r.slots;
    ZK_TRY(flush_actor_requests_text(r.journal, actors));
  }
  const std::uint64_t prefix = ZK_TRY(services.statistics_switches(r.journal));
  // The count noted before the turn owner must cover the prefix: 5 recorded with a prefix of 5
  // passes, 4 is an error. With no count noted, the test is skipped.
  if (in.recorded_receipts && *in.recorded_receipts < prefix) {
    return std::unexpected(TextError(kStatisticsPrefixText));
  }
  return services.record_statistics_receipts(r.journal, prefix);
}

std::expected<void, TextError> announce_round_over(TurnOutcomeRecords r, const TurnOutcomeInputs& in,
                                                   TurnOutcomeServices& services) {
  // For a finished round, `first` carries the no-winner word and `second` the winning team.
  if (in.result.code != kTurnResultRoundOver) return {};
  if (in.result.first != 0) {
    ZK_TRY(raise_kind_caption(r.hud, r.trailer, r.captions, kDrawCaptionKind, 0, kRoundCaptionNumber, {}));
    // A draw before any turn was played has nobody to speak.
    if (r.turn.current_team == 0) return {};
    return push_common_cue_receipt(r.journal, turn_flow_team_cue(r.turn.current_team, kDrawSpeechSound),
                                   r.roster);
  }
  const std::uint32_t winner = in.result.second;
  // Rejects 0 and numbers past the team list before the winner is used as an index; winner 2 reads
  // `teams[1]`.
  if (winner < 1 || winner > r.teams.size()) return std::unexpected(TextError(kWinningCaptionTeamText));
  ZK_TRY(raise_kind_caption(r.hud, r.trailer, r.captions, kWinnerCaptionKind, 0, winner + kTeamCaptionBase,
                            outcome_team_name(r.teams[winner - 1])));
  const std::int64_t damage = ZK_TRY(services.received_damage(winner));
  // The flawless sound needs a received damage of exactly 0.
  const std::uint32_t sound = damage == 0 ? kFlawlessWinSound : kWinSound;
  return push_common_cue_receipt(r.journal, turn_flow_team_cue(winner, sound), r.roster);
}

namespace {

// Steps 24 to 30 in order, with no undo of their own.
std::expected<void, TextError> outcome_steps(TurnOutcomeRecords r, const TurnOutcomeInputs& in,
                                             TurnOutcomeServices& services) {
  ZK_TRY(check_restored_controls(r, in));
  // Must run before the time cues, because the time-out reply is built from the retained
  // controller position.
  retain_controller_reply(r.journal, r.cycle.controller);
  ZK_TRY(push_turn_time_cues(r, in, services));
  ZK_TRY(pass_tick_statistics(r, in, services));
  ZK_TRY(announce_round_over(r, in, services));
  ZK_TRY(services.end_finished_cpu_task(r.inventory));
  // An outcome (a draw or a winner) ends the computer task whatever its state.
  if (r.turn.no_winner != 0 || r.turn.outcome_team != 0) ZK_TRY(services.end_cpu_task(r.inventory));
  return {};
}

}  // namespace

std::expected<void, TextError> settle_turn_outcome(TurnOutcomeRecords r, const TurnOutcomeInputs& in,
                                                   TurnOutcomeServices& services) {
  return outcome_outcome_transaction(r, [&] { return outcome_steps(r, in, services); });
}

std::expected<void, TextError> settle_tick_turn_outcome(TurnOutcomeRecords r, const TurnOutcomeInputs& in,
                                                        TurnOutcomeServices& services) {
  // Nothing is restored here on failure: records changed by earlier steps stay changed, so the
  // caller has to undo them.
  return outcome_steps(r, in, services);
}

// ---------------------------------------------------------------------------------------------

std::expected<void, TextError> sudden_death_notice(std::vector<CueRequest>& cues, RootHud* hud,
                                                   sim::EngineRandomSet& random,
                                                   const RootCaptionTables& captions) {
  // Tested before the caption is raised, so a full list leaves the HUD untouched. A list of 63
  // cues still takes one more.
  if (cues.size() >= kToNoticeCueLimit) return std::unexpected(TextError(kSuddenDeathNoticeText));
  // Without a HUD the caption is left out, but the sound is still queued.
  if (hud != nullptr) {
    ZK_TRY(raise_root_caption(*hud, random, captions, kSuddenDeathCaptionKind, 0, kRoundCaptionNumber, {}));
  }
  cues.push_back(
      CueRequest{kSuddenDeathSound, kToSuddenDeathCueKind, sim::kFixedOne.raw(), sim::kFixedOne.raw(), 0});
  return {};
}

std::expected<void, TextError> sudden_death_health_drop(RequestJournal& journal, ActorTable& actors) {
  RequestJournal::Mark journal_mark = journal.mark();
  const ActorTable::Mark actors_mark = actors.mark();
  // The loop sits in a lambda so that its early returns end up in `result` and both marks are
  // still closed below.
  auto result = [&]() -> std::expected<void, TextError> {
    for (std::uint64_t slot = 0; slot < sim::kActorSlots; ++slot) {
      if (!(*actors.slots)[slot].occupied()) continue;
      // Requests already waiting are applied first, so the health read next is up to date.
      ZK_TRY(flush_actor_requests_text(journal, actors));
      const sim::MatchActorSlot& s = (*actors.slots)[slot];
      if (s.health.bound != 1) return std::unexpected(TextError(kSuddenDeathHealthText));
      // A tumbet already at 0 health takes nothing (the damage rule ignores damage of 0 or less).
      const std::int32_t damage = s.health.record.health - 1;
      // The damage is health less 1: a tumbet with 100 health is dealt 99, and one with 1 health
      // is dealt 0.
      const auto applied = sim::apply_tumbet_damage(actors.slots->edit(slot), damage, true);
      if (!applied)
        return std::unexpected(session_text(MovementSessionError::actor_slot(slot, applied.error())));
      // Flushed again before the next slot, so the requests from this damage enter the journal in
      // slot order.
      ZK_TRY(flush_actor_requests_text(journal, actors));
    }
    return {};
  }();
  if (result) {
    actors.keep(actors_mark);
    journal.keep(journal_mark);
  } else {
    // One failing slot takes back the drop for the slots before it too; only a poisoned journal
    // stays marked.
    actors.rollback(actors_mark);
    const bool poisoned = journal.poisoned;
    journal.rollback(std::move(journal_mark));
    journal.poisoned = journal.poisoned || poisoned;
  }
  return result;
}

std::expected<void, TextError> sudden_death_flush(RequestJournal& journal, ActorTable& actors) {
  return flush_actor_requests_text(journal, actors);
}

}  // namespace zk::engine
