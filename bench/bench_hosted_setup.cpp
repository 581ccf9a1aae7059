// The host's Setup prepared from its local setup (prepare_hosted_setup_match): the Setup built from
// the shell's files with the game files' digests, then its match prepared and started once in full
// as a member would, on the preparation tests' game folder (its files in the system's file cache)
// with two teams of three on its flat landscape and the seed from the in-memory seed store. It runs
// wherever it is called; when it takes more than 100 ms it must run on the preparation worker rather
// than on the UI thread inside a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

// The preparation tests' game folder: everything a match can ask for on flat ground. The benchmark
// links what these lines name, so they include that fixture's libraries too.
#include "preparation_fixture.h"
#include "zk/assets/asset_store.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/capabilities/match_capabilities.h"
#include "zk/capabilities/resource_capabilities.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/projectile_record.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/palette_registry.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/hotseat/hosted_setup.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/preparation/match_preparation.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/resources/sprite_groups.h"
#include "zk/shell/setup_rebuild.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/start_order/initial_world.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/weapons/weapon_configuration.h"

namespace bench_hosted_setup {
namespace {

using namespace zk;

shell::ShellState host_local_setup() {
  std::vector<testkit::TeamRecordContent> teams;
  for (int t = 1; t <= 2; ++t) {
    testkit::TeamRecordContent team;
    team.name = std::string("Team ").append(std::to_string(t));
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = std::string("T").append(std::to_string(t)).append("-").append(std::to_string(m + 1));
    teams.push_back(team);
  }
  shell::SessionSetup session;
  session.team_pool = testkit::write_team_pool(teams);
  session.pool_slots = {0, 1, -1, -1, -1, -1};
  session.options_file = testkit::write_default_option_scheme();
  session.weapons_file = testkit::write_playable_weapon_scheme();
  static const shell::LibraryPoolTeams pool_teams;
  auto state = shell::rebuild_session_setup(session, pool_teams);
  if (!state) std::abort();
  return *std::move(state);
}

// Written once per benchmark binary: the folder takes a while to write.
const preparation::test::PreparationFolder& host_folder() {
  static const preparation::test::PreparationFolder folder;
  return folder;
}

void BM_PrepareHostedSetup(benchmark::State& state) {
  const shell::ShellState shell = host_local_setup();
  hotseat::LocalMatchSettings settings;
  settings.landscape_path = std::string(testkit::kMatchLandscape);
  settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
  settings.tumbet_counts = {3, 3, 0, 0, 0, 0};
  hotseat::SeedStore seed;
  seed.next_match_seed = 4'242;
  const hotseat::ShellSessionSetupRebuild rebuild;
  const network_terrain::PipelineTerrainRegeneration terrain;
  hotseat::HostedSetupInputs inputs;
  inputs.shell = &shell;
  inputs.store = host_folder().store;
  inputs.settings = &settings;
  inputs.seed = &seed;
  for (auto _ : state) {
    auto hosted = hotseat::prepare_hosted_setup_match(inputs, {rebuild, terrain});
    if (!hosted) {
      state.SkipWithError(hosted.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(hosted->teams.data());
  }
}
BENCHMARK(BM_PrepareHostedSetup)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_hosted_setup
