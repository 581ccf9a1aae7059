// The Settings screen's desktop: each of the page's questions and changes goes to the desktop record
// or service that owns it, and every save goes through that record's own writer.
#include "zk/menu_settings_screen/settings_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "zk/audio/audio_host.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/cue_audio_owner/frontend_sounds.h"
#include "zk/cue_audio_owner/menu_sound_clock.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/match_menu_modern/modern_match_cards.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu_hub/hub.h"
#include "zk/menu_hub/update_status.h"
#include "zk/menu_settings/settings_page.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/mission_progress/progress_save.h"
#include "zk/preferences/display_record.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::menu_settings_screen {
namespace {

namespace pages = menu_settings_pages;

// Without the program's audio (a desktop built without it) no track can be previewed.
constexpr std::string_view kPreviewUnavailable = "Track previews are not available in this build.";
constexpr std::string_view kControllerConnected = "A controller is connected.";
constexpr std::string_view kNoController = "No controller connected.";
constexpr std::uint8_t kFailureSound = 6;

[[nodiscard]] bool updater_idle(const menu_hub::UpdateStatus& status) {
  return std::holds_alternative<menu_hub::update_state::Idle>(status) ||
         std::holds_alternative<menu_hub::update_state::UpToDate>(status) ||
         std::holds_alternative<menu_hub::update_state::Unavailable>(status) ||
         std::holds_alternative<menu_hub::update_state::Failed>(status);
}

// What lends the rows the desktop in a frame: the Settings page lends its menu state and frame; the
// in-match cards, drawn without the menu's root, lend neither and have their sounds played at once.
struct SettingsLoan {
  shell::DesktopState* desktop = nullptr;
  hotseat::LocalMatchFlow* flow = nullptr;
  cue_audio_owner::DesktopAudio* audio = nullptr;
  menu::MenuState* state = nullptr;
  menu::MenuFrame* frame = nullptr;
  pages::SettingsFields* fields = nullptr;
};

class DesktopSettings final : public pages::SettingsDesktop, public pages::ResetDesktop {
 public:
  // The desktop and the frame's menu state; set again every frame before the rows draw.
  void lend(const SettingsLoan& loan) {
    shell::DesktopState& desktop = *loan.desktop;
    desktop_ = loan.desktop;
    flow_ = loan.flow;
    audio_ = loan.audio;
    state_ = loan.state;
    frame_ = loan.frame;
    fields_ = loan.fields;
    // The page edits the staged levels of the audio record.
    const audio_settings::AudioSettings& staged = desktop.audio_records().preferences.staged;
    for (std::size_t channel = 0; channel < levels_.size(); ++channel)
      levels_[channel] = {staged.levels[channel].muted, staged.levels[channel].volume};
  }

  // ---- Audio ----
  pages::AudioLevels& audio_levels() override { return levels_; }
  void apply_audio_levels() override {
    for (std::size_t channel = 0; channel < levels_.size(); ++channel)
      desktop_->stage_audio_level(
          channel, audio::ChannelLevel{.muted = levels_[channel].muted,
                                       .volume = std::min<std::uint8_t>(levels_[channel].level, 100)});
    // The playing voices follow at once; the record is written when the page is left.
    shell::apply_audio_levels(desktop_->audio_host(), desktop_->audio_records().preferences.staged);
  }
  std::string save_audio_preferences() override {
    desktop_->apply_audio_settings();
    return desktop_->audio_records().preferences.audio_status;
  }
  bool sound_output_unavailable() const override {
    const audio::AudioOutputState output = desktop_->audio_host().output_state();
    return output != audio::AudioOutputState::Ready && output != audio::AudioOutputState::Suspended;
  }
  void request_sound_output() override { desktop_->request_audio_retry(); }
  // The menu's root plays the page's sounds after its frame; the in-match cards have no root frame
  // after them, so theirs play at once (and none without the program's audio).
  void play_cached_sound(std::uint8_t cue) override {
    if (state_ != nullptr) {
      desktop_->queue_menu_sound(cue);
    } else if (audio_ != nullptr) {
      static_cast<void>(audio_->play_menu_sound(cue, cue_audio_owner::monotonic_ms()));
    }
  }
  // Only a track preview plays music from this page: the Music channel's voices are its own.
  void stop_music_voices() override {
    if (audio_ != nullptr) cue_audio_owner::stop_voice_in_slot(audio_->host(), audio::AudioChannel::Music);
  }

