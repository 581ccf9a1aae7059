// The hub's destinations and the demonstration's terrain shape seed.
#include "zk/shell/home_destinations.h"

#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"

namespace zk::shell {
namespace {

constexpr int kHdShapeSeedSteps = 28;

}  // namespace

void open_menu_destination(ShellState& shell, PageFocusRequests& focus,
                           std::vector<menu::MenuRootEvent>& menu_events, std::uint8_t code) {
  if (code == kMenuDestinationPlay) {
    if (shell.page != ShellPage::Home) return;
    shell.page = ShellPage::Play;
    shell.last_home_destination = kHomePlay;
    shell.seed_error.reset();
    static_cast<void>(open_local_hotseat_setup(shell));
    focus.play_setup = true;
    return;
  }
  if (code == kMenuDestinationOnline) {
    if (shell.page != ShellPage::Home || shell.app->screen() != AppScreen::Home) return;
    if (!shell.app->home_action(true)) return;
    shell.page = ShellPage::Multiplayer;
    shell.last_home_destination = kHomeMultiplayer;
    shell.seed_error.reset();
    return;
  }
  menu_events.push_back({menu::MenuRootEventKind::Push, code});
}

std::uint32_t demonstration_shape_seed(std::uint32_t launch_seed) noexcept {
  std::uint32_t x = launch_seed;
  for (int i = 0; i < kHdShapeSeedSteps; ++i) x = x * 214'013u + 2'531'011u;
  return x;
}

}  // namespace zk::shell
