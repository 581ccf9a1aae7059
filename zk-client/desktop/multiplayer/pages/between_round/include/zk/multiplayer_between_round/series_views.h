// What the players see of a network series between its rounds: the selected teams of the shared
// Setup, read from their records; the rows of the teams table with each team's victories in the
// series (a team is known by the exact bytes of its record, so two teams that share a name keep
// their own wins); the table's order; the champion's view for the series texts; and the outcome of
// the round just played, which the series counts. Every input comes from the host: whatever cannot
// be read gives no rows, and the callers keep what they showed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/multiplayer/between_round_state.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_lobby/network_series.h"

namespace zk::app {
struct RoundSeries;
}
namespace zk::formats {
class TeamPool;
}

namespace zk::multiplayer_between_round {

// A champion whose team is no longer in the shared Setup.
inline constexpr std::string_view kTeamThatLeftText = "A team that left";

// The page's state and its rows are the multiplayer state's.
using multiplayer::BetweenRoundState;
using multiplayer::kMaxRecipients;
using multiplayer::RosterRow;

// One selected team of a Setup: its whole record, its name (the name window up to its first zero
// byte, each byte the character of that code, written as UTF-8; empty without a zero byte) and its
// difficulty (the signed word at offset 384: 0 a human team, above 0 the computer's level).
struct TeamPoolRow {
  network_series::TeamRecordBytes record{};
  std::string name;
  std::int32_t difficulty = 0;
  friend bool operator==(const TeamPoolRow&, const TeamPoolRow&) = default;
};

// The series champion as the texts word it: no target, or the champion's name (none while there is
// no champion or the victories cannot be shown here) with the rounds and the target.
struct SeriesChampionView {
  bool has_target = false;
  std::optional<std::string> champion_name;
  std::uint16_t rounds = 0;
  bool victories_unavailable = false;
  std::uint8_t target = 0;
  friend bool operator==(const SeriesChampionView&, const SeriesChampionView&) = default;
};

// One team of the round just played: the team identity the round series uses, and the team the
// series knows by its record.
struct RoundTeam {
  std::uint64_t team_id = 0;
  network_series::SeriesTeam team;
  friend bool operator==(const RoundTeam&, const RoundTeam&) = default;
};

// The round just played as the series counts it: its teams in slot order, its winner (none for a
// draw), and the wins target the round was played for.
struct RoundOutcome {
  std::vector<RoundTeam> teams;
  std::optional<network_series::SeriesTeam> winner;
  bool first_to = false;
  std::uint8_t target = 0;
  friend bool operator==(const RoundOutcome&, const RoundOutcome&) = default;
};

inline constexpr std::size_t kRoundSlots = 6;

// What the desktop holds of the round just played: whether the shell shows its results, the
// application's series of rounds, and the local setup the round was played from (its team pool and
// its six team slots, -1 for none). `room_series` is the room's series as the match start began it.
struct RoundOutcomeSource {
  bool results_shown = false;
  const app::RoundSeries* round_series = nullptr;
  const formats::TeamPool* team_pool = nullptr;
  std::array<std::int32_t, kRoundSlots> team_slots{-1, -1, -1, -1, -1, -1};
  const network_series::NetworkSeries* room_series = nullptr;
};

// The selected teams of the Setup in slot order; none when it carries no team records, its pool is
// not whole, or its selection names a missing record, an unnamed team or one name twice.
[[nodiscard]] std::optional<std::vector<TeamPoolRow>> collect_team_pool_rows(
    const network_lobby::NetworkSetup& setup);

// Rebuilds the rows from the Setup and the series: each team's wins (0 without an entry), none for
// every row when the series' victories are not reliable here. A Setup without rows empties them and
// keeps the selection; otherwise a selection past the new rows is dropped.
void between_round_roster_rows(BetweenRoundState& state, const network_lobby::NetworkSetup& setup,
                               const network_series::NetworkSeries& series);

// Whether row `a` sorts strictly before row `b`: by name (byte order), or, by victories, the rows
// with victories first, more wins first, then by name. The less-than of a stable sort of indices.
[[nodiscard]] bool between_round_rank_order(const std::vector<RosterRow>& rows, bool sort_by_victories,
                                            std::size_t a, std::size_t b);

// The champion's view: its name from the Setup's teams by record, "A team that left" when the Setup
// no longer holds it (or there is no Setup).
[[nodiscard]] SeriesChampionView network_series_champion(const network_series::NetworkSeries& series,
                                                         const network_lobby::NetworkSetup* setup);

// The round just played with the Setup it was played from, while the shell shows its results: the
// last retained round's teams paired by position with the Setup's selected teams, and its winner by
// team identity. None when the round is not on the results, the Setup is not the local setup the
// round was played from, its teams cannot be read or their count differs from the round's, or the
// winner is none of them. The round's wins target is the round series' rule when the round claimed
// one; a network round claims none (it never counts towards a local series), and then it is the
// target the room's series was begun with at the match start.
[[nodiscard]] std::optional<RoundOutcome> network_round_outcome(const RoundOutcomeSource& source,
                                                                const network_lobby::NetworkSetup& setup);

}  // namespace zk::multiplayer_between_round
