// The program's whole desktop: one object, created once when the window opens and dropped when it
// closes, that owns what the pages share. The native runner calls it each frame with the frame's
// input, an update and a draw; the draw hands the window's root region to the front end. On the
// Match page the frame's input goes through the in-match dispatch first, for which the desktop is
// the dispatch's view of the program.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/controller_input/controls_page_state.h"
#include "zk/controller_input/input_dispatch.h"
#include "zk/data_detection/game_data_check.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/startup_search_results.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/menu/menu_root.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"
#include "zk/settings_file/user_records.h"
#include "zk/shell/active_match_record.h"
#include "zk/shell/folder_content_record.h"
#include "zk/shell/graphics_device_flags.h"
#include "zk/shell/input_bookkeeping.h"
#include "zk/shell/leave_record.h"
#include "zk/shell/match_input_record.h"
#include "zk/shell/menu_screens_record.h"
#include "zk/shell/setup_documents_record.h"
#include "zk/shell/setup_rebuild.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/context.h"

namespace zk::battle_setup {
struct BattleSetup;
}

namespace zk::bank_preview {
struct SpeechPreviewState;
}

namespace zk::frontend_settings {
struct ComfortDisplayState;
}

namespace zk::preferences {
struct MenuPreferences;
class WindowSaveDelay;
enum class WorldZoom : std::uint8_t;
}  // namespace zk::preferences

namespace zk::presentation {
struct ComfortChoice;
}

namespace zk::ui {
class StatusLine;
}

namespace zk::assets {
struct AssetStore;
}

namespace zk::platform {
class Gamepads;
}

namespace zk::audio {
class AudioHost;
}

namespace zk::audio {
struct ChannelLevel;
}  // namespace zk::audio

namespace zk::terrain_editor_jobs {
struct TerrainDesktop;
}  // namespace zk::terrain_editor_jobs

namespace zk::data_source {
class ResultHandlers;
struct FrontendLanguageLoaded;
struct ArtworkPanelAction;
}

namespace zk::scheme_editor {
struct SchemeEditorDocuments;
}

namespace zk::data_source {
class ResultHandlers;
}

namespace zk::setup_selectors {
struct SetupSchemeFields;
struct SchemeChoiceRecord;
}  // namespace zk::setup_selectors

namespace zk::scheme_navigation {
struct SchemeFileLists;
}

namespace zk::setup_memory {
struct SetupMemoryFields;
struct SetupProfileDesktop;
struct RestoredSetup;
}  // namespace zk::setup_memory

namespace zk::scheme_library {
enum class SchemeKind : std::uint8_t;
}

namespace zk::formats {
struct WeaponSchemeDocument;
}

namespace zk::menu_hub {
class HubDesktop;
}

namespace zk::team_editor_storage {
struct TeamEditorState;
struct TeamListFields;
}  // namespace zk::team_editor_storage
namespace zk::terrain_editor {
struct TerrainEditorState;
enum class ScenePreviewScaleMode : std::uint8_t;
}  // namespace zk::terrain_editor

namespace zk::scheme_editor_storage {
struct SchemeEditorState;
struct SchemeStorageDesk;
}  // namespace zk::scheme_editor_storage

namespace zk::multiplayer {
struct MultiplayerState;
class HostedSetupDesktop;
}  // namespace zk::multiplayer
namespace zk::network_host {
class MultiplayerDesktop;
}  // namespace zk::network_host
namespace zk::network_start {
class SessionSetupRebuild;
}  // namespace zk::network_start

namespace zk::shell {

// Without the shell's rebuild of a setup draft, which the program's front end installs.
inline constexpr std::string_view kNoSessionSetupRebuildText = "This program cannot prepare a network match.";

// The environment variable that chooses the menu's first screen.
inline constexpr std::string_view kFirstPageVariable = "PELMORA_MENU_SCREEN";
using data_source::kCancellationRequested;
using data_source::kChooseInDialog;
using data_source::kDataJobBusy;
using data_source::kFolderLengthRefusal;
using data_source::kFolderPickerTitle;
using data_source::kInitialDataStatus;
using data_source::kInspectingFolder;
using data_source::kMaxFolderChars;
using data_source::kNoFolderSelected;
using data_source::kUnusableFolderPath;

// Where the desktop looks for the game-data folder at start when the command line names none, and
// where it remembers the folder it opened.
struct DataFolderDiscovery {
  // The user data folder, or why the run has none; without one no folder is remembered and every
  // record keeps its defaults for the run.
  std::expected<std::string, base::TextError> user_folder =
      settings_file::locate_user_data_folder(settings_file::UserFolderEnvironment{});
  data_source::DiscoveryEnvironment environment;
  // Builds the home screen's walking preview during the search; it outlives every desktop.
  const data_detection::StartupSceneServices* scene = nullptr;
  // The process's user folder, current folder and environment, and the program's scene services.
  [[nodiscard]] static DataFolderDiscovery from_process();
  // Neither a user folder nor a candidate: nothing is searched, read or remembered.
  [[nodiscard]] static DataFolderDiscovery none();
};

inline constexpr std::string_view kGraphicsDeviceLost =
    "Graphics device lost. Scene and setup retained; restart the application to restore rendering.";
inline constexpr std::string_view kReplaceEngineRefusal =
    "Return to setup before replacing the match engine.";
inline constexpr std::string_view kNewDesktopHasNoMatch = "a new desktop has no active match";

// The modern menu's Results screen: its page, and whether it has a result to show this frame.
class ResultsScreenPages : public menu::MenuScreenPages {
 public:
  [[nodiscard]] virtual bool result_to_show() const = 0;
};

// The menu's first screen from the environment; a variable that is absent or not valid text counts
// as unset.
[[nodiscard]] menu::MenuStart first_menu_screen();

class DesktopMultiplayer;
class DemonstrationLaunchServices;
class DesktopState;
struct AudioPreviewRecord;
struct DesktopAudioRecords;
struct LastBattleSetupState;
struct MultiplayerServersState;
struct MultiplayerSettingsState;
struct NetworkSettingsRecord;
struct PreferenceRecords;

// The terrain editor's view of the desktop for one call (zk/shell/terrain_desktop.h).
terrain_editor_jobs::TerrainDesktop terrain_desktop_of(DesktopState& desktop,
                                                       std::string_view setup_terrain_path,
                                                       bool match_running,
                                                       std::string_view setup_terrain_resource);

namespace testing {
// Tests and benchmarks arrange a desktop's records through them (test support only;
// zk-client/shell/tests/support/shell_arrangement.h says what each puts in place).
ShellState& arrange_shell(DesktopState& desktop);
frontend_languages::DesktopLanguage& arrange_language(DesktopState& desktop);
frontend_settings::ComfortDisplayState& arrange_comfort_display(DesktopState& desktop);
setup_selectors::SetupSchemeFields& arrange_setup_schemes(DesktopState& desktop);
setup_memory::SetupMemoryFields& arrange_setup_memory(DesktopState& desktop);
scheme_editor::SchemeEditorDocuments& arrange_scheme_documents(DesktopState& desktop);
MissionReturnState& arrange_mission_return(DesktopState& desktop);
MatchPageFields& arrange_match_fields(DesktopState& desktop);
team_editor_storage::TeamEditorState& arrange_team_editor(DesktopState& desktop);
team_editor_storage::TeamListFields& arrange_team_list_fields(DesktopState& desktop);
LastBattleSetupState& arrange_last_battle_setup(DesktopState& desktop);
scheme_editor_storage::SchemeEditorState& arrange_scheme_editor(DesktopState& desktop);
terrain_editor::TerrainEditorState& arrange_terrain_editor(DesktopState& desktop);
DesktopAudioRecords& arrange_audio_records(DesktopState& desktop);
}  // namespace testing

class DesktopState final : public ui::DesktopApp, public controller_input::MatchInputDesktop {
 public:
  // `asset_root` is the folder of the command line, if any; it becomes the typed game-data folder
  // and its inspection starts at once. `model` is the application model of the shell state.
  DesktopState(std::optional<std::string> asset_root, const menu::MenuStart& start,
               std::unique_ptr<AppModel> model);
  DesktopState(const DesktopState&) = delete;
  DesktopState& operator=(const DesktopState&) = delete;
  // Saves a pending window record first; then asks a running data job to stop (its worker is
  // detached and finishes on its own).
  ~DesktopState() override;

