// The modern menu's root: the stack of menu screens with its slide transition, the menu's
// preferences, the first screen chosen at start, and the frame that decides which screen to show
// and paints the background, the vignette and that screen.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/ui/geometry.h"
#include "zk/ui/input.h"

namespace zk::ui {
class Ui;
struct Painter;
}  // namespace zk::ui
namespace zk::diorama_scene {
struct DioramaScene;
}  // namespace zk::diorama_scene

namespace zk::menu {

enum class MenuScreen : std::uint8_t {
  Welcome = 0,
  Title = 1,
  ControlsChoice = 2,
  Home = 3,
  Play = 4,
  Online = 5,
  Missions = 6,
  Teams = 7,
  Workshop = 8,
  Settings = 9,
  Results = 10,
  Terrain = 11,
};

inline constexpr std::uint8_t kNoScreen = 255;
inline constexpr std::uint8_t kNoDestination = 255;

// Where the menu starts: the environment's first-page choice turned into a screen stack, a hub tab
// and the destination handed to the shell on the first frame at Home.
struct MenuStart {
  std::vector<MenuScreen> stack{MenuScreen::Title};
  std::optional<MenuScreen> hub_tab{};
  std::uint8_t pending_destination = kNoDestination;
  // A known value was given: the title then counts as dismissed.
  bool known = false;
};

// `value` is the text of the first-page variable; absent (or not valid text) counts as unset. The
// comparison is exact.
[[nodiscard]] MenuStart menu_start_from(std::optional<std::string_view> value);

// One game-data file that the last folder inspection found wanting.
struct ProblemFile {
  enum class Status : std::uint8_t { Missing = 0, Unreadable = 1, Damaged = 2 };
  std::string path;
  Status status = Status::Missing;
};

struct MenuState;
struct MenuFrame;
enum class HubModal : std::uint8_t;

// The screens and dialogs that libraries above the menu draw: the hub with its dialogs now, the
// other destinations as they come. The desktop lends them to the root each frame.
class MenuScreenPages {
 public:
  MenuScreenPages() = default;
  MenuScreenPages(const MenuScreenPages&) = delete;
  MenuScreenPages& operator=(const MenuScreenPages&) = delete;
  virtual ~MenuScreenPages() = default;
  // Draws the page of a screen from Home up inside the content rectangle; false when that screen
  // has no page here yet (the root then shows the header alone).
  virtual bool screen_page(MenuState& state, MenuFrame& frame, const ui::Rect& content,
                           MenuScreen screen) = 0;
  // Draws the open dialog over the screen.
  virtual void modal(MenuState& state, MenuFrame& frame, const ui::Rect& screen, HubModal modal) = 0;
  // Leaves the shell's current page, the way back from a workshop tool over the Library page; true
  // when the shell is at Home afterwards. Without a shell to leave nothing happens.
  virtual bool leave_shell_page() { return false; }
};

// What the root and its screens read of the desktop each frame.
struct MenuDesktopView {
  bool game_data_open = false;
  bool shell_at_home = true;
  // The shell stands on its local Setup page and the pages draw the Play screen for it: the menu
  // shows the Play screen there instead of the original-style page.
  bool shell_at_setup = false;
  // The shell stands on its Multiplayer page and the pages draw the Online screen for it.
  bool shell_at_multiplayer = false;
  bool data_job_running = false;
  std::string_view data_status{};
  // Of the last inspection; empty when there was none or it found nothing wanting.
  std::span<const ProblemFile> problem_files{};
  std::string_view typed_folder{};
  bool folder_picker_open = false;
  // The job in the slot is the startup folder search: the path field stays editable meanwhile, and
  // while the search has not reported the field's focus takes the folder choice over.
  bool path_editable_during_job = false;
  bool startup_search_pending = false;
  // The active gameplay controls still equal the Modern preset.
  bool controls_equal_modern = true;
  // The opened game data that the menu art is decoded from, and the front-end artwork import the
  // "menu-art" worker runs on its executable; none of either paints the menu without that art.
  std::shared_ptr<const assets::AssetStore> asset_store{};
  FrontendMenuArtImport frontend_art_import{};
  // The pages above the menu; none draws the screen without them.
  MenuScreenPages* pages = nullptr;
  // The player as others see them: the name ("Player" when empty) and the nation code.
  std::string_view player_name{};
  std::uint8_t player_nation = 0;
  // The running data job writes the user's files: closing waits for its result.
  bool data_job_is_save = false;
  bool gamepad_connected = false;
  // The shell shows its Results page and the Results screen has a result to show there: the menu
  // draws that screen instead of leaving the page to the original-style front end.
  bool results_to_show = false;
  // The shell shows its Play page with the mission menu open: the menu draws the Missions screen.
  bool missions_menu_open = false;
  // The shell's page and sub-page (the editor kind on the editor pages 10 and 11), and whether the
  // shell's dialog-geometry map holds the original local setup dialog (248).
  std::uint8_t shell_page = 0;
  std::uint8_t shell_sub_page = 0;
  bool setup_dialog_open = false;
};

// The shell's pages that the workshop's return reads.
inline constexpr std::uint8_t kShellLibraryPage = 7;
inline constexpr std::uint8_t kShellSetupEditorPage = 10;
inline constexpr std::uint8_t kShellLibraryEditorPage = 11;
inline constexpr std::uint8_t kTerrainEditorKind = 3;
inline constexpr std::uint8_t kSetupDialogId = 248;

// A gamepad rumble: its strength (0 to 1) and its length.
struct MenuRumble {
  float strength = 0.0F;
  std::uint32_t milliseconds = 0;
  friend bool operator==(const MenuRumble&, const MenuRumble&) = default;
};

// What the screens ask of the desktop in a frame; the desktop carries the requests out after the
// menu has drawn, in the order of the fields.
struct MenuDesktopRequests {
  // The typed folder as the player edited it.
  std::optional<std::string> typed_folder{};
  // The path field gained the keyboard focus, or holds it while the startup search is pending: the
  // folder choice becomes the user's own.
  bool take_over_folder_choice = false;
  bool open_folder_picker = false;
  bool inspect_typed_folder = false;
  bool cancel_data_job = false;
  // The controls preset chosen on the controls choice: 1 Classic, 0 Modern. The desktop puts it in
  // force, saves it and shows the outcome in the notice.
  std::optional<std::uint8_t> controls_choice{};
  // The quit fade has ended: the desktop asks the window to close.
  bool close_window = false;
  // The first-page destination handed to the shell on the first frame at Home (Play 4, Online 5).
  std::optional<std::uint8_t> open_destination{};
  // The gamepad rumble of this frame's cues.
  std::optional<MenuRumble> rumble{};
};

// The name of a controls-choice card by its value byte ("Classic controls", "Modern controls").
[[nodiscard]] std::string_view controls_choice_name(std::uint8_t value);
inline constexpr std::string_view kControlsChoiceReminder =
    "Change them any time in Settings \u2192 Controls.";

enum class MenuRootEventKind : std::uint8_t {
  Push = 0,
  Back = 1,
  Section = 2,
  OpenModal = 3,
  CloseModal = 4,
  Quit = 5,
};

// Queued during a frame and applied in order after it.
struct MenuRootEvent {
  MenuRootEventKind kind = MenuRootEventKind::Push;
  std::uint8_t value = 0;
  friend bool operator==(const MenuRootEvent&, const MenuRootEvent&) = default;
};

inline constexpr std::uint8_t kNoModal = 255;
inline constexpr std::uint8_t kQuitConfirmationModal = 0;
inline constexpr std::uint8_t kPlayerCardModal = 3;

// The key of the player chip at the header's right end.
inline constexpr std::string_view kProfileChipKey = "menu-profile-chip";

// Menu cues past the widget kit's: a battle started, a workshop event, an impact in the diorama.
inline constexpr std::uint8_t kCueBattleStarted = 8;
inline constexpr std::uint8_t kCueWorkshopEvent = 9;
inline constexpr std::uint8_t kCueDioramaImpact = 10;

// The gamepad rumble of a frame: the strongest cue that rumbles (the later one on a tie), beaten by
// the largest diorama impact when that is at least as strong. None when nothing rumbles.
[[nodiscard]] std::optional<MenuRumble> menu_rumble(std::span<const std::uint8_t> cues,
                                                    std::span<const float> impacts);
// The frame's cues with every code kept once, at its first place.
void keep_each_cue_once(std::vector<std::uint8_t>& cues);

// Whether the menu's music starts now: once per opened folder, on the first frame outside the
// Results page at which the folder holds the track's file and the audio output is open.
[[nodiscard]] bool menu_music_due(const MenuState& state,
                                  const std::shared_ptr<const assets::AssetStore>& store, bool results_page,
                                  bool track_file, bool output_open);

// The name of a screen in the breadcrumb; empty for the screens that have none.
[[nodiscard]] std::string_view menu_screen_name(MenuScreen screen);
// The prompt bar's entries of a screen, and of any screen while a dialog is open.
[[nodiscard]] std::vector<MenuPromptEntry> menu_screen_prompts(MenuScreen screen, bool modal_open);

// The menu root's state, one per run.
struct MenuState {
  MenuUiState ui{};
  std::vector<MenuScreen> stack{MenuScreen::Title};
  std::vector<MenuRootEvent> events{};
  std::uint8_t modal = kNoModal;
  std::optional<ui::WidgetId> modal_saved_focus{};
  // Menu time at which the open modal was opened; its frame springs up from then.
  double modal_opened_at = 0.0;
  double transition_start = 0.0;
  bool transition_backward = false;
  // Menu time in seconds: the UI library's frame time.
  double clock = 0.0;
  // The first screens the environment chose, kept while Welcome waits for the first folder.
  std::vector<MenuScreen> stack_behind_welcome{};
  // The item focused on each screen when it was covered by a Push.
  std::map<std::uint8_t, ui::WidgetId> focus_per_screen{};
  // The top of the previous frame; kNoScreen before the first frame.
  std::uint8_t current_screen = kNoScreen;
  std::uint8_t pending_destination = kNoDestination;
  // Started by the quit confirmation: the screen fades to black, then the window closes. A save
  // in flight when the fade ends holds the black screen until its result is in.
  bool quit_fade_active = false;
  double quit_fade_start = 0.0;
  bool quit_waiting_for_save = false;
  // Set by a dialog that hands over to another program: the window closes at the end of this frame
  // (after a save in flight), without the fade.
  bool close_requested = false;
  // The hub's scrolling dialog: its offset, reset whenever a dialog opens, and the content height
  // of the previous frame.
  float modal_scroll_offset = 0.0F;
  float modal_content_height = 0.0F;
  // Set by a page for one frame in place of its screen's prompts.
  std::optional<std::vector<MenuPromptEntry>> page_prompts{};
  bool rumble = true;
  bool live_background = true;
  // The folder the menu's music was started for; opening another starts it again.
  std::shared_ptr<const assets::AssetStore> music_started_for{};
  // Preferences of the menu record, at their starting values until a record is loaded.
  bool modern = true;
  bool reduced_motion = false;
  bool high_contrast = false;
  float size_factor = 1.0F;
  bool title_dismissed = false;
  bool controls_choice_done = false;
  // Tab presses held back from the UI library's own focus cycling for the menu's navigation.
  std::vector<ui::InputEvent> held_tab_presses{};
  // The menu art of the opened folder and its worker; the title face is published to the UI while
  // the titles are to be lettered in the game's own font.
  MenuArtState art{};
  bool game_font_titles = false;
  MenuArtStarter art_starter = detached_menu_art_starter();
  // Set by the workshop when one of its tools opens a shell editor page; cleared once the shell is
  // back at Home. While it is set the menu draws the shell's editor pages as the workshop's.
  bool workshop_return = false;
  // The live picture behind the menu, which follows the opened folder; created with the state (a
  // state made otherwise gets one on its first frame).
  std::shared_ptr<diorama_scene::DioramaScene> diorama{};
};

[[nodiscard]] MenuState new_menu_state(const MenuStart& start);

// The notice's title over a diorama failure (the failure itself is its message).
inline constexpr std::string_view kDioramaErrorTitle = "Live background";

// The menu's diorama, created when the state has none yet.
[[nodiscard]] diorama_scene::DioramaScene& menu_diorama(MenuState& state);
// Shows a terrain theme behind the menu (by its key in the opened folder's theme list): the shown
// scene fades out and the theme fades in once loaded. The shown theme again, or a key the folder
// does not list, changes nothing.
void select_diorama_scene(MenuState& state, std::string_view key);
// The diorama's scene (its theme key) that stands for a terrain theme folder: the catalogue entry
// whose folder is the path's last name (after the last "/" or "\"), in any letter case; none
// without a diorama or a matching entry.
[[nodiscard]] std::optional<std::string> diorama_scene_for_theme(const MenuState& state,
                                                                 std::string_view theme_folder);
// The diorama catalogue's title of a terrain theme folder, whose entry is found as
// diorama_scene_for_theme finds it; none without a diorama, a matching entry or a title.
[[nodiscard]] std::optional<std::string> menu_theme_title(const MenuState& state, std::string_view theme_folder);

// The top of the stack; an empty stack counts as [Home].
[[nodiscard]] MenuScreen menu_top(const MenuState& state);

// The layout unit in points that every menu size is a multiple of.
[[nodiscard]] float menu_layout_unit(ui::Vec2 screen_size, float size_factor);

// The alpha of the vignette's vertex in column c (0 to 16) and row r (0 to 10).
[[nodiscard]] std::uint8_t vignette_alpha(int column, int row);
void paint_vignette(const ui::Painter& painter, const ui::Rect& screen);

// Before the frame pass: while the menu draws (the shell is at Home), Tab moves its focus rather
// than the UI library's, so the frame's Tab presses are held back here and handed to the menu's
// input pump.
void hold_menu_tab_presses(MenuState& state, ui::FrameInput& input);

// The quit fade's black cover alpha at the given menu time, and whether the fade has ended then.
inline constexpr double kQuitFadeSeconds = 1.2;
[[nodiscard]] std::uint8_t quit_fade_alpha(double start, double now);
[[nodiscard]] bool quit_fade_finished(double start, double now);

// Whether the shell's editor page is the terrain tool the menu returns to: editor page 11 with the
// terrain kind while the workshop's return is set, or editor page 10 with the terrain kind (the Play
// screen's terrain tool).
[[nodiscard]] bool shell_editor_return_target(const MenuState& state, const MenuDesktopView& desktop);

// The screen the menu shows for a shell page other than Home (the shell-following rows), or none
// when the original-style front end draws that page.
[[nodiscard]] std::optional<MenuScreen> menu_shell_target(const MenuState& state,
                                                          const MenuDesktopView& desktop);

// Applies and empties the event queue.
void apply_menu_root_events(MenuState& state);

// Draws the menu for this frame; false when the menu does not draw it (the original-style front
// end then does). What the screens ask of the desktop is left in `requests`.
bool menu_root_frame(MenuState& state, const MenuDesktopView& desktop, ui::Ui& root,
                     MenuDesktopRequests& requests);
bool menu_root_frame(MenuState& state, const MenuDesktopView& desktop, ui::Ui& root);

}  // namespace zk::menu
