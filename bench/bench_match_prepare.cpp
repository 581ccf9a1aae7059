// Hotseat match preparation speed from the fixture game folder (the files in the system's file
// cache): a landscape generated on the fixture theme (the terrain generation is part of each
// iteration), then the whole in-place preparation over it (initial world with its match resources,
// engine, tick services); and the same preparation on the worker with an equal earlier preparation
// in the cache. The teams start with the two weapons every match configures and the utilities; the
// fixture's masks image holds the footprints of those. Goal: at most 150 ms for the
// generated-terrain preparation. A start with background preparation off does the whole of it on
// the UI thread, the running match's assembly included; that must stay within 100 ms, or every
// start has to go to the worker.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/preparation/match_preparation.h"
#include "zk/preparation/preparation_worker.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/view_assembly/running_match.h"

namespace {

using namespace zk;

constexpr std::string_view kGeneratedLandscape = "Data/Land/Generated.lnd";

// The setup's team library and rules: the selected pool records in slot order, the option scheme's
// health and the weapon scheme's inventory.
class BenchSetupServices final : public configuration::SetupServices {
 public:
  formats::SetupRuleEffects rules{};
  std::expected<std::vector<configuration::SelectedPoolTeam>, std::string> select_pool_teams(
      const formats::TeamPool& pool,
      std::span<const std::int32_t, configuration::kMaxTeams> selection) const override {
    std::vector<configuration::SelectedPoolTeam> teams;
    for (std::size_t slot = 0; slot < selection.size(); ++slot) {
      if (selection[slot] < 0) continue;
      auto record = formats::team_pool_record(pool.bytes(), static_cast<std::uint32_t>(selection[slot]));
      if (!record) return std::unexpected(record.error().message());
      teams.push_back(
          {*record, static_cast<std::uint8_t>(slot), static_cast<std::uint32_t>(selection[slot])});
    }
    return teams;
  }
  configuration::SetupRulesResult resolve_setup_rules() const override { return rules; }
};

// Two teams of four from the test kit's writers.
preparation::MatchPreparationInputs bench_inputs(std::shared_ptr<const assets::AssetStore> store) {
  auto services = std::make_shared<BenchSetupServices>();
  preparation::MatchPreparationInputs inputs;
  configuration::ConfigurationSetup& setup = inputs.setup;
  setup.team_pool = *formats::retain_team_pool(testkit::write_numbered_team_pool(2));
  for (std::size_t t = 0; t < 2; ++t) {
    setup.team_entries.push_back(100 + t);
    setup.team_selection[t] = static_cast<std::int32_t>(t);
    setup.options.tumbets_per_team[t] = 4;
  }
  // The quick-start rules: no crates, mines or artillery.
  setup.option_scheme = *configuration::quick_start_option_scheme(100);
  const auto view = *setup.option_scheme->view();
  setup.option_projection.fields = formats::project_option_scheme(view, 0);
  setup.option_projection.scheme_identity = 1;
  setup.draft_option_scheme = 1;
  configuration::SetupWeaponScheme scheme;
  // The playable rows with no initial stock: the teams carry the Bazooka and the Grenade that every
  // match configures, and the utilities.
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  for (auto& row : rows) row[0] = 0;
  const std::vector<std::uint8_t> image = testkit::write_weapon_scheme(rows);
  std::copy(image.begin(), image.end(), scheme.image.begin());
  scheme.identity = 2;
  scheme.words = *formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  setup.weapon_scheme = scheme;
  setup.draft_weapon_scheme = 2;
  services->rules =
      formats::apply_setup_rule_effects(view, {}, formats::weapon_scheme_inventory(image, false));
  inputs.setup_services = std::move(services);
  inputs.archives = resources::MatchResourceRequest{std::string(kGeneratedLandscape),
                                                    std::string(testkit::kMatchSpriteArchive)};
  inputs.store = std::move(store);
  inputs.match_seed = 0x5EED;
  return inputs;
}

terrain::TerrainBuildRequest generation_request() {
  terrain::TerrainBuildRequest request;
  request.theme = "Data/Level/Fixture";
  request.water = "Data/Water/Blue";
  request.shape_seed = 0x0001E240;
  request.decoration_seed = 0x0001E240 ^ 0x5A5A5A5Au;
  request.roughness_short = 50;
  request.roughness_long = 30;
  request.object_amount = 60;
  return request;
}

struct Fixture {
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
  Fixture() {
    testkit::MatchDataFixture data = testkit::match_data_fixture();
    // The cluster terrain paints with a 256 × 256 soil tile of the theme.
    testkit::ImgSpec soil;
    soil.name = "soil";
    soil.has_palette = true;
    soil.palette = {120, 80, 40, 90, 60, 30};
    soil.width = 256;
    soil.height = 256;
    soil.pixels.assign(std::size_t{256} * 256, 1);
    data.level.set("soil.img", testkit::write_img(soil));
    for (const auto& [id, name] : {std::pair<std::uint32_t, const char*>{17, "wdrown.spr"},
                                   {545, "missile.spr"},
                                   {554, "grenade.spr"}})
      data.water.set(name, testkit::fixture_sprite(id));
    // Every match sprite the two weapons every match carries can ask for.
    for (std::uint32_t id = 0; id < 1024; ++id) {
      const auto path = resources::sprite_file_path(id);
      if (path && data.sprites.find(*path) == nullptr) data.sprites.set(*path, testkit::fixture_sprite(id));
    }
    // The profiles of the animals, strikes and special weapons that crates can bring, in the water
    // archive.
    const auto add_profiles = [&data](std::span<const resources::SpriteRequest> group) {
      for (const resources::SpriteRequest& r : group) data.water.set(r.path, testkit::fixture_sprite(r.id));
    };
    add_profiles(resources::animal_profile_group());
    for (std::uint8_t strike = 0; strike < 8; ++strike) add_profiles(resources::strike_profile_group(strike));
    for (const std::uint32_t slot : {17u, 18u, 34u, 38u, 48u}) {
      add_profiles(resources::special_weapon_profile_group(slot));
      add_profiles(resources::placed_explosive_profile_group(slot));
    }
    folder.add_match_data(data);
    store = std::make_shared<const assets::AssetStore>(
        *assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()));
  }
};

