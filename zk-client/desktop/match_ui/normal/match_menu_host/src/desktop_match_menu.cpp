// The in-match menu's host over the desktop state.
#include "zk/match_menu_host/desktop_match_menu.h"

#include <utility>

#include "zk/app/round_series.h"
#include "zk/shell/desktop_state.h"

namespace zk::match_menu_host {

// Answers the in-match menu's questions from the live desktop state and passes its actions back to
// the desktop. Each frame desktop_match_menu builds a new host on the stack and hands it, with the
// converted team rows, to modern_match_menu, so nothing stored in the host survives to the next
// frame.
runtime::MatchRuntime* DesktopMenuHost::match_runtime() {
  return desktop_.match_runtime();
}

std::optional<std::uint64_t> DesktopMenuHost::current_match() const {
  return desktop_.current_match();
}

bool DesktopMenuHost::on_match_page() const {
  return desktop_.page() == shell::ShellPage::Match;
}

// Any recorded outcome counts, so a draw, which has no winning team, also ends the round here.
bool DesktopMenuHost::round_over() const {
  return shell::round_outcome(desktop_.match_fields()) != nullptr;
}

// Nullopt means no settled series; a settled series without tallies gives an empty vector instead.
std::optional<std::vector<match_menu::MenuTally>> DesktopMenuHost::series_tally() const {
  const std::optional<app::RoundSeries>& series = desktop_.shell().app->state().series;
  // A series begins once its first round settled the profile its rounds are counted by.
  if (!series || series->rule == app::SeriesRule::NotSettled) return std::nullopt;
  std::vector<match_menu::MenuTally> tally;
  tally.reserve(series->tallies.size());
  for (const app::WinTally& entry : series->tallies)
    tally.push_back(match_menu::MenuTally{entry.team_id.value, entry.wins});
  return tally;
}

void DesktopMenuHost::set_status_line(std::string text) {
  desktop_.show_status_line(std::move(text));
}

void DesktopMenuHost::leave_current_page() {
  desktop_.leave_current_page();
}

void DesktopMenuHost::step_music_playlist() {
  desktop_.step_music_playlist();
}

void DesktopMenuHost::switch_match_view() {
  // Passes the opposite of the current view: false while immersive_view is true.
  desktop_.choose_full_window_matches(!desktop_.match_fields().immersive_view);
  // The store's result is discarded, so the menu hears nothing of a failure.
  static_cast<void>(desktop_.store_menu_preferences());
}

// The preference is read on each call, so a change needs no new host.
match_menu::ModernMatchLook* DesktopMenuHost::modern_look() {
  // Both views of the match get the modern look while the modern menus are chosen.
  if (modern_ == nullptr || !desktop_.menu().modern) return nullptr;
  return modern_;
}

void desktop_match_menu(shell::DesktopState& desktop, ui::Ui& ui, std::span<const runtime::HudTeamRow> teams,
                        bool suppressed, match_menu::ModernMatchLook* modern) {
  std::vector<match_menu::MenuTeam> named;
  named.reserve(teams.size());
  for (const runtime::HudTeamRow& row : teams) named.push_back(match_menu::MenuTeam{row.name, row.team});
  DesktopMenuHost host(desktop, modern);
  match_menu::modern_match_menu(host, ui, named, suppressed);
}

}  // namespace zk::match_menu_host
