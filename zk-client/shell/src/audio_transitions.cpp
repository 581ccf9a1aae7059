// The desktop's named changes of its audio records: the frontend random state, the CD order being
// edited and reloaded, the staged channel levels, the music files and the settings page's audio
// preview. Pages read the records through the const reader and ask for these.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "zk/audio/audio_host.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/shell/audio_preview_record.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"

namespace zk::shell {

std::uint32_t& DesktopState::frontend_random_stream() {
  DesktopAudioRecords& records = audio_->records;
  return records.cd.random != nullptr ? *records.cd.random : records.frontend_random;
}

void DesktopState::keep_frontend_random(std::uint32_t state) {
  audio_->records.frontend_random = state;
}

void DesktopState::draw_frontend_random(const std::function<void(std::uint32_t& state)>& draw) {
  draw(frontend_random_stream());
}

void DesktopState::reload_cd_order(std::uint8_t title_count) {
  frontend_cd::CdOrderDesk& cd = audio_->records.cd;
  cd.title_count = title_count;
  frontend_cd::load_cd_order(cd);
}

void DesktopState::apply_cd_order_action(std::uint8_t action) {
  frontend_cd::cd_order_action(audio_->records.cd, action);
}

std::uint8_t DesktopState::apply_battle_music_action(std::uint8_t action, std::size_t row) {
  return frontend_cd::battle_music_action(audio_->records.cd, action, row);
}

void DesktopState::select_cd_row(std::size_t row) {
  audio_->records.cd.order->selected = row;
}

void DesktopState::check_cd_row(std::size_t row, bool checked) {
  audio_->records.cd.order->rows[row].checked = checked;
}

void DesktopState::stage_audio_level(std::size_t channel, audio::ChannelLevel level) {
  audio_->records.preferences.staged.levels[channel] = level;
}

bool DesktopState::apply_music_files(const std::string& pattern) {
  return shell::apply_music_files(audio_->records, protected_folders(), pattern);
}

void DesktopState::mark_audio_preview_running(bool running) {
  audio_->records.preview.running = running;
}

void DesktopState::choose_audio_preview_channel(std::uint8_t channel) {
  audio_->records.preview.channel = channel;
}

void DesktopState::show_audio_preview_status(std::string status) {
  audio_->records.preview.status = std::move(status);
}

void DesktopState::edit_audio_preview_file(const std::function<void(std::string& file_name)>& edit) {
  edit(audio_->records.preview.file_name);
}

}  // namespace zk::shell