Fixture& fixture() {
  static Fixture made;
  return made;
}

// The generated landscape, then its preparation in place.
void BM_PrepareGeneratedMatch(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto built = terrain::build_terrain(*f.store, generation_request());
    if (!built) {
      state.SkipWithError(built.error().message().c_str());
      return;
    }
    preparation::MatchPreparationInputs inputs = bench_inputs(f.store);
    inputs.preloaded_landscape.emplace(std::string(kGeneratedLandscape), built->encoded);
    auto prepared = preparation::prepare_hotseat_match(inputs);
    if (!prepared) {
      state.SkipWithError(prepared.error().c_str());
      return;
    }
    const engine::MatchEngine* match = &prepared->engine();
    benchmark::DoNotOptimize(match);
  }
}
BENCHMARK(BM_PrepareGeneratedMatch)->Unit(benchmark::kMillisecond);

// What a start with background preparation off does on the UI thread: the in-place preparation of
// the generated landscape and the running match's assembly over it.
void BM_PrepareAndAssembleMatchOnUiThread(benchmark::State& state) {
  Fixture& f = fixture();
  auto built = terrain::build_terrain(*f.store, generation_request());
  if (!built) {
    state.SkipWithError(built.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    preparation::MatchPreparationInputs inputs = bench_inputs(f.store);
    inputs.preloaded_landscape.emplace(std::string(kGeneratedLandscape), built->encoded);
    auto prepared = preparation::prepare_hotseat_match(inputs);
    if (!prepared) {
      state.SkipWithError(prepared.error().c_str());
      return;
    }
    auto running = view_assembly::assemble_running_match(*std::move(prepared), runtime::MatchServices{});
    if (!running) {
      state.SkipWithError(running.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(running->get());
  }
}
BENCHMARK(BM_PrepareAndAssembleMatchOnUiThread)->Unit(benchmark::kMillisecond);

// An equal setup prepared again on the worker: the cache serves the reads and the match resources.
void BM_PrepareCachedMatchOnWorker(benchmark::State& state) {
  Fixture& f = fixture();
  auto built = terrain::build_terrain(*f.store, generation_request());
  if (!built) {
    state.SkipWithError(built.error().message().c_str());
    return;
  }
  preparation::MatchPreparationInputs inputs = bench_inputs(f.store);
  inputs.preloaded_landscape.emplace(std::string(kGeneratedLandscape), built->encoded);
  auto cache = std::make_shared<preparation::PreparationCache>();
  for (auto _ : state) {
    auto worker = preparation::MatchPreparationWorker::start(inputs, cache);
    if (!worker) {
      state.SkipWithError(worker.error().c_str());
      return;
    }
    auto prepared = worker->wait();
    if (!prepared) {
      state.SkipWithError(prepared.error().c_str());
      return;
    }
    const engine::MatchEngine* match = &prepared->engine();
    benchmark::DoNotOptimize(match);
  }
}
BENCHMARK(BM_PrepareCachedMatchOnWorker)->Unit(benchmark::kMillisecond);

}  // namespace