  // ---- Menu preferences ----
  const preferences::MenuPreferences& menu_preferences() const override {
    return desktop_->menu_preferences();
  }
  void change_menu_preferences(const preferences::MenuPreferences& changed) override {
    desktop_->change_menu_preferences(changed);
  }
  std::string save_menu_preferences() override { return desktop_->store_menu_preferences(); }
  bool title_face_loaded() const override { return state_ != nullptr && state_->art.title_face != nullptr; }
  void set_menu_size_factor(float factor) override {
    if (state_ != nullptr) state_->size_factor = factor;
  }
  void set_live_background(bool live) override {
    if (state_ != nullptr) state_->live_background = live;
  }
  void set_modern_menu(bool modern) override { desktop_->set_modern_menu(modern); }
  void set_rumble(bool rumble) override {
    if (state_ != nullptr) state_->rumble = rumble;
  }
  // The chat filter reads the preference itself.
  void set_censor_chat(bool /*censor*/) override {}
  void set_full_window_battles(bool full_window) override {
    desktop_->choose_full_window_matches(full_window);
  }

  // ---- Display ----
  pages::PagesSize pages_size() const override {
    const preferences::DisplayValues values =
        preferences::display_values(desktop_->comfort_display().display);
    return pages::PagesSize{.fixed = values.ui_integer,
                            .factor = values.ui_integer ? values.ui_factor : std::uint8_t{0}};
  }
  std::uint8_t framing() const override {
    return static_cast<std::uint8_t>(preferences::display_values(desktop_->comfort_display().display).world);
  }
  ui::Vec2 drawable_size() const override {
    // The presentation scale keeps the logical size and the scale in force; their product is the
    // drawable size in physical pixels.
    if (frame_ == nullptr) return {640.0F, 480.0F};
    const ui::PresentationScale scale = ui::presentation_scale_result(frame_->ui.context());
    if (scale.status == 2 || !(scale.effective > 0.0F)) return {640.0F, 480.0F};
    return {std::round(scale.logical_size.x * scale.effective),
            std::round(scale.logical_size.y * scale.effective)};
  }
  bool settings_folder_known() const override {
    return desktop_->comfort_display().display_record.has_value();
  }
  std::expected<void, std::string> store_display_choice(pages::PagesSize size,
                                                        std::uint8_t framing) override {
    auto saved = desktop_->save_display_choice(
        size.fixed, size.factor, static_cast<preferences::WorldZoom>(std::min<std::uint8_t>(framing, 2)));
    if (!saved) return std::unexpected(saved.error().message());
    return {};
  }

  // ---- Comfort ----
  presentation::ComfortChoice comfort() const override {
    return frontend_settings::comfort_working_copy(desktop_->comfort_display());
  }
  bool comfort_path_known() const override { return desktop_->comfort_display().comfort_record.has_value(); }
  std::expected<void, std::string> store_comfort(const presentation::ComfortChoice& c) override {
    auto saved = desktop_->save_comfort_choice(c);
    if (!saved) return std::unexpected(saved.error().message());
    return {};
  }
  bool rumble_pad_connected() const override {
    const auto& controller = desktop_->input_fields().controller;
    return controller != nullptr && controller->any_pad_supports_rumble();
  }

  // ---- Music ----
  std::vector<std::string> music_tracks() const override {
    const frontend_cd::CdOrderDesk& cd = desktop_->audio_records().cd;
    const std::vector<std::string>& titles = desktop_->data().artwork().cd_titles;
    std::vector<std::string> tracks;
    tracks.reserve(cd.title_count);
    for (std::size_t i = 0; i < cd.title_count; ++i)
      tracks.push_back(i < titles.size() && !titles[i].empty()
                           ? titles[i]
                           : fmt::format("Track {:02}", i + frontend_cd::kFirstTitleTrack));
    return tracks;
  }
  std::string music_status() const override {
    const frontend_cd::CdOrderDesk& cd = desktop_->audio_records().cd;
    return cd.status.empty() ? std::string(frontend_cd::kTitlesUnavailable) : cd.status;
  }
  std::optional<std::vector<pages::MusicOrderEntry>> music_order() const override {
    const frontend_cd::CdOrderDesk& cd = desktop_->audio_records().cd;
    if (!cd.order) return std::nullopt;
    std::vector<pages::MusicOrderEntry> entries;
    entries.reserve(cd.order->rows.size());
    for (const frontend_cd::CdOrderRow& row : cd.order->rows)
      entries.push_back({.track = row.word & frontend_cd::kTitleMask, .enabled = row.checked});
    return entries;
  }
  void edit_music_order(std::uint8_t kind, std::size_t entry) override {
    // The edit saves the order; a refusal or a failed save is told in the footer.
    if (desktop_->apply_battle_music_action(kind, entry) == kFailureSound) {
      refuse();
      fields_->footer = desktop_->audio_records().cd.status;
    }
  }
  // The track's music file of the opened game data plays alone on the Music channel, in place of
  // the menu music or another preview. A track that cannot play says why; the preview it replaced
  // has stopped all the same, so no row shows one playing and the menu music comes back.
  std::string start_track_preview(std::uint8_t track_number) override {
    if (audio_ == nullptr) return std::string(kPreviewUnavailable);
    fields_->preview_playing = false;
    auto played = audio_->preview_cd_track(desktop_->asset_store(), track_number);
    if (played) return {};
    refuse();
    if (state_ != nullptr) state_->music_started_for.reset();
    return std::move(played).error();
  }
  // The preview stops, and the menu music starts again after the frame.
  void stop_track_preview() override {
    stop_music_voices();
    if (state_ != nullptr) state_->music_started_for.reset();
  }

