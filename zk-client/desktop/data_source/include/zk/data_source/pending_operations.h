// The named operations that start and end the pending-operation markers of the data source record:
// the record's owner calls them when a page starts a job or a request, and the result pump ends
// them when the result arrives.
#pragma once

#include <cstdint>

#include "zk/data_source/data_source_state.h"
#include "zk/ui/widget_id.h"

namespace zk::data_source {

// The page that started the running data operation: the result and the focus come back to it.
void own_data_operation(DataSourceState& state, PageRef owner);
// The control that gets the focus back when the running data operation ends.
void return_focus_after_data_job(DataSourceState& state, ui::WidgetId widget);

// The missions view's job in the slot; the result pump checks its result against it.
void mark_mission_job(DataSourceState& state, const MissionJob& job);
// Whether the mission being prepared starts as soon as its preparation has finished.
void start_mission_when_prepared(DataSourceState& state, bool start);
// The missions page opened its session: the pump hands the mission results to it from now on.
void open_missions_session(DataSourceState& state);

// The frontend cue `token` decoding into cue slot `cue` for `page`, under the open folder.
void mark_frontend_cue_job(DataSourceState& state, std::uint64_t token, std::uint8_t cue, PageRef page);
// The language request `token`, under the open folder.
void mark_language_job(DataSourceState& state, std::uint64_t token);
// The About page's document load started in the slot, and its end without a result to report.
void mark_about_job(DataSourceState& state);
void end_about_job(DataSourceState& state);

// The artwork import started in the slot, under the open folder.
void mark_artwork_import(DataSourceState& state);
// The artwork import runs again when the settings page next asks for the artwork.
void import_artwork_again(DataSourceState& state);
// The frame's copy of the import's record: whether the import was tried, and whether its job is
// still followed (its marker goes when it is not).
void keep_artwork_import(DataSourceState& state, bool attempted, bool job_followed);

// The Settings page's audio preview opened on the worker.
void mark_audio_sample_requested(DataSourceState& state);
// Whether a speech preview owns the data job.
void mark_speech_preview(DataSourceState& state, bool pending);

// The setup took the awaited scheme load's final status.
void end_scheme_load_wait(DataSourceState& state);

}  // namespace zk::data_source
