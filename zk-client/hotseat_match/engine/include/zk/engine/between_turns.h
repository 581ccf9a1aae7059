// The displays between turns. Once the field has come to rest, turn settlement shows the
// consequences of the last turn one after the other: the damage the tumbets took (with the team
// bars sliding in), the re-ordering of the team bars, the kill caption of the tumbet that played,
// the deaths one by one, and the removal of eliminated teams' bars. Each display that starts sets
// the HUD wait code or slides the team bars in, so that the next-turn decision waits for it.
//
// The displays run on the tick's working slot table and tick world, in the order above, each one
// under a mark of the slots and the journal that it keeps only when it succeeds. A failure returns
// at once; what earlier displays of the tick did stays.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/engine/session_error.h"

namespace zk::sim {
struct ActorTableTrailer;
}  // namespace zk::sim

namespace zk::engine {

class SlotTable;
struct TickWorld;
struct TurnSettlementState;
struct TurnCycleRecords;
struct SettlementTickFlags;
struct TeamOrderWords;
class StatisticsNotice;
class IdentityRetirement;
class RootCaptionTables;

inline constexpr std::string_view kKillCaptionTeamText = "The kill-caption owner has no configured team.";
inline constexpr std::string_view kKillCaptionTumbetText = "The kill-caption owner has no configured tumbet.";
inline constexpr std::string_view kRemovedRowTeamText = "The removed row has no configured team.";
// The stage labels under which a caption failure's own text is kept in the tick's last failure.
inline constexpr std::string_view kKillCaptionLabel = "kill caption";
inline constexpr std::string_view kRemovedRowCaptionLabel = "removed row caption";
inline constexpr std::string_view kDamageNoticeLabel = "damage statistics notice";
inline constexpr std::string_view kRemovedRowCueLabel = "removed row cue";
// A kill count below 0 is an engine error, not a display.
inline constexpr std::string_view kNegativeKillCountLabel = "kill caption count";

// Caption kinds of the root HUD that the displays raise, and their largest kill count.
inline constexpr std::uint32_t kKillCaptionKind = 5;
inline constexpr std::uint32_t kRemovedRowCaptionKind = 0;
inline constexpr std::int32_t kKillCaptionMaximum = 15;
// The environment cue of a removed row: sound 85 on the turn-flow channel.
inline constexpr std::uint32_t kRemovedRowSound = 85;

// The services of other engine layers that the displays call.
class BetweenTurnsServices {
 public:
  virtual ~BetweenTurnsServices() = default;
  // The team bars' slide position and target (16.16; the team bars own their motion); the rows and
  // their swap and drop words are the root HUD's team list and team-order words.
  [[nodiscard]] virtual std::int32_t team_bars_slide_position() = 0;
  [[nodiscard]] virtual std::int32_t& team_bars_slide_target() = 0;
  // The statistics notice that records the damage of the turn.
  [[nodiscard]] virtual StatisticsNotice& damage_notice() = 0;
  [[nodiscard]] virtual IdentityRetirement& identity_retirement() = 0;
  [[nodiscard]] virtual const RootCaptionTables& caption_tables() = 0;
  // Whether one of the two pending HUD requests is raised.
  [[nodiscard]] virtual bool hud_request_pending(const TickWorld& world) = 0;
};

// Which displays started in this tick.
struct BetweenTurnDisplays {
  bool damage_display = false;  // the bars slide in for the damage, or the damage was recorded
  bool bars_sliding = false;    // the bars slide in for a row swap or a row drop
  bool bar_swap = false;        // a row swap started
  bool kill_caption = false;
  bool dying = false;  // a tumbet was sent to its death
  bool row_drop = false;
  [[nodiscard]] bool any() const noexcept {
    return damage_display || bars_sliding || bar_swap || kill_caption || dying || row_drop;
  }
  friend bool operator==(const BetweenTurnDisplays&, const BetweenTurnDisplays&) = default;
};

// The row operations of the team bars that the displays start (the team bars step them every tick).
// `totals` are the team totals, entry t - 1 for team t; a row naming a team above 6 is a broken
// invariant.

// Whether two neighbouring non-zero rows are out of descending order of total.
[[nodiscard]] bool team_rows_out_of_order(std::span<const std::uint32_t> rows,
                                          const std::array<std::int32_t, 6>& totals);
// When no swap runs: the first row i from the top whose total is below row i + 1's (both rows
// non-zero) gets swap progress 0 and swap row i. Whether a swap started.
bool start_row_swap(std::span<const std::uint32_t> rows, TeamOrderWords& order,
                    const std::array<std::int32_t, 6>& totals);
// Whether some non-zero row's team has a total of 0.
[[nodiscard]] bool row_to_remove(std::span<const std::uint32_t> rows,
                                 const std::array<std::int32_t, 6>& totals);
// When no drop runs: the last row from the bottom whose team total is 0 gets drop position 0 and
// state 1; its row index and team.
struct RowDrop {
  std::uint32_t row = 0;
  std::uint32_t team = 0;
  friend bool operator==(const RowDrop&, const RowDrop&) = default;
};
[[nodiscard]] std::optional<RowDrop> start_row_drop(std::span<const std::uint32_t> rows,
                                                    TeamOrderWords& order,
                                                    const std::array<std::int32_t, 6>& totals);

// Runs the between-turn displays of one settlement with the tick's marks: damage display, bar
// order, kill caption, dying order and eliminated rows. The team totals are taken into
// `state.team_totals` whenever a display reads them; the dying order stores the journal's receipt
// count in `state.marks.receipt_count`.
[[nodiscard]] std::expected<BetweenTurnDisplays, MovementSessionError> settle_between_turns(
    TurnSettlementState& state, TurnCycleRecords& records, SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world, const SettlementTickFlags& flags, BetweenTurnsServices& services);

}  // namespace zk::engine
