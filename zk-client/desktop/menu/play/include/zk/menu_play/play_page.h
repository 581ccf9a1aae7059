// The modern menu's Play page: the teams of a local battle (at most six, from the team pool), the
// terrain, the rules and the start. The page keeps no widget objects: each frame it reads the setup
// that the desktop lends it (`PlaySetup`), draws, and changes the setup through the operations below,
// which are the one implementation of the page's team, option and terrain actions. What the desktop
// does beyond the setup (applying slots and schemes, preparing a terrain, starting, leaving, the
// diorama, the Teams screen) is asked of `PlayServices`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/play_rules/play_rules.h"
#include "zk/play_terrain/play_terrain.h"
#include "zk/team_library/team_library.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"

namespace zk::formats {
class TeamPool;
class TeamRecordView;
}  // namespace zk::formats

namespace zk::menu {
struct MenuFrame;
struct MenuPromptEntry;
struct MenuState;
}  // namespace zk::menu

namespace zk::menu_play {

inline constexpr std::size_t kPlayTeams = play_rules::kPlayTeams;
inline constexpr std::int32_t kEmptySlot = -1;
using TeamSlots = std::array<std::int32_t, kPlayTeams>;
inline constexpr TeamSlots kNoTeamSlots{kEmptySlot, kEmptySlot, kEmptySlot,
                                        kEmptySlot, kEmptySlot, kEmptySlot};

// Widget keys.
inline constexpr std::string_view kTeamKey = "menu-play-team";
inline constexpr std::string_view kRemoveKey = "remove";
inline constexpr std::string_view kAddTeamKey = "menu-play-add-team";
inline constexpr std::string_view kTeamEditorKey = "menu-play-team-editor";
// The Teams column's way into the team editor, whose match slots choose the battle's teams.
inline constexpr std::string_view kTeamEditorLabel = "Team editor";
inline constexpr std::string_view kPickKey = "menu-play-pick";
inline constexpr std::string_view kPickCloseKey = "menu-play-pick-close";
inline constexpr std::string_view kStartKey = "menu-play-start";
inline constexpr std::string_view kReadyBackKey = "menu-play-ready-back";
inline constexpr std::string_view kReadyGoKey = "menu-play-ready-go";
inline constexpr std::string_view kReadyCreditKey = "menu-play-ready-credit";
inline constexpr std::string_view kPreviewKey = "menu-play-terrain-preview";
inline constexpr std::string_view kThemeKey = "menu-play-theme";
inline constexpr std::string_view kKindKey = "menu-play-kind";
inline constexpr std::string_view kNewTerrainKey = "menu-play-new-terrain";
inline constexpr std::string_view kOptionsKey = "menu-play-options";
inline constexpr std::string_view kWeaponsKey = "menu-play-weapons";
inline constexpr std::string_view kTumbetsKey = "menu-play-tumbets";
inline constexpr std::string_view kOptionKey = "menu-play-option";
inline constexpr std::string_view kWinsKey = "menu-play-wins";

// Menu cues the page queues beyond the kit's.
inline constexpr std::uint8_t kCueStart = 8;
inline constexpr std::uint8_t kCueNewTerrain = 9;
inline constexpr std::uint8_t kCueTeamAdded = 11;

// A team of the pool as the page lists it; its id is its index in the pool.
struct PoolTeamEntry {
  std::string name;
  std::string speech_bank;
  std::uint64_t pool_index = 0;
  // 0 a human team, else the computer's skill.
  std::uint32_t control = 0;
  friend bool operator==(const PoolTeamEntry&, const PoolTeamEntry&) = default;
};

// A team of the battle: its pool entry and the tumbet count of its listed position.
struct PlayTeamRow {
  PoolTeamEntry team;
  std::uint8_t tumbets = 0;
  friend bool operator==(const PlayTeamRow&, const PlayTeamRow&) = default;
};

// One record as the page lists it, with its index as the id. The speech bank is the text before the
// terminator of its window, and an empty text when the window holds none (a malformed record).
[[nodiscard]] PoolTeamEntry pool_team_entry(formats::TeamRecordView record, std::uint64_t index);
// The pool's records as entries, in pool order; empty without a pool.
[[nodiscard]] std::vector<PoolTeamEntry> pool_team_entries(const formats::TeamPool* pool);

// What the page shows over itself.
enum class PlayOverlay : std::uint8_t { TeamPicker = 0, ReadyCheck = 1, None = 2 };

// What the team picker works on: the opener's mode and value (mode 0 from the add card), the pool's
// records, the records added while it is open (none when it opens), and for each team of the battle
// in slot order its record index with the tumbet count of its listed position.
struct PlayTeamPicker {
  std::uint8_t mode = 0;
  std::uint64_t value = 0;
  std::vector<team_library::TeamRecord> records{};
  std::vector<team_library::TeamRecord> added{};
  std::vector<std::pair<std::int32_t, std::uint8_t>> selected{};
  friend bool operator==(const PlayTeamPicker&, const PlayTeamPicker&) = default;
};

// The page's own fields that outlive a frame.
struct PlayPageState {
  std::optional<play_terrain::PlayTerrainChange> queued_change{};
  PlayOverlay overlay = PlayOverlay::None;
  std::optional<ui::WidgetId> saved_focus{};
  double overlay_opened_at = 0.0;
  float picker_scroll = 0.0F;
  PlayTeamPicker picker{};
  std::string toast_text{};
  double toast_since = 0.0;
  // The theme last sent to the diorama.
  std::optional<std::string> diorama_theme{};
};

// The setup as the desktop lends it for one frame. The page writes back the slots (through the
// services' roster), the tumbet counts, the wins needed and the status line.
struct PlaySetup {
  const formats::TeamPool* team_pool = nullptr;
  TeamSlots slots = kNoTeamSlots;
  // By listed position: the n-th team of the battle has the n-th count.
  play_rules::TumbetCounts tumbets{};
  std::uint8_t wins_needed = 2;
  std::optional<std::vector<std::uint8_t>> option_scheme{};
  std::string options_label{};
  std::string weapons_label{};
  std::string status_line{};
  std::string import_status{};
  // Why the series the battle starts will not credit every team's saved statistics; empty when it
  // will. The ready check shows it before the start.
  std::string credit_notice{};
  bool job_running = false;
  // The team editor gave the battle its teams: the Teams column's "Team editor" button takes the
  // focus in this frame.
  bool focus_team_editor = false;
  std::string job_progress{};
  bool game_data_open = true;
  bool on_setup_page = true;
  // The setup's data is ready to start from (the setup page's entry check of this frame).
  bool setup_data_ready = true;
  bool preparation_idle = true;
  bool match_pending = false;
  bool match_running = false;
  bool terrain_editor_unapplied = false;
  std::optional<std::string> match_resources_error{};
  // The setup's terrain: the selection the page shows, the request its landscape was prepared from
  // (with the kind mode stored beside it) and the preview picture.
  play_terrain::SelectedTerrain terrain{};
  std::optional<terrain::TerrainRequest> current_request{};
  std::optional<terrain::LandscapeMode> stored_mode{};
  std::optional<ui::TextureId> preview{};
  // The front-end random state that terrain draws advance.
  std::uint32_t frontend_random = 0;
};

// The team pages' side of the page: the Teams screen opened on a new team (mode 0) or on a pool team
// (mode 1), and the Setup team editor, whose match slots give the battle its teams. A refusal
// sentence when it cannot.
class PlayTeamEditorRequest {
 public:
  PlayTeamEditorRequest() = default;
  PlayTeamEditorRequest(const PlayTeamEditorRequest&) = delete;
  PlayTeamEditorRequest& operator=(const PlayTeamEditorRequest&) = delete;
  virtual ~PlayTeamEditorRequest() = default;
  [[nodiscard]] virtual std::optional<std::string> open_team_editor_from_setup(std::uint8_t mode,
                                                                               std::uint64_t pool_index) = 0;
  [[nodiscard]] virtual std::optional<std::string> open_setup_team_editor() = 0;
};

// What the page asks of the desktop. Each refusal is a sentence.
class PlayServices {
 public:
  PlayServices() = default;
  PlayServices(const PlayServices&) = delete;
  PlayServices& operator=(const PlayServices&) = delete;
  virtual ~PlayServices() = default;

