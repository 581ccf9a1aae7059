// The committed identities of a few fixed requests built on the fixture theme.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "generation_stage_support.h"
#include "terrain_pipeline_fixture.h"
#include "zk/terrain/terrain_pipeline.h"

namespace zk::terrain {
namespace {

using fixtures::TerrainPipeline;

// Identities of fixed requests on the fixture theme, as the generator makes them now. A change here
// means every saved and shared landscape of these requests would change too.
TEST_F(TerrainPipeline, GoldenFixtureIdentities) {
  struct Case {
    std::uint32_t kind;
    std::uint32_t shape_seed;
    std::uint8_t amount;
    std::string_view identity;
  };
  const Case cases[] = {
      {0, 0x0001E240, 60, "572774a73eb5cb8adea32ade88b153b6170d7b3b3e4537e271e3c037e89d6cf9"},
      {0, 0x2283EC55, 100, "bfa46c7d0dcd3c88d7cbf2f23753b1cf36214368e9112757df836f28e606bbab"},
      {1, 0, 40, "e365472265e7694601dca15237891b8240a55368666f82d32670f041a1a27cb5"},
      {2, 0x12345678, 0, "6c989fe4ebccef2f09ab70938f68c04013c921aab0330d8f59797049e0262451"},
      {4, 0x0001E240, 0, "a3a898e56ebc6397c42659f2325476bbbbba7b5c5878ce67556c22ad49252f4f"},
  };
  for (const Case& c : cases) {
    TerrainBuildRequest r = request(c.kind, c.shape_seed);
    r.object_amount = c.amount;
    if (c.kind == 1) r.drawing = drawing();
    auto built = build_terrain(*store_, r);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    EXPECT_EQ(stage_support::hex(built->identity), c.identity)
        << "kind " << c.kind << " seed " << c.shape_seed;
  }
}

}  // namespace
}  // namespace zk::terrain
