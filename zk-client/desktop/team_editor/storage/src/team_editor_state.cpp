// The team library jobs of the team pages and the application of their answers. Everything here
// runs on the main thread; the worker gets its own copies of the content file and of the bytes.
#include "zk/team_editor_storage/team_editor_state.h"

#include "zk/base/sentence.h"
#include "zk/data_source/data_job.h"
#include "zk/profile_content/profile_content.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_library_file.h"

namespace zk::team_editor_storage {
namespace {

namespace workers = profile_content_workers;

// The user's content file of the library, or the refusal's sentence.
std::expected<profile_content::ProfileContentFile, std::string> library_file(const TeamPagesDesk& desk) {
  auto storage =
      profile_content::resolve_user_storage(desk.user_folder, desk.game_data_roots, kTeamStorageUnavailable);
  if (!storage) return std::unexpected(std::move(storage).error());
  return team_library_content_file(std::move(storage->directory), std::move(storage->game_data_roots));
}

// Called once a job has been started in the slot; without a fingerprint the job runs unmarked.
void note_started(TeamPagesDesk& desk) {
  if (desk.setup_fingerprint) data_source::attach_setup_fingerprint(desk.slot, *desk.setup_fingerprint);
}

// Handed to the content load and save as their check. It gives a verdict and drops the decoded
// library, because the answer carries bytes that apply_team_library_job_result decodes again.
std::expected<void, std::string> vet(std::span<const std::uint8_t> bytes) {
  auto library = team_library::decode_team_library(bytes);
  if (!library) return std::unexpected(std::move(library).error());
  return {};
}

}  // namespace

// The teams sub-page is reached from two shell pages, so the sub-page alone does not decide.
bool team_pages_showing(const TeamPagesDesk& desk) noexcept {
  return (desk.shell_page == kSetupEditorPage || desk.shell_page == kLibraryEditorPage) &&
         desk.sub_page == kTeamsSubPage;
}

bool storage_pending(const TeamEditorState& state) noexcept {
  return !std::holds_alternative<NoStorage>(state.pending_storage);
}

// The owner is kept inside the load or save mark, so it exists just while a job is pending.
// apply_team_library_job_result relies on it to leave the other page's answers alone.
std::optional<StorageOwner> storage_owner(const TeamEditorState& state) noexcept {
  if (const auto* load = std::get_if<LoadPending>(&state.pending_storage)) return load->owner;
  if (const auto* save = std::get_if<SavePending>(&state.pending_storage)) return save->owner;
  return std::nullopt;
}

void select_first_library_team(TeamEditorState& state) {
  const auto& teams = state.library_state.current.teams;
  // An empty library passes no id, which clears the selection and the draft.
  select_team_for_editing(state, teams.empty() ? std::nullopt : std::optional{teams.front().id});
}

team_starters::StarterTeamsTarget starter_target(TeamEditorState& state) {
  return {state.library_state,
          state.match_slots,
          state.selected_team,
          state.field_draft,
          state.last_computer_difficulty,
          state.team_status};
}

// The storage, the slot and the start are tried in that order. A refusal at any of them puts its
// sentence in the status and leaves pending_storage as it was.
void start_team_library_load(TeamPagesDesk& desk, TeamEditorState& state) {
  auto file = library_file(desk);
  if (!file) {
    state.team_status = std::move(file).error();
    return;
  }
  if (!desk.slot.empty()) {
    state.team_status = std::string(data_source::kDataJobBusy);
    return;
  }
  if (auto started = workers::start_content_load(desk.slot, std::move(*file), vet); !started) {
    state.team_status = std::move(started).error();
    return;
  }
  note_started(desk);
  // The mark is set after the start has succeeded. A mark beside an empty slot would be taken by
  // note_lost_team_library_job for a job that was lost. The owner is left at its default, and the
  // answer is applied only if that is ClassicPages.
  state.pending_storage = LoadPending{};
  state.team_status = std::string(kLoadingTeamLibrary);
}

void start_team_library_save(TeamPagesDesk& desk, TeamEditorState& state) {
  // The draft is kept even when the save is refused below: the user's typing is never lost.
  if (state.selected_team && state.field_draft) {
    if (auto kept =
            team_library::commit_team_draft(state.library_state, *state.selected_team, *state.field_draft);
        !kept) {
      state.team_status = std::move(kept).error();
      return;
    }
  }
  // From here a refusal stops the save but not the commit above: the draft is already part of the
  // working library.
  auto file = library_file(desk);
  if (!file) {
    state.team_status = std::move(file).error();
    return;
  }
  // The bytes are encoded from this snapshot, and the snapshot waits in SavePending for the
  // answer. A team edited while the save runs is therefore not mistaken for a saved one.
  team_library::TeamLibrary snapshot = state.library_state.current;
  std::vector<std::uint8_t> bytes = team_library::encode_team_library(snapshot);
  // A library of exactly the limit is still saved; one byte more is refused here, before a job is
  // started.
  if (bytes.size() > file->limit) {
    state.team_status = std::string(profile_content::kUserContentTooLarge);
    return;
  }
  if (!desk.slot.empty()) {
    state.team_status = std::string(data_source::kDataJobBusy);
    return;
  }
  if (auto started = workers::start_content_save(desk.slot, std::move(*file), std::move(bytes), vet);
      !started) {
    state.team_status = std::move(started).error();
    return;
  }
  note_started(desk);
  // The snapshot is moved in last, after the encoding has read it and the start has succeeded.
  state.pending_storage = SavePending{std::move(snapshot)};
  state.team_status = std::string(kSavingTeamLibraryStatus);
}

// True means the message was consumed, even when the loaded bytes turn out to be undecodable.
// False means it belongs to someone else, and then the state has not been touched.
bool apply_team_library_job_result(TeamPagesDesk& desk, TeamEditorState& state,
                                   const data_source::DataJobMessage& message) {
  // Only a job these pages marked is theirs: the answer of another job is never opened, since its
  // boxed content is of another kind, and the Teams page applies the answers of its own jobs.
  if (storage_owner(state) != StorageOwner::ClassicPages) return false;
  if (const auto* saved = std::get_if<data_source::UserContentSaved>(&message)) {
    auto* pending = std::get_if<SavePending>(&state.pending_storage);
    // A save answer is taken only while a save is pending, with an outcome present and for the
    // library's own file name. Otherwise the mark stays, and the right answer can still come.
    if (pending == nullptr || !saved->outcome || workers::content_saved(*saved).name != kTeamLibraryFileName)
      return false;
    // The snapshot has to be moved out first: assigning NoStorage destroys the SavePending that
    // `pending` points into.
    const team_library::TeamLibrary snapshot = std::move(pending->snapshot);
    state.pending_storage = NoStorage{};
    team_library::note_library_saved(state.library_state, snapshot);
    state.team_status = std::string(kTeamLibrarySaved);
    if (state.save_follow_up) {
      // Cleared before the callback, so that whatever leaving the page sets off does not find the
      // request still standing.
      state.save_follow_up = false;
      if (desk.leave_current_page) desk.leave_current_page();
    }
    return true;
  }
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  if (loaded == nullptr || !std::holds_alternative<LoadPending>(state.pending_storage) || !loaded->outcome)
    return false;
  const workers::ContentLoaded& content = workers::content_loaded(*loaded);
  if (content.name != kTeamLibraryFileName) return false;
  // The job is over whatever the content holds, so the mark goes before the bytes are looked at
  // and a new load or save can follow a failed decode.
  state.pending_storage = NoStorage{};
  // No bytes means that there is no saved library yet. This still counts as loaded, and an empty
  // working library may be given the starter teams. The first team is selected only if the team
  // pages are showing.
  if (!content.bytes) {
    state.library_loaded = true;
    if (team_starters::install_starter_teams_if_empty(starter_target(state))) {
      if (team_pages_showing(desk)) select_first_library_team(state);
    } else {
      state.team_status = std::string(kNoSavedTeamLibrary);
    }
    return true;
  }
  auto library = team_library::decode_team_library(*content.bytes);
  // An undecodable library leaves the working one in place, and library_loaded is not set.
  if (!library) {
    state.team_status = std::move(library).error();
    return true;
  }
  state.library_loaded = true;
  state.library_state = team_library::open_team_library_document(std::move(*library));
  // The match slots belonged to the library just replaced, so they are emptied before anything is
  // selected or reconciled.
  state.match_slots = {};
  // This also replaces the draft, which was decoded from a record of the former library.
  select_first_library_team(state);
  // Called last, so that the callback sees the new library, the emptied slots and the new
  // selection together.
  if (desk.reconcile_match_selections) desk.reconcile_match_selections(state);
  state.team_status = std::string(kTeamLibraryRestored);
  return true;
}

void note_lost_team_library_job(const TeamPagesDesk& desk, TeamEditorState& state,
                                std::string_view desktop_status) {
  // A pending mark with an empty slot means that the job ended without its answer being applied.
  // The answer has to be offered to apply_team_library_job_result first: once the mark is cleared
  // here, that method would turn it down.
  if (!storage_pending(state) || !desk.slot.empty()) return;
  state.pending_storage = NoStorage{};
  // A page that was to be left after the save stays open, since the save did not arrive.
  state.save_follow_up = false;
  state.team_status = base::end_sentence(desktop_status) + std::string(kExistingTeamsRetained);
}

// One request closes one layer: the delete question, then the saved-library question, then the
// options. With a delete question over open options, the first request closes the question and the
// second the options. False means that nothing was open here to close.
bool team_pages_back_request(const TeamPagesDesk& desk, TeamEditorState& state) {
  if (!team_pages_showing(desk)) return false;
  if (state.pending_delete) {
    state.pending_delete.reset();
    return true;
  }
  if (state.open_saved_confirm) {
    state.open_saved_confirm = false;
    return true;
  }
  if (state.options_open) {
    state.options_open = false;
    state.focus_return.reset();
    // The highlight returns to the button that matches the mode the options window was in, so
    // exactly one of the two flags is set.
    state.highlight_speech_button = state.options_speech_mode;
    state.highlight_options_button = !state.options_speech_mode;
    return true;
  }
  return false;
}

}  // namespace zk::team_editor_storage