  // The desktop as the program builds it at start, its first screen read from the environment. The
  // user's records are loaded from the discovery's user folder; then, without `asset_root`, the
  // startup search of the usual places runs on the worker.
  [[nodiscard]] static std::unique_ptr<DesktopState> new_desktop(std::optional<std::string> asset_root);
  [[nodiscard]] static std::unique_ptr<DesktopState> new_desktop(std::optional<std::string> asset_root,
                                                                 const DataFolderDiscovery& discovery);
  // The construction `new_desktop` runs: every component at its starting value, the first screen,
  // the preview keys, the gameplay controls, the audio and other user records of the discovery's
  // user folder, then the game-data folder: the command line's is inspected at once, and without one
  // the remembered folder and the usual places are searched on the data worker.
  [[nodiscard]] static std::unique_ptr<DesktopState> build_shell(std::optional<std::string> asset_root,
                                                                 const DataFolderDiscovery& discovery);

  void handle_input(const ui::UiContext& context, ui::FrameInput& input) override;
  void update(const ui::UiContext& context, const ui::FrameEnvironment& environment) override;
  void draw(ui::Ui& root, const ui::FrameEnvironment& environment) override;
  // Sets the graphics-device-lost and device-reset flags and says so on standard error, once per
  // run; the front end's root takes the first to show its notice, the match drive the second.
  void device_lost_handler(const ui::UiContext& context) override;
  // Reads and clears the graphics-device-lost flag in one step.
  [[nodiscard]] bool take_graphics_device_lost() { return device_.lost.exchange(false); }
  // The graphics device was lost or recreated and the running match has not yet been told: the
  // match input is taken again while it is set, and the next advance of the match takes it.
  [[nodiscard]] bool device_reset_pending() const { return device_.reset.load(); }
  [[nodiscard]] bool take_device_reset() { return device_.reset.exchange(false); }

  [[nodiscard]] ShellPage page() const { return shell_.page; }
  // The shell's page state and local setup, as pages read them. Pages change it through the named
  // transitions below, each the shell transition of the same meaning over this desktop's state: a
  // refusal keeps the state as it was.
  [[nodiscard]] const ShellState& shell() const { return shell_; }
  // Moving between pages: a Home destination, Play's local setup, an editor (from Setup or the
  // Library), the Library's resource viewer, and one page back.
  std::expected<void, AppError> open_home_destination_page(std::uint8_t destination);
  std::expected<void, AppError> open_local_setup_page();
  std::expected<void, AppError> open_editor_page(EditorKind kind);
  std::expected<void, AppError> open_library_viewer_page();
  std::expected<void, AppError> back_one_page();
  // From the team editor to the sound bank editor over the page the team editor was opened from
  // (Setup or the Library), whole or not at all.
  std::expected<void, AppError> open_sound_banks_over_team_editor();
  // Choosing what the local setup plays with: the teams a pool's slots select (from a new pool, from
  // the retained one, or from the team editor, which then closes), an options or weapons file, a
  // GAME configuration and the typed seed.
  std::expected<void, std::string> choose_setup_teams(const TeamPoolService& teams,
                                                      const formats::TeamPool& pool, const PoolSlots& slots);
  std::expected<void, std::string> choose_retained_pool_teams(const TeamPoolService& teams,
                                                              const PoolSlots& slots);
  std::expected<void, std::string> commit_team_editor_selection(const TeamPoolService& teams,
                                                                base::Bytes pool, const PoolSlots& slots);
  std::expected<void, std::string> choose_setup_options(base::Bytes bytes);
  std::expected<void, std::string> choose_setup_weapons(base::Bytes bytes);
  std::expected<void, std::string> choose_setup_game_configuration(const TeamPoolService& teams,
                                                                   base::Bytes bytes);
  std::expected<void, std::string> type_setup_seed(std::string_view text);
  // The setup's notes as typed (Setup only), and the scene preview opened over the setup.
  void type_setup_notes(std::string_view text);
  std::expected<void, AppError> open_setup_preview_page();
  // The demonstration's setup built on a copy of the shell from Home and installed whole, or refused
  // with the shell as it was.
  [[nodiscard]] std::expected<void, std::string> launch_demonstration_setup(
      DemonstrationLaunchServices& services, std::uint32_t landscape_choice);
  // A round of the match: its start from Setup, the series' next round from Results, and its end,
  // which records it and shows Results.
  std::expected<MatchSession, std::string> start_setup_round(const MatchStartRequest& start);
  std::expected<MatchSession, AppError> continue_series_round(std::optional<std::uint32_t> seed_override,
                                                              const MatchStartRequest& start);
  std::expected<void, AppError> finish_round(SessionId session, std::uint64_t ticks, std::uint64_t outcome,
                                             TeamId winner,
                                             const std::optional<app::RoundObservations>& observations,
                                             const std::optional<app::RoundReport>& report);
  // A whole shell state becomes the desktop's in one step. Prepared: a copy that the shell's own
  // transitions built and checked (a rebuilt network setup, a mission's setup, the default local
  // setup). Returned to: a copy kept before a match that ended or could not start, or before the
  // demonstration.
  void install_prepared_shell(ShellState prepared) { shell_ = std::move(prepared); }
  void return_to_shell(ShellState kept) { shell_ = std::move(kept); }
  // The fields the shell's pages share; pages read them here and change them through the named
  // transitions below.
  [[nodiscard]] const ShellPageFields& page_fields() const { return page_fields_; }
  // The desktop's status line says what the last request did, or nothing.
  void show_status_line(std::string sentence) { page_fields_.status_line = std::move(sentence); }
  void clear_status_line() { page_fields_.status_line.clear(); }
  // The Play page's mission menu is open from the next frame.
  void open_mission_menu() { page_fields_.missions_open = true; }
  // The preset of the next default match (1 the preview match, any other the ordinary one).
  void choose_match_preset(std::uint8_t preset) { page_fields_.match_preset = preset; }
  // The scene preview's selection that the settings page's scene check loads: the terrain, the
  // tumbet archive and its entry; and the pose the preview last placed the tumbet at.
  void choose_scene_selection(std::string terrain, std::string archive, std::string entry) {
    page_fields_.scene_terrain_file = std::move(terrain);
    page_fields_.scene_sprite_archive = std::move(archive);
    page_fields_.scene_sprite_entry = std::move(entry);
  }
  void place_scene_tumbet(std::array<std::uint16_t, 2> pose) { page_fields_.scene_pose = pose; }
  // The focus request of an editor's way in on the page below it (an `EditorKind`): asked for, and
  // taken once by the page that gives it the focus (true when `section` was asked for).
  void request_editor_focus(std::uint8_t section) { page_fields_.focus.editor_section = section; }
  [[nodiscard]] bool take_editor_focus_request(std::uint8_t section) {
    if (page_fields_.focus.editor_section != section) return false;
    page_fields_.focus.editor_section = kNoFocusRequest;
    return true;
  }
  // The setup frame takes the request to regenerate the selected landscape.
  void clear_landscape_regeneration_request() { page_fields_.landscape_regeneration_requested = false; }
  // The quick start's default match: prepared (or being prepared) or not; the wait for its default
  // weapons, started (which also clears the last message) and ended (true when one was waiting);
  // its message; the descriptions of the schemes it put into the setup; and, once it is ready, its
  // ready message with the setup's start status cleared.
  void mark_default_match_prepared(bool prepared) { page_fields_.default_match_prepared = prepared; }
  void await_default_weapons() {
    page_fields_.preparing_default_weapons = true;
    page_fields_.default_match_prepared = true;
    page_fields_.quick_start_message.clear();
  }
  [[nodiscard]] bool end_default_weapons_wait() {
    return std::exchange(page_fields_.preparing_default_weapons, false);
  }
  void show_quick_start_message(std::string message) {
    page_fields_.quick_start_message = std::move(message);
  }
  void describe_default_options(std::string text) { page_fields_.options_description = std::move(text); }
  void describe_default_weapons(std::string text) { page_fields_.weapons_description = std::move(text); }
  void default_match_ready(std::string message) {
    page_fields_.quick_start_message = std::move(message);
    page_fields_.setup_start_status.clear();
  }
  // The Setup's quick game step ends: the request it left (none once taken) and the team library's
  // notice, which shows on the Setup page once it says something.
  void settle_quick_game_request(std::uint8_t request, std::string notice) {
    page_fields_.quick_setup_preset = request;
    page_fields_.team_library_status = std::move(notice);
    if (!page_fields_.team_library_status.empty()) page_fields_.show_team_library_status = true;
  }
  // The original-style home page's own record: its entries' focus and last choice, the destination
  // it returns from, the help and credits windows and the exit confirmation. The home page, its
  // dialogs, the exit confirmation and the page frame read it and return the changes of their frame,
  // which the desktop applies here at once and in their order; everyone else changes it through the
  // transitions below.
  [[nodiscard]] const frontend_ui::HomePageState& home_page() const { return page_fields_.home; }
  void apply_home_changes(const frontend_ui::HomeChanges& changes) {
    frontend_ui::apply_home_changes(page_fields_.home, changes);
  }
  // The exit confirmation that the shell's own pages asked for through the desktop's dialog code
  // opens in the home page's record, with the focus to give back when it closes.
  void take_shell_exit_request();
  // The home page's one-shot focus request (a home entry's byte) and the destination whose entry
  // takes the focus when the page is next drawn (a home destination's byte).
  void request_home_focus(std::uint8_t item) { page_fields_.home.exit.home_focus_request = item; }
  void return_home_from(std::uint8_t destination) { page_fields_.home.home_return_destination = destination; }
  // The shell's own pages write the fields in place (the settings page's file and scene checks
  // among them), and so do the shell's tests; the page groups above the shell read `page_fields()`
  // and change it through the transitions above.
  [[nodiscard]] ShellPageFields& edit_page_fields() { return page_fields_; }
  [[nodiscard]] ShellPageServices& page_services() { return *page_services_; }
  // The pages of the page groups above the shell, which the shell's dispatch draws through them.
  void set_page_services(std::unique_ptr<ShellPageServices> services);
  // Installs the front end's root; from then on every draw goes through its frame, which offers the
  // frame to the modern menu in its turn.
  void set_frontend_root(std::unique_ptr<FrontendRoot> root);
  // The modern menu's turn in the frame: it draws the frame when it is the active front end, and
  // its requests (folder, controls choice, quit) are carried out at once. True when it drew.
  bool offer_modern_menu(ui::Ui& root);
  // The modern menu's Play screen, which the menu draws while the shell stands on its Setup page;
  // the front end's root lends it for the frame. Without one the Setup page stays original-style.
  void set_play_screen(menu::MenuScreenPages* play) { menu_.play = play; }
  // The modern Online screen that stands for the Multiplayer page while the modern menu draws;
  // none leaves that page to the original-style multiplayer screen. It must outlive its frames.
  void set_online_screen(menu::MenuScreenPages* online) { menu_.online = online; }
  // The screens the modern menu draws: the hub's alone until the front end installs its own, which
  // draw the hub over `hub_desktop()` beside the other screens.
  void set_menu_pages(std::unique_ptr<menu::MenuScreenPages> pages);
  [[nodiscard]] menu_hub::HubDesktop& hub_desktop() { return *menu_.hub; }
  // The modern menu's Settings screen, lent by the front end's root for the frame; without one the
  // Settings screen shows its header alone.
  void set_settings_screen(menu::MenuScreenPages* settings) { menu_.settings = settings; }
  // The modern menu's Results screen, lent by the front end's root for the frame: while the shell
  // shows its Results page and the screen has a result to show, the menu draws it there. Without
  // one the results stay original-style.
  void set_results_screen(ResultsScreenPages* results) { menu_.results = results; }
  // Whether the installed front-end artwork holds the original local setup dialog (248), as the
  // front end's root says each frame: the menu follows the shell's editor pages back to Play or to
  // the Terrain screen only then.
  void set_setup_dialog_present(bool present) { menu_.setup_dialog_present = present; }
  void set_gamepad_opener(GamepadOpener opener) { match_input_.gamepad_opener = std::move(opener); }

