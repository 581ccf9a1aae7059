// What the shell's own pages share with the desktop, and the pages of other front-end groups that
// they hand over to. The shell draws the simple pages itself (Home, Play, the setup heading and
// buttons, Library, the match placeholder); the heavy pages (missions, the setup panels, the
// previews, the settings page and the editors) and the front end's page frame belong to their own
// groups and are reached through the two interfaces below. Their base forms draw nothing, so that
// a desktop without those groups still runs every shell page.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/frontend_ui/home_state.h"
#include "zk/shell/app_model.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/team_pool_service.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Response;
}  // namespace zk::ui

namespace zk::shell {

class DesktopState;
struct BankLeaveFields;

inline constexpr std::uint8_t kNoFocusRequest = 255;

// One-shot focus requests that a page leaves for the page it leads to: the page that draws the
// named control gives it the keyboard focus and clears the request.
struct PageFocusRequests {
  bool play_setup = false;
  bool resource_viewer = false;
  bool scene_preview = false;
  // A top destination index (0 to 3) or kNoFocusRequest.
  std::uint8_t top_destination = kNoFocusRequest;
  // An `EditorKind` or kNoFocusRequest.
  std::uint8_t editor_section = kNoFocusRequest;
};

// The quick choices of the Play page; the setup page applies and clears the pending one.
inline constexpr std::uint8_t kQuickSetupNone = 255;
inline constexpr std::uint8_t kQuickSetupOnePlayer = 1;
inline constexpr std::uint8_t kQuickSetupComputers = 2;

// The front end's dialog code while the exit confirmation shows.
inline constexpr std::uint8_t kExitConfirmationDialog = 9;
inline constexpr std::uint8_t kNoFrontendDialog = 0;
// The mission dialog state while no mission dialog is in progress.
inline constexpr std::uint8_t kNoMissionDialog = 2;

// The fields of the desktop that the shell pages read and write besides the shell state.
struct ShellPageFields {
  PageFocusRequests focus{};
  std::uint8_t quick_setup_preset = kQuickSetupNone;
  // Set by the setup frame's regeneration of the selected landscape once a preset applied.
  bool landscape_regeneration_requested = false;
  bool missions_open = false;
  std::uint8_t mission_dialog = kNoMissionDialog;
  std::string team_library_status{};
  bool show_team_library_status = false;
  // Quick start: the default weapons being prepared, the last preset outcome, the chosen preset
  // and the setup's start status line.
  bool preparing_default_weapons = false;
  std::string quick_start_message{};
  std::uint8_t match_preset = 0;
  std::string setup_start_status{};
  // The default match has been prepared or is being prepared; what its two schemes are.
  bool default_match_prepared = false;
  std::string options_description{};
  std::string weapons_description{};
  // The front end's dialogs over the pages: the exit confirmation (dialog code 9) with its return
  // focus and pending exit deadline, and the help overlay with its return focus.
  std::uint8_t frontend_dialog = kNoFrontendDialog;
  std::optional<ui::WidgetId> exit_return_focus{};
  std::optional<double> exit_deadline{};
  bool help_open = false;
  std::optional<ui::WidgetId> help_return_focus{};
  // (card id, destination index): at most one pair per index, at most four pairs.
  std::vector<std::pair<ui::WidgetId, std::uint8_t>> destination_card_registry{};
  // The desktop's status line.
  std::string status_line{};
  // The settings page's file-access check: the typed file name, whether its job runs, and the status
  // line it shares with the scene check.
  std::string file_check_name{};
  bool file_check_running = false;
  std::string check_status{};
  // The scene check of the selection on the scene preview: the terrain, the tumbet archive and its
  // entry (the game data's own landscape, sprite archive and walk sprite until another is chosen),
  // the pose the preview places the tumbet at (its anchor), and whether its job runs.
  std::string scene_terrain_file{"Data/land.dat"};
  std::string scene_sprite_archive{"Data/Gfx/Gfx.dir"};
  std::string scene_sprite_entry{"data\\spr\\wwalk.spr"};
  std::array<std::uint16_t, 2> scene_pose{100, 100};
  bool scene_check_running = false;
  // The shared check status was last written by the scene check, so it shows in that section.
  bool check_status_from_scene = false;
  // The original-style home page's record: its focus request, last choice, return destination,
  // the credits and help flags and the exit confirmation.
  frontend_ui::HomePageState home{};
};

// The pages and panels of the page groups above the shell that the shell's pages draw or call; the
// shell may not include them, and its tests run with doubles of them.
class ShellPageServices {
 public:
  ShellPageServices() = default;
  ShellPageServices(const ShellPageServices&) = delete;
  ShellPageServices& operator=(const ShellPageServices&) = delete;
  virtual ~ShellPageServices() = default;

