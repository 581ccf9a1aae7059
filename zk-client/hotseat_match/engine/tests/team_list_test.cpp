// The team list view: row layout with the swap and shift animation, the draw items collected from
// the row iterator, and the caller's display words.
#include <gtest/gtest.h>

#include <vector>

#include "zk/engine/team_list.h"
#include "zk/sim/spawn_placement.h"
#include "zk/sim/trig.h"

namespace zk::engine {
namespace {

// One row step in 16.16 fixed point. Resting rows have negative y, counted up from the anchor at
// 0.
constexpr std::int32_t kUnit = 65536;

// The first row sits at minus the number of nonempty rows, and each list position adds a unit. For
// {1, 0, 3} two teams give -2, and team 3 at position 2 lands on 0. The empty row yields no entry.
TEST(EngineTeamList, RowsRestOneUnitApartAboveTheAnchor) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> list;
    TeamOrderWords order;
    std::vector<TeamRow> rows;
  };
  TeamOrderWords shift1;
  shift1.order_shift_mode = 1;
  shift1.order_shift_index = 1;
  shift1.order_shift_amount = kUnit / 4;
  TeamOrderWords shift2;
  shift2.order_shift_mode = 2;
  shift2.order_shift_index = 2;
  // The amount lifts the start from -3 to -3.5 units. Rows from index 2 on gain a unit, so team 3
  // goes from -1.5 to -0.5.
  shift2.order_shift_amount = -kUnit / 2;
  const std::vector<Case> cases = {
      {"three teams", {1, 2, 3}, {}, {{1, 0, -3 * kUnit}, {2, 0, -2 * kUnit}, {3, 0, -kUnit}}},
      {"an empty row keeps its place", {1, 0, 3}, {}, {{1, 0, -2 * kUnit}, {3, 0, 0}}},
      {"no rows", {}, {}, {}},
      {"mode 1 moves the rows from the index by the amount",
       {4, 5, 6},
       shift1,
       {{4, 0, -3 * kUnit}, {5, 0, -2 * kUnit + kUnit / 4}, {6, 0, -kUnit + kUnit / 4}}},
      {"mode 2 starts every row at the amount and moves the later ones by one unit",
       {1, 2, 3},
       shift2,
       {{1, 0, -3 * kUnit - kUnit / 2}, {2, 0, -2 * kUnit - kUnit / 2}, {3, 0, -kUnit / 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lay_out_team_rows(c.list, c.order), c.rows);
  }
}

TEST(EngineTeamList, SwappingRowsBowOutInOppositeDirections) {
  const std::vector<std::uint32_t> list = {1, 2, 3, 4};
  TeamOrderWords order;
  order.order_swap_progress = kUnit / 2;  // mid-swap: the bow is one whole unit
  order.order_swap_index = 1;
  order.order_shift_mode = 1;  // not applied during a swap
  order.order_shift_index = 0;
  order.order_shift_amount = 12345;
  // The angle is half the progress, so mid-swap reads 16,384, a quarter turn, where x is largest.
  const std::int32_t s = sim::angle_direction(16384).x;
  ASSERT_EQ(s, kUnit);
  // Halfway, teams 2 and 3 share the height of -2.5 units and pass each other at opposite x.
  EXPECT_EQ(lay_out_team_rows(list, order), (std::vector<TeamRow>{{1, 0, -4 * kUnit},
                                                                  {2, -s, -3 * kUnit + kUnit / 2},
                                                                  {3, s, -2 * kUnit - kUnit / 2},
                                                                  {4, 0, -kUnit}}));
  // An even index bows the first row the other way; mode 2 still lifts the base.
  order.order_swap_index = 0;
  // At full progress the two rows have traded heights. Mode 2 adds just its amount here; the extra
  // unit for rows from the shift index on is not applied during a swap.
  order.order_swap_progress = kUnit;
  order.order_shift_mode = 2;
  order.order_shift_amount = 100;
  const std::int32_t end = sim::angle_direction(32768).x;
  EXPECT_EQ(lay_out_team_rows(list, order), (std::vector<TeamRow>{{1, end, -4 * kUnit + 100 + kUnit},
                                                                  {2, -end, -3 * kUnit + 100 - kUnit},
                                                                  {3, 0, -2 * kUnit + 100},
                                                                  {4, 0, -kUnit + 100}}));
}

// The match HUD's iterator as the tests need it: a row matches when its team is among the record
// teams; the item carries the inputs it was built from.
class RecordRows final : public TeamRowIterator {
 public:
  explicit RecordRows(std::vector<std::uint32_t> record_teams) : record_teams_(std::move(record_teams)) {}

  std::optional<TeamDrawItem> next_team_row_item(const TeamRowInputs& inputs, std::size_t& cursor) override {
    while (cursor < inputs.rows.size()) {
      const TeamRow& row = inputs.rows[cursor];
      // The cursor moves on before the match is tried, so the next call resumes after the returned
      // row and not on it.
      ++cursor;
      for (std::size_t r = 0; r < record_teams_.size(); ++r) {
        if (record_teams_[r] != row.team) continue;
        // Teams count from 1. The layout leaves out empty rows, so team 0 does not arrive here and
        // the index cannot wrap.
        const std::size_t index = row.team - 1;
        // The first field is the position among the record teams, not the row's. The sums with
        // 0x5000 and 8 are made-up values that show which team an item was built for.
        return TeamDrawItem{r,
                            0x5000 + row.team,
                            row.x,
                            row.y,
                            inputs.caller_values[index],
                            inputs.displayed[index],
                            sim::surviving_team_health(*inputs.snapshot, static_cast<std::uint8_t>(row.team)),
                            row.team + 8};
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<std::uint32_t> record_teams_;
};

struct Engine {
  sim::ActorSlotArray slots{};
  sim::ActorTableTrailer trailer{};
  std::vector<std::uint32_t> team_list{1, 2, 3};
  Engine() {
    // All slots are vacated first, then filled at eight per team, so slot 8 opens team 2.
    for (sim::MatchActorSlot& s : slots) s = sim::vacant_actor_slot();
    slots[0] = sim::new_actor_slot(1, 1, 60, 0, 0);
    // A negative health does not reduce the team's total: the item for team 1 expects 60, not 56.
    slots[1] = sim::new_actor_slot(1, 2, -4, 0, 0);
    slots[8] = sim::new_actor_slot(2, 1, 35, 0, 0);
    slots[16] = sim::new_actor_slot(3, 1, 70, 0, 0);
  }
  TeamListSource source() const {
    TeamListSource s;
    // Slots and trailer go in by address, so the engine must outlive the source and any use of it.
    s.slots = &slots;
    s.trailer = &trailer;
    s.team_sizes = {2, 1, 1, 0, 0, 0};
    s.team_list = team_list;
    s.displayed = {kUnit, kUnit / 2, kUnit / 4, 0, 0, 0};
    s.configuration_byte = 9;
    return s;
  }
};

TEST(EngineTeamList, ItemsComeFromTheRowIteratorInOrder) {
  const Engine engine;
  // Records in the order 3, 1 prove that items follow the rows: team 1 comes first although its
  // record index is 1.
  RecordRows rows({3, 1});  // team 2 has no record and is skipped
  TeamListCaller caller;
  caller.flags = 1;
  caller.first_word = 0x1234;
  caller.last_word = 77;
  const std::array<std::int32_t, 6> values = {10, 20, 30, 40, 50, 60};
  const TeamListView view = team_list_view(engine.source(), caller, 0xCAFE, 5, values, rows);
  EXPECT_EQ(view.items, (std::vector<TeamDrawItem>{{1, 0x5001, 0, -3 * kUnit, 10, kUnit, 60, 9},
                                                   {0, 0x5003, 0, -kUnit, 30, kUnit / 4, 70, 11}}));
  EXPECT_EQ(view.shown, 1u);
  EXPECT_EQ(view.caller_last_word, 77u);
  EXPECT_EQ(view.configuration_byte, 9);
  EXPECT_EQ(view.value, 0xCAFEu);
  EXPECT_EQ(view.caller, caller);
  EXPECT_EQ(view.caller_flag, 1);
  // The low byte of 0x1234.
  EXPECT_EQ(view.caller_first_byte, 0x34);
  EXPECT_EQ(view.byte, 5);
}

TEST(EngineTeamList, CallerWordsAndTheGravitySign) {
  Engine engine;
  RecordRows none({});
  const std::array<std::int32_t, 6> values{};
  struct Case {
    std::uint8_t flags;
    std::uint32_t first_word;
    std::int32_t gravity;
    std::uint32_t shown;
    std::uint8_t gravity_sign;
  };
  // Being shown takes both bit 0 of the flags and a nonzero first word: the first case lacks the
  // word, the second the bit. The configuration byte is passed on only when shown. The sign reads
  // 0 for negative, 1 for zero and 2 for positive gravity.
  for (const Case& c : {Case{1, 0, 100, 0, 2}, Case{2, 5, 0, 0, 1}, Case{3, 5, -1, 1, 0}}) {
    engine.trailer.entry_context.force_y = c.gravity;
    TeamListCaller caller;
    caller.flags = c.flags;
    caller.first_word = c.first_word;
    const TeamListView view = team_list_view(engine.source(), caller, 0, 0, values, none);
    EXPECT_TRUE(view.items.empty());
    EXPECT_EQ(view.shown, c.shown);
    EXPECT_EQ(view.configuration_byte, c.shown == 1 ? 9 : 0);
    EXPECT_EQ(view.caller_flag, c.flags & 1);
    EXPECT_EQ(view.gravity_sign, c.gravity_sign);
  }
}

}  // namespace
}  // namespace zk::engine
