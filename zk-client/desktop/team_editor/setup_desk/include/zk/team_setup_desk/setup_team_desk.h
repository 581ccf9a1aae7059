// The setup's team operations over the program's desktop: the views of the desktop that the team
// library jobs, the opening of a setup team in the team editor and the setup's team driver work
// through, built each time from the desktop's one team pages' state, its data job slot, its user
// folder, the shell's setup and the local match flow's tumbet counts and starting team.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>

namespace zk::data_source {
struct UserContentLoaded;
struct UserContentSaved;
}  // namespace zk::data_source

namespace zk::hotseat {
class LocalMatchFlow;
}

namespace zk::shell {
class DesktopState;
}

namespace zk::setup_modern {
struct SetupTeamLibrary;
}

namespace zk::frontend_menu {
struct FrontendStringTables;
}

namespace zk::ui {
class TextureHandle;
}

namespace zk::ui {
class Ui;
}

namespace zk::menu_workshop_screen {
struct ModernBanks;
}  // namespace zk::menu_workshop_screen

namespace zk::team_setup_desk {

// Opens the setup's pool record `pool_index` (none: a new team) in the team editor (shell page 10,
// sub-page 0), loading the saved team library first when the run has not read it yet. The refusal's
// sentence otherwise, with the shell, the library and the editor unchanged.
[[nodiscard]] std::expected<void, std::string> edit_desktop_setup_team(
    shell::DesktopState& desktop, std::optional<std::uint32_t> pool_index);

// The Setup's way into the team editor on its library as it is: no team is created; the editor
// opens on the team of the setup's first filled slot, else the library's first team. As
// `edit_desktop_setup_team`, an unread library is loaded first and the opening waits for it.
[[nodiscard]] std::expected<void, std::string> open_desktop_setup_team_editor(shell::DesktopState& desktop);

// The saved team library is read once per run for the setup, which offers its teams: the load starts
// when the run has not asked for it, a user folder exists and the data job slot is idle.
void request_desktop_team_library(shell::DesktopState& desktop);

// A setup team edit that waited for the library load, carried out (or dropped with the load's
// sentence) once the data job has ended; true when one was taken.
bool finish_pending_setup_team_edit(shell::DesktopState& desktop);

// The setup's team step of every frame on the Setup page: a setup team edit that waited for the
// library load is carried out (or dropped with the load's sentence) once the data job has ended,
// then the setup's team driver runs: an empty setup receives two human teams and a quick game asked
// for by the Play page gets its sides.
void step_setup_teams(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow);

// Once a frame, before the multiplayer tick: on the Multiplayer page the saved team library is read
// once (as the team pages read it, into the one working library), and the multiplayer state keeps
// the working library as a team pool, in library order, from which a player whose setup holds no
// team pool brings its own teams into a network game.
void keep_network_team_library(shell::DesktopState& desktop);

// The run's working team library as the restoration of the saved setup reads it, busy while one of
// its jobs runs.
[[nodiscard]] setup_modern::SetupTeamLibrary setup_team_library(const shell::DesktopState& desktop);

// What the setup says before its series starts when the series will not credit every selected
// team's saved statistics; empty while the library is not read, without a user folder (nothing is
// kept then anyway) and when every team will be credited.
[[nodiscard]] std::string setup_credit_notice(const shell::DesktopState& desktop);

// The answer of a team library job the team pages' state started; false for any other answer.
bool take_team_editor_loaded(shell::DesktopState& desktop, const data_source::UserContentLoaded& loaded);
bool take_team_editor_saved(shell::DesktopState& desktop, const data_source::UserContentSaved& saved);

// The original-style team library page over the desktop on shell pages 10 and 11, sub-page 0: its
// team list and files view reads the game data's team files and imports one on the data job slot,
// its form draws random names from the imported list and knows the user's saved and the game data's
// speech banks, its speech bank window holds the team editors' speech bank section over `banks`
// (none: the window's hint), and page 10's apply hands the match slots to the Setup. `bitmaps` are the
// menu bitmaps the front end draws (by id); `tables` keeps the front-end texts between frames.
// False, changing nothing, when the page is not active.
bool draw_desktop_team_library_page(shell::DesktopState& desktop, ui::Ui& ui,
                                    const std::map<std::uint16_t, ui::TextureHandle>& bitmaps,
                                    frontend_menu::FrontendStringTables& tables,
                                    menu_workshop_screen::ModernBanks* banks);

// The modern team editor over the desktop on shell pages 10 and 11, sub-page 0, with the match
// selections as the Setup's team editor and the speech bank section over `banks` (none: its
// stand-in); `tables` keeps the front-end texts between frames.
void draw_desktop_team_editor(shell::DesktopState& desktop, ui::Ui& ui,
                              frontend_menu::FrontendStringTables& tables,
                              menu_workshop_screen::ModernBanks* banks);

// The team editors' speech bank section over the desktop and the sound bank editor's state: the
// saved and original banks, the assignment to the team being edited, and "Open sound banks", which
// steps back from the team editor and opens the sound bank editor from the page arrived at (the
// Setup: page 10, the library: page 11, sub-page 4), keeping the shell to return to.
void draw_team_speech_bank_section(shell::DesktopState& desktop, menu_workshop_screen::ModernBanks& banks,
                                   ui::Ui& ui);

// "Open sound banks" itself: a refusal gives the shell back as it was and is the sentence to show.
[[nodiscard]] std::expected<void, std::string> open_sound_banks_from_team_editor(
    shell::DesktopState& desktop, menu_workshop_screen::ModernBanks& banks);

// The back request of the team pages: their innermost window closes; false when none was open or
// the team pages are not showing.
bool desktop_team_pages_back(shell::DesktopState& desktop);

}  // namespace zk::team_setup_desk
