// The team pages' part of the desktop state, one record for both front ends, and the load and save
// of the team library as data jobs with the handler that applies their answers and the team pages'
// back request. The working library is edited in memory with undo and redo; only the save job
// writes the file, and the saved library changes only when the save's answer arrives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/data_source/data_job_message.h"
#include "zk/team_editor_storage/team_storage_texts.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_library/team_pool_selection.h"
#include "zk/team_starters/starter_teams.h"

namespace zk::data_source {
struct DataJobSlot;
}

namespace zk::team_editor_storage {

using team_library::LibraryTeamId;
using team_starters::MatchSlots;

inline constexpr std::string_view kTeamStorageUnavailable =
    "User storage is unavailable. Teams can be used for this run.";
inline constexpr std::string_view kLoadingTeamLibrary = "Loading saved team library…";
inline constexpr std::string_view kTeamLibrarySaved =
    "Team library saved. These teams will be available after restarting.";
inline constexpr std::string_view kNoSavedTeamLibrary = "No saved team library yet. Existing teams retained.";
inline constexpr std::string_view kTeamLibraryRestored = "Saved team library restored.";
inline constexpr std::string_view kFinishingTeamSave = "Finishing the requested team save…";

// The team pages show on shell page 10 (the team editor opened from the Setup page) or 11 (opened
// from the library), sub-page 0.
inline constexpr std::uint8_t kSetupEditorPage = 10;
inline constexpr std::uint8_t kLibraryEditorPage = 11;
inline constexpr std::uint8_t kTeamsSubPage = 0;

// The front end that started the team library job a marker waits for. Both work on one record,
// but each applies its answers by its own rules and in its own words: the original-style team
// pages (and the setup's team operations and the quick game, which share their rules), or the
// modern menu's Teams page.
enum class StorageOwner : std::uint8_t { ClassicPages, TeamsPage };

struct NoStorage {
  friend bool operator==(const NoStorage&, const NoStorage&) = default;
};
struct LoadPending {
  StorageOwner owner = StorageOwner::ClassicPages;
  friend bool operator==(const LoadPending&, const LoadPending&) = default;
};
// A save holds the snapshot of the working library being written.
struct SavePending {
  team_library::TeamLibrary snapshot;
  StorageOwner owner = StorageOwner::ClassicPages;
  friend bool operator==(const SavePending&, const SavePending&) = default;
};
// The one marker of the team library job awaited, whoever started it.
using PendingStorage = std::variant<NoStorage, LoadPending, SavePending>;

// A setup team edit waiting for the library load: the pool index chosen (none for a new team, or
// for the library as it is when `library_only` is set) and the setup's pool records joined.
struct PendingSetupEdit {
  std::optional<std::uint32_t> pool_index;
  std::vector<std::uint8_t> pool_records;
  bool library_only = false;
  friend bool operator==(const PendingSetupEdit&, const PendingSetupEdit&) = default;
};

struct TeamEditorState {
  std::optional<LibraryTeamId> selected_team;
  // One optional library team per selection slot of the setup.
  MatchSlots match_slots{};
  std::optional<LibraryTeamId> pending_delete;
  // The widget that gets the keyboard focus back when a window closes.
  std::optional<std::uint64_t> focus_return;
  // The saved and the working library with their histories and the list of new teams.
  team_library::TeamLibraryDocument library_state;
  std::string team_status;
  std::optional<team_library::TeamFields> field_draft;
  std::int32_t last_computer_difficulty = team_starters::kStarterComputerDifficulty;
  PendingStorage pending_storage{};
  // Leave the page once the pending save has completed.
  bool save_follow_up = false;
  bool library_loaded = false;
  bool library_load_requested = false;
  bool setup_teams_ensured = false;
  std::optional<PendingSetupEdit> pending_setup_edit;
  bool options_open = false;
  bool options_speech_mode = false;
  bool highlight_options_button = false;
  bool highlight_speech_button = false;
  bool open_saved_confirm = false;
};

// A shell page and sub-page.
struct TeamPageRef {
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  friend bool operator==(const TeamPageRef&, const TeamPageRef&) = default;
};

// What the team list keeps of the desktop between frames beside the team pages' state: the typed
// legacy team file (the game data's own team file at first), the page on which the running data
// operation was started and the setup fingerprint taken then.
inline constexpr std::string_view kDefaultLegacyTeamFile = "Teams/ZKTEAM.st1";
struct TeamListFields {
  std::string legacy_team_file{kDefaultLegacyTeamFile};
  std::optional<TeamPageRef> operation_origin;
  std::optional<std::array<std::uint8_t, 32>> operation_fingerprint;
};

// What the jobs need of the desktop: the data job slot, the user folder with the game-data folders
// it must stay out of, the page showing, the setup fingerprint a job records, and how to leave the
// current page.
struct TeamPagesDesk {
  data_source::DataJobSlot& slot;
  std::optional<std::string> user_folder;
  std::vector<std::string> game_data_roots;
  std::uint8_t shell_page = 0;
  std::uint8_t sub_page = 0;
  std::optional<std::array<std::uint8_t, 32>> setup_fingerprint;
  std::function<void()> leave_current_page;
  // Rebuilds the match slots from the setup after a saved library was restored; none leaves them
  // empty.
  std::function<void(TeamEditorState&)> reconcile_match_selections;
};

[[nodiscard]] bool team_pages_showing(const TeamPagesDesk& desk) noexcept;
[[nodiscard]] bool storage_pending(const TeamEditorState& state) noexcept;
// Who started the job the marker waits for; none when no job is awaited.
[[nodiscard]] std::optional<StorageOwner> storage_owner(const TeamEditorState& state) noexcept;

// The first team of the working library becomes the selected one with its field draft; an empty
// library clears both.
void select_first_library_team(TeamEditorState& state);

// The view of the state that the starter teams set.
[[nodiscard]] team_starters::StarterTeamsTarget starter_target(TeamEditorState& state);

// The saved library loads on the data job slot; the outcome (or the refusal) is the team status.
void start_team_library_load(TeamPagesDesk& desk, TeamEditorState& state);
// The open draft is applied first (even when the save is then refused), then the working library is
// encoded and saved on the data job slot as a snapshot; the outcome is the team status.
void start_team_library_save(TeamPagesDesk& desk, TeamEditorState& state);

// Applies the answer of a team library job the original-style pages started; false when the
// message is not a team library answer they wait for (another job's, one the Teams page started,
// or none is pending while the pages are not showing).
bool apply_team_library_job_result(TeamPagesDesk& desk, TeamEditorState& state,
                                   const data_source::DataJobMessage& message);

// A marked job that ended without its answer (the slot is idle again): the marker is dropped and
// the team status says what the data status line says, with the existing teams retained.
void note_lost_team_library_job(const TeamPagesDesk& desk, TeamEditorState& state,
                                std::string_view desktop_status);

// Closes the innermost window of the team pages; false when nothing was open or the pages are not
// showing.
bool team_pages_back_request(const TeamPagesDesk& desk, TeamEditorState& state);

}  // namespace zk::team_editor_storage
