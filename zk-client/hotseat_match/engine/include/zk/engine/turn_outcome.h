// What turn settlement does with the turn owner's decision: it checks that restored controls still
// have their owner, keeps the controller reply, plays the turn time-out and last-seconds cues, passes
// the tick's statistics on, announces the end of a round with a caption and a team speech line and
// ends the computer players' tasks. Also the three operations with which the sudden-death step starts
// sudden death: the notice, the health drop and the flush.
//
// Names: the turn record is sim::TurnRecord with the engine's TurnControlWords beside it, mapped as
// in turn_settlement.h (`turn.active` = owner_present, `turn.team` / `turn.tumbet` = owner_team /
// owner_member, `turn.remaining` = turn_left_ms, `turn.retreat` = retreat_left_ms,
// `turn.retirement_ready` = retreat_ended, `turn.previous_team` = current_team).
//
// Every operation is all or nothing over the records it is handed: the journal, the slots, the turn
// words, the countdown record, the root HUD and the random words are put back when it fails; the
// tick's own form of the outcome leaves that to the tick, which fails with it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/turn_settlement.h"
#include "zk/engine/turn_start.h"

namespace zk::configuration {
struct ConfigTeam;
}

namespace zk::sim {
struct TurnRecord;
struct EngineRandomSet;
}  // namespace zk::sim

