// The original-style settings page over the desktop's installed artwork and audio.
#include "zk/settings_desk/settings_row.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "zk/artwork_panel/artwork_panel.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/cue_audio_owner/frontend_audio.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/result_pump.h"
#include "zk/settings_cd/original_settings.h"
#include "zk/settings_desk/frontend_samples_row.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::settings_desk {
namespace {

// Answers the settings page's requests from the desktop, the audio owners and the installed
// artwork. It owns only the string tables; everything else is borrowed through raw pointers that
// stay null until the first bind, so bind has to run before the page calls any other method, and
// again in each frame that draws the page.
class DesktopSettingsServices final : public settings_cd::OriginalSettingsServices {
 public:
  void bind(shell::DesktopState& desktop, FrontendAudio& audio,
            const dialog_geometry::FrontendBitmaps& bitmaps, frontend_samples::FrontendSampleFields& samples,
            std::uint8_t choice) {
    const data_source::InstalledArtwork& artwork = desktop.data().artwork();
    desktop_ = &desktop;
    samples_ = &samples;
    // Copied by value: if the page switches tabs while it draws, say from 1 to 3, the sample calls
    // made through this object still see 1 until the next bind.
    choice_ = choice;
    host_ = &desktop.audio_host();
    audio_ = &audio;
    bitmaps_ = &bitmaps;
    artwork_ = &artwork;
    // The installed strings change only with an installation; the copy is refreshed when they do.
    const frontend_menu::OriginalStringTable& installed =
        artwork.selected_strings ? *artwork.selected_strings : empty_strings_;
    // An installation without selected strings compares against the empty table, so strings left
    // from an earlier installation are cleared too.
    if (tables_.base != installed) tables_.base = installed;
  }

  // The page asks about the desktop it was bound to for the frame.
  [[nodiscard]] bool frontend_samples_ready(const shell::DesktopState& /*desktop*/) const override {
    // The bound pointer is used because sample_desktop needs a mutable desktop: it takes the retry
    // request and puts it back.
    return frontend_samples::frontend_samples_ready(sample_desktop(*desktop_, *samples_, choice_));
  }
  void note_audio_retry(shell::DesktopState& desktop, ui::WidgetId button) override {
    // Replaces any earlier token. The data root is stored with the button so that a confirmation
    // counts only while that same root is open.
    samples_->retry_token =
        frontend_samples::AudioRetryToken{.data_root = desktop.asset_store(), .button = button};
  }
  [[nodiscard]] bool take_audio_retry_confirmation(shell::DesktopState& desktop, const ui::UiContext& context,
                                                   bool allow) override {
    return frontend_samples::take_audio_retry_confirmation(sample_desktop(desktop, *samples_, choice_),
                                                           context, allow);
  }
  void data_and_controls_panel(shell::DesktopState& desktop, ui::Ui& ui) override {
    // The panel's action is applied before the rows below are drawn, so they already work on the
    // desktop as the action left it.
    desktop.apply_artwork_panel_action(artwork_panel::frontend_artwork_import_panel(desktop.data(), ui));
    (void)ui::ui_separator(ui);
    desktop.locate_game_rows(ui);
    desktop.cancel_data_operation_row(ui);
  }
  [[nodiscard]] const dialog_geometry::FrontendBitmaps& menu_bitmaps() const override { return *bitmaps_; }
  [[nodiscard]] const dialog_geometry::FrontendBitmaps& video_previews() const override {
    return artwork_->video_preview_textures;
  }
  [[nodiscard]] const frontend_menu::DialogTemplates* dialog_templates() const override {
    return artwork_->dialog_templates ? &*artwork_->dialog_templates : nullptr;
  }
  [[nodiscard]] const frontend_menu::FrontendStringTables& string_tables() const override { return tables_; }
  void request_frontend_sound(shell::DesktopState& desktop, std::uint8_t sound) override {
    audio_->request_frontend_sound(desktop, sound);
  }
  [[nodiscard]] std::expected<void, std::string> play_frontend_sample(shell::DesktopState& desktop,
                                                                      std::uint16_t id,
                                                                      bool repeat) override {
    return settings_desk::play_frontend_sample(desktop, *samples_, id, repeat);
  }
  void stop_frontend_samples(shell::DesktopState& desktop) override {
    frontend_samples::stop_frontend_samples(sample_desktop(desktop, *samples_, choice_));
  }
  [[nodiscard]] bool sample_playback_held(const shell::DesktopState& /*desktop*/) const override {
    // The playback record alone is not enough, since it can outlast its sound until the upkeep
    // clears it. At least one voice with the sample tag must also still be running; other effect
    // cues do not count.
    return samples_->playback.has_value() &&
           std::ranges::any_of(std::as_const(*host_).voices(), [](const audio::AudioVoice& voice) {
             return frontend_samples::is_sample_voice(voice) && !voice.handle.ended();
           });
  }
  [[nodiscard]] bool sound_bank_preview_pending(const shell::DesktopState& desktop) const override {
    return desktop.data().audio_sample_requested();
  }
  [[nodiscard]] std::optional<std::string> cd_track_name(std::uint32_t track) const override {
    // The track number is used directly as a zero-based index: with 12 titles, 11 gives the last
    // one and 12 gives no name.
    if (track >= artwork_->cd_titles.size()) return std::nullopt;
    return artwork_->cd_titles[track];
  }

 private:
  audio::AudioHost* host_ = nullptr;
  FrontendAudio* audio_ = nullptr;
  shell::DesktopState* desktop_ = nullptr;
  frontend_samples::FrontendSampleFields* samples_ = nullptr;
  std::uint8_t choice_ = 0;
  const dialog_geometry::FrontendBitmaps* bitmaps_ = nullptr;
  const data_source::InstalledArtwork* artwork_ = nullptr;
  frontend_menu::OriginalStringTable empty_strings_;
  frontend_menu::FrontendStringTables tables_;
};

}  // namespace

// Kept between frames so that the chosen page and the string tables survive, while the borrowed
// pointers in the services are renewed by each draw.
struct SettingsRow::Page {
  settings_cd::OriginalSettingsState state;
  DesktopSettingsServices services;
};

SettingsRow::SettingsRow() : page_(std::make_unique<Page>()) {}

// Defined here, where Page is complete, because the unique_ptr cannot delete an incomplete type.
SettingsRow::~SettingsRow() = default;

std::uint8_t SettingsRow::page_choice() const {
  return page_->state.page_choice;
}

bool SettingsRow::draw(shell::DesktopState& desktop, ui::Ui& root, FrontendAudio& audio,
                       const dialog_geometry::FrontendBitmaps& bitmaps,
                       frontend_samples::FrontendSampleFields& samples) {
  // Leaving before the bind is harmless to the page's state: it is unchanged when the settings are
  // shown again.
  if (desktop.page() != shell::ShellPage::Settings || !bitmaps.contains(dialog_geometry::kBackdropBitmapId))
    return false;
  page_->services.bind(desktop, audio, bitmaps, samples, page_->state.page_choice);
  return settings_cd::original_settings_page(desktop, page_->state, page_->services, root);
}

}  // namespace zk::settings_desk
