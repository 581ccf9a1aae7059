// The desktop's named transitions of its shell state: each hands the desktop's state to the shell
// transition of the same meaning, which checks the page it is allowed on and makes its whole change
// or refuses.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/app/app_types.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/home_destinations.h"
#include "zk/shell/shell_state.h"

namespace zk::shell {

// Like its neighbours, passes shell_ by reference and returns the refusal unchanged, so the caller
// must look at the result before it assumes that the page has changed.
std::expected<void, AppError> DesktopState::open_home_destination_page(std::uint8_t destination) {
  return open_home_destination(shell_, destination);
}

std::expected<void, AppError> DesktopState::open_local_setup_page() {
  return open_local_hotseat_setup(shell_);
}

std::expected<void, AppError> DesktopState::open_editor_page(EditorKind kind) {
  return open_resource_editor(shell_, kind);
}

std::expected<void, AppError> DesktopState::open_library_viewer_page() {
  return open_library_viewer(shell_);
}

std::expected<void, AppError> DesktopState::back_one_page() {
  return shell_back(shell_);
}

// Swaps the team editor for the sound bank editor: one step back, then the new editor on the page
// that shows up. Both steps work on a copy, so a refusal at any point leaves the desktop's shell
// as it was.
std::expected<void, AppError> DesktopState::open_sound_banks_over_team_editor() {
  ShellState next = shell_;
  if (auto back = shell_back(next); !back) return back;
  // Tests the page reached after the step back, not the page the call came from. Landing on Setup
  // or Library lets the bank editor open; anything else is refused, and the error names the screen
  // of the copy.
  if (next.page != ShellPage::Setup && next.page != ShellPage::Library)
    return std::unexpected(app::invalid_transition(next.app->screen(), "shell resource editor"));
  if (auto opened = open_resource_editor(next, EditorKind::SoundBanks); !opened) return opened;
  // The sub-page byte tells the editors of one page apart, as on_scheme_page does for the option
  // and weapon editors, so it has to carry the new kind.
  next.sub_page = static_cast<std::uint8_t>(EditorKind::SoundBanks);
  next.seed_error.reset();
  // The single write to the desktop's state, made once nothing can be refused any more.
  shell_ = std::move(next);
  return {};
}

// The pool comes from the caller here. choose_retained_pool_teams passes none, so it works from
// what the shell already holds.
std::expected<void, std::string> DesktopState::choose_setup_teams(const TeamPoolService& teams,
                                                                  const formats::TeamPool& pool,
                                                                  const PoolSlots& slots) {
  return apply_team_pool_to_setup(shell_, teams, pool, slots);
}

std::expected<void, std::string> DesktopState::choose_retained_pool_teams(const TeamPoolService& teams,
                                                                          const PoolSlots& slots) {
  return apply_imported_team_pool(shell_, teams, slots);
}

std::expected<void, std::string> DesktopState::commit_team_editor_selection(const TeamPoolService& teams,
                                                                            base::Bytes pool,
                                                                            const PoolSlots& slots) {
  return apply_team_editor_selection(shell_, teams, pool, slots);
}

std::expected<void, std::string> DesktopState::choose_setup_options(base::Bytes bytes) {
  return apply_options_file_to_setup(shell_, bytes);
}

std::expected<void, std::string> DesktopState::choose_setup_weapons(base::Bytes bytes) {
  return apply_weapons_file_to_setup(shell_, bytes);
}

std::expected<void, std::string> DesktopState::choose_setup_game_configuration(const TeamPoolService& teams,
                                                                               base::Bytes bytes) {
  return apply_game_configuration_to_setup(shell_, teams, bytes);
}

// The seed can be refused, so there is an error text to show. The notes below return nothing and
// have no refusal. Both texts are fields of setup_fingerprint.
std::expected<void, std::string> DesktopState::type_setup_seed(std::string_view text) {
  return set_setup_seed(shell_, text);
}

void DesktopState::type_setup_notes(std::string_view text) {
  set_setup_notes(shell_, text);
}

std::expected<void, AppError> DesktopState::open_setup_preview_page() {
  return open_setup_preview(shell_);
}

std::expected<void, std::string> DesktopState::launch_demonstration_setup(
    DemonstrationLaunchServices& services, std::uint32_t landscape_choice) {
  return launch_demonstration(shell_, services, landscape_choice);
}

// Changes the shell and returns the session; the desktop's running match is not set here.
// begin_match takes the runtime over separately.
std::expected<MatchSession, std::string> DesktopState::start_setup_round(const MatchStartRequest& start) {
  return start_setup_match(shell_, start);
}

std::expected<MatchSession, AppError> DesktopState::continue_series_round(
    std::optional<std::uint32_t> seed_override, const MatchStartRequest& start) {
  return shell_continue_round(shell_, seed_override, start);
}

// Moves the shell on to the results for this session. The runtime stays in place, since end_match
// is what releases it.
std::expected<void, AppError> DesktopState::finish_round(
    SessionId session, std::uint64_t ticks, std::uint64_t outcome, TeamId winner,
    const std::optional<app::RoundObservations>& observations,
    const std::optional<app::RoundReport>& report) {
  return finish_round_to_results(shell_, session, ticks, outcome, winner, observations, report);
}

}  // namespace zk::shell