  // ---- Controls ----
  controller_input::GameplayControlsPage& gameplay_controls() override { return desktop_->controls_page(); }

  // ---- Game data ----
  std::optional<std::string> game_folder() const override { return desktop_->data().data_folder(); }
  std::uint64_t game_folder_files() const override { return desktop_->indexed_file_count(); }
  std::string data_status() const override { return desktop_->data_status(); }
  std::optional<std::vector<pages::DataProblem>> inspection() const override {
    const std::span<const menu::ProblemFile> problems = desktop_->problem_files();
    if (!desktop_->data().data_folder()) return std::nullopt;
    std::vector<pages::DataProblem> found;
    found.reserve(problems.size());
    for (const menu::ProblemFile& problem : problems)
      found.push_back({.path = problem.path, .kind = static_cast<std::uint8_t>(problem.status)});
    return found;
  }
  bool data_job_running() const override { return desktop_->data_job_running(); }
  bool folder_picker_open() const override { return desktop_->folder_picker_open(); }
  bool match_running() const override {
    return desktop_->match_runtime() != nullptr || desktop_->match_preparation().has_value();
  }
  void open_game_folder_picker() override {
    if (frame_ != nullptr) desktop_->open_game_folder_picker(frame_->ui.context());
  }
  std::string artwork_status() const override { return desktop_->data().menu_art_status(); }
  // The root frame's artwork upkeep starts the import again for the open folder.
  void import_artwork_again() override { desktop_->import_artwork_again(); }
  std::string controller_status() const override {
    const auto& controller = desktop_->input_fields().controller;
    return std::string(controller != nullptr && controller->any_pad_connected() ? kControllerConnected
                                                                                : kNoController);
  }
  void look_for_controllers() override { desktop_->refresh_gameplay_input(); }
  // The desktop's one updater, which the home screen's update dialog reads too.
  std::string update_status_line() const override {
    return menu_hub::update_status_line(updater().update_status_snapshot());
  }
  bool update_check_allowed() const override { return updater_idle(updater().update_status_snapshot()); }
  std::optional<std::string> never_updates_reason() const override {
    return updater().never_updates_reason();
  }
  void start_update_check() override {
    if (frame_ != nullptr) updater().start_update_check(frame_->ui.context());
  }

  // ---- Reset ----
  bool mission_busy() const override {
    const mission_progress::MissionState* missions = mission_state();
    return missions != nullptr && (missions->mission_run.has_value() || missions->save_in_flight);
  }
  std::optional<std::filesystem::path> user_folder() const override {
    const std::optional<std::string>& folder = desktop_->user_folder();
    if (!folder) return std::nullopt;
    return std::filesystem::path(*folder);
  }
  std::expected<void, std::string> write_mission_progress(
      const mission_progress::MissionProgress& progress) override {
    const std::optional<std::string>& folder = desktop_->user_folder();
    if (!folder) return std::unexpected(std::string(pages::kResetProgressNoFolderText));
    const auto bytes = mission_progress::encode_mission_progress(progress);
    auto saved = mission_progress::user_folder_progress_store().save(
        mission_progress::MissionProgressFile{.directory = *folder}, bytes);
    if (!saved) return std::unexpected(std::move(saved).error());
    if (mission_progress::MissionState* missions = mission_state(); missions != nullptr) {
      missions->mission_progress = progress;
      missions->pending_mission_outcome.reset();
      missions->last_mission_outcome.reset();
      missions->mission_streak = 0;
      missions->mission_status.clear();
    }
    return {};
  }
  void stop_record_writes() override { desktop_->stop_record_writes(); }
  void close_window() override { desktop_->request_menu_close(); }

