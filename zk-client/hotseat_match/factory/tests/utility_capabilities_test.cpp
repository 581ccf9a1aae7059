// The capability records the turn settlement's weapon table is given: with them a tumbet that holds
// Skip Go or Surrender passes the utility check the end of its turn runs; without them (as the
// preparation used to build the table) the check fails with "The retained utility descriptor
// changed." and the tick with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zk/engine/inventory_actions.h"
#include "zk/factory/turn_services.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

TEST(UtilityCapabilities, TheSettlementsTableLetsAHeldUtilityPassItsCheck) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 1);
  recipe.starting_inventory[engine::kSkipGoWeapon] = 1;
  recipe.starting_inventory[engine::kSurrenderWeapon] = 1;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const configuration::MatchConfiguration& configuration = prepared->configuration;
  const std::vector<engine::InventoryWeaponDescriptor> descriptors =
      configured_weapon_descriptors(configuration);
  const std::vector<engine::WeaponCapability> capabilities = configured_weapon_capabilities(configuration);
  ASSERT_EQ(capabilities.size(), configuration.descriptor.size());
  EXPECT_EQ(capabilities[engine::kSkipGoWeapon],
            (engine::WeaponCapability{engine::kUtilityFamily, engine::kSkipGoKind, 0}));
  EXPECT_EQ(capabilities[engine::kSurrenderWeapon],
            (engine::WeaponCapability{engine::kUtilityFamily, engine::kSurrenderKind, 0}));
  const std::vector<std::int32_t> words(capabilities.size(), 0);

  for (const std::uint32_t utility : {engine::kSkipGoWeapon, engine::kSurrenderWeapon}) {
    SCOPED_TRACE(utility);
    std::size_t row = descriptors.size();
    for (std::size_t n = 0; n < descriptors.size(); ++n) {
      if (descriptors[n].id == utility) row = n;
    }
    ASSERT_LT(row, descriptors.size());
    engine::EngineInventory inventory;
    inventory.actor_controls[0].selection_present = 1;
    inventory.actor_controls[0].selected_weapon = static_cast<std::uint32_t>(row);
    engine::InventoryContext context;
    context.control = &inventory;
    context.slot = 0;
    // The table as the preparation now builds it.
    context.weapons = engine::InventoryWeaponTable{descriptors, capabilities, words};
    const auto checked = engine::check_utility_selection(context);
    ASSERT_TRUE(checked.has_value()) << checked.error().message();
    EXPECT_EQ(checked->surrender, utility == engine::kSurrenderWeapon ? 1 : 0);
    // The descriptors alone, as before.
    context.weapons = engine::InventoryWeaponTable{descriptors, {}, {}};
    EXPECT_EQ(engine::check_utility_selection(context).error().message(),
              engine::kUtilityDescriptorChangedText);
  }
}

}  // namespace
}  // namespace zk::factory
