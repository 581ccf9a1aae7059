// The hub's destinations and the demonstration's launch.
#include "zk/shell/home_destinations.h"

#include "zk/formats/option_scheme.h"
#include "zk/shell/app_model.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/starter_teams.h"
#include "zk/team_library/team_library_document.h"

namespace zk::shell {
namespace {

constexpr int kHdShapeSeedSteps = 28;
// Entries 0 and 1 of the demonstration pool fill the first two slots, and the other four stay
// empty.
constexpr PoolSlots kHdDemonstrationSlots = {
    0, 1, kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot};

}  // namespace

void open_menu_destination(ShellState& shell, PageFocusRequests& focus,
                           std::vector<menu::MenuRootEvent>& menu_events, std::uint8_t code) {
  if (code == kMenuDestinationPlay) {
    if (shell.page != ShellPage::Home) return;
    shell.page = ShellPage::Play;
    shell.last_home_destination = kHomePlay;
    shell.seed_error.reset();
    // The result is dropped on purpose, so the page stays on Play and focus is still requested
    // even when the setup does not open.
    static_cast<void>(open_local_hotseat_setup(shell));
    focus.play_setup = true;
    return;
  }
  if (code == kMenuDestinationOnline) {
    if (shell.page != ShellPage::Home || shell.app->screen() != AppScreen::Home) return;
    // The app has to accept the action before any shell field changes, so a refusal leaves the
    // page, last destination and seed error as they were.
    if (!shell.app->home_action(true)) return;
    shell.page = ShellPage::Multiplayer;
    shell.last_home_destination = kHomeMultiplayer;
    shell.seed_error.reset();
    return;
  }
  // Codes other than the two above change no shell state here and are only queued as a push for
  // the menu.
  menu_events.push_back({menu::MenuRootEventKind::Push, code});
}

// Runs a linear congruential step 28 times, relying on unsigned wraparound modulo 2^32. A launch
// seed of 0 becomes 2,531,011 after the first step. The same launch seed gives the same shape seed
// every time.
std::uint32_t demonstration_shape_seed(std::uint32_t launch_seed) noexcept {
  std::uint32_t x = launch_seed;
  for (int i = 0; i < kHdShapeSeedSteps; ++i) x = x * 214'013u + 2'531'011u;
  return x;
}

std::expected<void, std::string> launch_demonstration(ShellState& shell,
                                                      DemonstrationLaunchServices& services,
                                                      std::uint32_t landscape_choice) {
  // Setup is built on this copy, and `shell` is assigned only once every check has passed, so an
  // early return skips that assignment.
  ShellState copy = shell;
  auto opened = open_home_destination(copy, kHomePlay);
  if (opened) opened = open_local_hotseat_setup(copy);
  if (!opened) return std::unexpected(app_error_text(opened.error()));

  // The teams are built in a library of their own, which the launch does not keep.
  team_library::TeamLibraryDocument library;
  auto records = build_demonstration_teams(
      library, [&services](std::uint16_t id) { return services.frontend_string(id); });
  if (!records) return std::unexpected(std::move(records).error());
  auto pool = formats::retain_team_pool(base::Bytes(*records));
  if (!pool) return std::unexpected(pool.error().message());
  if (auto applied =
          apply_team_pool_to_setup(copy, services.team_pool_service(), *pool, kHdDemonstrationSlots);
      !applied)
    return applied;

  const formats::OptionScheme options = formats::default_option_scheme();
  if (auto applied = apply_options_file_to_setup(copy, options.bytes()); !applied) return applied;
  const std::optional<std::vector<std::uint8_t>> weapons = services.demonstration_weapons();
  if (!weapons) return std::unexpected(std::string(kDemonstrationWeaponsUnavailable));
  if (auto applied = apply_weapons_file_to_setup(copy, base::Bytes(*weapons)); !applied) return applied;

  if (auto cleared = set_setup_seed(copy, ""); !cleared) return cleared;
  auto seed = services.load_match_seed(copy.app->setup_draft().seed.has_value());
  if (!seed) return std::unexpected(std::move(seed).error());
  // The outer result carries a load failure and the inner optional a missing seed; either one ends
  // the launch, which makes the double dereference below valid.
  if (!*seed) return std::unexpected(std::string(kDemonstrationNeedsSeed));
  if (auto typed = set_setup_seed(copy, std::to_string(**seed)); !typed) return typed;
  const std::uint32_t shape_seed = demonstration_shape_seed(**seed);

  if (!services.game_data_open()) return std::unexpected(std::string(kChooseOriginalData));
  // From here the launch is committed: an error from preparing the landscape reaches the caller
  // with `shell` already replaced.
  shell = std::move(copy);
  services.install_demonstration_values(shape_seed);
  return services.prepare_last_landscape(landscape_choice);
}

}  // namespace zk::shell
