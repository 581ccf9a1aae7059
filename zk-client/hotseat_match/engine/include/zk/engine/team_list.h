// The team list that the match presentation draws: the rows of the root HUD's team list laid out
// with their swap and shift animation, one draw item per row from the match HUD's row iterator,
// and the caller's display words. The view reads the engine parts it needs as parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zk/engine/root_hud.h"
#include "zk/sim/roster.h"

namespace zk::sim {
struct ActorTableTrailer;
}

namespace zk::engine {

inline constexpr std::size_t kTeamListRows = 6;


// One laid-out row: its team number and 16.16 offsets in row units.
struct TeamRow {
  std::uint32_t team = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TeamRow&, const TeamRow&) = default;
};

// Lays out the non-zero entries of the team list (at most six entries, 0 is an empty row).
[[nodiscard]] std::vector<TeamRow> lay_out_team_rows(std::span<const std::uint32_t> team_list,
                                                     const TeamOrderWords& order);

// What the match HUD draws for one team row. The HUD fills it; the team's name texts stay with the
// team record it names.
struct TeamDrawItem {
  std::size_t team_record = 0;  // index of the team record the row matched
  std::uint32_t team_word = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t caller_value = 0;
  std::int32_t displayed_fraction = 0;  // 16.16
  std::int32_t surviving_health = 0;
  std::uint32_t label = 0;  // team number + 8
  friend bool operator==(const TeamDrawItem&, const TeamDrawItem&) = default;
};

// What the row iterator reads besides the team records it was made over.
struct TeamRowInputs {
  std::span<const TeamRow> rows{};
  const sim::MatchRoster* snapshot = nullptr;
  std::array<std::int32_t, sim::kRosterTeams> displayed{};  // 16.16 per team index
  std::array<std::int32_t, sim::kRosterTeams> caller_values{};
};

// The match HUD's team-row iterator over the engine's team records: from row `cursor` on, the draw
// item of the first row whose team number matches a team record, with `cursor` moved past that
// row; rows without a record are skipped. Nothing once the rows are exhausted.
class TeamRowIterator {
 public:
  virtual ~TeamRowIterator() = default;
  [[nodiscard]] virtual std::optional<TeamDrawItem> next_team_row_item(const TeamRowInputs& inputs,
                                                                       std::size_t& cursor) = 0;
};

// The caller's 68-byte display record: its leading flag byte, the word after it and its final word
// are read; the whole record is carried into the view.
struct TeamListCaller {
  std::uint8_t flags = 0;
  std::array<std::uint8_t, 3> padding{};
  std::uint32_t first_word = 0;
  std::array<std::uint32_t, 14> middle{};
  std::uint32_t last_word = 0;
  friend bool operator==(const TeamListCaller&, const TeamListCaller&) = default;
};
static_assert(sizeof(TeamListCaller) == 68);

// The engine parts that the view reads.
struct TeamListSource {
  const sim::ActorSlotArray* slots = nullptr;
  const sim::ActorTableTrailer* trailer = nullptr;
  sim::TeamSizes team_sizes{};
  std::span<const std::uint32_t> team_list{};  // the root HUD's team numbers per row
  TeamOrderWords order{};
  std::array<std::int32_t, sim::kRosterTeams> displayed{};  // the displayed health-bar fractions
  std::uint8_t configuration_byte = 0;
};

struct TeamListView {
  std::vector<TeamDrawItem> items;
  std::uint32_t shown = 0;  // 1 when the caller's flag bit 0 is set and its first word is not 0
  std::uint32_t caller_last_word = 0;
  std::uint8_t configuration_byte = 0;  // the engine's byte when shown, else 0
  std::uint32_t value = 0;
  TeamListCaller caller{};
  std::uint8_t caller_flag = 0;        // bit 0 of the caller's flag byte
  std::uint8_t caller_first_byte = 0;  // the low byte of the caller's first word
  std::uint8_t byte = 0;
  std::uint8_t gravity_sign = 0;  // of the trailer's vertical force: 2 positive, 1 zero, 0 negative
  friend bool operator==(const TeamListView&, const TeamListView&) = default;
};

// Builds the roster snapshot of the slots (every occupied slot must have its health bound), lays
// out the rows and collects the row iterator's draw items in order.
[[nodiscard]] TeamListView team_list_view(const TeamListSource& source, const TeamListCaller& caller,
                                          std::uint32_t value, std::uint8_t byte,
                                          const std::array<std::int32_t, sim::kRosterTeams>& caller_values,
                                          TeamRowIterator& rows);

}  // namespace zk::engine