  // The window record: read once from `storage` when the window opens, then saved 250 ms after the
  // last size change, at once when the maximized flag changes, when the window loses the focus and
  // when the desktop is dropped. Without storage the geometry is kept for the run only.
  void open_window_record(std::optional<settings_file::RecordStorage> storage);
  [[nodiscard]] const preferences::WindowSaveDelay& window_geometry() const;
  void save_window_record();
  // After the user's records were reset or erased: every record this desktop writes loses its
  // storage, so that nothing (the window's delayed save, the audio save on leaving Settings, a
  // controls or display change) re-creates a removed file before the program ends.
  void stop_record_writes();
  [[nodiscard]] const menu::MenuState& menu() const { return menu_.state; }
  [[nodiscard]] const std::string& typed_data_folder() const { return data_.typed_folder_path(); }
  [[nodiscard]] const std::string& data_status() const { return data_.status_line(); }
  // The opened game data; absent until an inspection succeeds.
  [[nodiscard]] const std::shared_ptr<const assets::AssetStore>& asset_store() const {
    return data_.asset_store();
  }
  [[nodiscard]] std::string data_folder() const { return data_.data_folder().value_or(std::string()); }
  [[nodiscard]] std::uint64_t indexed_file_count() const { return data_.indexed_file_count(); }
  [[nodiscard]] bool data_job_running() const { return !data_.slot.empty(); }
  // The game-data folder, the job slot and the folder-derived state, as pages read them. Pages
  // change the record through the named transitions below.
  [[nodiscard]] const data_source::DataSourceState& data() const { return data_; }
  // The one background data job: pages start, settle and stop their jobs in this slot.
  [[nodiscard]] data_source::DataJobSlot& data_job_slot() { return data_.slot; }
  // The general status line of the pages (the folder panel shows it) says what the last data
  // request did; a page that started a data job for itself names itself as the job's owner, so that
  // the result and the focus come back to it.
  void show_data_status(std::string sentence);
  void start_owned_data_job(std::string sentence, data_source::PageRef owner);
  // The Audio status line of the settings pages says what the audio output last did.
  void show_audio_status(std::string sentence);
  // The missions page's status line, and whether the mission being prepared starts as soon as its
  // preparation has finished.
  void show_mission_status(std::string sentence);
  [[nodiscard]] std::string take_mission_status();
  void start_mission_when_prepared(bool start);
  // The artwork import runs again when the settings page next asks for the artwork.
  void import_artwork_again();
  // What the artwork import panel asked for this frame: the focus its Retry button took, Retry,
  // and Cancel of the running import.
  void apply_artwork_panel_action(const data_source::ArtworkPanelAction& action);
  // A speech preview asked for before a match started is not played once the match runs.
  void drop_speech_preview_request();
  // The page that started the running data operation, and the control that gets the focus back
  // when it ends.
  void own_data_operation(data_source::PageRef owner);
  void return_focus_after_data_job(ui::WidgetId widget);
  // The setup's caption of the option scheme it imported or loaded.
  void show_option_scheme_note(std::string sentence);
  // The general and Audio status lines and the option scheme caption as the desks and panels hold
  // them for a frame: the line's text and the transition above that replaces it.
  [[nodiscard]] ui::StatusLine data_status_view();
  [[nodiscard]] ui::StatusLine audio_status_view();
  [[nodiscard]] ui::StatusLine option_scheme_note_view();
  // The bank files window's "Catalogue filename" and "Source bank folder" text fields edit the speech
  // cue catalogue file and the earlier game's bank folder that the catalogue browser reads banks from
  // in place: a page that draws them is handed both strings for the one call of `edit`.
  void edit_bank_catalogue_fields(
      const std::function<void(std::string& catalogue_file, std::string& source_bank_folder)>& edit);
  // The markers of the jobs the pages start in the slot: the result pump checks each result against
  // its marker and clears the marker when the result arrives.
  // The artwork import started in the slot belongs to the open folder.
  void note_artwork_import_started();
  // The frontend cue `token` decoding into cue slot `cue` for `page`, under the open folder.
  void note_frontend_cue_job(std::uint64_t token, std::uint8_t cue, data_source::PageRef page);
  void note_mission_job(const data_source::MissionJob& job);
  // The missions page opened its session: the pump hands the mission results to it from now on.
  void open_missions_session();
  // A scheme file load started by `owner`: its final status replaces the "Loading…" line once the
  // slot is idle again.
  void await_scheme_load(data_source::PageRef owner) { data_source::await_scheme_load(data_, owner); }
  // The Settings page's audio preview, and a speech preview, opened on the worker.
  void note_audio_sample_requested();
  void note_speech_preview_requested();
  // The setup's step for a scheme load it awaits: on the setup page (`on_setup`), once the slot is
  // idle, the operation's final status goes into `report` and the wait ends.
  void settle_scheme_load_report(bool on_setup, std::string& report);
  // The same step with the desktop's status line as the report.
  void settle_scheme_load_status(bool on_setup) { settle_scheme_load_report(on_setup, page_fields_.status_line); }
  // Loads the speech cue catalogue, stamped with the setup it was asked under; a load that could
  // not start leaves the slot empty and its reason in the data status.
  void start_speech_cue_catalogue_load(data_source::StoreJobBody body);
  // The scene preview's and the resource viewer's loads, bound to the setup they were asked from,
  // and the scene preview's "Cancel loading", which raises only the running job's own flag.
  void start_scene_preview_load(data_source::StoreJobBody body,
                                const std::array<std::uint8_t, 32>& setup_fingerprint);
  void start_resource_preview_load(data_source::StoreJobBody body,
                                   const std::array<std::uint8_t, 32>& setup_fingerprint);
  void raise_data_job_cancellation();
  // The user terrain that match preparation takes for a landscape path that is its name: stored,
  // replacing the one before (refused, and the terrain dropped, while a match runs or is
  // prepared), or put back as a parked copy held it.
  [[nodiscard]] std::expected<void, std::string> install_user_terrain(
      bool match_active, std::string name, std::uint32_t terrain_cell,
      std::shared_ptr<const std::vector<std::uint8_t>> landscape, data_source::BoxedRecord terrain);
  void restore_user_terrain(data_source::UserTerrainSlot terrain);
  // The front-end artwork of the open folder, through the data source library's artwork operations.
  // An import's result is accepted: installed, or kept waiting while the pointer is busy (and,
  // without a frame's context, until the next frame's step).
  void accept_frontend_artwork(data_source::FrontendArtworkImported imported, const ui::UiContext* context,
                               data_source::ArtworkInstallHooks& hooks);
  // A set handed over whole is installed at once, under the import's present status.
  void install_frontend_artwork(const ui::UiContext& context,
                                std::shared_ptr<const menu_bundle::FrontendResourceSet> set,
                                data_source::ArtworkInstallHooks& hooks);
  // The frame's copy of the import's record, as the upkeep left it: whether the import was tried,
  // its status, and whether its job is still followed (its marker goes when it is not).
  void keep_artwork_import(bool attempted, std::string status, bool job_followed);
  // The frame's step: a texture upload goes on, a waiting set is installed or dropped.
  void settle_pending_artwork(const ui::UiContext& context, data_source::ArtworkInstallHooks& hooks =
                                                                data_source::no_artwork_install_hooks());
  // A change of folder drops the installed artwork, and the About document's load ends with it.
  void clear_frontend_artwork();
  void end_about_job();
  // The About page's document load started in the slot; the result pump reports its end.
  void note_about_job_started();
  // The folder panel's rows over the record: "Locate game" (the folder picker) with the typed
  // folder's path, and "Cancel data operation".
  void locate_game_rows(ui::Ui& ui);
  void cancel_data_operation_row(ui::Ui& ui);
  // Puts a game-data folder that the caller indexed itself in force, without an inspection job and
  // without the resets of an installation (the network peer and the test desktops open theirs so);
  // the first form leaves the folder's path as it was.
  void use_indexed_game_data(std::shared_ptr<const assets::AssetStore> store) {
    data_source::use_indexed_game_data(data_, std::move(store));
  }
  void use_indexed_game_data(std::shared_ptr<const assets::AssetStore> store, std::string folder) {
    data_source::use_indexed_game_data(data_, std::move(store), std::move(folder));
  }
  // The record whole, for the shell's terrain editor job view and for the tests that arrange a
  // record or drive the result pump over it. Every other change goes through the transitions above.
  [[nodiscard]] data_source::DataSourceState& edit_data_source() { return data_; }
  // The front-end language accepted in this run (restored at start once a folder is installed).
  [[nodiscard]] const frontend_languages::DesktopLanguage& language() const { return folder_.language; }
  // A delivered language becomes the accepted one (a result without a document changes nothing).
  void accept_language(const data_source::FrontendLanguageLoaded& loaded);
  // The settings page's language requests (an import of the executable's preferred language, an
  // import of one offered language, the client's own labels) as the desktop's data job; the outcome
  // is the language status line, and the accepted language stays in force until the result arrives.
  void start_language_import(frontend_languages::LanguageJobKind kind, std::uint16_t language = 0);
  // The largest texture side the display takes, as the window last reported it; none until it has.
  // The result pump holds decoded previews and scenes to it.
  [[nodiscard]] std::optional<std::uint64_t> display_texture_limit() const { return device_.texture_limit; }