  // The game-data rows of the Home page's set-up variant.
  virtual void locate_game_row(DesktopState& /*desktop*/, ui::Ui& /*ui*/, std::optional<ui::Vec2> /*min*/) {}
  virtual void cancel_data_operation_row(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  virtual void data_folder_path_row(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  virtual void frontend_artwork_import_panel(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  // The original-style dotted focus cue around a control that holds the keyboard focus.
  virtual void paint_focus_cue(ui::Ui& /*ui*/, const ui::Response& /*control*/) {}
  // Play: the mission menu, opened from the next frame by the profile loads.
  virtual void start_profile_loads(DesktopState& /*desktop*/) {}
  virtual void missions_page(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  virtual void mission_result_dialog(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  // Setup: the team library poll with the pending preset, the names of the teams the slots choose
  // from the retained pool (a sentence when the selection fails), the default match and the setup
  // panels.
  virtual void start_computer_quick_game(DesktopState& /*desktop*/) {}
  [[nodiscard]] virtual std::expected<std::vector<std::string>, std::string> select_pool_team_names(
      const formats::TeamPool& /*pool*/, const PoolSlots& /*slots*/) {
    return {};
  }
  virtual void poll_default_match(DesktopState& /*desktop*/) {}
  // Empty on success, else the refusal's sentence.
  [[nodiscard]] virtual std::expected<void, std::string> prepare_default_match(DesktopState& /*desktop*/,
                                                                               bool /*forced*/) {
    return {};
  }
  virtual void hotseat_start_status(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  virtual void strike_setup_page(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  // The previews of the setup and library pages.
  virtual void scene_preview_window(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  virtual void resource_viewer_page(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  // Readies the editor of a section once the shell has opened its page: the first library team,
  // a reset terrain or bank editor, the scheme editor with the setup's file.
  virtual void prepare_editor(DesktopState& /*desktop*/, EditorKind /*kind*/) {}
  // Leaving the match or results page ends the match that still runs there, so that nothing
  // later reads it as running; the front end's match host releases its audio and replay too.
  virtual void end_running_match(DesktopState& desktop);
  // The shell's own settings page unless a front end draws another.
  virtual void settings_page(DesktopState& desktop, ui::Ui& ui);
  virtual void team_editor_page(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  // The modern scheme editor page of the kind, unless a front end draws another.
  virtual void scheme_editor_page(DesktopState& desktop, ui::Ui& ui, bool weapons);
  virtual void user_bank_editor_page(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
  // The bank editor page's speech cue browser started the catalogue's load in this frame.
  virtual void speech_catalogue_load_started(DesktopState& /*desktop*/) {}
  // The bank editor's part in leaving its page, over the front end's editor state. Before each leave
  // the protocol's bank fields are read from the editor (an open confirmation, the job in flight);
  // after it they are given back (a confirmation to open, a save to finish first, a job given up, the
  // status line). In between: a bank job that ended without its answer is settled, the editor's
  // previews stop, whether its library holds unsaved changes, and its edits dropped.
  virtual void read_bank_leave_fields(const DesktopState& /*desktop*/, BankLeaveFields& /*fields*/) const {}
  virtual void take_bank_leave_fields(DesktopState& /*desktop*/, BankLeaveFields& /*fields*/) {}
  virtual void finish_bank_editing(DesktopState& /*desktop*/) {}
  virtual void stop_bank_preview(DesktopState& /*desktop*/) {}
  [[nodiscard]] virtual bool bank_library_changed(const DesktopState& /*desktop*/) const { return false; }
  // Whether the speech bank chosen in the bank editor for the team editor speaks (the bank's name or a
  // user bank's token); without a bank editor no bank can be handed over.
  [[nodiscard]] virtual std::expected<void, std::string> verify_team_bank_choice(
      const DesktopState& /*desktop*/, std::string_view /*name*/) const {
    return std::unexpected(std::string(kTeamEditorClosed));
  }
  virtual void reset_bank_workspace(DesktopState& /*desktop*/) {}
  // Once a frame on the terrain editor page: a preparation, import or adoption whose data operation
  // ended without a result that was taken is ended, keeping the terrain and the saved data.
  virtual void pump_terrain_jobs(DesktopState& desktop, const ui::UiContext& context);
  virtual void terrain_editor_page(DesktopState& /*desktop*/, ui::Ui& /*ui*/) {}
};

// The original-style front end's root: every frame it applies finished background work and draws
// the page frame around `draw_shell_page`, with its title, back control and dialogs. Without one the
// desktop draws the shell page straight into the window's region.
class FrontendRoot {
 public:
  FrontendRoot() = default;
  FrontendRoot(const FrontendRoot&) = delete;
  FrontendRoot& operator=(const FrontendRoot&) = delete;
  virtual ~FrontendRoot() = default;

  virtual void frontend_root_frame(DesktopState& desktop, ui::Ui& root) = 0;

  // The demonstration that the front end starts after a while without input: input activity holds
  // its idle clock at zero, and input during a demonstration ends it.
  virtual void clear_demonstration_idle_clock() {}
  [[nodiscard]] virtual bool demonstration_running() const { return false; }
  virtual void end_demonstration(DesktopState& /*desktop*/, const ui::UiContext& /*context*/) {}
};

}  // namespace zk::shell