  // The roster's change of the six slots; the teams the slots choose become the setup's.
  [[nodiscard]] virtual std::expected<void, std::string> apply_team_slots(const TeamSlots& slots) = 0;
  // An edited option scheme replaces the setup's.
  [[nodiscard]] virtual std::expected<void, std::string> apply_option_scheme(
      std::vector<std::uint8_t> bytes) = 0;
  // One of the two scheme rows of the rules column (kind 0 options, 1 weapons), drawn and handled
  // by the setup's modern scheme picker.
  virtual void scheme_row(menu::MenuFrame& frame, const ui::Rect& rect, std::uint8_t kind) = 0;
  // The data folder's theme folders and the folders holding "Water.dir".
  [[nodiscard]] virtual std::vector<std::string> terrain_themes() = 0;
  [[nodiscard]] virtual std::vector<std::string> water_folders() = 0;
  [[nodiscard]] virtual std::expected<std::uint32_t, std::string> clock_seconds() = 0;
  // Starts preparing the terrain on the data job; the previous landscape stays selected meanwhile.
  [[nodiscard]] virtual std::expected<void, std::string> submit_terrain(const play_terrain::TerrainPlan& plan,
                                                                        std::uint32_t random_state,
                                                                        std::string_view status) = 0;
  // The terrain workshop from the preview; false when it did not open.
  [[nodiscard]] virtual bool open_terrain_workshop() = 0;
  // Saves the last battle setup and opens the missions (one human team) or starts the battle.
  [[nodiscard]] virtual std::expected<void, std::string> start_play_setup(const PlaySetup& setup) = 0;
  // Back out of the page to the one before it.
  virtual void leave_play_page() = 0;
  // The diorama behind the menu: turned to a terrain theme folder (nothing when it knows no such
  // theme or already shows it); its ground strip, once reported; a blast; the next value of its
  // generator.
  virtual void show_diorama_theme(std::string_view theme_folder) = 0;
  [[nodiscard]] virtual std::optional<ui::Rect> diorama_ground_strip() = 0;
  virtual void blast_diorama(ui::Vec2 at, float radius) = 0;
  [[nodiscard]] virtual std::uint32_t next_diorama_random() = 0;
  // The display name of a theme folder: the diorama catalogue's, else the folder's own.
  [[nodiscard]] virtual std::string theme_display_name(std::string_view theme_folder) = 0;
  virtual void play_menu_sound(std::uint8_t sound) = 0;
  [[nodiscard]] virtual PlayTeamEditorRequest& team_editor() = 0;
};

// Everything one frame of the page works on.
struct PlayContext {
  PlayPageState& state;
  PlaySetup& setup;
  PlayServices& services;
  // The menu time in seconds.
  double now = 0.0;
  // The root's open dialog; the page's Back is the root's while one is open.
  bool root_dialog_open = false;
  bool reduced_motion = false;
};

// The operations.
[[nodiscard]] std::vector<PlayTeamRow> selected_play_teams(const PlaySetup& setup);
// Fills the picker from the setup's pool and selection with the opener's mode and value, then opens
// it over the page (the focus on its first row, the opening cue queued).
void open_play_team_picker(PlayContext& play, menu::MenuFrame& frame, std::uint8_t mode, std::uint64_t value);
[[nodiscard]] std::optional<std::string> toggle_play_team(PlayContext& play, std::uint64_t pool_index);
void remove_play_team(PlayContext& play, menu::MenuFrame& frame, std::uint64_t pool_index);
// Where the focus goes when the team of `pool_index` is removed from `rows` (the teams before the
// removal): the next team's row, else the previous one's, else the add card.
[[nodiscard]] ui::WidgetId removal_focus(std::span<const PlayTeamRow> rows, std::uint64_t pool_index);
[[nodiscard]] std::optional<std::string> set_play_option_word(PlayContext& play, std::size_t word,
                                                              std::int32_t value);
void leave_play_page(PlayContext& play);
// A terrain choice of the page: without game data it is refused with the "No game data" notice;
// otherwise a theme turns the diorama, the choice's cue is queued, and the change replaces any
// queued one and is made at once when nothing is busy.
void choose_play_terrain(PlayContext& play, menu::MenuFrame& frame, play_terrain::PlayTerrainChange change);
// Turns the queued change into a terrain request and submits it, once no job runs and the terrain
// editor holds no unapplied changes; called every frame. A refusal shows "Can't make terrain".
void make_play_terrain(PlayContext& play, menu::MenuFrame& frame);

inline constexpr std::string_view kPreparingTerrainStatus =
    "Preparing terrain\u2026 Previous landscape retained until it is ready.";
inline constexpr std::string_view kWaitForTerrain = "Wait for the current terrain to finish preparing.";
inline constexpr std::string_view kChooseOriginalData = "Choose original data in Settings first.";

// The widget ids of a team row and its remove badge.
[[nodiscard]] ui::WidgetId team_row_id(std::uint64_t pool_index);
[[nodiscard]] ui::WidgetId remove_badge_id(std::uint64_t pool_index);

// The columns of the page inside the content rectangle.
struct PlayLayout {
  ui::Rect teams{};
  ui::Rect terrain{};
  ui::Rect rules{};
};
[[nodiscard]] PlayLayout play_layout(const ui::Rect& content, float screen_width, float u);
// The teams column's row height for `n` rows in a content of `height`.
[[nodiscard]] float team_row_height(float content_height, std::size_t n, float u);
// The picker modal's height for a pool of `pool_teams`.
[[nodiscard]] float picker_height(std::size_t pool_teams, float u);

// The name the page shows for a terrain theme folder: the diorama catalogue's title of the theme
// (found as the diorama's scene is), else the folder's own display name.
[[nodiscard]] std::string theme_label(const menu::MenuState& state, std::string_view theme_folder);

// Draws the page for one frame and applies what the user did. The footer prompts are left in
// `prompts`.
void menu_play_page(PlayContext& play, menu::MenuFrame& frame, const ui::Rect& content,
                    std::vector<menu::MenuPromptEntry>& prompts);

}  // namespace zk::menu_play