  [[nodiscard]] bool folder_picker_open() const { return data_.folder_picker_open(); }
  [[nodiscard]] std::uint64_t inspection_generation() const { return data_.folder_revision(); }
  [[nodiscard]] bool cancel_requested() const { return data_.slot.cancel_requested; }

  // Starts the inspection of the typed folder, reporting in the data status.
  void inspect_typed_data_folder();
  // The typed folder as the player edited it; the edit invalidates an earlier inspection.
  void set_typed_data_folder(std::string text);
  void note_typed_folder_changed();
  // Opens the native folder picker (one at a time); its answer arrives in a later frame's input.
  void open_game_folder_picker(const ui::UiContext& context);
  // The picker's answer: none when it was cancelled.
  void apply_folder_picker_answer(const std::optional<std::string>& path);
  // The picker's answer as the window hands it over: a path, a cancel, or no dialog at all.
  void apply_folder_picker_result(const ui::DialogResult& result);
  // "Cancel data operation": asks the running data job to stop, without waiting for it.
  void cancel_data_job();
  // Starts the startup search over the usual places (the remembered folder first).
  void start_folder_discovery(const DataFolderDiscovery& discovery);
  [[nodiscard]] const controller_input::GameplayControlsPage& controls() const {
    return match_input_.controls;
  }
  // Puts a controls preset in force and saves it (1 Classic, 0 Modern), confirming it in the menu's
  // notice with the store's text or the reminder.
  void apply_controls_choice(std::uint8_t value);
  // The per-frame data step: the startup search's outcome, then the running job's, through the
  // result pump; called at the start of every frame's draw.
  void pump_data_job(const ui::UiContext& context);
  // The handlers the result pump hands the results of the pages to; the front end installs them.
  // Until then those results are dropped.
  void set_result_handlers(std::unique_ptr<data_source::ResultHandlers> handlers);
  [[nodiscard]] data_source::ResultHandlers& result_handlers();
  // The local setup's records that outlive its frames: the scheme selectors' (the supplied lists and
  // what each selector last applied) and the setup memory's. Pages read them here and change them
  // through the transitions below, each an operation of the record's own library.
  [[nodiscard]] const setup_selectors::SetupSchemeFields& setup_schemes() const {
    return *documents_.setup_schemes;
  }
  [[nodiscard]] const setup_memory::SetupMemoryFields& setup_memory() const {
    return *documents_.setup_memory;
  }
  // The supplied scheme files of `store` (the open game data), listed once until they are forgotten
  // for another folder.
  const scheme_navigation::SchemeFileLists& list_supplied_schemes(const assets::AssetStore* store);
  void forget_supplied_schemes();
  // A selector's record of `kind`: the scheme put into the setup and the file it came from, the
  // picked file whose load runs, and the pending file's load that the result pump applied to the
  // draft's scheme `draft_scheme`.
  void record_setup_scheme_choice(scheme_library::SchemeKind kind,
                                  setup_selectors::SchemeChoiceRecord record);
  void await_setup_scheme_file(scheme_library::SchemeKind kind, std::string path);
  void record_applied_setup_scheme(scheme_library::SchemeKind kind, const app::ChoiceRef& draft_scheme);
  // The setup memory's strike setup record file as its page left it, the checked GAME block of an
  // applied setup import, and a finished profile restore applied over `desktop` with this desktop's
  // setup memory.
  void keep_setup_record_file(std::string file);
  void note_imported_game_setup(std::vector<std::uint8_t> block);
  void apply_restored_setup_profile(setup_memory::SetupProfileDesktop desktop,
                                    setup_memory::RestoredSetup restored);
  // The scheme editors' documents: the option editor's and the weapon editor's drafts, and the
  // selected weapon row beside them. A scheme's bytes are loaded into the editor of `kind`, the
  // weapon editor's document is replaced whole, and a page that edits the documents in place while
  // it draws is handed them for the one call of `edit`.
  [[nodiscard]] const scheme_editor::SchemeEditorDocuments& scheme_documents() const {
    return *documents_.schemes;
  }
  [[nodiscard]] std::expected<void, base::TextError> load_scheme_into_editor(scheme_library::SchemeKind kind,
                                                                             base::Bytes bytes);
  void replace_weapon_document(std::unique_ptr<formats::WeaponSchemeDocument> document);
  void edit_scheme_documents(const std::function<void(scheme_editor::SchemeEditorDocuments&)>& edit);
  // The scheme editor's state: the saved schemes, the typed user-copy name, the save flow and the
  // storage operation it waits for. It lives as long as the desktop; a new game-data folder resets
  // part of it. The pages read it here; its storage and lifecycle change it through
  // `scheme_storage_desk()`, the pages through the transitions below.
  [[nodiscard]] const scheme_editor_storage::SchemeEditorState& scheme_editor() const {
    return *scheme_editor_;
  }
  // Opening an option or weapon scheme editor starts without the windows and questions of the last
  // visit.
  void reset_scheme_editor_dialogs();
  // The saved schemes' first load of the run was asked for, by whichever page asked first; it is
  // not asked for again.
  void note_scheme_library_load_requested();
  // The editor no longer waits for its storage operation (one whose answer never came), and the
  // leave protocol's request follows.
  void drop_scheme_storage_job();
  // What the scheme editor's storage and lifecycle work on, for one call: the job slot, the data
  // status line, the editor's state and documents, the leave protocol's shared flags, the user
  // folder, the shown page, the setup fingerprint and the game's default weapon image (the one the
  // front-end import read from the game data). Leaving the page from inside a call goes through the
  // desktop's own leave.
  [[nodiscard]] scheme_editor_storage::SchemeStorageDesk scheme_storage_desk();
  // The result pump's scheme handlers over `scheme_storage_desk()`; each says whether it took the
  // result, and afterwards the leave protocol's pending request follows the pending operation.
  bool apply_scheme_storage_result(const data_source::DataJobMessage& result);
  bool apply_loaded_option_file(base::Bytes bytes);
  bool apply_loaded_weapon_file(base::Bytes image);
  // The leave protocol's scheme-library request set from the editor's pending storage operation.
  void sync_scheme_request();
  // The digest of the user-visible setup and page state that a running data operation is checked
  // against: the page, the setup draft, both schemes, the notes and seed, the typed folder, the
  // scene preview's files, the speech files and the text size.
  [[nodiscard]] base::Digest setup_fingerprint() const;

