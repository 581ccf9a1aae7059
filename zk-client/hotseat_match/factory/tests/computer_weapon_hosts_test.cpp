// The weapons the computer player offers itself: only those whose every command and aftermath
// reaches a host of the match, since nothing stands between its commands and the tick. The hosts
// the match has are read from their table, which grows as hosts are built.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "computer_player.h"
#include "zk/engine/weapon_commands.h"
#include "zk/factory/weapon_hosts.h"
#include "zk/sim/crater.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

weapons::ConfiguredWeapon weapon_with(std::uint8_t id, std::int32_t blast) {
  weapons::ConfiguredWeapon weapon;
  weapon.id = id;
  weapon.blast = blast;
  return weapon;
}

TEST(ComputerWeaponHosts, OnlyWeaponsTheMatchCarriesOutAreOffered) {
  struct Row {
    const char* name;
    weapons::ConfiguredWeapon weapon;
    bool material;
    bool hosted;
  };
  const std::int32_t strong = sim::kBackdropHolePower;
  const std::vector<Row> rows = {
      {"an ordinary blast", weapon_with(1, 50), false, true},
      // The table says whether the match has the Nuclear Bomb's host.
      {"the Nuclear Bomb's Fire", weapon_with(static_cast<std::uint8_t>(engine::kNuclearBombWeapon), 0), true,
       weapon_host_row(WeaponHost::kNuclearBomb)->hosted},
      {"a strong blast without the material plane", weapon_with(1, strong), false, false},
      {"a strong blast with the material plane", weapon_with(1, strong), true,
       weapon_host_row(WeaponHost::kStrongBlast)->hosted},
      {"just below a strong blast", weapon_with(1, strong - 1), false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(computer_weapon_hosted(row.weapon, row.material), row.hosted);
  }
}

}  // namespace
}  // namespace zk::factory
