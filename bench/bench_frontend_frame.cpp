// The original-style front end's per-frame costs.
//
// - BM_RootFrameHomePage: one whole frame of the desktop on the fixture game folder through the root
//   frame as the program installs it, on the original-style home page without the earlier game's
//   artwork and with nothing changing: the comfort choices applied, the modern menu offered the frame
//   and the home page drawn, through the whole UI frame pass with the window's font layout. Goal: at
//   most 1 ms per frame.
// - BM_SetupFingerprint: `setup_fingerprint` of a full setup: six teams, an applied option scheme and a
// 5,344-byte weapon scheme made by our own writers, notes, a seed text, a game-data folder and the scene
// preview's fields. The poll of a waiting data operation takes it every frame. Goal: at most 20 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_setup/setup_fingerprint.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

#include "desktop_frames.h"

namespace bench_frontend_frame {
namespace {

using namespace zk;

void BM_SetupFingerprint(benchmark::State& state) {
  app::SetupDraft draft;
  for (std::uint64_t team = 1; team <= 6; ++team) draft.teams.push_back({team + 100, app::TeamId{team}});
  draft.options = 3;
  draft.weapons = 4;
  draft.terrain = 5;
  draft.seed = 123'456'789;
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  if (weapons.size() != 5344) {
    state.SkipWithError("the weapon scheme writer did not give 5,344 bytes");
    return;
  }
  const std::string notes(512, 'n');
  frontend_setup::SetupFingerprintFields setup;
  setup.page = 2;
  setup.draft = &draft;
  setup.option_scheme = options;
  setup.weapon_scheme = weapons;
  setup.setup_notes = notes;
  setup.seed_text = "123456789";
  setup.game_data_folder_text = "/home/player/Games/Tumbets 2";
  setup.scene_terrain_file = "Data/land.dat";
  setup.scene_sprite_archive = "Data/Gfx/Gfx.dir";
  setup.scene_sprite_entry = "wwalk.spr";
  setup.scene_anchor = {320, 240};
  setup.option_scheme_file = "User/Schemes/Mine.opt";
  setup.weapon_scheme_file = "User/Schemes/Mine.wep";
  setup.match_options.tumbets_per_team = {4, 4, 4, 4, 4, 4};
  for (auto _ : state) {
    benchmark::DoNotOptimize(frontend_setup::setup_fingerprint(setup));
  }
}
BENCHMARK(BM_SetupFingerprint);

void BM_RootFrameHomePage(benchmark::State& state) {
  testkit::GameFolder folder;
  folder.add_required_files();
  const auto desktop = shell::DesktopState::new_desktop(folder.root(), shell::DataFolderDiscovery::none());
  frontend_root::install_frontend_root(
      *desktop, frontend_root::RootFrameParts{.match_host = desktop_match::hosted_match(std::nullopt)});
  // Past the first screens, as a player who has chosen the controls before.
  desktop->set_modern_menu(false);
  bench_desktop::DesktopFrames frames(*desktop);
  if (!frames.open_folder()) {
    state.SkipWithError("the fixture folder did not open");
    return;
  }
  if (desktop->page() != shell::ShellPage::Home) {
    state.SkipWithError("the desktop is not on its home page");
    return;
  }
  frames.measure(state);
}
BENCHMARK(BM_RootFrameHomePage);

}  // namespace
}  // namespace bench_frontend_frame