  // The running match. A match starts with its runtime and the identity the dispatch tells matches
  // apart by; the shell's own transitions choose the page.
  void begin_match(std::unique_ptr<runtime::MatchRuntime> runtime, std::uint64_t identity);
  void end_match();
  [[nodiscard]] const std::string& match_status() const { return match_.status; }
  // The fields of the match and results pages around the running match, as the pages read them.
  // They change through the match pages' transitions below.
  [[nodiscard]] const MatchPageFields& match_fields() const { return match_.fields; }
  // A match is installed: its seed as the seed text, and no turn announced, replay noticed, round
  // recorded or refused, results waiting or gameplay area known yet.
  void prepare_match_pages(std::string seed_text);
  // The record around the installed runtime, and its removal when the match ends or is torn down.
  void open_running_match(RunningMatchRecord record);
  void drop_running_match();
  // A torn-down match leaves no announced turn team and no replay notice or flag.
  void forget_turn_and_replay_notices();
  // A running match was torn down, which the setup pages say once; their Start button takes it.
  void note_preparation_cancelled() { match_.fields.preparation_cancel_notice = true; }
  void dismiss_preparation_cancel_notice() { match_.fields.preparation_cancel_notice = false; }
  // The frame drive's steps: the HUD snapshot it accepted (which announces a new turn team), and
  // its stop when the match's end was refused.
  void accept_hud_snapshot(std::shared_ptr<const runtime::TurnHud> snapshot);
  void stop_match_drive();
  // The round end's steps: the record of the round was refused, or it was recorded with its outcome
  // (the results pages then have new results to take); the end-of-match music they ask for.
  void refuse_round_record() { match_.fields.round_record_failed = true; }
  void record_round_outcome(runtime::RoundOutcome outcome);
  void request_end_music(std::optional<EndMusicRequest> request) {
    match_.fields.end_music_request = std::move(request);
  }
  [[nodiscard]] std::optional<EndMusicRequest> take_end_music_request();
  // Reads and clears the new-results mark in one step; the results pages take it once.
  [[nodiscard]] bool take_new_results();
  // The seed text the results' next round reads, as entered or chosen there.
  void enter_round_seed_text(std::string text) { match_.fields.last_seed_text = std::move(text); }
  // The gameplay area drawn this frame, for the match input.
  void note_gameplay_world(ui::WidgetId world) { match_.fields.gameplay_world_id = world; }
  // The replay panel's fields, lent to the panel for one pass and returned after it; the results
  // pages' replay controls clear the panel's status line and set its action status.
  [[nodiscard]] ReplayPanelFields lend_replay_panel_fields();
  void return_replay_panel_fields(ReplayPanelFields fields);
  void clear_replay_panel_status() { match_.fields.saved_replays.status_line.clear(); }
  void show_replay_action_status(std::string text) { match_.fields.hotseat_action_status = std::move(text); }
  void set_match_status(std::string text) { match_.status = std::move(text); }
  void set_match_input_suspended(bool suspended) { match_.input_suspended = suspended; }
  // What the match's presentation tells the dispatch: the match fills the window, the in-match
  // panels hold the input, the in-match menu is open. The root frame, the panels and the menu set
  // them while they draw.
  void set_match_presentation(bool immersive, bool panels_blocking, bool menu_open) {
    match_input_.immersive_match = immersive;
    match_input_.panels_blocking = panels_blocking;
    match_input_.match_menu_open = menu_open;
  }
  // The match being prepared on its worker; the modal shows over the pages while it exists.
  void begin_match_preparation(MatchPreparation preparation) { match_.preparation = std::move(preparation); }
  void end_match_preparation() { match_.preparation.reset(); }
  [[nodiscard]] const std::optional<MatchPreparation>& match_preparation() const {
    return match_.preparation;
  }
  // Asks the worker to stop, once per preparation, and says so in the match status.
  void request_preparation_cancel();
  // Empties the engine slot; refused while a match or its preparation exists.
  [[nodiscard]] std::expected<void, std::string> reset_match_engine();

