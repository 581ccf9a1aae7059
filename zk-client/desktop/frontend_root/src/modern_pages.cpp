// The modern menu's screens of the program and the Teams screen's side of the desktop.
#include "modern_pages.h"

#include <string>
#include <utility>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_hub/hub.h"
#include "zk/menu_teams/team_library_file.h"
#include "zk/shell/desktop_state.h"

namespace zk::frontend_root {
namespace {

constexpr std::string_view kRandomNamesUnavailable = "Random names are not available yet.";

// What the Teams page asks of the program: the user folder's library file read and written by jobs
// of the data job slot, the menu's sounds.
class DesktopTeams final : public menu_teams::TeamsPageDesktop {
 public:
  DesktopTeams(shell::DesktopState& desktop, ModernTeams& teams) : desktop_(desktop), teams_(teams) {}

  [[nodiscard]] bool data_job_idle() const override { return desktop_.data().slot.empty(); }
  [[nodiscard]] std::string status_line() const override { return desktop_.data().status_line; }

  void start_library_load(menu_teams::TeamsEditorState& state) override {
    const std::optional<std::string>& folder = desktop_.user_folder();
    if (!folder) {
      // Without user storage the library lives for the run, seeded with the starter teams.
      state.user_storage = false;
      return;
    }
    if (auto started = menu_teams::start_team_library_load(desktop_.data().slot, *folder); !started) {
      state.status = started.error();
      return;
    }
    teams_.load_in_flight = true;
    state.operation = menu_teams::TeamStorageOperation::Loading;
  }

  [[nodiscard]] std::expected<void, std::string> start_library_save(
      const menu_teams::TeamLibrary& library) override {
    const std::optional<std::string>& folder = desktop_.user_folder();
    if (!folder) return std::unexpected(std::string(kNoUserFolder));
    auto started = menu_teams::start_team_library_save(desktop_.data().slot, *folder, library);
    if (started) teams_.save_in_flight = true;
    return started;
  }

  [[nodiscard]] std::span<const std::string> voice_choices() const override { return voices_; }

  // The spoken preview has no path to the audio host here yet.
  void play_voice(std::string_view /*bank*/, std::string_view /*sound*/) override {}

  [[nodiscard]] std::expected<void, std::string> random_names(menu_teams::TeamDraft& /*team*/, bool /*one*/,
                                                              std::size_t /*index*/) override {
    return std::unexpected(std::string(kRandomNamesUnavailable));
  }

  // The modern Play page's link joins here: it follows the library after a kept change and answers
  // its editing request at a new visit.
  void sync_play_teams() override {}
  void visit_started(menu_teams::TeamsEditorState& /*state*/) override {}

  void play_cached_sound(std::uint8_t code) override { desktop_.hub_desktop().play_cached_sound(code); }

 private:
  static constexpr std::string_view kNoUserFolder = "No user data folder is available; teams are kept for this run.";
  shell::DesktopState& desktop_;
  ModernTeams& teams_;
  std::vector<std::string> voices_{"Default"};
};

// The hub with its dialogs, and the screens of the program beside it.
class ModernMenuPages final : public menu::MenuScreenPages {
 public:
  ModernMenuPages(shell::DesktopState& desktop, std::shared_ptr<ModernTeams> teams)
      : hub_(desktop.hub_desktop()), teams_(std::move(teams)), teams_desktop_(desktop, *teams_) {
    if (!desktop.user_folder()) teams_->editor.user_storage = false;
  }

  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override {
    switch (screen) {
      case menu::MenuScreen::Teams:
        if (menu_teams::menu_teams_page(teams_desktop_, teams_->editor, teams_->page, frame, content,
                                        state.transition_start) &&
            !frame.focus.actions.back) {
          state.events.push_back({menu::MenuRootEventKind::Back, 0});
        }
        return true;
      // The modern Play page joins here (with `link_play_teams` over the Teams screen's records).
      case menu::MenuScreen::Play:
      default:
        return hub_.screen_page(state, frame, content, screen);
    }
  }

  void modal(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& screen,
             menu::HubModal modal) override {
    hub_.modal(state, frame, screen, modal);
  }

 private:
  menu_hub::HubPages hub_;
  std::shared_ptr<ModernTeams> teams_;
  DesktopTeams teams_desktop_;
};

// The editing state after a library was read: an absent file or an empty library gets the starter
// teams.
void apply_loaded_library(menu_teams::TeamsEditorState& state,
                          const std::expected<menu_teams::TeamLibrary, std::string>& result) {
  state.operation = menu_teams::TeamStorageOperation::Idle;
  if (!result) {
    state.status = result.error();
    return;
  }
  state.library = *result;
  state.selection.reset();
  state.working_team.reset();
  menu_teams::seed_starter_teams(state);
  state.ready = true;
}

}  // namespace

void settle_team_library_jobs(ModernTeams& teams, const shell::DesktopState& desktop) {
  if (!desktop.data().slot.empty()) return;
  teams.load_in_flight = false;
  teams.save_in_flight = false;
}

bool take_team_library_loaded(ModernTeams& teams, const data_source::UserContentLoaded& loaded) {
  if (!teams.load_in_flight) return false;
  teams.load_in_flight = false;
  const std::optional<std::expected<menu_teams::TeamLibrary, std::string>> result =
      menu_teams::team_library_load_result(data_source::DataJobMessage{loaded});
  if (!result) return false;
  apply_loaded_library(teams.editor, *result);
  return true;
}

bool take_team_library_saved(ModernTeams& teams, const data_source::UserContentSaved& saved) {
  if (!teams.save_in_flight) return false;
  teams.save_in_flight = false;
  const std::optional<std::expected<menu_teams::TeamLibrary, std::string>> result =
      menu_teams::team_library_save_result(data_source::DataJobMessage{saved});
  if (!result) return false;
  // The page shows the outcome through its pending notice.
  static_cast<void>(menu_teams::finish_team_save(teams.editor, "", *result));
  return true;
}

std::unique_ptr<menu::MenuScreenPages> modern_menu_pages(shell::DesktopState& desktop,
                                                         std::shared_ptr<ModernTeams> teams) {
  return std::make_unique<ModernMenuPages>(desktop, std::move(teams));
}

}  // namespace zk::frontend_root
