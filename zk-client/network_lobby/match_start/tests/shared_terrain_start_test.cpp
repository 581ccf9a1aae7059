// A host's own terrain through the real terrain pipeline: the host shares the terrain it generated,
// the Setup carries its record, and two copies of the game data prepare the same match from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network_start_fixture.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/view_assembly/running_match.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_pipeline.h"

namespace zk::network_start::shared_terrain_test {
namespace {

using preparation::test::PreparationFolder;

terrain::TerrainBuildRequest generated_request() {
  terrain::TerrainBuildRequest r;
  r.theme = std::string(testkit::kFixtureThemeFolder);
  r.water = "Data/Water/Blue";
  r.shape_seed = 0x0003E240;
  r.decoration_seed = 91;
  r.roughness_short = 40;
  r.roughness_long = 20;
  r.object_amount = 50;
  return r;
}

TEST(SharedTerrainStart, TwoCopiesOfTheGameDataPrepareTheSameMatchFromTheHostsRecord) {
  PreparationFolder host;
  PreparationFolder member;
  const terrain::TerrainBuildRequest request = generated_request();
  auto built = terrain::build_terrain(*host.store, request);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  const auto share = network_terrain::share_selected_terrain(&request, *built->encoded, *host.store);
  ASSERT_TRUE(share.has_value()) << share.error();

  network_lobby::NetworkSetup setup = test::host_setup(host);
  setup.landscape_path = share->landscape_path;
  setup.landscape_digest = share->landscape_digest;
  setup.terrain_record = share->record;
  const auto bytes = network_lobby::encode_setup_message(setup);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  const auto received = network_lobby::decode_setup_message(*bytes);
  ASSERT_TRUE(received.has_value()) << received.error();

  const network_terrain::PipelineTerrainRegeneration generator;
  std::vector<replay::Sha256Digest> digests;
  network_lobby::TerrainRecord other = share->record;
  other.request_word_1 += 1;
  for (const PreparationFolder* folder : {&host, &member}) {
    // Another record in between, so that each copy generates the landscape from its own data.
    ASSERT_TRUE(network_terrain::regenerate_terrain(other, *folder->store).has_value());
    test::FixtureDraftRebuild draft;
    const NetworkMatchServices services{draft, generator};
    auto started = start_network_match(*received, folder->store, services);
    ASSERT_TRUE(started.has_value()) << started.error();
    EXPECT_EQ(started->runtime->prepared().resources().source.landscape_digest, share->landscape_digest);
    digests.push_back(started->initial_digest);
  }
  EXPECT_EQ(digests[0], digests[1]);
}

}  // namespace
}  // namespace zk::network_start::shared_terrain_test
