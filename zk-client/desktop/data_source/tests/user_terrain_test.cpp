// The user-terrain slot: an adoption replaces the held terrain outside a match and is refused while
// one runs or is prepared; the slot is emptied only when no match runs.
#include "zk/data_source/user_terrain.h"

#include <gtest/gtest.h>

namespace zk::data_source {
namespace {

std::shared_ptr<const std::vector<std::uint8_t>> bytes(std::uint8_t fill) {
  return std::make_shared<const std::vector<std::uint8_t>>(4, fill);
}

TEST(UserTerrainSlot, AnAdoptionReplacesTheHeldTerrainOutsideAMatch) {
  DataSourceState state;
  ASSERT_TRUE(install_user_terrain(state, false, "UserTerrain/Selected.lnd", 1, bytes(1), nullptr));
  ASSERT_TRUE(install_user_terrain(state, false, "UserTerrain/Selected.lnd", 2, bytes(2), nullptr));
  EXPECT_EQ(state.user_terrain().terrain_cell, 2U);
  EXPECT_EQ((*state.user_terrain().landscape)[0], 2);

  const auto refused = install_user_terrain(state, true, "UserTerrain/Other.lnd", 3, bytes(3), nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Return to setup before replacing the match engine.");
  EXPECT_EQ(state.user_terrain().name, std::optional<std::string>("UserTerrain/Selected.lnd"));

  clear_selected_terrain_slot(state, true);
  EXPECT_TRUE(state.user_terrain().name.has_value());
  clear_selected_terrain_slot(state, false);
  EXPECT_FALSE(state.user_terrain().name.has_value());
  EXPECT_EQ(state.user_terrain().landscape, nullptr);
}

}  // namespace
}  // namespace zk::data_source
