// The named operations over the record's pending-operation markers.
#include "zk/data_source/pending_operations.h"

#include "data_source_access.h"

namespace zk::data_source {

// Records in the state which operations are under way and what should follow them, so that a later
// result can be matched to its request. These functions start and cancel nothing themselves; they
// only write markers. The cue, language and artwork markers also capture folder, store and
// revision at the moment of the call, so they belong next to the start of their job, before the
// folder can change.
void own_data_operation(DataSourceState& state, PageRef owner) {
  pending_markers(state).data_operation_owner = owner;
}

void return_focus_after_data_job(DataSourceState& state, ui::WidgetId widget) {
  pending_markers(state).focus_return = widget;
}

void mark_mission_job(DataSourceState& state, const MissionJob& job) {
  pending_markers(state).mission_job = job;
}

void start_mission_when_prepared(DataSourceState& state, bool start) {
  pending_markers(state).start_mission_when_prepared = start;
}

void open_missions_session(DataSourceState& state) {
  pending_markers(state).missions_session_open = true;
}

// The token tells this request from others made under the same folder, and the page is stamped
// too, unlike for an artwork import.
void mark_frontend_cue_job(DataSourceState& state, std::uint64_t token, std::uint8_t cue, PageRef page) {
  pending_markers(state).frontend_cue_job =
      FrontendCueJob{.stamp = JobContextStamp{.folder = state.data_folder(),
                                              .store = state.asset_store(),
                                              .folder_revision = state.folder_revision(),
                                              .page = page},
                     .token = token,
                     .slot = cue};
}

void mark_language_job(DataSourceState& state, std::uint64_t token) {
  pending_markers(state).language_job =
      LanguageJob{state.data_folder(), state.asset_store(), state.folder_revision(), token};
}

void mark_about_job(DataSourceState& state) {
  pending_markers(state).about_job = true;
}

void end_about_job(DataSourceState& state) {
  pending_markers(state).about_job = false;
}

// Sets the stamp that accept_frontend_artwork takes out and compares; without it the import's
// result is ignored.
void mark_artwork_import(DataSourceState& state) {
  pending_markers(state).menu_art_job = JobContextStamp{.folder = state.data_folder(),
                                                        .store = state.asset_store(),
                                                        .folder_revision = state.folder_revision()};
}

void import_artwork_again(DataSourceState& state) {
  pending_markers(state).menu_art_import_attempted = false;
}

// Sets the attempted flag either way but only ever removes the job marker: when no job followed, a
// leftover stamp would announce a result that never comes.
void keep_artwork_import(DataSourceState& state, bool attempted, bool job_followed) {
  PendingOperationMarkers& markers = pending_markers(state);
  markers.menu_art_import_attempted = attempted;
  if (!job_followed) markers.menu_art_job.reset();
}

void mark_audio_sample_requested(DataSourceState& state) {
  pending_markers(state).audio_sample_requested = true;
}

void mark_speech_preview(DataSourceState& state, bool pending) {
  pending_markers(state).speech_preview_request = pending;
}

void end_scheme_load_wait(DataSourceState& state) {
  pending_markers(state).scheme_load_awaited = false;
}

}  // namespace zk::data_source
