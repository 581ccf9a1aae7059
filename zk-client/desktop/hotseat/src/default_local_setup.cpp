// The default local setup of a host.
#include "zk/hotseat/default_local_setup.h"

#include <array>
#include <optional>
#include <utility>

#include "zk/assets/asset_stream.h"
#include "zk/hotseat/hosted_setup.h"
#include "zk/quick_start/default_match.h"
#include "zk/quick_start/match_presets.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/hosted_setup.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"

namespace zk::hotseat {
namespace {

// A shell page is at most this many steps back from Home on the pages a host leaves from.
constexpr int kMaxStepsHome = 3;

// Converts the shell's own error into its display text, so a navigation step can be returned
// directly from functions whose error is a plain string.
std::expected<void, std::string> navigation(std::expected<void, shell::AppError> step) {
  if (!step) return std::unexpected(shell::app_error_text(step.error()));
  return {};
}

// The Home destination that opens `page`; none for a page that is not one.
std::optional<std::uint8_t> home_destination(shell::ShellPage page) {
  switch (page) {
    case shell::ShellPage::Play: return shell::kHomePlay;
    case shell::ShellPage::Multiplayer: return shell::kHomeMultiplayer;
    case shell::ShellPage::Library: return shell::kHomeLibrary;
    case shell::ShellPage::Settings: return shell::kHomeSettings;
    // Home and Setup land here too, so a caller has to tell those two apart before it reads none
    // as a page that cannot be reopened.
    default: return std::nullopt;
  }
}

// Does nothing when Home already shows. Otherwise it steps back one page at a time, and the first
// step the shell refuses ends the walk with that step's text.
std::expected<void, std::string> back_home(shell::ShellState& shell) {
  for (int step = 0; step < kMaxStepsHome && shell.page != shell::ShellPage::Home; ++step) {
    if (auto back = navigation(shell::shell_back(shell)); !back) return back;
  }
  return {};
}

}  // namespace

// Ready means three parts exist together: at least one team in the draft, an options file and a
// weapons file. create_default_local_setup tests the same three one by one and fills in those that
// are missing.
bool local_setup_ready(const shell::ShellState& shell) {
  return !shell.app->setup_draft().teams.empty() && shell.options_file.has_value() &&
         shell.weapons_file_present != 0;
}

// Prepares everything in a local shell state and installs it at the end. The installed shell and
// `settings.tumbet_counts` are written only after the last step that can fail, so the early
// returns come before both writes.
std::expected<void, std::string> create_default_local_setup(shell::DesktopState& desktop,
                                                            LocalMatchSettings& settings,
                                                            const shell::TeamPoolService& teams) {
  // The default weapons are read from this store, so a missing one is refused before any page is
  // opened.
  const auto& store = desktop.data().asset_store();
  if (!store) return std::unexpected(std::string(kChooseDataBeforeHostingText));
  const quick_start::MatchPreset preset = quick_start::desktop_match_preset(desktop);

  shell::ShellState copy = desktop.shell();
  // The page and the last Home destination are saved here because the navigation below changes the
  // page, and both are needed again to put the player back.
  const shell::ShellPage page = copy.page;
  const std::uint8_t last_destination = copy.last_home_destination;
  const bool on_setup = page == shell::ShellPage::Setup;
  const std::optional<std::uint8_t> destination = home_destination(page);
  if (!on_setup) {
    // From a page the shell cannot come back to, the shell's own refusal.
    if (page != shell::ShellPage::Home && !destination)
      return navigation(shell::open_home_destination(copy, shell::kHomePlay));
    // Play is opened as a Home destination and the local setup is opened after it, so the walk
    // back to Home has to come first.
    if (auto home = back_home(copy); !home) return home;
    if (auto play = navigation(shell::open_home_destination(copy, shell::kHomePlay)); !play) return play;
    if (auto setup = navigation(shell::open_local_hotseat_setup(copy)); !setup) return setup;
  }

  // The counts are edited in this local array and written back after the install. The double bound
  // keeps the loop inside both arrays, whose sizes come from separate constants; a slot beyond the
  // shorter one stays zero.
  std::array<std::uint8_t, quick_start::kSetupSlots> tumbets{};
  for (std::size_t slot = 0; slot < tumbets.size() && slot < kSetupTeamSlots; ++slot)
    tumbets[slot] = settings.tumbet_counts[slot];
  shell::StateSetupShell setup(copy);
  // Only an empty draft gets starter teams and their tumbet counts. A draft that already has teams
  // keeps both, even if its options or weapons are filled in below.
  if (copy.app->setup_draft().teams.empty()) {
    if (auto applied = quick_start::apply_starter_teams(setup, teams); !applied) return applied;
    quick_start::give_starter_teams_tumbets(tumbets);
  }
  // Taken before the defaults are applied and used again after `copy` has been moved away, when
  // the question could no longer be asked of it.
  const bool new_options = !copy.options_file.has_value();
  if (new_options) {
    if (auto applied = quick_start::apply_default_options(setup, preset); !applied) return applied;
  }
  // The field is a number, not a flag: zero means no weapons file, and anything else counts as
  // present.
  const bool new_weapons = copy.weapons_file_present == 0;
  if (new_weapons) {
    auto loaded = assets::read_asset_file(*store, quick_start::kDefaultWeaponsFile);
    if (!loaded) return std::unexpected(quick_start::weapons_not_loaded(loaded.error().message()));
    if (!quick_start::apply_default_weapons(setup, preset, loaded->bytes))
      return std::unexpected(std::string(shell::default_weapons_unavailable_text()));
  }

  // Back where the player was, the application model with it.
  if (!on_setup) {
    if (auto home = back_home(copy); !home) return home;
    // A player who started on Home has no destination here, so the walk back to Home is already
    // the whole return.
    if (destination) {
      if (auto reopened = navigation(shell::open_home_destination(copy, *destination)); !reopened) return reopened;
    }
    // Set after the last navigation call, so that passing through Play on the way to the setup
    // does not show in the remembered destination.
    copy.last_home_destination = last_destination;
  }

  // No step after this one returns an error. `copy` is moved from here, so the lines below work
  // from the saved flags and counts instead.
  desktop.install_prepared_shell(std::move(copy));
  for (std::size_t slot = 0; slot < tumbets.size() && slot < kSetupTeamSlots; ++slot)
    settings.tumbet_counts[slot] = tumbets[slot];
  if (new_options) desktop.describe_default_options(std::string(quick_start::options_description(preset)));
  if (new_weapons) quick_start::keep_default_weapons(desktop, preset);
  // Reached on each successful call, including one where all three parts already existed and
  // nothing was filled in.
  desktop.mark_default_match_prepared(true);
  return {};
}

}  // namespace zk::hotseat
