// The hand-over of the weapons a team kept at the end of a round into the stock table of the next
// setup (stockpiling): each team's retained stock replaces the stock of its physical slot.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zk/app/round_series.h"

namespace zk::series_inventory {

inline constexpr std::size_t kStockSlots = 6;

using SlotStock = std::array<std::uint8_t, app::kInventorySlots>;
// The per-slot weapon stock of a setup: slot s is row s, 49 stock bytes per slot.
using StockTable = std::array<SlotStock, kStockSlots>;

inline constexpr std::string_view kInventorySlotsMismatch =
    "The completed inventory does not match the retained physical team slots.";

// One team of the next setup and the physical slot it plays in.
struct SlotAssignment {
  app::TeamId team_id;
  // 0 to 5.
  std::uint32_t slot = 0;
  friend bool operator==(const SlotAssignment&, const SlotAssignment&) = default;
};

// `table` with the 49 stock bytes of every assigned team replaced by its retained entry; the slots of
// teams that are not assigned keep their stock. The assignment must hold at most six teams, as many
// as the inventory has entries, with slots up to 5 and no slot or team twice, and every entry must
// name an assigned team once: otherwise the text above, and the caller keeps its rules.
[[nodiscard]] std::expected<StockTable, std::string> carry_inventory(
    const StockTable& table, std::span<const SlotAssignment> assignment,
    std::span<const app::InventoryEntry> inventory);

}  // namespace zk::series_inventory
