// The desktop's frame on its Home page with nothing changing, and one shell transition.
// - BM_ShellFrameHomeMenu: the runner's input call, update and draw of the desktop on the fixture
//   game folder, the modern menu showing its Title (the Home page as the program starts), through
//   the whole UI frame pass with the window's font layout.
// - BM_ShellFrameHomePage: the same with the original-style pages: the Home page with its four
//   destination cards, Exit and Help.
//   Goal for both: at most 0.5 ms per frame.
// - BM_ShellTransition: one transition as the shell makes it: the whole shell state copied (the
//   application model with its draft, an applied options file, the seed text), the local setup
//   opened on the copy. Goal: at most 20 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

#include "desktop_frames.h"

namespace bench_shell_frame {
namespace {

using zk::shell::DataFolderDiscovery;
using zk::shell::DesktopState;

void frame_home(benchmark::State& state, bool modern) {
  zk::testkit::GameFolder folder;
  folder.add_required_files();
  const auto desktop = DesktopState::new_desktop(folder.root(), DataFolderDiscovery::none());
  desktop->set_modern_menu(modern);
  zk::bench_desktop::DesktopFrames frames(*desktop);
  if (!frames.open_folder()) {
    state.SkipWithError("the fixture folder did not open");
    return;
  }
  frames.measure(state);
}

void BM_ShellFrameHomeMenu(benchmark::State& state) {
  frame_home(state, true);
}
void BM_ShellFrameHomePage(benchmark::State& state) {
  frame_home(state, false);
}

void BM_ShellTransition(benchmark::State& state) {
  zk::shell::ShellState shell;
  shell.page = zk::shell::ShellPage::Play;
  // A setup as the player leaves it: an options file applied and a seed typed.
  zk::shell::ShellState setup = shell;
  if (!zk::shell::open_local_hotseat_setup(setup)) {
    state.SkipWithError("the local setup did not open");
    return;
  }
  const std::vector<std::uint8_t> options = zk::testkit::write_default_option_scheme();
  static_cast<void>(
      zk::shell::apply_options_file_to_setup(setup, zk::base::Bytes(options.data(), options.size())));
  static_cast<void>(zk::shell::set_setup_seed(setup, "12345"));
  static_cast<void>(zk::shell::shell_back(setup));
  shell = setup;
  for (auto _ : state) {
    zk::shell::ShellState next = shell;
    const auto opened = zk::shell::open_local_hotseat_setup(next);
    benchmark::DoNotOptimize(opened);
    benchmark::DoNotOptimize(next);
  }
}

BENCHMARK(BM_ShellFrameHomeMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShellFrameHomePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShellTransition)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_shell_frame
