#include "zk/engine/ammunition.h"

#include "zk/engine/actor_modes.h"

namespace zk::engine {

bool charge_selected_weapon(EngineInventory& inventory, std::size_t team) noexcept {
  if (team >= kInventoryTeams) return false;
  const std::size_t selected = inventory.team_weapon[team];
  if (selected >= kInventoryWeapons) return false;
  const InventoryWeapon& weapon = inventory.weapons[selected];
  if (weapon.present == 0 || weapon.weapon_index >= kInventoryWeapons) return false;
  return charge_unit(inventory.ammo[weapon.weapon_index][team]);
}

}  // namespace zk::engine
