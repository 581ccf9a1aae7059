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

// The benchmark links what these lines name, so they include the shared fixture's libraries too.
#include "shell_arrangement.h"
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

#include "prepared_match_fixture.h"

namespace bench_hotseat_frame {
namespace {

using namespace zk;
using namespace zk::bench_match;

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
    preparation::MatchPreparationInputs inputs = generated_inputs(*built);
    auto prepared = preparation::prepare_local_match(inputs);
    if (!prepared) {
      failure = prepared.error();
      return;
    }
    auto running = view_assembly::assemble_match_runtime(*std::move(prepared), runtime::MatchServices{});
    if (!running) {
      failure = running.error().message();
      return;
    }
    shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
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
    shell::CaptionLog& log = shell::testing::arrange_match_fields(*desktop).running_match->caption_log;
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
}  // namespace bench_hotseat_frame
