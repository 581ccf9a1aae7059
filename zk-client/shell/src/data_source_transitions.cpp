// The desktop's transitions of the data source record that hand it whole to one of the data source
// library's operations, and the preview pages' requests applied through them.
#include <utility>

#include "zk/data_source/artwork_panel_action.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/data_source/pending_operations.h"
#include "zk/data_source/preview_jobs.h"
#include "zk/data_source/user_terrain.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_preview_jobs.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/status_line.h"

namespace zk::shell {

// Writes the general status line through the data source library rather than into the record
// directly. The sentence is taken by value and moved on, so a caller that passes a temporary pays
// for no copy. The siblings for the audio, mission and option scheme lines differ in the
// DataStatusLine value alone, and that value decides which line changes.
void DesktopState::show_data_status(std::string sentence) {
  data_source::show_data_status(data_, data_source::DataStatusLine::General, std::move(sentence));
}

// Combines the two notes that go with a new data operation: its sentence on the general line and
// the page that owns it. No job body passes through here, so the caller starts the job itself.
void DesktopState::start_owned_data_job(std::string sentence, data_source::PageRef owner) {
  show_data_status(std::move(sentence));
  own_data_operation(owner);
}

void DesktopState::show_audio_status(std::string sentence) {
  data_source::show_data_status(data_, data_source::DataStatusLine::Audio, std::move(sentence));
}

void DesktopState::show_mission_status(std::string sentence) {
  data_source::show_data_status(data_, data_source::DataStatusLine::Mission, std::move(sentence));
}

// Goes through the library with the whole record instead of reading a text accessor, which is why
// it cannot be const. The sentence comes back by value and stays valid whatever happens to the
// record afterwards.
std::string DesktopState::take_mission_status() {
  return data_source::take_data_status(data_, data_source::DataStatusLine::Mission);
}

void DesktopState::show_option_scheme_note(std::string sentence) {
  data_source::show_data_status(data_, data_source::DataStatusLine::OptionScheme, std::move(sentence));
}

// Pairs the present text of the general line with a callback that writes it, so library code can
// use the line without knowing the desktop. The callback captures this, so the view must not
// outlive the desktop; callers build one for a single call.
ui::StatusLine DesktopState::data_status_view() {
  return ui::StatusLine(data_.status_line(),
                        [this](std::string sentence) { show_data_status(std::move(sentence)); });
}

// Text and callback must name the same line. A view that read the audio line but wrote the general
// one would go on showing a sentence its user had already replaced.
ui::StatusLine DesktopState::audio_status_view() {
  return ui::StatusLine(data_.audio_status(),
                        [this](std::string sentence) { show_audio_status(std::move(sentence)); });
}

ui::StatusLine DesktopState::option_scheme_note_view() {
  return ui::StatusLine(data_.option_scheme_caption(),
                        [this](std::string sentence) { show_option_scheme_note(std::move(sentence)); });
}

void DesktopState::own_data_operation(data_source::PageRef owner) {
  data_source::own_data_operation(data_, owner);
}

void DesktopState::return_focus_after_data_job(ui::WidgetId widget) {
  data_source::return_focus_after_data_job(data_, widget);
}

void DesktopState::start_mission_when_prepared(bool start) {
  data_source::start_mission_when_prepared(data_, start);
}

// Records which mission job the slot is running. offer_modern_menu reads data_.mission_job() to
// tell a progress save from other data jobs.
void DesktopState::note_mission_job(const data_source::MissionJob& job) {
  data_source::mark_mission_job(data_, job);
}

void DesktopState::open_missions_session() {
  data_source::open_missions_session(data_);
}

void DesktopState::note_frontend_cue_job(std::uint64_t token, std::uint8_t cue, data_source::PageRef page) {
  data_source::mark_frontend_cue_job(data_, token, cue, page);
}

void DesktopState::note_about_job_started() {
  data_source::mark_about_job(data_);
}

void DesktopState::end_about_job() {
  data_source::end_about_job(data_);
}

void DesktopState::note_artwork_import_started() {
  data_source::mark_artwork_import(data_);
}

void DesktopState::import_artwork_again() {
  data_source::import_artwork_again(data_);
}

void DesktopState::note_audio_sample_requested() {
  data_source::mark_audio_sample_requested(data_);
}

// The speech preview's mark on the data record is one flag with two setters, true here and false
// in drop_speech_preview_request. DesktopSpeechServices sets it after a read has started; the
// speech methods of the desktop write the same flag from the preview's owns_data_job.
void DesktopState::note_speech_preview_requested() {
  data_source::mark_speech_preview(data_, true);
}

void DesktopState::drop_speech_preview_request() {
  data_source::mark_speech_preview(data_, false);
}

void DesktopState::settle_scheme_load_report(bool on_setup, std::string& report) {
  setup_selectors::settle_scheme_load_report(data_, on_setup, report);
}

// Takes the fingerprint of the setup at the moment the job starts. While an operation that
// recorded one waits for its result, pump_data_job computes the present fingerprint and hands it
// to the poll.
void DesktopState::start_speech_cue_catalogue_load(data_source::StoreJobBody body) {
  data_source::start_speech_cue_catalogue_load(data_, std::move(body), setup_fingerprint());
}

// Inside this body setup_fingerprint is the parameter, which hides the member function of that
// name. The caller therefore decides which moment the fingerprint describes, unlike in
// start_speech_cue_catalogue_load.
void DesktopState::start_scene_preview_load(data_source::StoreJobBody body,
                                            const std::array<std::uint8_t, 32>& setup_fingerprint) {
  data_source::start_scene_preview_load(data_, std::move(body), setup_fingerprint);
}

void DesktopState::start_resource_preview_load(data_source::StoreJobBody body,
                                               const std::array<std::uint8_t, 32>& setup_fingerprint) {
  data_source::start_resource_preview_load(data_, std::move(body), setup_fingerprint);
}

// Reaches the job slot alone. cancel_data_job hands over the whole data record instead, so the two
// are not interchangeable.
void DesktopState::raise_data_job_cancellation() {
  data_source::raise_job_cancellation(data_.slot);
}

void DesktopState::restore_user_terrain(data_source::UserTerrainSlot terrain) {
  data_source::restore_user_terrain(data_, std::move(terrain));
}

// The name, landscape and terrain are moved into the library call whether or not it succeeds. A
// caller that moved its own objects in cannot count on having them back after an error; the error
// text is returned unchanged.
std::expected<void, std::string> DesktopState::install_user_terrain(
    bool match_active, std::string name, std::uint32_t terrain_cell,
    std::shared_ptr<const std::vector<std::uint8_t>> landscape, data_source::BoxedRecord terrain) {
  return data_source::install_user_terrain(data_, match_active, std::move(name), terrain_cell,
                                           std::move(landscape), std::move(terrain));
}

void DesktopState::accept_frontend_artwork(data_source::FrontendArtworkImported imported,
                                           const ui::UiContext* context,
                                           data_source::ArtworkInstallHooks& hooks) {
  data_source::accept_frontend_artwork(data_, context, std::move(imported), hooks);
}

// The present menu art sentence is passed back in as the status argument, so an install through
// this path brings no new sentence of its own.
void DesktopState::install_frontend_artwork(const ui::UiContext& context,
                                            std::shared_ptr<const menu_bundle::FrontendResourceSet> set,
                                            data_source::ArtworkInstallHooks& hooks) {
  data_source::install_frontend_artwork(data_, context, std::move(set), data_.menu_art_status(), hooks);
}

// The two flags change places between the calls: here the status stands between them, in the
// library call they are adjacent. Both are bool, so the compiler would not notice a swap.
void DesktopState::keep_artwork_import(bool attempted, std::string status, bool job_followed) {
  data_source::keep_artwork_import(data_, attempted, job_followed);
  data_source::show_data_status(data_, data_source::DataStatusLine::MenuArt, std::move(status));
}

void DesktopState::apply_artwork_panel_action(const data_source::ArtworkPanelAction& action) {
  data_source::apply_artwork_panel_action(data_, action);
}

void DesktopState::settle_pending_artwork(const ui::UiContext& context,
                                          data_source::ArtworkInstallHooks& hooks) {
  data_source::settle_pending_artwork(data_, context, hooks);
}

void DesktopState::clear_frontend_artwork() {
  data_source::clear_frontend_artwork(data_);
}

// The rows are laid out in call order, so the locate row comes before the row with the folder
// path.
void DesktopState::locate_game_rows(ui::Ui& ui) {
  data_source::locate_game_row(data_, ui);
  data_source::data_folder_path_row(data_, ui);
}

void DesktopState::cancel_data_operation_row(ui::Ui& ui) {
  data_source::cancel_data_operation_row(data_, ui);
}

// DesktopPreviewJobs holds no job state in these methods; it forwards to the desktop, so a preview
// page's load takes the same transition as one the desktop starts itself.
void DesktopPreviewJobs::start_scene_preview_load(data_source::StoreJobBody body,
                                                  const std::array<std::uint8_t, 32>& setup_fingerprint) {
  desktop_.start_scene_preview_load(std::move(body), setup_fingerprint);
}

void DesktopPreviewJobs::start_resource_preview_load(data_source::StoreJobBody body,
                                                     const std::array<std::uint8_t, 32>& setup_fingerprint) {
  desktop_.start_resource_preview_load(std::move(body), setup_fingerprint);
}

void DesktopPreviewJobs::show_data_status(std::string sentence) {
  desktop_.show_data_status(std::move(sentence));
}

void DesktopPreviewJobs::raise_job_cancellation() {
  desktop_.raise_data_job_cancellation();
}

// Takes the record-wide cancellation of cancel_data_job, not the slot-only signal that
// raise_job_cancellation sends.
void DesktopPreviewJobs::cancel_data_operation() {
  desktop_.cancel_data_job();
}

}  // namespace zk::shell
