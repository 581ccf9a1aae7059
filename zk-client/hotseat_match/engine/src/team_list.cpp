// The team list view: rows one unit apart above the list's anchor, two rows bowing out sideways
// while they trade places, and the rows from an index on moved down while the list shifts.
#include "zk/engine/team_list.h"

#include "zk/base/crash.h"
#include "zk/sim/spawn_placement.h"
#include "zk/sim/trig.h"

namespace zk::engine {

namespace {

// One row height in 16.16.
constexpr std::int32_t kTeamRowUnit = 65536;

// The animation words are free-running 16.16 values; their sums wrap rather than overflow.
constexpr std::int32_t team_row_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t team_row_sub(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Keeps the row's place in the list. Empty entries are skipped, so the position in the packed
// array can differ, while the swap and shift indexes refer to the list.
struct PlacedTeamRow {
  std::size_t index = 0;
  TeamRow row{};
};

}  // namespace

std::vector<TeamRow> lay_out_team_rows(std::span<const std::uint32_t> team_list,
                                       const TeamOrderWords& order) {
  ZK_CHECK(team_list.size() <= kTeamListRows, "root HUD team list holds at most six rows");
  std::int32_t filled = 0;
  for (const std::uint32_t team : team_list) filled += team != 0 ? 1 : 0;
  // In mode 2 all rows ride on the shift amount. At a full unit this equals what one filled row
  // fewer does to the resting place, so rows before the shift index stay put when that row is
  // cleared.
  const std::int32_t base = order.order_shift_mode == 2 ? order.order_shift_amount : 0;

  std::array<PlacedTeamRow, kTeamListRows> placed{};
  std::size_t count = 0;
  for (std::size_t k = 0; k < team_list.size(); ++k) {
    if (team_list[k] == 0) continue;
    // A list of 5, 0, 7 has two filled rows: 5 rests at -2 units and 7 at 0, so an empty entry
    // leaves a gap.
    const std::int32_t rest = (static_cast<std::int32_t>(k) - filled) * kTeamRowUnit;
    placed[count] = PlacedTeamRow{k, TeamRow{team_list[k], 0, team_row_add(rest, base)}};
    ++count;
  }

  if (order.order_swap_index >= 0) {
    const auto g = static_cast<std::size_t>(order.order_swap_index);
    const std::int32_t f = order.order_swap_progress;
    // Half the progress as an angle: the sideways bow peaks at mid-swap.
    const std::int32_t s = sim::angle_direction(static_cast<sim::BinaryAngle>(f / 2)).x;
    const bool even = g % 2 == 0;
    // The two rows cross by the same distance and bow to opposite sides, with the side chosen by
    // whether the upper index is even. A swap takes precedence: the shift branch below is not
    // reached while one runs.
    for (std::size_t i = 0; i < count; ++i) {
      TeamRow& row = placed[i].row;
      if (placed[i].index == g) {
        row.y = team_row_add(row.y, f);
        row.x = even ? s : -s;
      } else if (placed[i].index == g + 1) {
        row.y = team_row_sub(row.y, f);
        row.x = even ? -s : s;
      }
    }
  } else if (order.order_shift_mode == 1 || order.order_shift_mode == 2) {
    // Mode 1 opens the gap gradually and mode 2 keeps it one full unit wide.
    const std::int32_t shift = order.order_shift_mode == 1 ? order.order_shift_amount : kTeamRowUnit;
    for (std::size_t i = 0; i < count; ++i) {
      // The signed comparison lets a negative shift index move all rows instead of turning into a
      // huge unsigned one.
      if (static_cast<std::int64_t>(placed[i].index) >= order.order_shift_index) {
        placed[i].row.y = team_row_add(placed[i].row.y, shift);
      }
    }
  }

  std::vector<TeamRow> rows;
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) rows.push_back(placed[i].row);
  return rows;
}

TeamListView team_list_view(const TeamListSource& source, const TeamListCaller& caller, std::uint32_t value,
                            std::uint8_t byte,
                            const std::array<std::int32_t, sim::kRosterTeams>& caller_values,
                            TeamRowIterator& row_items) {
  ZK_CHECK(source.slots != nullptr && source.trailer != nullptr, "team list reads the actor table");
  const sim::MatchRoster snapshot = sim::roster_snapshot(*source.slots, source.team_sizes);
  const std::vector<TeamRow> rows = lay_out_team_rows(source.team_list, source.order);

  TeamListView view;
  // Points at the local snapshot, so the inputs must not be kept beyond this call.
  const TeamRowInputs inputs{rows, &snapshot, source.displayed, caller_values};
  view.items.reserve(rows.size());
  std::size_t cursor = 0;
  while (cursor < rows.size()) {
    const std::size_t before = cursor;
    std::optional<TeamDrawItem> item = row_items.next_team_row_item(inputs, cursor);
    if (!item) break;
    // The iterator moves the cursor itself and may pass several rows for one item. Demanding
    // progress guarantees that the loop ends.
    ZK_CHECK(cursor > before && cursor <= rows.size(), "team row iterator moves past the row it yields");
    view.items.push_back(*item);
  }

  // Hiding the list clears the configuration byte, but the items are filled in either way.
  const bool shown = (caller.flags & 1u) != 0 && caller.first_word != 0;
  view.shown = shown ? 1 : 0;
  view.caller_last_word = caller.last_word;
  view.configuration_byte = shown ? source.configuration_byte : 0;
  view.value = value;
  view.caller = caller;
  view.caller_flag = caller.flags & 1u;
  // Only the low byte is kept: a first word of 0x100 shows the list and still gives 0 here.
  view.caller_first_byte = static_cast<std::uint8_t>(caller.first_word & 0xFFu);
  view.byte = byte;
  const std::int32_t gravity = source.trailer->entry_context.force_y;
  // Encodes the sign without negative numbers: 0 for a negative force, 1 for none, 2 for a
  // positive one.
  view.gravity_sign = gravity > 0 ? 2 : (gravity == 0 ? 1 : 0);
  return view;
}

}  // namespace zk::engine
