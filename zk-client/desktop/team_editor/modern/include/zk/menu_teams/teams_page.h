// The modern menu's Teams page: the roster of the user's team library on the left, the form of the
// selected team on the right, the statistics table and the delete confirmation as overlays, and
// the question that a leave with unsaved edits asks. The page draws one frame over the editing
// state and its own retained fields, chooses at most one action and carries it out after drawing;
// what it needs of the program goes through `TeamsPageDesktop`.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/menu_teams/team_statistics.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::menu_teams {

inline constexpr std::string_view kTeamsRosterKey = "menu-teams-roster";
inline constexpr std::string_view kTeamsNewKey = "menu-teams-new";
inline constexpr std::string_view kTeamsStatsKey = "menu-teams-stats";
inline constexpr std::string_view kTeamsRetryKey = "menu-teams-retry";
inline constexpr std::string_view kTeamsDeleteKeepKey = "menu-teams-delete-keep";
inline constexpr std::string_view kTeamsDeleteGoKey = "menu-teams-delete-go";
inline constexpr std::string_view kTeamsNameKey = "menu-teams-name";
inline constexpr std::string_view kTeamsControllerKey = "menu-teams-controller";
inline constexpr std::string_view kTeamsDiceKey = "menu-teams-dice";
inline constexpr std::string_view kTeamsTumbetKey = "menu-teams-tumbet";
inline constexpr std::string_view kTeamsTumbetRandomKey = "menu-teams-tumbet-random";
inline constexpr std::string_view kTeamsVoiceKey = "menu-teams-voice";
inline constexpr std::string_view kTeamsSkillKey = "menu-teams-skill";
inline constexpr std::string_view kTeamsPresetKey = "menu-teams-preset";
inline constexpr std::string_view kTeamsDeleteKey = "menu-teams-delete";
inline constexpr std::string_view kTeamsCancelKey = "menu-teams-cancel";
inline constexpr std::string_view kTeamsSaveKey = "menu-teams-save";
inline constexpr std::string_view kTeamsSortKey = "menu-teams-sort";
inline constexpr std::string_view kTeamsStatRowKey = "menu-teams-stat-row";
inline constexpr std::string_view kTeamsStatsCloseKey = "menu-teams-stats-close";
inline constexpr std::string_view kTeamsLeaveStayKey = "menu-teams-leave-stay";
inline constexpr std::string_view kTeamsLeaveDiscardKey = "menu-teams-leave-discard";

inline constexpr std::uint8_t kCueTeamCreated = 11;
inline constexpr std::uint8_t kCueNamesRandomised = 9;
// The menu's cached sound that a whole team's new names play.
inline constexpr std::uint8_t kWholeTeamNamedSound = 6;

enum class TeamsOverlay : std::uint8_t {
  DeleteConfirmation = 0,
  Statistics = 1,
  None = 2,
  LeaveQuestion = 3
};

// Page action codes, chosen at most once a frame.
enum class TeamsPageAction : std::uint8_t {
  Select = 0,
  NewTeam = 1,
  Statistics = 2,
  Save = 3,
  Cancel = 4,
  AskDelete = 5
};

// The page's fields kept between frames.
struct TeamsPageState {
  std::optional<double> visit_marker;
  TeamsOverlay overlay = TeamsOverlay::None;
  std::uint64_t delete_id = 0;
  double overlay_opened_at = 0.0;
  std::optional<std::string_view> pending_notice;
  std::uint64_t voice_counter = 0;
  float roster_scroll = 0.0F;
  float statistics_scroll = 0.0F;
  TeamStatisticsSort sort = TeamStatisticsSort::TeamName;
  std::optional<ui::WidgetId> last_focus;
  bool entering = false;
  bool deferred_back = false;
};

// What the page needs of the program.
class TeamsPageDesktop {
 public:
  TeamsPageDesktop() = default;
  TeamsPageDesktop(const TeamsPageDesktop&) = delete;
  TeamsPageDesktop& operator=(const TeamsPageDesktop&) = delete;
  virtual ~TeamsPageDesktop() = default;
  [[nodiscard]] virtual bool data_job_idle() const = 0;
  // The desktop's status line, which a lost job's message repeats.
  [[nodiscard]] virtual std::string status_line() const = 0;
  // Starts the load of the saved library; on success the load is marked as this page's in the team
  // pages' record (`mark_teams_load`), so that the page's storage operation becomes Loading.
  virtual void start_library_load(TeamsEditorState& state, team_editor_storage::TeamEditorState& pages) = 0;
  // Starts saving the working library; the refusal's sentence when it did not start.
  [[nodiscard]] virtual std::expected<void, std::string> start_library_save(
      const TeamLibraryDocument& library) = 0;
  [[nodiscard]] virtual std::span<const std::string> voice_choices() const = 0;
  // Plays one speech sound of a team's bank once: the user's bank's sample, else the game data's
  // file in the bank's folder, else the speech folder's own. Failures are silent.
  virtual void preview_team_voice(std::string_view bank, std::string_view sound) = 0;
  // Random names into the team: all of them, or only tumbet `index`.
  [[nodiscard]] virtual std::expected<void, std::string> random_names(TeamFields& team, bool one,
                                                                      std::size_t index) = 0;
  // The Play page follows the library after a kept change.
  virtual void sync_play_teams() = 0;
  // A new visit started: the Play page's editing request, if any, is answered.
  virtual void visit_started(TeamsEditorState& state, team_editor_storage::TeamEditorState& pages) = 0;
  // The menu's cached sound of a code.
  virtual void play_cached_sound(std::uint8_t code) = 0;
};

// Random names into the edited team: with `one` clear a team name and all eight tumbet names, with
// it set only tumbet `index`'s name. Drawn names queue cue 9, and a whole team also plays the cached
// sound 6; without the imported names cue 6 and the notice "No random names" with the reason are
// shown and the team keeps its names. True when names were drawn.
[[nodiscard]] bool apply_random_team_names(TeamsPageDesktop& desktop, menu::MenuFrame& frame,
                                           TeamFields& team, bool one, std::size_t index);

// Starter teams for a run without user storage: installed while the library is empty and unchanged.
void seed_starter_teams(team_editor_storage::TeamEditorState& pages);

// Performs a page action after the frame's widgets were drawn.
void apply_teams_page_action(TeamsPageDesktop& desktop, TeamsEditorState& state,
                             team_editor_storage::TeamEditorState& pages, TeamsPageState& page,
                             menu::MenuFrame& frame, TeamsPageAction action, std::uint64_t team_id);

// Draws one frame over the page's fields and the team pages' record it edits. `entered_at` is the
// root's time of entering the screen (a new value is a new visit). True when the page is to be left
// (the root's Back).
[[nodiscard]] bool menu_teams_page(TeamsPageDesktop& desktop, TeamsEditorState& state,
                                   team_editor_storage::TeamEditorState& pages, TeamsPageState& page,
                                   menu::MenuFrame& frame, const ui::Rect& rect, double entered_at);

}  // namespace zk::menu_teams