  // Every way out of a page: Back and Escape of the page frame go through the guarded leave (it asks
  // before unapplied scheme edits are dropped), the editors' own return through the plain one. The
  // focus the leave returns becomes the page's focus requests.
  void request_leave_page();
  void leave_current_page();
  // What the leave protocol keeps between leaves, as the pages read it; they change it through the
  // transitions below.
  [[nodiscard]] const LeavePageFields& leave_fields() const { return leave_.fields; }
  [[nodiscard]] const MissionReturnState& mission_return() const { return leave_.missions; }
  // An unapplied-changes window of the scheme editor gave "Continue editing" the focus as it opened;
  // it gives it again only when it opens once more.
  void note_option_back_choice_focused();
  void note_weapon_back_choice_focused();
  // The sound bank editor was opened over the team editor, whose shell state `team_editor_shell` is
  // the one the bank editor returns to. The team editor stays open beneath to take the bank chosen
  // there; no bank is chosen yet and the unsaved-return question is closed.
  void note_banks_opened_from_team_editor(ShellState team_editor_shell);
  // True once after the bank editor gave the shell back to the team editor, which then gives its
  // bank button the focus again.
  [[nodiscard]] bool take_return_from_banks();
  // The missions page, opened from the setup: the setup kept to return to when it was opened with a
  // team, and the page being open.
  void keep_setup_for_missions(std::optional<ShellState> setup);
  void note_missions_open();
  // A mission match started. `setup_before`, when present, is the ordinary setup before the first
  // of a chain of missions: it is kept with its tumbet and setup bytes `counts_before` for the
  // return. The mission's own bytes are in force from now on.
  void note_mission_started(std::optional<ShellState> setup_before,
                            const std::array<std::uint8_t, kHotseatSetupBytes>& counts_before,
                            const std::array<std::uint8_t, kHotseatSetupBytes>& mission_counts);

  // The settings page starts a capture of one preview step key for the widget that holds the focus.
  void start_preview_key_capture(std::uint8_t target, ui::WidgetId widget);
  [[nodiscard]] const PreviewKeyCapture& preview_key_capture() const {
    return frame_input_.preview_key_capture;
  }
  // Leaving the settings page ends a capture that still waits.
  void stop_preview_key_capture();
  [[nodiscard]] const std::string& preview_keys_status() const;
  // The preview step keys in force; the settings page's capture edits the pending pair.
  [[nodiscard]] ui::Key preview_step_left() const;
  [[nodiscard]] ui::Key preview_step_right() const;
  // Reads the stored preview keys from the user folder (or says why there is none) and puts them in
  // force as both the active and the pending keys; the construction does it before the records.
  void load_preview_keys(const std::expected<std::string, base::TextError>& user_folder);
  // The settings page's Apply: pending keys that may be bound become active and are saved (the keys
  // stay active when the save fails); Cancel puts the active keys back as the pending ones.
  void apply_preview_keys();
  void cancel_preview_key_changes();
  void set_preview_keys_status(std::string text);
  [[nodiscard]] const std::string& preview_storage_status() const;
  // The user folder the run loaded its records from; none when it has no usable one.
  [[nodiscard]] const std::optional<std::string>& user_folder() const;
  // The last battle setup with its storage, the Play page's working copy and its status line. It
  // changes through `remember_applied_battle_setup` and `apply_scheme_to_battle_setup`.
  [[nodiscard]] const LastBattleSetupState& last_battle_setup() const;
  // A scheme of `kind` with the bytes `bytes` (from no file) goes into the working copy when there
  // is one, and, when the run has a user folder, into the remembered setup, which is saved when it
  // changed. A save that failed gives its error; the scheme still applies for the run.
  [[nodiscard]] std::expected<void, std::string> apply_scheme_to_battle_setup(
      scheme_library::SchemeKind kind, const std::vector<std::uint8_t>& bytes);
  // The team pages' state with the run's one working team library, which both front ends' team
  // pages, the setup's team operations and the quick games work on. A page or an operation that
  // changes it is handed the record for the one call of `edit`.
  [[nodiscard]] const team_editor_storage::TeamEditorState& team_editor() const { return *team_editor_; }
  void edit_team_editor(const std::function<void(team_editor_storage::TeamEditorState&)>& edit);
  // The terrain editor's block, which the workshop's terrain tool, the Play page and the Setup share.
  // A page or an operation that changes it is handed the block for the one call of `edit`.
  [[nodiscard]] const terrain_editor::TerrainEditorState& terrain_editor() const { return *terrain_editor_; }
  void edit_terrain_editor(const std::function<void(terrain_editor::TerrainEditorState&)>& edit);
  // The scene preview window's view mode, mirrored each frame the window draws; the terrain editor
  // samples its appearance by it. "Classic" until the window was drawn.
  [[nodiscard]] terrain_editor::ScenePreviewScaleMode scene_preview_scale_mode() const {
    return documents_.scene_preview_scale_mode;
  }
  void set_scene_preview_scale_mode(terrain_editor::ScenePreviewScaleMode mode) {
    documents_.scene_preview_scale_mode = mode;
  }
  // What the original-style team list keeps between frames: the typed legacy team file ("Teams/
  // ZKTEAM.st1" at first) and the page that started the running team operation. The team list
  // page, which edits them in place while it draws, is handed them with the team pages' state for
  // the one call of `edit`.
  [[nodiscard]] const team_editor_storage::TeamListFields& team_list_fields() const {
    return *team_list_fields_;
  }
  void edit_team_list(const std::function<void(team_editor_storage::TeamEditorState&,
                                               team_editor_storage::TeamListFields&)>& edit);
  // A hub card's destination: Play and Online through the shell, the others queued for the menu.
  void open_menu_destination(std::uint8_t code);
  // The player as others see them: the multiplayer settings' name and nation, read at start and
  // saved whenever they change.
  [[nodiscard]] const std::string& player_name() const;
  [[nodiscard]] std::uint8_t player_nation() const;
  void store_player(std::string name, std::uint8_t nation);
  // The connection choice of the multiplayer settings (1 Internet, 2 local network), which the
  // multiplayer screen's tabs change: it is in force at once and saved when it differs from the
  // record's; a failed save's sentence goes to the multiplayer status line.
  void store_connection(std::uint8_t connection);
  [[nodiscard]] const MultiplayerSettingsState& multiplayer_settings() const;
  // The network game's record, built once with its defaults and given the multiplayer settings and
  // servers read at start. Pages read it; a page changes only the record its owner hands it, and
  // only through the named operations of zk/multiplayer/page_transitions.h.
  [[nodiscard]] const multiplayer::MultiplayerState& multiplayer_state() const { return *multiplayer_state_; }
  // The network game's record for its owner alone: the network session pump, the front-end root's
  // composition and the screens that apply their pages' actions to it, and the harnesses that stand
  // in for them. A page never takes it.
  [[nodiscard]] multiplayer::MultiplayerState& own_multiplayer_state() { return *multiplayer_state_; }
  // The user's team library's first team records, in library order, as the own teams of a player
  // whose network setup holds no team pool take them.
  void keep_library_team_pool(std::span<const std::uint8_t> records);
  // What the network game's lobby asks of the desktop: the open game data, the chat preferences and
  // word list, and the match of a Setup prepared with the runtime built on it.
  [[nodiscard]] network_host::MultiplayerDesktop& multiplayer_desktop();
  // The shell's rebuild of a setup draft from a host's Setup, which the front end installs; without
  // it no network match is prepared.
  void set_session_setup_rebuild(std::shared_ptr<const network_start::SessionSetupRebuild> rebuild);
  // The installed rebuild, shared: it only reads, so workers may hold it too.
  [[nodiscard]] std::shared_ptr<const network_start::SessionSetupRebuild> session_setup_rebuild() const;
  // The local setup as the hosted room reads it, which the front end installs (it keeps the local
  // match settings); without it a host has nothing to apply.
  void set_hosted_setup(std::shared_ptr<multiplayer::HostedSetupDesktop> hosted);
  [[nodiscard]] multiplayer::HostedSetupDesktop* hosted_setup() const;
  // The servers record's storage as start-up found it.
  [[nodiscard]] const MultiplayerServersState& multiplayer_servers() const;
  // "Save servers": the multiplayer state's drafts (the servers in force when it has none) are
  // checked and become the servers in force, written to the record; the sentence goes to the
  // multiplayer status line, and a change of either endpoint forgets the lobby service's listing.
  // True when either endpoint changed.
  bool save_servers();
  // The menu's rate-limited sounds asked for in this frame, taken by the front end's audio.
  void queue_menu_sound(std::uint8_t code) { menu_.sounds.push_back(code); }
  [[nodiscard]] std::vector<std::uint8_t> take_menu_sounds() { return std::exchange(menu_.sounds, {}); }
  // The cue queue of the menu's last frame, taken (and so emptied) by the front end's audio.
  [[nodiscard]] std::vector<std::uint8_t> take_menu_cues() { return std::exchange(menu_.state.ui.cues, {}); }
  // Put on the clipboard after the menu's frame.
  void queue_clipboard_text(std::string text) { menu_.clipboard_text = std::move(text); }
  // The menu's music was started for the opened folder (even when its file then fails to play).
  void note_menu_music_started() { menu_.state.music_started_for = data_.asset_store(); }
  // The window closes at the end of the menu's frame, after a save in flight.
  void request_menu_close() { menu_.state.close_requested = true; }
  // Finishes or puts back an update install that did not end, whether or not updates are checked,
  // and tells the user what was found: in the menu's notice, as the settings page's update status
  // and on standard error. The program runs it once, when its window is up.
  void recover_interrupted_update();
  // Remembers a newly applied battle setup, saving it when it changed.
  void remember_applied_battle_setup(const battle_setup::BattleSetup& applied);
  // Key codes whose further events are taken out of the input until their release.
  [[nodiscard]] const std::vector<ui::Key>& swallowed_keys() const { return frame_input_.swallowed_keys; }
  void swallow_key(ui::Key key);
  [[nodiscard]] bool fullscreen() const;
  // The user's records, loaded once by the construction before the search for the game-data folder:
  // the window, menu, display and comfort records are read from their storages, and a storage that
  // could not be opened says why on the record's status line. A record is never read from inside
  // the game-data folder open at that moment.
  void load_user_records(const settings_file::UserRecordStorages& storages);
  // The menu record: read when the window opens (its classic choice picks the original-style pages,
  // a fullscreen window goes fullscreen again), saved when the fullscreen key flips the flag. A
  // record that cannot be read keeps the defaults and says so in the menu preferences' status.
  void open_menu_record(const settings_file::OpenedStorage& storage);
  [[nodiscard]] const preferences::MenuPreferences& menu_preferences() const;
  // The view of every match started from now on and of the running one: the full window with the
  // keyboard in the game, or the status page with its panels. It changes the menu preferences, which
  // the caller then stores.
  void choose_full_window_matches(bool full_window);
  // The Settings screen edits the menu preferences in place and then stores them: the outcome is
  // empty when the record was written, else why the choices apply for this run only.
  // A change of the menu preferences in force; `store_menu_preferences` saves them.
  void change_menu_preferences(const preferences::MenuPreferences& changed);
  [[nodiscard]] std::string store_menu_preferences();
  // The last folder inspection's problems as the menu shows them.
  [[nodiscard]] std::span<const menu::ProblemFile> problem_files() const { return folder_.problem_files; }
  // The display and comfort records: read when the window opens into the desktop's one set of
  // display and comfort choices, which the settings pages save through. The comfort choice's reduced
  // motion and high contrast reach the menu every frame.
  void open_display_and_comfort_records(const settings_file::OpenedStorage& display,
                                        const settings_file::OpenedStorage& comfort);
  [[nodiscard]] const frontend_settings::ComfortDisplayState& comfort_display() const;
  // The settings' saves of new display and comfort choices (the opened game-data folder is refused
  // as their place); on failure nothing in memory changes.
  [[nodiscard]] std::expected<void, base::TextError> save_display_choice(bool ui_integer,
                                                                         std::uint8_t ui_factor,
                                                                         preferences::WorldZoom world);
  [[nodiscard]] std::expected<void, base::TextError> save_comfort_choice(
      const presentation::ComfortChoice& edited);
  // The settings pages' display rows over the record: the UI size and world zoom row alone, or with
  // the comfort choices below it; each change is saved and applied at once.
  void display_choices_row(ui::Ui& ui);
  void display_and_comfort_settings(ui::Ui& ui);
  [[nodiscard]] const presentation::ComfortChoice& comfort() const;
  // Empty, or why the menu preferences were not read or not saved.
  [[nodiscard]] const std::string& menu_preferences_status() const;
  void set_input_activity_mark() { frame_input_.activity_mark = true; }
  // The last frame's input counted as activity.
  [[nodiscard]] bool input_active() const { return frame_input_.active; }
  // The menu preferences' choice of the modern menu; off, the original-style pages draw every frame.
  void set_modern_menu(bool modern) { menu_.state.modern = modern; }
  // Turns the menu's diorama to the scene that stands for a terrain theme folder; a folder that no
  // scene stands for, or the scene already shown, changes nothing.
  void show_menu_diorama_theme(std::string_view theme_folder);
  // The settings page's "Modern menus": the choice takes effect at once and the menu record keeps it
  // (its classic flag is the opposite); a failed save says so in the menu preferences' status.
  void choose_modern_menus(bool modern);
  // Both front ends' chat censoring choice ("Censor chat", "Censor Messages in multiplayer games."):
  // the menu record's one flag, which the network session reads when a role begins; it is saved at
  // once, and a failed save says so in the menu preferences' status.
  void choose_censor_chat(bool censor);

