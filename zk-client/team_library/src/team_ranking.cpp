// The ranking order. A stable sort gives what inserting each team before the first ranked team it
// compares less than gives, so equal teams keep their stored order.
#include "zk/team_library/team_ranking.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "zk/base/crash.h"

namespace zk::team_library {
namespace {

// The table below is indexed by the number of the RankingColumn value, so its entries must stay in
// the order of that enumeration.
struct ColumnRule {
  std::size_t offset = 0;
  bool ascending = false;
};

// The record word and direction of each column; the name column has no word.
constexpr std::array<ColumnRule, kRankingColumns> kColumnRules = {{
    {0, true},
    {kTeamPlayedOffset, false},
    {kTeamWonOffset, false},
    {kTeamLostOffset, true},
    {kTeamKillsOffset, false},
    {kTeamKilledOffset, true},
    {kTeamDifferenceOffset, false},
    {kTeamPointsOffset, false},
}};

std::int32_t word_at(base::Bytes record, std::size_t offset) {
  return base::read_i32_le(record, offset);
}

base::Bytes name_of(base::Bytes record) {
  const base::Bytes window = record.subspan(formats::kTeamNameOffset, formats::kTeamNameBytes);
  const auto end = std::ranges::find(window, std::uint8_t{0});
  return window.first(static_cast<std::size_t>(end - window.begin()));
}

}  // namespace

// A result of less means that `a` ranks before `b`, whichever direction the column has.
std::strong_ordering compare_for_ranking(RankingColumn column, base::Bytes a, base::Bytes b) {
  const auto index = static_cast<std::size_t>(column);
  ZK_CHECK(index < kRankingColumns, "ranking column beyond the table");
  ZK_CHECK(a.size() >= formats::kTeamRecordBytes && b.size() >= formats::kTeamRecordBytes,
           "ranked team record shorter than a record");
  const std::int32_t controller_a = word_at(a, kTeamControllerOffset);
  const std::int32_t controller_b = word_at(b, kTeamControllerOffset);
  // The controller word outranks the column. Human teams (0) come before computer teams, and lower
  // difficulties before higher, so a human team with 0 points still ranks above a computer team
  // with 90.
  if (controller_a != controller_b) return controller_a <=> controller_b;
  // The name column must leave before the table is used, because its entry there is a placeholder
  // with offset 0.
  if (column == RankingColumn::TeamName) {
    const base::Bytes name_a = name_of(a);
    const base::Bytes name_b = name_of(b);
    // The comparison is by unsigned byte, so "Zoe" comes before "adam", and a name that is the
    // start of a longer one comes first.
    return std::lexicographical_compare_three_way(name_a.begin(), name_a.end(), name_b.begin(), name_b.end());
  }
  const ColumnRule rule = kColumnRules[index];
  const std::int32_t value_a = word_at(a, rule.offset);
  const std::int32_t value_b = word_at(b, rule.offset);
  // A descending column swaps the operands: for 12 and 7 points it compares 7 with 12, which gives
  // less, and the team with 12 goes first.
  return rule.ascending ? value_a <=> value_b : value_b <=> value_a;
}

// The pointers lead into the caller's teams and hold only while that storage stays in place.
std::vector<const LibraryTeam*> rank_library_teams(std::span<const LibraryTeam> teams, RankingColumn column) {
  std::vector<const LibraryTeam*> order;
  order.reserve(teams.size());
  for (const LibraryTeam& team : teams) order.push_back(&team);
  std::ranges::stable_sort(order, [column](const LibraryTeam* a, const LibraryTeam* b) {
    return compare_for_ranking(column, a->record, b->record) < 0;
  });
  return order;
}

std::vector<std::size_t> rank_pool_teams(RankingColumn column, base::Bytes pool) {
  // The result holds record indices, not records. The division drops an incomplete record at the
  // end, so 1000 bytes rank as two 412-byte records.
  std::vector<std::size_t> order(pool.size() / formats::kTeamRecordBytes);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto record = [pool](std::size_t i) {
    return pool.subspan(i * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
  };
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    return compare_for_ranking(column, record(a), record(b)) < 0;
  });
  return order;
}

}  // namespace zk::team_library
