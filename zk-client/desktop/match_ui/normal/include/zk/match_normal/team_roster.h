// The team roster rows of a running match: one row per team of the match's team order, carrying the
// team's name (as text and as its stored bytes), its place in row units, its optional text colour,
// its total health, its health-bar fraction and the font selector of its palette font. The rows are
// read one at a time from an iterator over the order entries, the team records and the actor
// summaries, all owned by the caller; the iterator keeps only its cursor.
//
// TeamRecordRows offers the same walk to the engine's team list view (engine::TeamRowIterator).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/engine/team_list.h"

namespace zk::match_normal {

inline constexpr std::size_t kRosterTeamLimit = 6;
// A team's palette font is the font selector of its team number plus this.
inline constexpr std::uint8_t kTeamFontSelectorBase = 8;
// An actor summary in this state holds no tumbet; a state with bit 0 set is a tumbet no longer alive.
inline constexpr std::uint8_t kEmptyActorState = 2;
inline constexpr std::uint8_t kNotLivingBit = 1;
// A text colour word with this bit set holds red, green and blue in bits 8 to 31.
inline constexpr std::uint32_t kTextColourPresent = 1;

struct TeamRosterRow {
  std::string name{};
  std::vector<std::uint8_t> raw_name{};
  std::uint64_t team_key = 0;
  // 16.16 row units: the horizontal offset and the row.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t text_colour = 0;
  std::int32_t total_health = 0;
  std::int32_t health_fraction = 0;  // 16.16, 65,536 is a full bar
  std::uint8_t palette_index = 0;
  friend bool operator==(const TeamRosterRow&, const TeamRosterRow&) = default;
};

// One entry of the match's team order: the team number and the row's place (16.16 row units).
struct RosterOrderEntry {
  std::uint32_t team = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// One team record: its name bytes as stored, its identity word and its team number.
struct RosterTeamRecord {
  std::vector<std::uint8_t> name{};
  std::uint64_t key = 0;
  std::uint8_t number = 0;
};

// One of the match's actor slots as the rows count health.
struct RosterActorSummary {
  std::int32_t health = 0;
  std::uint8_t team = 0;
  std::uint8_t state = kEmptyActorState;
};

struct TeamRosterIterator {
  std::span<const RosterOrderEntry> order{};
  std::size_t cursor = 0;
  // At most six records; the position of a record is its team index.
  std::span<const RosterTeamRecord> teams{};
  std::span<const RosterActorSummary> actors{};
  std::array<std::int32_t, kRosterTeamLimit> fractions{};
  std::span<const std::uint32_t> text_colours{};
};

// The row of the next order entry whose team has a record, with the cursor moved past it; nothing
// once the order entries run out (all of them at once when there are no team records).
[[nodiscard]] std::optional<TeamRosterRow> next_team_roster_row(TeamRosterIterator& rows);

// The total health of a team's living tumbets, negative values counted as 0.
[[nodiscard]] std::int32_t team_total_health(std::span<const RosterActorSummary> actors,
                                             std::uint8_t team) noexcept;

// The team list view's row walk over the same team records: the draw item of the next laid-out row
// whose team has a record, its fraction and caller value taken at the record's team index.
class TeamRecordRows final : public engine::TeamRowIterator {
 public:
  explicit TeamRecordRows(std::span<const RosterTeamRecord> teams) noexcept : teams_(teams) {}
  [[nodiscard]] std::optional<engine::TeamDrawItem> next_team_row_item(const engine::TeamRowInputs& inputs,
                                                                       std::size_t& cursor) override;

 private:
  std::span<const RosterTeamRecord> teams_;
};

}  // namespace zk::match_normal
