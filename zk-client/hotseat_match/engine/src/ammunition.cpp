#include "zk/engine/ammunition.h"

#include "zk/engine/actor_modes.h"

namespace zk::engine {

namespace {

// The count of the team's selected weapon, or null when the team, the slot or the column is not one.
template <typename Inventory>
auto selected_count(Inventory& inventory, std::size_t team) noexcept -> decltype(&inventory.ammo[0][0]) {
  if (team >= kInventoryTeams) return nullptr;
  const std::size_t selected = inventory.team_weapon[team];
  if (selected >= kInventoryWeapons) return nullptr;
  const InventoryWeapon& weapon = inventory.weapons[selected];
  if (weapon.present == 0 || weapon.weapon_index >= kInventoryWeapons) return nullptr;
  return &inventory.ammo[weapon.weapon_index][team];
}

}  // namespace

bool charge_selected_weapon(EngineInventory& inventory, std::size_t team) noexcept {
  std::int32_t* count = selected_count(inventory, team);
  return count != nullptr && charge_unit(*count);
}

bool team_has_selected_ammunition(const EngineInventory& inventory, std::size_t team) noexcept {
  const std::int32_t* count = selected_count(inventory, team);
  return count != nullptr && *count != 0;
}

}  // namespace zk::engine
