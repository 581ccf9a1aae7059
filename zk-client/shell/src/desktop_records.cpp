// The desktop's accessors over the records it holds behind a pointer: the user's preference
// records, the audio with the speech preview, and the network game's settings. Their headers stay
// out of desktop_state.h, which only names the records.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "zk/data_source/speech_cue_fields.h"
#include "zk/settings_sections/display_sections.h"
#include "zk/shell/audio_preview_record.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/network_settings_record.h"
#include "zk/shell/preference_records.h"

namespace zk::shell {

// The accessors that return references point into the record behind records_, so a reference shows
// later changes and must not be kept beyond the desktop.
const preferences::WindowSaveDelay& DesktopState::window_geometry() const {
  return records_->window_save;
}
const std::string& DesktopState::preview_keys_status() const {
  return records_->preview_keys_status;
}
ui::Key DesktopState::preview_step_left() const {
  return records_->preview_keys.left;
}
ui::Key DesktopState::preview_step_right() const {
  return records_->preview_keys.right;
}
void DesktopState::set_preview_keys_status(std::string text) {
  records_->preview_keys_status = std::move(text);
}
const std::string& DesktopState::preview_storage_status() const {
  return records_->preview_storage_status;
}
const std::optional<std::string>& DesktopState::user_folder() const {
  return records_->user_folder;
}
const LastBattleSetupState& DesktopState::last_battle_setup() const {
  return records_->battle_setup;
}
// The name and nation live in the network settings record, not in the menu preferences.
// store_player changes both there and saves them.
const std::string& DesktopState::player_name() const {
  return network_->settings.settings.name;
}
std::uint8_t DesktopState::player_nation() const {
  return network_->settings.settings.nation;
}
const MultiplayerSettingsState& DesktopState::multiplayer_settings() const {
  return network_->settings;
}
const MultiplayerServersState& DesktopState::multiplayer_servers() const {
  return network_->servers;
}
bool DesktopState::fullscreen() const {
  return records_->menu.fullscreen;
}
const preferences::MenuPreferences& DesktopState::menu_preferences() const {
  return records_->menu;
}
// Replaces the record in memory and does nothing else: no save, and no update of
// menu_.state.modern or the match's immersive view, which choose_modern_menus and
// choose_full_window_matches keep in step. store_menu_preferences writes the result to storage.
void DesktopState::change_menu_preferences(const preferences::MenuPreferences& changed) {
  records_->menu = changed;
}
// The protected folders are computed anew at each call, so a game-data folder opened since the
// last save is taken into account.
std::expected<void, base::TextError> DesktopState::save_display_choice(bool ui_integer,
                                                                       std::uint8_t ui_factor,
                                                                       preferences::WorldZoom world) {
  return frontend_settings::save_display_preferences(records_->comfort_display, protected_folders(),
                                                     ui_integer, ui_factor, world);
}
std::expected<void, base::TextError> DesktopState::save_comfort_choice(
    const presentation::ComfortChoice& edited) {
  return frontend_settings::save_comfort_preferences(records_->comfort_display, protected_folders(), edited);
}
void DesktopState::display_choices_row(ui::Ui& ui) {
  settings_sections::display_choices_row(records_->comfort_display, protected_folders(), ui);
}
void DesktopState::display_and_comfort_settings(ui::Ui& ui) {
  settings_sections::display_and_comfort_settings(records_->comfort_display, protected_folders(), ui);
}
const presentation::ComfortChoice& DesktopState::comfort() const {
  return records_->comfort_display.comfort;
}
const std::string& DesktopState::menu_preferences_status() const {
  return records_->menu_status;
}
const DesktopAudioRecords& DesktopState::audio_records() const {
  return audio_->records;
}
void DesktopState::request_audio_retry() {
  audio_->retry_requested = true;
}
bool DesktopState::take_audio_retry_request() {
  // Reads and clears the request in one step. After one request_audio_retry the first call returns
  // true and the next returns false.
  return std::exchange(audio_->retry_requested, false);
}
const bank_preview::SpeechPreviewState& DesktopState::speech_preview() const {
  return audio_->speech_preview;
}
const std::string& DesktopState::speech_catalogue_file() const {
  return audio_->speech_catalogue_file;
}
// The two strings have different owners: the catalogue file is in the audio record, the bank
// folder in the data source record. The caller's edit therefore runs nested inside the library's
// own edit of the folder, and sees both at once. Both texts are part of setup_fingerprint, so an
// edit changes it.
void DesktopState::edit_bank_catalogue_fields(
    const std::function<void(std::string& catalogue_file, std::string& source_bank_folder)>& edit) {
  data_source::edit_source_bank_folder(data_, [&](std::string& source_bank_folder) {
    edit(audio_->speech_catalogue_file, source_bank_folder);
  });
}
std::string DesktopState::store_menu_preferences() {
  // The save writes its outcome into menu_status, so it has to run before that text is returned;
  // the other way round the caller would get the sentence of an earlier save.
  save_menu_preferences();
  return records_->menu_status;
}
const frontend_settings::ComfortDisplayState& DesktopState::comfort_display() const {
  return records_->comfort_display;
}
void DesktopState::step_music_playlist() {
  // Calling an empty std::function throws, so without a step set the request does nothing.
  if (audio_->music_step) audio_->music_step();
}
// Replaces any earlier step. An empty function switches stepping off again, because
// step_music_playlist tests for it.
void DesktopState::set_music_step(std::function<void()> step) {
  audio_->music_step = std::move(step);
}

}  // namespace zk::shell
