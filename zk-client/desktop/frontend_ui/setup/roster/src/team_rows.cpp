// The pool's rows, controller words and icon cells, the single human team and the competition
// ranking.
#include "zk/setup_roster/team_rows.h"

#include <algorithm>
#include <bit>

#include "zk/base/crash.h"
#include "zk/base/windows_1252.h"
#include "zk/formats/team_record.h"
#include "zk/team_library/team_pool_selection.h"
#include "zk/team_library/team_ranking.h"
#include "zk/team_library/team_ranking_cells.h"

namespace zk::setup_roster {

namespace {

// Turns the raw records of a team pool into what the setup lists show and sort by.
// pool_roster_rows walks the pool in record order, reads each name and controller word and marks
// the teams found in the slots. The icon cell, the single human team and the ranking are worked
// out by team_library, and the functions here adapt the results. A team is identified throughout
// by its index in the pool.
base::Bytes record_at(base::Bytes pool, std::uint64_t index) {
  return pool.subspan(static_cast<std::size_t>(index) * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
}

base::Bytes name_bytes(base::Bytes record) {
  const base::Bytes window = record.subspan(formats::kTeamNameOffset, formats::kTeamNameBytes);
  // If the name fills the window and has no zero byte, the search ends at the window's end and the
  // whole window is the name.
  const auto end = std::ranges::find(window, std::uint8_t{0});
  return window.first(static_cast<std::size_t>(end - window.begin()));
}

}  // namespace

std::int32_t record_i32(base::Bytes record, std::size_t offset) {
  ZK_CHECK(offset + 4 <= record.size(), "team record field beyond the record");
  // The lowest byte comes first: FE FF FF FF reads as -2. The shifts stay unsigned, and the sign
  // appears only in the bit_cast.
  const std::uint32_t word = std::uint32_t{record[offset]} | std::uint32_t{record[offset + 1]} << 8 |
                             std::uint32_t{record[offset + 2]} << 16 |
                             std::uint32_t{record[offset + 3]} << 24;
  return std::bit_cast<std::int32_t>(word);
}

std::int32_t controller_word(base::Bytes record) {
  return record_i32(record, formats::kTeamControlOffset);
}

std::optional<std::uint8_t> difficulty_cell(std::int32_t controller) {
  return team_library::controller_icon_frame(controller);
}

std::vector<RosterRow> pool_roster_rows(const SetupTeamsState& state) {
  std::vector<RosterRow> rows;
  if (state.team_pool == nullptr) return rows;
  const base::Bytes pool = state.team_pool->bytes();
  const std::size_t count = state.team_pool->record_count();
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const base::Bytes record = record_at(pool, i);
    const bool selected =
        std::ranges::find(state.team_slots, static_cast<std::int32_t>(i)) != state.team_slots.end();
    rows.push_back({base::escape_legacy_text(name_bytes(record)), i, selected, controller_word(record)});
  }
  return rows;
}

std::optional<std::uint64_t> single_selected_human_team(const SetupTeamsState& state) {
  const auto team = team_library::single_selected_human_team(state.team_pool, state.team_slots);
  // A single selected team that is not human counts as none.
  if (!team || !team->human) return std::nullopt;
  return team->pool_index;
}

std::vector<std::uint64_t> competition_ranking(std::uint8_t column, base::Bytes pool) {
  // Checked before the cast, which would accept a number outside the table.
  ZK_CHECK(column < kStatisticsColumns, "competition ranking column beyond the table");
  const std::vector<std::size_t> ranked =
      team_library::rank_pool_teams(static_cast<team_library::RankingColumn>(column), pool);
  return {ranked.begin(), ranked.end()};
}

}  // namespace zk::setup_roster
