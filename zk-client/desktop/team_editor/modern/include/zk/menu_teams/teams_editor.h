// The edited team of the Teams page and the rules of its form: the decoded working team, choosing
// a team again after the library changed, the controller switch with its remembered skill, the
// skill and voice steps, the checks of a save (the fields go back into the record through the team
// library's field rules), and the guarded leave that asks before unsaved edits are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/team_editor_storage/team_storage_texts.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"

namespace zk::team_editor_storage {
struct TeamEditorState;
}

namespace zk::menu_teams {

using team_library::kComputerDifficultyRange;
using team_library::kControllerKindFixed;
using team_library::LibraryTeam;
using team_library::TeamFields;
using team_library::TeamLibrary;
using team_library::TeamLibraryDocument;
using team_library::TeamRecord;

inline constexpr std::int32_t kDefaultComputerSkill = 50;
inline constexpr std::int32_t kMinComputerSkill = 1;
inline constexpr std::int32_t kMaxComputerSkill = 100;
inline constexpr std::uint8_t kCueRefusal = 6;
inline constexpr std::uint8_t kCueValueStep = 4;

inline constexpr std::string_view kGiveTeamName = team_library::kGiveTeamName;
inline constexpr std::string_view kNameTaken = team_library::kTeamNameTaken;
inline constexpr std::string_view kCantSaveYet = "Can't save yet";
inline constexpr std::string_view kNotSaved = "Not saved";
inline constexpr std::string_view kKeptForNow = "Kept for now";
inline constexpr std::string_view kKeptForNowText =
    "User storage is unavailable, so this team lasts until you quit.";
inline constexpr std::string_view kRetainedSuffix = team_editor_storage::kExistingTeamsRetained;
inline constexpr std::string_view kTeamLibrarySavedText = "Team library saved.";
inline constexpr std::string_view kSavingTeamLibraryText = team_editor_storage::kSavingTeamLibraryStatus;
inline constexpr std::string_view kUnsavedTitle = "Discard team changes?";
inline constexpr std::string_view kUnsavedText =
    "This team has changes that are not saved. Leaving drops them.";

// The Teams page's view of the team pages' one storage marker: Loading or Saving while the marker
// waits for a job this page started, Idle otherwise (a job the original-style pages started is
// answered by their rules, not this page's).
enum class TeamStorageOperation : std::uint8_t { Idle, Loading, Saving };

// The Teams page's own fields, one per run. What the page edits is the team pages' record (the
// desktop's), which every team page of the run shares and which the page's functions take for each
// call: its `selected_team`, its `field_draft` (the decoded selected team, which the original-style
// pages open in their form), its `team_status`, its `last_computer_difficulty`, its working library
// `library_state` and its storage marker `pending_storage`.
struct TeamsEditorState {
  // False when the user data folder cannot be used: the library then lives for the run.
  bool user_storage = true;
  bool load_requested = false;
  // Ready once the library was read or seeded for the run. The job this page waits for is marked
  // in the team pages' `pending_storage`, owned by this page.
  bool ready = false;
  // Set by a confirmed discard of unsaved edits on leaving: the next visit starts from the saved
  // library. Without it a new visit keeps the edits where they were left.
  bool discard_on_visit = false;
};

// The storage operation of the Teams page (above).
[[nodiscard]] TeamStorageOperation teams_storage_operation(
    const team_editor_storage::TeamEditorState& pages) noexcept;
// Marks a load this page started as the job the team pages wait for.
void mark_teams_load(team_editor_storage::TeamEditorState& pages);
// Marks a save this page started: the marker holds the working library as the save writes it, which
// becomes the saved library when the save answers.
void mark_teams_save(team_editor_storage::TeamEditorState& pages);

// `team_kind_label`: "Human" for control word 0, else "Computer · skill {n}"; a non-empty extra text
// follows after " · ".
[[nodiscard]] std::string team_kind_label(std::int64_t control_word, std::string_view extra);

// Chooses the team the editor works on: with `select` and a working team of that id, it becomes the
// selection with its decoded record; otherwise nothing is selected. The remembered skill follows a
// computer team's control word and is 50 otherwise.
void select_team_for_editing(team_editor_storage::TeamEditorState& pages, bool select, std::uint64_t team_id);

// Chooses a team again after the library may have changed: nothing while a save runs; otherwise
// unsaved library edits are dropped (with user storage) or a never kept new team is removed
// (without), then the preferred id, else the first team, else nothing is selected.
void reselect_team(const TeamsEditorState& state, team_editor_storage::TeamEditorState& pages, bool prefer,
                   std::uint64_t team_id);

// The given team becomes the working team while a team is selected; otherwise it is dropped.
void replace_working_team(team_editor_storage::TeamEditorState& pages, TeamFields team);

// The working team differs from its record in the working library, or the working library from the
// saved one: leaving would drop something.
[[nodiscard]] bool teams_have_unsaved_edits(const TeamsEditorState& state,
                                            const team_editor_storage::TeamEditorState& pages);

// The form's controller switch on the copy: computer to human remembers the skill, human to
// computer takes the remembered skill limited to 1..100.
void switch_team_controller(team_editor_storage::TeamEditorState& pages, TeamFields& copy);

// A skill step on the copy: limited to 1..100; at a bound the value stays and cue 6 is returned.
[[nodiscard]] std::optional<std::uint8_t> step_computer_skill(TeamFields& copy, std::int32_t step);

// The voice choice after a step of -1 or +1 from `current` (compared ASCII case-insensitively);
// wraps around; a voice not among the choices takes the last for -1 and the first for +1. None for
// an empty list.
[[nodiscard]] std::optional<std::string> step_team_voice(std::span<const std::string> choices,
                                                         std::string_view current, std::int32_t step);

// The voice preview sample for a counter value (counter mod 4).
[[nodiscard]] std::string_view voice_sample_for(std::uint64_t counter) noexcept;

// The checks of a save before anything is written, in order: a selected working team, a name that
// is not blank, no other team of the same name under full lower-casing.
[[nodiscard]] std::expected<void, std::string> check_team_save(
    const team_editor_storage::TeamEditorState& pages);

// The working team's name loses the blanks typed before and after it, so that a saved name is the
// name the user sees ("New team wins!", never "New team  wins!").
void trim_working_team_name(team_editor_storage::TeamEditorState& pages);

// The working team written into the working library by the team field rules; "Choose a team first."
// without a selected working team.
[[nodiscard]] std::expected<void, std::string> validate_team_fields(
    team_editor_storage::TeamEditorState& pages);

// Adds the two starter teams "Player 1" and "Player 2" (new teams renamed, stored through
// `validate_team_fields`); their ids in order.
[[nodiscard]] std::expected<std::array<std::uint64_t, 2>, std::string> add_starter_teams(
    TeamLibraryDocument& library);

// What a Back or leave on the Teams page does.
enum class TeamsLeave : std::uint8_t {
  // Nothing unsaved: the page is left.
  Leave,
  // Unsaved edits: the discard question is asked; nothing is dropped yet.
  Ask,
  // A save runs: the leave waits for its result.
  WaitForSave,
};
[[nodiscard]] TeamsLeave request_teams_leave(const TeamsEditorState& state,
                                             const team_editor_storage::TeamEditorState& pages);
// The discard was confirmed: the edits are dropped and the next visit starts clean.
void confirm_teams_discard(TeamsEditorState& state, team_editor_storage::TeamEditorState& pages);
// A new visit: only a confirmed discard (or nothing unsaved) reselects from the saved library.
void start_teams_visit(TeamsEditorState& state, team_editor_storage::TeamEditorState& pages);

// Applies a finished library save: on success the working copy is kept and the team chosen again;
// on failure the working copy stays and the status says so. The notice title and text to show.
struct TeamSaveNotice {
  std::string_view title;
  std::string text;
  bool refusal = false;
};
[[nodiscard]] TeamSaveNotice finish_team_save(team_editor_storage::TeamEditorState& pages,
                                              std::string_view pending_title,
                                              const std::expected<TeamLibrary, std::string>& result);
// The worker ended without a result while a storage operation was marked.
void note_lost_team_job(team_editor_storage::TeamEditorState& pages, std::string_view status_line);

// The roster's scroll rule: the offset after making the focused item visible, clamped to the
// content. `item_top` and `item_height` of the focused item, if it changed this frame.
struct RosterScroll {
  float offset = 0.0F;
  float content_height = 0.0F;
  float visible_height = 0.0F;
};
[[nodiscard]] float roster_content_height(std::size_t rows, float u) noexcept;
[[nodiscard]] float follow_roster_focus(RosterScroll scroll, std::optional<float> item_top, float item_height,
                                        float u) noexcept;

}  // namespace zk::menu_teams