  // The audio records loaded at start (levels, music file pattern, CD order) and the audio host the
  // settings page acts on: the program's once it is attached, before that a host on the null device.
  void load_audio_records(const std::expected<std::string, base::TextError>& user_folder);
  [[nodiscard]] const DesktopAudioRecords& audio_records() const;
  [[nodiscard]] audio::AudioHost& audio_host();
  // The program's audio takes over: its host gets the levels in force, and the CD order's shuffles
  // draw from its frontend random state, which continues the desktop's sequence. Both must outlive
  // the desktop's use of them.
  void attach_audio_host(audio::AudioHost& host, std::uint32_t& frontend_random);
  // "Apply audio settings": the staged levels are saved and put in force; "Cancel audio changes"
  // stages the levels in force again. The outcome is the audio status line.
  void apply_audio_settings();
  void cancel_audio_changes();
  // "Retry audio device" asks the audio for an opening; the audio's next frame takes the request.
  void request_audio_retry();
  [[nodiscard]] bool take_audio_retry_request();

  // The audio records' changes, each named by what happened. The frontend random state is kept
  // after the Setup's terrain request drew from it; a cosmetic draw (random team names) takes the
  // one stream the desktop's cosmetic draws share for one call: the program's audio's once attached.
  void keep_frontend_random(std::uint32_t state);
  void draw_frontend_random(const std::function<void(std::uint32_t& state)>& draw);
  // The CD order is read again for a game-data folder with `title_count` titles. The order's page
  // actions, and the modern menu's variant on one row with the menu sound it asks for afterwards
  // (frontend_cd::battle_music_action). A row of the order being edited is selected or checked.
  void reload_cd_order(std::uint8_t title_count);
  void apply_cd_order_action(std::uint8_t action);
  [[nodiscard]] std::uint8_t apply_battle_music_action(std::uint8_t action, std::size_t row);
  void select_cd_row(std::size_t row);
  void check_cd_row(std::size_t row, bool checked);
  // One channel's level is staged; "Apply audio settings" puts the staged levels in force.
  void stage_audio_level(std::size_t channel, audio::ChannelLevel level);
  // The music files chosen on a settings page: checked, saved and put in force, or refused on the
  // music status (shell::apply_music_files). True when the pattern was put in force.
  [[nodiscard]] bool apply_music_files(const std::string& pattern);
  // The settings page's audio preview: its open runs or ended, its channel was chosen, its last
  // click's outcome, and its file name field edited in place for one call.
  void mark_audio_preview_running(bool running);
  void choose_audio_preview_channel(std::uint8_t channel);
  void show_audio_preview_status(std::string status);
  void edit_audio_preview_file(const std::function<void(std::string& file_name)>& edit);

