// The carry-over checks compare each team and slot with the ones before it: at most six of each.
#include "zk/series_inventory/inventory_carry_over.h"

#include <algorithm>

namespace zk::series_inventory {

std::expected<StockTable, std::string> carry_inventory(const StockTable& table,
                                                       std::span<const SlotAssignment> assignment,
                                                       std::span<const app::InventoryEntry> inventory) {
  const auto mismatch = [] { return std::unexpected(std::string(kInventorySlotsMismatch)); };
  if (assignment.size() > kStockSlots || assignment.size() != inventory.size()) return mismatch();
  for (std::size_t i = 0; i < assignment.size(); ++i) {
    if (assignment[i].slot >= kStockSlots) return mismatch();
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
      if (assignment[earlier].slot == assignment[i].slot ||
          assignment[earlier].team_id == assignment[i].team_id)
        return mismatch();
    }
  }
  // As many entries as teams, each naming a team and none twice: every team has exactly one entry.
  for (std::size_t i = 0; i < inventory.size(); ++i) {
    if (std::ranges::find(assignment, inventory[i].team_id, &SlotAssignment::team_id) == assignment.end())
      return mismatch();
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
      if (inventory[earlier].team_id == inventory[i].team_id) return mismatch();
    }
  }
  StockTable carried = table;
  for (const SlotAssignment& team : assignment) {
    const auto entry = std::ranges::find(inventory, team.team_id, &app::InventoryEntry::team_id);
    carried[team.slot] = entry->stock;
  }
  return carried;
}

}  // namespace zk::series_inventory
