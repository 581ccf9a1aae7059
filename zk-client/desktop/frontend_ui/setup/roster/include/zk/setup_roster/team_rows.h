// The teams of the setup's pool as the roster shows them: one row per 412-byte record with its name,
// its controller word (the signed 32-bit word at offset 384: 0 human, positive a computer difficulty,
// negative unsupported) and whether a slot selects it; the controller icon cell of a word; the saved
// statistics columns; the single human team that opens the Missions; and the competition ranking
// that sorts the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/setup_roster/roster_actions.h"

namespace zk::setup_roster {

struct RosterRow {
  std::string name;
  std::uint64_t pool_index = 0;
  bool selected = false;
  std::int32_t controller = 0;
  friend bool operator==(const RosterRow&, const RosterRow&) = default;
};

// The eight columns of the saved team statistics: the name, then seven signed 32-bit fields.
inline constexpr std::size_t kStatisticsColumns = 8;
inline constexpr std::array<std::string_view, kStatisticsColumns> kColumnLabels{
    "Team name", "Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points"};
// The record offset of each column's field; column 0 (the name) has none.
inline constexpr std::array<std::size_t, kStatisticsColumns> kColumnOffsets{0,   404, 364, 360,
                                                                            376, 380, 400, 408};
inline constexpr std::size_t kPlayedColumn = 1;

// The icon cells of the controller strip: 0 human, 1 to 3 the difficulty bands, 4 a new team.
inline constexpr std::uint8_t kCreateTeamCell = 4;
inline constexpr std::size_t kIconCells = 5;

// The record's controller word, read as the signed word it is.
[[nodiscard]] std::int32_t controller_word(base::Bytes record);
// A signed 32-bit statistics field of a record.
[[nodiscard]] std::int32_t record_i32(base::Bytes record, std::size_t offset);

// The icon cell of a controller word: none for a negative word, 0 for a human team, then 1 for 1 to
// 33, 2 for 34 to 66 and 3 for 67 and above.
[[nodiscard]] std::optional<std::uint8_t> difficulty_cell(std::int32_t controller);

// One row per record of the pool, in pool order; the name is the record's text shown through the
// legacy text escape. Empty without a pool.
[[nodiscard]] std::vector<RosterRow> pool_roster_rows(const SetupTeamsState& state);

// The pool index of the only selected team when exactly one slot is set, its index lies inside the
// pool and its controller word is 0.
[[nodiscard]] std::optional<std::uint64_t> single_selected_human_team(const SetupTeamsState& state);

// The pool's indexes in ranking order under `column` (0 to 7): controller word ascending, then the
// name ascending by bytes; Played, Won, Kills, Difference and Points descending; Lost and Killed
// ascending. Equal teams keep their pool order.
[[nodiscard]] std::vector<std::uint64_t> competition_ranking(std::uint8_t column, base::Bytes pool);

}  // namespace zk::setup_roster