  // The game-data folders that no user record may be read from or written into.
  [[nodiscard]] std::vector<std::string> data_protected_folders() const { return protected_folders(); }
  // The speech bank preview of the sound bank page: its section, the finished read of its pending
  // request (the opened file or the job's error text), and its stop, which abandons the request and
  // silences the Speech voices it started.
  // True when the section started the speech cue catalogue's load in this frame.
  bool speech_bank_section(ui::Ui& ui);
  void apply_speech_preview_result(std::expected<data_source::AudioSampleOpened, std::string> result);
  void stop_speech_previews();
  [[nodiscard]] const bank_preview::SpeechPreviewState& speech_preview() const;
  [[nodiscard]] const std::string& speech_catalogue_file() const;

  // The in-match dispatch's view of the desktop.
  [[nodiscard]] controller_input::ClassicPanels& panels() override { return match_input_.panels; }
  [[nodiscard]] runtime::MatchRuntime* match_runtime() override { return match_.runtime.get(); }
  [[nodiscard]] bool runtime_input_open() const override;
  [[nodiscard]] std::string& last_gameplay_outcome() override { return match_input_.last_gameplay_outcome; }
  void set_controls_status(std::string text) override { match_input_.controls.status = std::move(text); }
  void refresh_gameplay_input() override;
  // The match audio step of the desktop's audio, once the program installed it; nothing before.
  void step_music_playlist() override;
  void set_music_step(std::function<void()> step);
  [[nodiscard]] controller_input::WeaponPanelPainter& weapon_panel_painter() override;
  [[nodiscard]] controller_input::GameplayInputState& gameplay_input() override {
    return match_input_.gameplay_input;
  }
  [[nodiscard]] controller_input::GameplayControlsPage& controls_page() override {
    return match_input_.controls;
  }
  [[nodiscard]] controller_input::MatchInputFields& input_fields() override {
    return match_input_.input_fields;
  }
  [[nodiscard]] std::optional<std::uint64_t> current_match() const override { return match_.identity; }
  [[nodiscard]] std::uint8_t shell_page() const override { return static_cast<std::uint8_t>(shell_.page); }
  [[nodiscard]] bool immersive_match() const override { return match_input_.immersive_match; }
  [[nodiscard]] bool panels_blocking() const override { return match_input_.panels_blocking; }
  [[nodiscard]] bool match_menu_open() const override { return match_input_.match_menu_open; }
  [[nodiscard]] std::optional<ui::WidgetId> current_pointer_grab() const override {
    return match_input_.pointer_grab;
  }
  void release_pointer_grab() override { match_input_.pointer_grab.reset(); }
  // The in-match panels' control button takes the match's grab, which the dispatch releases again.
  void take_pointer_grab(ui::WidgetId id) { match_input_.pointer_grab = id; }
  void send_pointer_hold(bool held) override { match_input_.pointer_held = held; }
  [[nodiscard]] bool modern_menu_shown() const override { return match_input_.modern_menu_shown; }
  void note_menu_controller(std::uint8_t family) override { match_input_.menu_controller = family; }
  [[nodiscard]] std::expected<std::unique_ptr<controller_input::ControllerService>, std::string>
  open_controller_service() override;
  [[nodiscard]] std::uint64_t precise_system_time() const override;

 private:
  void apply_menu_requests(const ui::UiContext& context, menu::MenuDesktopRequests requests);
  void toggle_fullscreen_on_key(const ui::UiContext& context, std::vector<ui::InputEvent>& events);
  void flip_fullscreen(const ui::UiContext& context);
  void save_menu_preferences();
  // The opened game-data folder in canonical form: user records are never read from or written into
  // it.
  [[nodiscard]] std::vector<std::string> protected_folders() const;
  void apply_swallowed_keys(std::vector<ui::InputEvent>& events);
  void route_match_input(const ui::UiContext& context, ui::FrameInput& input);
  void run_preview_key_capture(const ui::UiContext& context, ui::FrameInput& input);
  void end_demonstration_on_input(const ui::UiContext& context, ui::FrameInput& input);
  template <class Leave>
  void leave_with(Leave leave);

  friend ShellState& testing::arrange_shell(DesktopState& desktop);
  friend frontend_languages::DesktopLanguage& testing::arrange_language(DesktopState& desktop);
  friend frontend_settings::ComfortDisplayState& testing::arrange_comfort_display(DesktopState& desktop);
  friend setup_selectors::SetupSchemeFields& testing::arrange_setup_schemes(DesktopState& desktop);
  friend setup_memory::SetupMemoryFields& testing::arrange_setup_memory(DesktopState& desktop);
  friend scheme_editor::SchemeEditorDocuments& testing::arrange_scheme_documents(DesktopState& desktop);
  friend MissionReturnState& testing::arrange_mission_return(DesktopState& desktop);
  friend MatchPageFields& testing::arrange_match_fields(DesktopState& desktop);
  friend team_editor_storage::TeamEditorState& testing::arrange_team_editor(DesktopState& desktop);
  friend team_editor_storage::TeamListFields& testing::arrange_team_list_fields(DesktopState& desktop);
  friend LastBattleSetupState& testing::arrange_last_battle_setup(DesktopState& desktop);
  friend scheme_editor_storage::SchemeEditorState& testing::arrange_scheme_editor(DesktopState& desktop);
  friend terrain_editor::TerrainEditorState& testing::arrange_terrain_editor(DesktopState& desktop);

  // The one cosmetic random stream: the program's audio's once attached, before that the desktop's.
  [[nodiscard]] std::uint32_t& frontend_random_stream();
  friend DesktopAudioRecords& testing::arrange_audio_records(DesktopState& desktop);
  // The terrain editor's view of the desktop for one call holds that stream and the editor's block.
  friend terrain_editor_jobs::TerrainDesktop terrain_desktop_of(DesktopState& desktop,
                                                                std::string_view setup_terrain_path,
                                                                bool match_running,
                                                                std::string_view setup_terrain_resource);

  ShellState shell_;
  ShellPageFields page_fields_;
  LeaveRecord leave_;
  SetupDocumentsRecord documents_;
  std::unique_ptr<ShellPageServices> page_services_;
  std::unique_ptr<FrontendRoot> frontend_root_;
  std::unique_ptr<data_source::ResultHandlers> result_handlers_;
  std::unique_ptr<team_editor_storage::TeamEditorState> team_editor_;
  std::unique_ptr<terrain_editor::TerrainEditorState> terrain_editor_;
  std::unique_ptr<team_editor_storage::TeamListFields> team_list_fields_;
  std::unique_ptr<scheme_editor_storage::SchemeEditorState> scheme_editor_;
  MenuScreensRecord menu_;
  // The records behind pointers are named here only, which keeps their headers out of this one.
  std::unique_ptr<NetworkSettingsRecord> network_;
  // Declared before the multiplayer state, whose sessions may keep rebuild sources that refer to it.
  std::unique_ptr<DesktopMultiplayer> multiplayer_desktop_;
  std::unique_ptr<multiplayer::MultiplayerState> multiplayer_state_;
  data_source::DataSourceState data_;
  FolderContentRecord folder_;
  ActiveMatchRecord match_;
  MatchInputRecord match_input_;
  std::unique_ptr<PreferenceRecords> records_;
  InputBookkeeping frame_input_;
  GraphicsDeviceFlags device_;
  std::unique_ptr<AudioPreviewRecord> audio_;
};

}  // namespace zk::shell
