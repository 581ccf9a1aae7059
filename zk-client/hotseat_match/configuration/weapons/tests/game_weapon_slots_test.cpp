/*
 * Checks the weapon slot lookups against a separately written copy of the table. The first test
 * walks that copy, looks up each slot by number and compares names, descriptor, base slot and
 * scheme row, then goes back from the scheme row to the slot. The second covers what a walk over
 * single rows cannot show: slot 0 is a blank entry, and no two scheme rows lead to the same slot.
 * The last one pins the index limits past which the lookups abort.
 */
#include "zk/weapons/game_weapon_slots.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

namespace zk::weapons {
namespace {

// The table as written down for the weapon slots: short and long name, kind, subkind, mode, base slot
// (0: none) and scheme row (-1: none).
struct SlotRow {
  std::uint8_t slot;
  std::string_view short_name;
  std::string_view long_name;
  std::int32_t kind, subkind, mode;
  std::uint8_t base;
  // Signed so that -1 fits. Test it before casting to std::size_t, where -1 would turn into a huge
  // index.
  int row;
};

// Slots run from 1 to 48 without gaps. A surplus row does not compile, but a forgotten one leaves
// a zeroed entry at the end; that entry claims scheme row 0 for slot 0 and makes the first test
// fail.
constexpr std::array<SlotRow, 48> kRows = {{
    {1, "Bazooka", "Bazooka", 1, 3, 2, 0, 0},
    {2, "Homing Missile", "Homing Missile", 1, 7, 2, 0, 1},
    {3, "Mortar", "Mortar", 1, 3, 2, 0, 33},
    {4, "Homing Pigeon", "Homing Pigeon", 1, 7, 2, 0, 35},
    {5, "Grenade", "Grenade", 1, 2, 2, 0, 2},
    {6, "Cluster Bomb", "Cluster Bomb", 1, 2, 2, 0, 3},
    {7, "Banana Bomb", "Banana Bomb", 1, 2, 2, 0, 4},
    {8, "Homing Cluster", "Homing Cluster Bomb", 1, 2, 2, 0, 6},
    {9, "Shotgun", "Shotgun", 1, 5, 1, 0, 8},
    {10, "Handgun", "Handgun", 1, 6, 1, 0, 9},
    {11, "Uzi", "Uzi", 1, 1, 1, 0, 10},
    {12, "Minigun", "Minigun", 1, 4, 1, 0, 11},
    {13, "Fire Punch", "Fire Punch", 4, 1, 30, 0, 12},
    {14, "Zorudi Vado", "Zorudi Vado", 4, 3, 66, 0, 13},
    {15, "Kamikaze", "Kamikaze", 4, 4, 500, 0, 14},
    {16, "Prod", "Prod", 4, 8, 0, 0, 25},
    {17, "Dynamite", "Dynamite", 2, 0, 2, 0, 15},
    {18, "Mine", "Mine", 2, 0, 1, 0, 16},
    {19, "Sheep", "Sheep", 2, 0, 2, 0, 30},
    {20, "Super Sheep", "Super Sheep", 2, 0, 2, 19, 36},
    {21, "Air Strike", "Air Strike", 3, 0, 500, 0, 18},
    {22, "Homing Strike", "Homing Air Strike", 3, 0, 499, 0, 19},
    {23, "Napalm Strike", "Napalm Strike", 3, 70, 501, 0, 20},
    {24, "Mail Strike", "Mail Strike", 3, 200, 502, 0, 21},
    {25, "Blow Torch", "Blow Torch", 4, 11, 15, 0, 34},
    {26, "Pneumatic Drill", "Pneumatic Drill", 4, 7, 15, 0, 23},
    {27, "Girder", "Girder", 4, 16, 0, 0, 22},
    {28, "Baseball Bat", "Baseball Bat", 4, 2, 30, 0, 24},
    {29, "Zedid Uziv", "Zedid Uziv", 4, 5, 0, 0, 27},
    {30, "Bungee", "Bungee", 4, 6, 0, 0, 28},
    {31, "Parachute", "Parachute", 4, 12, 0, 0, 29},
    {32, "Teleport", "Teleport", 4, 10, 0, 0, 26},
    {33, "Dudiv Adered", "Dudiv Adered Bomb", 1, 2, 2, 0, 37},
    {34, "Holy Grenade", "Vare Vade-Zerorid", 1, 2, 2, 0, 5},
    {35, "Salvation Army", "Salvation Army", 2, 0, 2, 19, -1},
    {36, "MB Bomb", "MB Bomb", 3, 260, 0, 0, -1},
    {37, "Petrol Bomb", "Petrol Bomb", 1, 2, 2, 0, 7},
    {38, "Ming Vase", "Priceless Ming Vase", 2, 0, 2, 0, 17},
    {39, "Sheep Strike", "Confused Sheep Strike", 3, 0, 508, 0, -1},
    {40, "Carpet Bomb", "Tobble's Carpet Bomb", 3, 0, 510, 0, -1},
    {41, "Mad Cow", "Mad Cow", 2, 1, 2, 19, 31},
    {42, "Old Woman", "Old Woman", 2, 0, 2, 19, 32},
    {43, "Cloned Sheep", "Cloned Sheep", 2, 1, 2, 19, -1},
    {44, "Donkey", "Concrete Donkey", 3, 0, 0, 0, -1},
    {45, "Skip Go", "Skip Go", 4, 14, 0, 0, -1},
    {46, "Surrender", "Surrender", 4, 13, 0, 0, -1},
    {47, "Nuclear Bomb", "Nuclear Bomb", 4, 15, 64, 0, -1},
    // The long name of slot 48 is not compared here: the format library's table holds another one.
    {48, "Magic Bullet", "", 1, 7, 2, 0, -1},
}};

TEST(GameWeaponSlots, EveryRowHoldsItsNamesDefaultsBaseSlotAndSchemeRow) {
  for (const SlotRow& r : kRows) {
    SCOPED_TRACE(r.slot);
    const GameWeaponSlot s = game_weapon_slot(r.slot);
    EXPECT_EQ(s.slot, r.slot);
    EXPECT_EQ(s.short_name, r.short_name);
    EXPECT_EQ(game_slot_short_name(r.slot), r.short_name);
    if (!r.long_name.empty()) {
      EXPECT_EQ(s.long_name, r.long_name);
    }
    // The extra parentheses keep the preprocessor from splitting the braced descriptor at its
    // commas into several macro arguments.
    EXPECT_EQ(s.descriptor(), (GameWeaponDescriptor{r.kind, r.subkind, r.mode}));
    EXPECT_EQ(s.base_slot, r.base == 0 ? std::nullopt : std::optional<std::uint8_t>(r.base));
    EXPECT_EQ(s.has_scheme_row, r.row >= 0);
    if (r.row >= 0) {
      EXPECT_EQ(s.scheme_row, r.row);
      // Closes the round trip: Mortar is slot 3 with scheme row 33, so row 33 has to lead back to
      // slot 3.
      EXPECT_EQ(game_slot_of_scheme_row(static_cast<std::size_t>(r.row)), r.slot);
    }
  }
}

TEST(GameWeaponSlots, RowZeroIsEmptyAndEverySchemeRowFeedsExactlyOneSlot) {
  // Slot 0 is a valid argument here and yields a blank entry, whereas game_slot_short_name aborts
  // on it.
  const GameWeaponSlot none = game_weapon_slot(0);
  EXPECT_TRUE(none.short_name.empty());
  EXPECT_TRUE(none.long_name.empty());
  EXPECT_EQ(none.descriptor(), GameWeaponDescriptor{});
  EXPECT_FALSE(none.has_scheme_row);
  EXPECT_FALSE(none.base_slot.has_value());

  std::set<std::uint8_t> slots;
  for (std::size_t row = 0; row < kSchemeRowCount; ++row) slots.insert(game_slot_of_scheme_row(row));
  // The set drops duplicates, so its size reaches the row count only if no slot was returned
  // twice.
  EXPECT_EQ(slots.size(), kSchemeRowCount);
  // The rows are not in slot order.
  EXPECT_EQ(game_slot_of_scheme_row(33), 3);
  // The neighbouring rows 4 and 6 lead to slots 7 and 8, so a slot cannot be computed from its row
  // by an offset.
  EXPECT_EQ(game_slot_of_scheme_row(5), 34);
  // The ten slots without a scheme row.
  for (const std::uint8_t slot : std::initializer_list<std::uint8_t>{35, 36, 39, 40, 43, 44, 45, 46, 47, 48})
    EXPECT_EQ(slots.count(slot), 0u) << int(slot);
}

// Each call runs in a child process that has to die with a matching message. The text is a regular
// expression, hence the escaped dots. The arguments sit just past the limits: 49 after slot 48, 38
// after row 37, and 0 below the first named slot.
TEST(GameWeaponSlotsDeathTest, SlotsOutsideTheTableAndTheNameOfSlotZeroAreBrokenInvariants) {
  EXPECT_DEATH((void)game_weapon_slot(49), "at most 48");
  EXPECT_DEATH((void)game_slot_short_name(0), "1 \\.\\.= 48");
  EXPECT_DEATH((void)game_slot_short_name(49), "1 \\.\\.= 48");
  EXPECT_DEATH((void)game_slot_of_scheme_row(38), "at most 37");
}

}  // namespace
}  // namespace zk::weapons
