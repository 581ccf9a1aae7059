// The desktop's transitions of the data source record that hand it whole to one of the data source
// library's operations.
#include <utility>

#include "zk/data_source/folder_panel.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/data_source/user_terrain.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_state.h"

namespace zk::shell {

void DesktopState::settle_scheme_load_report(bool on_setup, std::string& report) {
  setup_selectors::settle_scheme_load_report(data_, on_setup, report);
}

void DesktopState::start_speech_cue_catalogue_load(data_source::StoreJobBody body) {
  data_source::start_speech_cue_catalogue_load(data_, std::move(body), setup_fingerprint());
}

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

void DesktopState::install_frontend_artwork(const ui::UiContext& context,
                                            std::shared_ptr<const menu_bundle::FrontendResourceSet> set,
                                            data_source::ArtworkInstallHooks& hooks) {
  data_source::install_frontend_artwork(data_, context, std::move(set), data_.menu_art_status, hooks);
}

void DesktopState::keep_artwork_import(bool attempted, std::string status, bool job_followed) {
  data_.menu_art_import_attempted = attempted;
  data_.menu_art_status = std::move(status);
  if (!job_followed) data_.menu_art_job.reset();
}

void DesktopState::settle_pending_artwork(const ui::UiContext& context,
                                          data_source::ArtworkInstallHooks& hooks) {
  data_source::settle_pending_artwork(data_, context, hooks);
}

void DesktopState::clear_frontend_artwork() {
  data_source::clear_frontend_artwork(data_);
}

void DesktopState::locate_game_rows(ui::Ui& ui) {
  data_source::locate_game_row(data_, ui);
  data_source::data_folder_path_row(data_, ui);
}

void DesktopState::cancel_data_operation_row(ui::Ui& ui) {
  data_source::cancel_data_operation_row(data_, ui);
}

}  // namespace zk::shell
