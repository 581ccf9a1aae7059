// The modern menu's Workshop screen in the program: the four tool cards over the shell, the voices
// tool's speech banks page over the desktop's data job slot, opened game data, audio host and user
// folder, and the bank library's store; the options and weapons tools' scheme card over the scheme
// editor's documents and the saved scheme library's store; the terrain tool's page over its terrain
// record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/banks_page/banks_page.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/menu_workshop_screen/workshop_selections.h"
#include "zk/scheme_page/scheme_library_store.h"
#include "zk/scheme_page/scheme_page.h"
#include "zk/workshop/workshop_page.h"

namespace zk::data_source {
struct UserContentLoaded;
struct UserContentSaved;
struct WaveFolderInspected;
struct BankSampleImported;
struct WeaponsFileRead;
struct OptionsFileRead;
}  // namespace zk::data_source
namespace zk::menu {
struct MenuState;
struct MenuFrame;
}  // namespace zk::menu
namespace zk::shell {
struct BankLeaveFields;
class DesktopState;
}
namespace zk::ui {
class Ui;
}
namespace zk::hotseat {
class StartBankLibrary;
}

namespace zk::workshop_terrain_screen {
struct ModernTerrain;
}  // namespace zk::workshop_terrain_screen

namespace zk::menu_workshop_screen {

// The options and weapons tools' records, kept for the run: the name being typed, the saved scheme
// last chosen, the drafts, the store of the saved scheme library's jobs and the status line. The
// saved schemes themselves are the desktop's one library in the scheme editor's state, with its
// loaded mark and its pending storage operation, which the editor pages share; the result pump
// applies the jobs' answers to it. Without a user folder, loads and saves say that user storage is
// unavailable.
struct ModernSchemes {
  scheme_page::SchemePageState page;
  std::string name;
  std::optional<scheme_page::RememberedScheme> remembered;
  std::optional<workshop_schemes::SchemeSaveDraft> queued;
  std::optional<workshop_schemes::SchemeSaveDraft> replace;
  bool reserved_refusal_marked = false;
  std::shared_ptr<scheme_page::SchemeLibraryStore> store = scheme_page::scheme_library_file_store();
  std::string status;
  // Where Apply leaves a scheme for the setup's upkeep to select into the shell's setup.
  std::shared_ptr<WorkshopSchemeSelections> for_setup = std::make_shared<WorkshopSchemeSelections>();
  // The earlier game's string tables as the cards read them: the front-end import's and, while a
  // language import is in use, the language's; copied again when either changes.
  frontend_menu::FrontendStringTables tables;
  std::shared_ptr<const void> tables_language;
  // The game data's scheme file being loaded, per kind, the mark that a game-file load is under way,
  // and the picker's label from before it, which a failed load gives back.
  std::string option_file_target;
  std::string weapon_file_target;
  bool scheme_loading = false;
  std::optional<std::string> label_before_load;
};

// A page's copy of the desktop's string tables: the front-end import's table, and the accepted
// language's while its labels are in use (`tables_language` names it). The copy is made again only
// when one of them changed.
void refresh_frontend_string_tables(const shell::DesktopState& desktop,
                                    frontend_menu::FrontendStringTables& tables,
                                    std::shared_ptr<const void>& tables_language);

// The workshop's and the speech bank editor's records, kept for the run.

struct ModernBanks {
  banks_page::BankEditingState editor;
  banks_page::BankPageState page;
  workshop::WorkshopPageState workshop;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store =
      bank_editor_storage::file_bank_library_store({});
  // Where a saved library that was loaded or saved is published for playback (the match cue audio's
  // user banks); none leaves playback without user banks.
  std::function<void(bank_editor_storage::SharedBankLibrary)> publish;
  // The catalogue of the speech cues as the page lists them, made from the loaded catalogue.
  std::shared_ptr<const void> catalogue_source;
  std::vector<bank_editor_storage::SpeechCue> catalogue;
  ModernSchemes schemes;
  // The terrain tool's record; the installed front end always makes one, and the terrain card
  // opens its editor only with it.
  std::shared_ptr<workshop_terrain_screen::ModernTerrain> terrain;
  // The team editors' speech bank section: the bank chosen in its drop-down, and the request that
  // its "Open sound banks" take the focus once the sound bank editor has returned.
  std::string speech_bank_choice;
  bool speech_bank_focus_request = false;
};

// Settles a bank job that ended without its answer and starts the saved banks' first load of the run,
// for the pages that offer them outside the Workshop (the Teams page's voices, the cue audio).
void load_saved_banks(shell::DesktopState& desktop, ModernBanks& banks);

// Draws the Workshop screen in the content rectangle.
void workshop_screen(shell::DesktopState& desktop, ModernBanks& banks, menu::MenuState& state,
                     menu::MenuFrame& frame, const ui::Rect& content);

// Draws the terrain tool's page in the content rectangle while the menu shows the terrain screen.
void terrain_tool_screen(shell::DesktopState& desktop, ModernBanks& banks, menu::MenuState& state,
                         menu::MenuFrame& frame, const ui::Rect& content);

// The answers of the bank jobs, when the job in the slot was the speech bank page's.
bool take_bank_library_loaded(ModernBanks& banks, const data_source::UserContentLoaded& loaded,
                              const bank_editor_storage::BankJobSources& sources);
// A save that a leave waited for leaves the page once it is written.
bool take_bank_library_saved(shell::DesktopState& desktop, ModernBanks& banks,
                             const data_source::UserContentSaved& saved);
// The inspected WAV folder is remembered in the user folder.
bool take_wav_folder(ModernBanks& banks, const data_source::WaveFolderInspected& inspected,
                     const std::optional<std::string>& user_folder,
                     const bank_editor_storage::BankJobSources& sources);
// The user's bank library of `banks` as the hotseat start panel waits for it.
[[nodiscard]] std::shared_ptr<hotseat::StartBankLibrary> start_bank_library(
    std::shared_ptr<ModernBanks> banks);
// The modern bank editor page over the desktop and the editor's state.
void draw_modern_bank_editor(shell::DesktopState& desktop, ModernBanks& banks, ui::Ui& ui);

// The bank editor's part in the shell's leave of its page (the shell's page services call them): the
// protocol's bank fields read from the editor before the leave and given back after it, settling a
// job that ended unanswered, stopping the previews, the unsaved-changes test and dropping the edits.
void read_bank_leave_fields(const ModernBanks& banks, shell::BankLeaveFields& fields);
void take_bank_leave_fields(ModernBanks& banks, shell::BankLeaveFields& fields);
void finish_bank_editing(shell::DesktopState& desktop, ModernBanks& banks);
void stop_bank_preview(shell::DesktopState& desktop, ModernBanks& banks);
[[nodiscard]] bool bank_library_changed(const ModernBanks& banks);
void reset_bank_workspace(ModernBanks& banks);
// A sound read of the data job worker: the bank editor's pending preview or import takes it first,
// then the speech banks page's WAV import. Whether one of them took it.
bool take_bank_wav(shell::DesktopState& desktop, ModernBanks& banks,
                   data_source::BankSampleImported imported);
// What the bank editor's jobs depend on in the desktop now: the opened game data, its folder and
// data generation, and the user folder.
[[nodiscard]] bank_editor_storage::BankJobSources bank_job_sources(const shell::DesktopState& desktop);
// A game-data scheme file read for the scheme card: it goes into the scheme editor's document of its
// kind when the card's game-file load of that kind is under way. Whether the card took it.
bool take_weapon_scheme_file(shell::DesktopState& desktop, ModernBanks& banks,
                             const data_source::WeaponsFileRead& read);
bool take_option_scheme_file(shell::DesktopState& desktop, ModernBanks& banks,
                             const data_source::OptionsFileRead& read);

// The user's sound for a team's voice preview: the saved user bank that the token names (in any
// letter case) and its Speech sound of that file name (ASCII case ignored), read from its own bytes or
// from the game file it refers to.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> user_bank_voice(const shell::DesktopState& desktop,
                                                                       const ModernBanks& banks,
                                                                       std::string_view key,
                                                                       std::string_view sound);

}  // namespace zk::menu_workshop_screen