namespace zk::engine {

struct ActorTable;
struct RequestJournal;
struct EngineInventory;
struct RootHud;
struct CueRequest;
struct CueRoster;
struct TurnControlWords;
class RootCaptionTables;
class IdentityRetirement;

inline constexpr std::string_view kRefocusIdentityText = "Actor415 has no registered physical identity.";
inline constexpr std::string_view kRestoredControlsText = "Restored controls lost their owner.";
inline constexpr std::string_view kStatisticsPrefixText =
    "The statistics attribution clear precedes its observed prefix.";
inline constexpr std::string_view kWinningCaptionTeamText = "The winning caption has no configured team.";
inline constexpr std::string_view kSuddenDeathNoticeText =
    "Environmental notice budget exceeded; the tick was not committed.";
inline constexpr std::string_view kSuddenDeathHealthText =
    "Environmental419 requires the existing actor health binding.";

// Sounds of the turn outcome (team speech unless said otherwise).
inline constexpr std::uint32_t kTurnTimeoutSound = 61;  // environment cue
inline constexpr std::uint32_t kDrawSpeechSound = 2;
inline constexpr std::uint32_t kFlawlessWinSound = 17;  // the winner received no damage
inline constexpr std::uint32_t kWinSound = 51;
inline constexpr std::uint32_t kSuddenDeathSound = 62;

// Root captions of the round end and of sudden death: kind and caption number.
inline constexpr std::uint32_t kWinnerCaptionKind = 1;
inline constexpr std::uint32_t kSuddenDeathCaptionKind = 3;
inline constexpr std::uint32_t kDrawCaptionKind = 4;
inline constexpr std::uint32_t kRoundCaptionNumber = 23;
inline constexpr std::uint32_t kTeamCaptionBase = 16;  // caption number of team t: t + 16

// The turn words the outcome compares, as they were before the turn owner ran or as they are now.
struct TurnOwnerView {
  bool active = false;
  std::uint8_t phase = 0;
  std::uint8_t team = 0;
  std::uint8_t tumbet = 0;
  std::int32_t remaining = 0;  // ms
  bool controls_ended = false;
  friend bool operator==(const TurnOwnerView&, const TurnOwnerView&) = default;
};
[[nodiscard]] TurnOwnerView turn_owner_view(const sim::TurnRecord& turn,
                                            const TurnControlWords& control) noexcept;

// What the outcome needs of the round statistics, the computer players and the end of a turn that
// other layers own.
class TurnOutcomeServices {
 public:
  virtual ~TurnOutcomeServices() = default;
  // Walks the journal's statistics switches; gives the receipt prefix they have observed.
  [[nodiscard]] virtual std::expected<std::uint64_t, base::TextError> statistics_switches(
      const RequestJournal& journal) = 0;
  // Records the journal's health receipts from `prefix` on with the round statistics.
  [[nodiscard]] virtual std::expected<void, base::TextError> record_statistics_receipts(
      const RequestJournal& journal, std::uint64_t prefix) = 0;
  // The damage team 1 ..= 6 received in the round.
  [[nodiscard]] virtual std::expected<std::int64_t, base::TextError> received_damage(std::uint32_t team) = 0;
  // Ends a computer team's running turn task when the team no longer has an active tumbet
  // (finished), or whatever the state (end).
  [[nodiscard]] virtual std::expected<void, base::TextError> end_finished_cpu_task(
      const EngineInventory& inventory) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> end_cpu_task(
      const EngineInventory& inventory) = 0;
  // The inventory turn-end action of the current tumbet (slot), with the armed weapon's charge.
  [[nodiscard]] virtual std::expected<void, base::TextError> finish_tumbet_inventory_turn(
      std::uint64_t slot) = 0;
};

// The records the outcome works on.
struct TurnOutcomeRecords {
  SlotTable& slots;
  sim::ActorTableTrailer& trailer;  // its `play` word varies the captions
  RequestJournal& journal;
  sim::TurnRecord& turn;
  TurnControlWords& control;
  EngineInventory& inventory;
  // The turn cycle's records: the retained controller position (`controller`), the camera focus
  // and the slots' action markers.
  TurnCycleRecords& cycle;
  // The controller countdown's running flag and last whole second.
  CountdownState& countdown;
  RootHud& hud;
  const RootCaptionTables& captions;
  std::span<const configuration::ConfigTeam> teams;  // the configured team records, team t at t - 1
  const CueRoster& roster;
  bool& turn_over;  // the presentation's *turn over* mark
};

// What the outcome reads of this settlement.
struct TurnOutcomeInputs {
  // The turn words before the turn owner ran. Controls that had ended then and are live again
  // after it (the owner restored them) are checked in phase 1 and the current tumbet refocused.
  TurnOwnerView before{};
  TurnResult result{};
  // The receipt count that this tick's next-turn wait recorded, if it recorded one.
  std::optional<std::uint64_t> recorded_receipts{};
  // The slot log's length at the mark that watches the slots since the settlement's last flush,
  // when one is open (see flush_finds_nothing).
  std::optional<std::size_t> flushed_log{};
};

// The inputs from settlement's record of the turn owner step.
[[nodiscard]] TurnOutcomeInputs turn_outcome_inputs(const TurnOwnerFollowUp& follow_up,
                                                    const TurnResult& result);

// Steps 24 to 30 of the settlement, in order; see the file comment. Whether the turn ended on a time
// out is left in the turn words.
[[nodiscard]] std::expected<void, base::TextError> settle_turn_outcome(TurnOutcomeRecords records,
                                                                       const TurnOutcomeInputs& inputs,
                                                                       TurnOutcomeServices& services);

// The same steps as one step of a tick's turn settlement, without an undo of their own: a failure
// fails the settlement and with it the tick, whose own undo puts back every record handed here (the
// tick works on copies of the turn words, the turn cycle, the countdown, the root HUD, the random
// words and the journal, and on the engine's slots, inventory and registry under their marks). The
// records the outcome would otherwise copy every tick are large (the inventory above all), and the
// tick would only throw those copies away with the rest of its work.
[[nodiscard]] std::expected<void, base::TextError> settle_tick_turn_outcome(TurnOutcomeRecords records,
                                                                            const TurnOutcomeInputs& inputs,
                                                                            TurnOutcomeServices& services);

// The single steps (each all or nothing; settle_turn_outcome runs them under one mark).
[[nodiscard]] std::expected<void, base::TextError> check_restored_controls(TurnOutcomeRecords records,
                                                                           const TurnOutcomeInputs& inputs);
void retain_controller_reply(const RequestJournal& journal, ControllerPosition& retained) noexcept;
[[nodiscard]] std::expected<void, base::TextError> push_turn_time_cues(TurnOutcomeRecords records,
                                                                       const TurnOutcomeInputs& inputs,
                                                                       TurnOutcomeServices& services);
[[nodiscard]] std::expected<void, base::TextError> pass_tick_statistics(TurnOutcomeRecords records,
                                                                        const TurnOutcomeInputs& inputs,
                                                                        TurnOutcomeServices& services);
[[nodiscard]] std::expected<void, base::TextError> announce_round_over(TurnOutcomeRecords records,
                                                                       const TurnOutcomeInputs& inputs,
                                                                       TurnOutcomeServices& services);

// ---------------------------------------------------------------------------------------------
// Sudden-death operations.

// The sudden-death notice: with fewer than 64 cues on the tick's cue list, appends {sound 62, kind 8,
// 1.0, 1.0, 0} and, with a root HUD, raises caption kind 3 number 23; else refused.
[[nodiscard]] std::expected<void, base::TextError> sudden_death_notice(std::vector<CueRequest>& cues,
                                                                       RootHud* hud,
                                                                       sim::EngineRandomSet& random,
                                                                       const RootCaptionTables& captions);

// Every health-bound tumbet takes damage down to 1 health (flushing the requests before and after
// each slot); an occupied slot without bound health is refused.
[[nodiscard]] std::expected<void, base::TextError> sudden_death_health_drop(RequestJournal& journal,
                                                                            ActorTable& actors);

// The flush that closes the start of sudden death, with its failure as text.
[[nodiscard]] std::expected<void, base::TextError> sudden_death_flush(RequestJournal& journal,
                                                                      ActorTable& actors);

}  // namespace zk::engine
