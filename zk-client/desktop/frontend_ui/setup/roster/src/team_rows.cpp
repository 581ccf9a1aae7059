// The pool's rows, controller words and icon cells, the single human team and the competition
// ranking.
#include "zk/setup_roster/team_rows.h"

#include <algorithm>
#include <bit>

#include "zk/base/crash.h"
#include "zk/base/windows_1252.h"
#include "zk/formats/team_record.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::setup_roster {

namespace {

constexpr std::int32_t kFirstMiddleBand = 34;
constexpr std::int32_t kFirstHardBand = 67;
constexpr std::uint8_t kLostColumn = 3;
constexpr std::uint8_t kKilledColumn = 5;

base::Bytes record_at(base::Bytes pool, std::uint64_t index) {
  return pool.subspan(static_cast<std::size_t>(index) * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
}

base::Bytes name_bytes(base::Bytes record) {
  const base::Bytes window = record.subspan(formats::kTeamNameOffset, formats::kTeamNameBytes);
  const auto end = std::ranges::find(window, std::uint8_t{0});
  return window.first(static_cast<std::size_t>(end - window.begin()));
}

}  // namespace

std::int32_t record_i32(base::Bytes record, std::size_t offset) {
  ZK_CHECK(offset + 4 <= record.size(), "team record field beyond the record");
  const std::uint32_t word = std::uint32_t{record[offset]} | std::uint32_t{record[offset + 1]} << 8 |
                             std::uint32_t{record[offset + 2]} << 16 |
                             std::uint32_t{record[offset + 3]} << 24;
  return std::bit_cast<std::int32_t>(word);
}

std::int32_t controller_word(base::Bytes record) {
  return record_i32(record, formats::kTeamControlOffset);
}

std::optional<std::uint8_t> difficulty_cell(std::int32_t controller) {
  if (controller < 0) return std::nullopt;
  if (controller == 0) return 0;
  if (controller < kFirstMiddleBand) return 1;
  if (controller < kFirstHardBand) return 2;
  return 3;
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
  if (!team || !team->human) return std::nullopt;
  return team->pool_index;
}

std::vector<std::uint64_t> competition_ranking(std::uint8_t column, base::Bytes pool) {
  ZK_CHECK(column < kStatisticsColumns, "competition ranking column beyond the table");
  const std::size_t count = pool.size() / formats::kTeamRecordBytes;
  // True when team a ranks strictly before team b.
  const auto before = [&](std::uint64_t a, std::uint64_t b) {
    const base::Bytes ra = record_at(pool, a);
    const base::Bytes rb = record_at(pool, b);
    const std::int32_t ca = controller_word(ra);
    const std::int32_t cb = controller_word(rb);
    if (ca != cb) return ca < cb;
    if (column == 0) return std::ranges::lexicographical_compare(name_bytes(ra), name_bytes(rb));
    const std::int32_t va = record_i32(ra, kColumnOffsets[column]);
    const std::int32_t vb = record_i32(rb, kColumnOffsets[column]);
    return (column == kLostColumn || column == kKilledColumn) ? va < vb : va > vb;
  };
  // Insertion keeps equal teams in pool order.
  std::vector<std::uint64_t> order;
  order.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    auto at = order.end();
    while (at != order.begin() && before(i, *(at - 1))) --at;
    order.insert(at, i);
  }
  return order;
}

}  // namespace zk::setup_roster
