// One frame of the hotseat status page over a running local match, as the match host draws it: the
// status strip, the in-match panels with the match picture, the action controls and the captions of
// a full caption log with both lists open, laid out headless into a paint list at 1280 x 720. The
// match is the fixture's two teams of four on a generated landscape, installed as the desktop's
// running match; it is not advanced, so the figure is the page's cost beside the match tick. Goal:
// at most 2 ms of CPU per frame.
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
#include "zk/hotseat/status_page.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/match_hosting/running_match.h"
#include "zk/preparation/match_preparation.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui_testkit/harness.h"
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

// A desktop on the Match page of a started session with the fixture's match installed.
struct HostedMatch {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  std::string failure;

  HostedMatch() {
    Fixture& f = fixture();
    auto built = terrain::build_terrain(*f.store, generation_request());
    if (!built) {
      failure = built.error().message();
      return;
    }
    preparation::MatchPreparationInputs inputs = bench_inputs(f.store);
    inputs.preloaded_landscape.emplace(std::string(kGeneratedLandscape), built->encoded);
    auto prepared = preparation::prepare_hotseat_match(inputs);
    if (!prepared) {
      failure = prepared.error();
      return;
    }
    auto running = view_assembly::assemble_running_match(*std::move(prepared), runtime::MatchServices{});
    if (!running) {
      failure = running.error().message();
      return;
    }
    shell::ShellState& shell = desktop->shell();
    static_cast<void>(shell::open_home_destination(shell, shell::kHomePlay));
    static_cast<void>(shell::open_local_hotseat_setup(shell));
    app::SetupDraft draft = shell.app->setup_draft();
    draft.teams = {app::SetupTeamEntry{std::nullopt, app::TeamId{100}},
                   app::SetupTeamEntry{std::nullopt, app::TeamId{101}}};
    static_cast<void>(shell.app->edit_setup_draft(draft));
    auto session =
        shell::start_setup_match(shell, app::MatchStartRequest{.token = 0, .seed = 7, .start_flag = 0});
    if (!session) {
      failure = session.error();
      return;
    }
    match_hosting::install_match_runtime(*desktop, *session, *std::move(running));
    // A full caption log: eight events and eight sounds.
    shell::CaptionLog& log = desktop->match_fields().running_match->caption_log;
    for (std::uint32_t i = 0; i < shell::kCaptionLogLimit; ++i) {
      log.add_event({i, shell::match_events::HealthRemoved{1, i, 10, 90}});
      log.add_sound({.text = "Team 1 \u00b7 Sound: Bazooka Fire", .batch_tick = i, .cue_id = 31});
    }
  }
};

void BM_HotseatStatusPageFrame(benchmark::State& state) {
  HostedMatch hosted;
  if (!hosted.failure.empty()) {
    state.SkipWithError(hosted.failure.c_str());
    return;
  }
  match_hosting::ReplayHosting replays(*hosted.desktop, std::nullopt);
  hotseat::HotseatMatchPages pages;
  pages.set_replays(&replays);
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) { match_hosting::host_match_frame(*hosted.desktop, root, pages, replays); },
      {1280.0F, 720.0F});
  harness.frame();
  if (harness.find_node(ui::Role::Label, "Local hotseat") == nullptr ||
      harness.find_node(ui::Role::Button, "End match and return to setup") == nullptr) {
    state.SkipWithError("the status page was not drawn");
    return;
  }
  // Both caption lists open, so the frame lays out every row the log holds.
  for (const char* title : {"Recent match events", "Recent sound descriptions"}) {
    if (!harness.click_node(ui::Role::Button, title)) {
      state.SkipWithError("the captions were not drawn");
      return;
    }
  }
  for (auto _ : state) {
    const ui::FrameOutput& output = harness.frame();
    benchmark::DoNotOptimize(&output);
  }
}
BENCHMARK(BM_HotseatStatusPageFrame)->Unit(benchmark::kMillisecond);

}  // namespace
