// The one rule by which anything in the engine spends ammunition or a use counter: a unit is taken
// only from a count above 0. A count of 0 has nothing left and stays 0; a negative count is
// unlimited and stays as it is. Every site that charges a weapon, a tool or a pending shot goes
// through charge_unit, so that no site can turn an empty count into an unlimited one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zk::engine {

struct EngineInventory;

// Takes one unit from `count` when it is above 0; true when a unit was taken.
[[nodiscard]] constexpr bool charge_unit(std::int32_t& count) noexcept {
  if (count <= 0) return false;
  --count;
  return true;
}

// Charges one unit of the weapon a team (0..5) has selected: the selected weapon slot must be a
// slot of the weapon table (0..48) whose entry is present, and the entry's ammunition column
// (0..48) names the count in the ammunition table. True when a unit was taken; any other team,
// slot or column charges nothing.
[[nodiscard]] bool charge_selected_weapon(EngineInventory& inventory, std::size_t team) noexcept;

// Whether a team (0..5) has ammunition of the weapon it has selected: the same slot, entry and column
// as charge_selected_weapon, and a count that is not 0 (a negative count is unlimited).
[[nodiscard]] bool team_has_selected_ammunition(const EngineInventory& inventory, std::size_t team) noexcept;

}  // namespace zk::engine
