// The cluster layer of a match prepared from the fixture game folder: the engine's terrain keeps
// the theme's cluster terrain as its staged copy (the material plane that starts as the collision
// plane, the indexed plane in palette slots, the soil tile and the grass slot), the same record the
// resources' cluster landscape was filled from, so a blast of any power can be staged in it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "preparation_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/preparation/match_preparation.h"
#include "zk/terrain_source/blast_staging.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::preparation {
namespace {

TEST(PreparedClusterLayer, TheMatchTerrainKeepsTheThemesClusterTerrain) {
  const test::PreparationFolder folder;
  auto prepared = prepare_local_match(test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const terrain_source::TerrainSource& terrain = prepared->engine().terrain;
  ASSERT_TRUE(terrain_source::holds_blast_material(terrain));
  const terrain_source::TerrainSource& layer = *terrain.staged;
  ASSERT_TRUE(prepared->resources().cluster_landscape.has_value());
  const resources::ClusterLandscape& landscape = *prepared->resources().cluster_landscape;
  EXPECT_EQ(layer.identity, landscape.theme_digest);
  EXPECT_EQ(layer.palette, landscape.palette);
  EXPECT_EQ(layer.flag, landscape.grass);
  ASSERT_NE(landscape.soil, nullptr);
  EXPECT_EQ(layer.resources->soil, *landscape.soil);
  // The material behind the terrain starts as the terrain itself.
  EXPECT_TRUE(std::ranges::equal(layer.plane(), terrain.plane()));
  EXPECT_EQ(layer.second_plane.size(), std::size_t{1920} * 696);

  // A blast of power 100 in the middle of the landscape is staged in all three planes.
  terrain_source::TerrainCheckpoint copy = terrain_source::checkpoint_terrain(terrain);
  terrain_source::BlastPlanes planes = terrain_source::blast_planes_of(copy);
  const auto staged = terrain_source::stage_blast_planes(planes, terrain, 960 << 16, 500 << 16, 100);
  ASSERT_TRUE(staged.has_value()) << staged.error().message();
  EXPECT_FALSE(*terrain_source::plane_pixel_solid(terrain, copy.plane, 960, 500));
}

}  // namespace
}  // namespace zk::preparation
