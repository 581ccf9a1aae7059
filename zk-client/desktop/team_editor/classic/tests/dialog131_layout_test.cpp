// The team dialog's built-in control rectangles: every row of the table, and the crash path of an id
// the table does not hold.
#include "zk/team_frontend/dialog131_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zk::team_frontend {
namespace {

// Pairs an id with its rectangle, given as left, top, width and height in dialog units.
struct Row {
  std::int32_t id;
  Dialog131Rect rect;
};

// The whole table, written out row by row as the team editor expects it.
const std::vector<Row> kExpected = {
    {2, {130, 112, 73, 18}},    {3, {217, 112, 73, 18}},     {1006, {5, 11, 74, 14}},
    {1007, {5, 40, 74, 14}},    {1008, {5, 56, 74, 14}},     {1009, {5, 72, 74, 14}},
    {1010, {5, 88, 74, 14}},    {1011, {5, 104, 74, 14}},    {1012, {5, 120, 74, 14}},
    {1013, {5, 136, 74, 14}},   {1014, {5, 152, 74, 14}},    {1015, {138, 17, 151, 10}},
    {1016, {138, 35, 146, 10}}, {1023, {129, 133, 161, 32}}, {1027, {148, 83, 125, 87}},
    {1028, {1, 1, 101, 28}},    {1029, {106, 1, 213, 70}},   {1030, {1, 30, 101, 139}},
    {1031, {144, 73, 133, 29}}, {1061, {290, 30, 20, 20}},   {1063, {112, 30, 20, 20}},
    {1064, {112, 10, 20, 20}},  {1127, {115, 51, 192, 15}},  {1222, {82, 11, 16, 14}},
    {1223, {82, 40, 16, 14}},   {1224, {82, 56, 16, 14}},    {1225, {82, 72, 16, 14}},
    {1226, {82, 88, 16, 14}},   {1227, {82, 104, 16, 14}},   {1228, {82, 120, 16, 14}},
    {1229, {82, 136, 16, 14}},  {1230, {82, 152, 16, 14}},   {-1, {126, 107, 169, 62}},
};

TEST(Dialog131Layout, EveryControlHasItsBuiltInRectangle) {
  for (const Row& row : kExpected) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(dialog131_control_rect(row.id), row.rect);
  }
}

// The equal size and the membership test leave one gap, a duplicate that hides a missing id; the
// lookup of each row in the test above closes it.
TEST(Dialog131Layout, TheTableHoldsExactlyTheseControls) {
  EXPECT_EQ(dialog131_controls().size(), kExpected.size());
  for (const Dialog131Control& control : dialog131_controls()) {
    SCOPED_TRACE(control.control_id);
    bool listed = false;
    for (const Row& row : kExpected) listed = listed || row.id == control.control_id;
    EXPECT_TRUE(listed);
  }
}

// For k = 3, ids 1010 and 1226 both stand at 40 + 48 = 88. Ids 1006 and 1222, at 11, are not part
// of this run.
TEST(Dialog131Layout, TheTumbetRowsStandSixteenUnitsApart) {
  for (std::int32_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(dialog131_control_rect(1007 + k), (Dialog131Rect{5, 40 + 16 * k, 74, 14}));
    EXPECT_EQ(dialog131_control_rect(1223 + k), (Dialog131Rect{82, 40 + 16 * k, 16, 14}));
  }
}

TEST(Dialog131LayoutDeathTest, AnotherIdReachesTheCrashPath) {
  // These ids lie right beside valid ones: 1005 before 1006, 1017 after 1016, 1062 between 1061
  // and 1063, 1231 after 1230. Since -1 is a real entry, -2 is the negative case.
  for (const std::int32_t id : {0, 1, 4, 1005, 1017, 1062, 1231, -2}) {
    SCOPED_TRACE(id);
    // The lookup dies in a child process, so the loop can go on to the next id. The text is
    // matched against that process's error output.
    EXPECT_DEATH(static_cast<void>(dialog131_control_rect(id)), "selected dialog131 control ID");
  }
}

}  // namespace
}  // namespace zk::team_frontend
