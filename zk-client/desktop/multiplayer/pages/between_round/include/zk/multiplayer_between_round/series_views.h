// What the players see of a network series between its rounds: the selected teams of the shared
// Setup, read from their records; the rows of the teams table with each team's victories in the
// series (a team is known by the exact bytes of its record, so two teams that share a name keep
// their own wins); the table's order; and the champion's view for the series texts. Every input
// comes from the host: whatever cannot be read gives no rows, and the callers keep what they showed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/network_lobby/network_setup.h"
#include "zk/network_series/network_series.h"

namespace zk::multiplayer_between_round {

// A champion whose team is no longer in the shared Setup.
inline constexpr std::string_view kTeamThatLeftText = "A team that left";
// At most this many private-chat recipients are chosen.
inline constexpr std::size_t kMaxRecipients = 14;

// One selected team of a Setup: its whole record, its name (the name window up to its first zero
// byte, each byte the character of that code, written as UTF-8; empty without a zero byte) and its
// difficulty (the signed word at offset 384: 0 a human team, above 0 the computer's level).
struct TeamPoolRow {
  network_series::TeamRecordBytes record{};
  std::string name;
  std::int32_t difficulty = 0;
  friend bool operator==(const TeamPoolRow&, const TeamPoolRow&) = default;
};

// One row of the teams table; no victories when this machine cannot show them.
struct RosterRow {
  std::string name;
  std::int32_t difficulty = 0;
  std::optional<std::uint8_t> victories;
  friend bool operator==(const RosterRow&, const RosterRow&) = default;
};

// The page's own state while a network series is between rounds; it lasts from round to round.
struct BetweenRoundState {
  std::optional<std::size_t> selected_row;  // an index into `rows`
  std::vector<std::uint32_t> recipients;    // at most kMaxRecipients member ids
  std::vector<RosterRow> rows;              // in the Setup's slot order
  std::uint64_t chat_lines_seen = 0;
  bool private_board = false;
  bool sort_by_victories = false;
  friend bool operator==(const BetweenRoundState&, const BetweenRoundState&) = default;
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

// The selected teams of the Setup in slot order; none when it carries no team records, its pool is
// not whole, or its selection names a missing record, an unnamed team or one name twice.
[[nodiscard]] std::optional<std::vector<TeamPoolRow>> collect_team_pool_rows(const network_lobby::NetworkSetup& setup);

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

}  // namespace zk::multiplayer_between_round
