/*
 * These tests run carry_inventory on tables whose slots can be told apart and check both its
 * outcomes: a changed copy of the table, or the one refusal text. marked_table builds the starting
 * stock and entry_of builds an entry with one repeated value. flat lays a table out as a single
 * byte run, so the test of the replaced slots can check positions that cross slot borders. The
 * refusal test walks a list of inputs that each break a rule of the assignment or the inventory.
 */
#include "zk/series_inventory/inventory_carry_over.h"

#include <gtest/gtest.h>

#include <vector>

namespace zk::series_inventory {
namespace {

// Every byte of slot s is 100 + s, so that a changed slot is seen.
StockTable marked_table() {
  StockTable table{};
  for (std::size_t slot = 0; slot < kStockSlots; ++slot)
    table[slot].fill(static_cast<std::uint8_t>(100 + slot));
  return table;
}

app::InventoryEntry entry_of(std::uint64_t team, std::uint8_t stock) {
  app::InventoryEntry entry{.team_id = app::TeamId{team}, .stock = {}};
  entry.stock.fill(stock);
  return entry;
}

// The 294 bytes of the table in slot order.
std::vector<std::uint8_t> flat(const StockTable& table) {
  std::vector<std::uint8_t> bytes;
  for (const SlotStock& slot : table) bytes.insert(bytes.end(), slot.begin(), slot.end());
  return bytes;
}

TEST(CarryInventory, EachTeamsStockReplacesItsSlotOnly) {
  const StockTable table = marked_table();
  // Slots 0 and 3 leave untouched slots between and after them, so a write that runs past its slot
  // shows up.
  const SlotAssignment assignment[] = {{app::TeamId{10}, 0}, {app::TeamId{20}, 3}};
  // Listed in another order than the assignment.
  const app::InventoryEntry inventory[] = {entry_of(20, 5), entry_of(10, 2)};
  const auto carried = carry_inventory(table, assignment, inventory);
  ASSERT_TRUE(carried) << carried.error();
  const std::vector<std::uint8_t> bytes = flat(*carried);
  const std::vector<std::uint8_t> before = flat(table);
  ASSERT_EQ(bytes.size(), 294u);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // At 49 bytes per slot, slot 0 covers bytes 0 to 48 and slot 3 starts at 3 × 49 = 147 and ends
    // at 195.
    if (i <= 48) {
      EXPECT_EQ(bytes[i], 2) << i;
    } else if (i >= 147 && i <= 195) {
      EXPECT_EQ(bytes[i], 5) << i;
    } else {
      EXPECT_EQ(bytes[i], before[i]) << i;
    }
  }
}

TEST(CarryInventory, AnEmptyAssignmentKeepsTheTable) {
  const StockTable table = marked_table();
  const auto carried = carry_inventory(table, {}, {});
  ASSERT_TRUE(carried);
  EXPECT_EQ(*carried, table);
}

TEST(CarryInventory, MismatchedSlotsAreRefused) {
  struct Case {
    const char* what;
    std::vector<SlotAssignment> assignment;
    std::vector<app::InventoryEntry> inventory;
  };
  std::vector<SlotAssignment> seven;
  std::vector<app::InventoryEntry> seven_entries;
  for (std::uint64_t t = 1; t <= 7; ++t) {
    // The modulo keeps slots in range: team 7 gets (7 - 1) % 6 = 0, the slot of team 1.
    seven.push_back({app::TeamId{t}, static_cast<std::uint32_t>((t - 1) % kStockSlots)});
    seven_entries.push_back(entry_of(t, 1));
  }
  const Case cases[] = {
      {"seven teams", seven, seven_entries},
      {"slot 6", {{app::TeamId{1}, 6}}, {entry_of(1, 1)}},
      {"two teams in slot 2", {{app::TeamId{1}, 2}, {app::TeamId{2}, 2}}, {entry_of(1, 1), entry_of(2, 1)}},
      {"one team twice", {{app::TeamId{1}, 0}, {app::TeamId{1}, 1}}, {entry_of(1, 1), entry_of(1, 1)}},
      {"fewer entries than teams", {{app::TeamId{1}, 0}, {app::TeamId{2}, 1}}, {entry_of(1, 1)}},
      {"an entry of another team",
       {{app::TeamId{1}, 0}, {app::TeamId{2}, 1}},
       {entry_of(1, 1), entry_of(3, 1)}},
      {"an entry twice", {{app::TeamId{1}, 0}, {app::TeamId{2}, 1}}, {entry_of(1, 1), entry_of(1, 2)}},
  };
  for (const Case& c : cases) {
    const auto carried = carry_inventory(marked_table(), c.assignment, c.inventory);
    ASSERT_FALSE(carried) << c.what;
    // The sentence is spelled out instead of using kInventorySlotsMismatch, so changing the
    // constant's wording fails here.
    EXPECT_EQ(carried.error(), "The completed inventory does not match the retained physical team slots.")
        << c.what;
  }
}

}  // namespace
}  // namespace zk::series_inventory