 private:
  void refuse() {
    if (frame_ != nullptr) frame_->cues.push_back(menu::kCueRefused);
  }
  [[nodiscard]] menu_hub::HubUpdater& updater() const { return desktop_->hub_desktop().updater(); }
  [[nodiscard]] mission_progress::MissionState* mission_state() const {
    return flow_ != nullptr ? flow_->services().mission_result_state(*desktop_) : nullptr;
  }

  shell::DesktopState* desktop_ = nullptr;
  hotseat::LocalMatchFlow* flow_ = nullptr;
  cue_audio_owner::DesktopAudio* audio_ = nullptr;
  menu::MenuState* state_ = nullptr;
  menu::MenuFrame* frame_ = nullptr;
  pages::SettingsFields* fields_ = nullptr;
  pages::AudioLevels levels_{};
};

// The in-match menu's modern cards over the Settings page's rows: a settings desktop of their own,
// lent without the menu's root, over the page's own fields, and the cards' input state and fields.
// The cards follow the desktop's comfort choices and menu size in every frame.
class MatchMenuCards final : public match_menu::ModernMatchLook {
 public:
  explicit MatchMenuCards(pages::SettingsFields& fields) : fields_(fields) {}
  void lend(const SettingsLoan& loan) { loan_ = loan; }

  [[nodiscard]] std::uint8_t frame(ui::Ui& ui, const match_menu::ModernLookArgs& args) override {
    if (loan_.desktop == nullptr) return match_normal::kMenuChoiceNone;
    SettingsLoan loan = loan_;
    loan.state = nullptr;
    loan.frame = nullptr;
    loan.fields = &fields_;
    desktop_.lend(loan);
    const shell::DesktopState& desktop = *loan.desktop;
    const match_menu_modern::ModernMatchLookChoices choices{
        .reduced_motion = desktop.comfort().reduced_motion != 0,
        .high_contrast = desktop.comfort().high_contrast != 0,
        .scale = desktop.menu().size_factor};
    match_menu_modern::ModernMatchCards cards(menu_, desktop_, fields_, cards_, choices);
    return cards.frame(ui, args);
  }

 private:
  pages::SettingsFields& fields_;
  SettingsLoan loan_{};
  DesktopSettings desktop_;
  menu::MenuUiState menu_;
  match_menu_modern::ModernMatchFields cards_;
};

}  // namespace

struct SettingsScreen::Parts {
  DesktopSettings desktop;
  pages::SettingsFields fields;
  MatchMenuCards cards{fields};
  // The menu state the page was last drawn with: the desktop's, which outlives the screen's use.
  menu::MenuState* menu_state = nullptr;
};

SettingsScreen::SettingsScreen() : parts_(std::make_unique<Parts>()) {}
SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow* flow,
                          cue_audio_owner::DesktopAudio* audio, const ui::UiContext& context) {
  desktop_ = &desktop;
  flow_ = flow;
  audio_ = audio;
  parts_->cards.lend(SettingsLoan{.desktop = &desktop, .flow = flow, .audio = audio});
  // The page stops its preview when it is left by its Back or a tab switch; left any other way (the
  // menus switched to the original style, a destination of the root), it was not drawn in the last
  // frame, and the preview stops now.
  pages::SettingsFields& fields = parts_->fields;
  if (fields.preview_playing && fields.last_drawn_frame + 1 < ui::frame_number(context)) {
    fields.preview_playing = false;
    if (audio != nullptr) cue_audio_owner::stop_voice_in_slot(audio->host(), audio::AudioChannel::Music);
    if (parts_->menu_state != nullptr) parts_->menu_state->music_started_for.reset();
  }
}

match_menu::ModernMatchLook& SettingsScreen::match_menu_cards() {
  return parts_->cards;
}

bool SettingsScreen::screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                                 menu::MenuScreen screen) {
  if (screen != menu::MenuScreen::Settings || desktop_ == nullptr) return false;
  parts_->menu_state = &state;
  parts_->desktop.lend(SettingsLoan{.desktop = desktop_,
                                    .flow = flow_,
                                    .audio = audio_,
                                    .state = &state,
                                    .frame = &frame,
                                    .fields = &parts_->fields});
  menu_settings::menu_settings_frame(parts_->desktop, parts_->desktop, parts_->fields, state, frame, content);
  return true;
}

}  // namespace zk::menu_settings_screen
