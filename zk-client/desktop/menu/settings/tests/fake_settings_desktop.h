// An in-memory desktop for the Settings page's tests, and a walk that draws the page through the
// UI test kit on a fake clock.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/controller_input/controls_page_state.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_settings/settings_page.h"
#include "zk/menu_settings_pages/reset.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_settings {

class FakeSettingsDesktop final : public menu_settings_pages::SettingsDesktop,
                                  public menu_settings_pages::ResetDesktop {
 public:
  menu_settings_pages::AudioLevels levels{};
  int audio_saves = 0;
  std::string audio_status = "Audio settings saved.";
  bool output_unavailable = false;
  int output_requests = 0;
  std::vector<std::uint8_t> sounds;
  int music_stops = 0;
  preferences::MenuPreferences menu{};
  int menu_saves = 0;
  bool face = false;
  float size_factor = 1.0F;
  bool live = true;
  bool modern = true;
  bool rumble = true;
  bool censor = true;
  menu_settings_pages::PagesSize pages{};
  std::uint8_t world = 0;
  ui::Vec2 drawable{1280.0F, 800.0F};
  bool folder_known = false;
  int display_stores = 0;
  presentation::ComfortChoice comfort_record{};
  bool comfort_known = true;
  int comfort_stores = 0;
  bool pad_rumbles = false;
  std::vector<std::string> tracks;
  std::string music_text = "No music source offers tracks.";
  std::optional<std::vector<menu_settings_pages::MusicOrderEntry>> order;
  std::vector<std::pair<std::uint8_t, std::size_t>> edits;
  std::vector<std::uint8_t> previews;
  controller_input::GameplayControlsPage controls{};
  std::optional<std::string> folder;
  std::uint64_t files = 0;
  std::optional<std::vector<menu_settings_pages::DataProblem>> problems;
  bool job = false;
  bool picker = false;
  bool match = false;
  int picker_opens = 0;
  bool mission = false;
  std::optional<std::filesystem::path> user;
  int stops = 0;
  int closes = 0;
  std::optional<mission_progress::MissionProgress> progress;

  menu_settings_pages::AudioLevels& audio_levels() override { return levels; }
  void apply_audio_levels() override {}
  std::string save_audio_preferences() override {
    ++audio_saves;
    return audio_status;
  }
  bool sound_output_unavailable() const override { return output_unavailable; }
  void request_sound_output() override { ++output_requests; }
  void play_cached_sound(std::uint8_t cue) override { sounds.push_back(cue); }
  void stop_music_voices() override { ++music_stops; }
  preferences::MenuPreferences& menu_preferences() override { return menu; }
  std::string save_menu_preferences() override {
    ++menu_saves;
    return {};
  }
  bool title_face_loaded() const override { return face; }
  void set_menu_size_factor(float f) override { size_factor = f; }
  void set_live_background(bool on) override { live = on; }
  void set_modern_menu(bool on) override { modern = on; }
  void set_rumble(bool on) override { rumble = on; }
  void set_censor_chat(bool on) override { censor = on; }
  menu_settings_pages::PagesSize pages_size() const override { return pages; }
  std::uint8_t framing() const override { return world; }
  ui::Vec2 drawable_size() const override { return drawable; }
  bool settings_folder_known() const override { return folder_known; }
  std::expected<void, std::string> store_display_choice(menu_settings_pages::PagesSize size,
                                                        std::uint8_t framing) override {
    ++display_stores;
    pages = size;
    world = framing;
    return {};
  }
  presentation::ComfortChoice comfort() const override { return comfort_record; }
  bool comfort_path_known() const override { return comfort_known; }
  std::expected<void, std::string> store_comfort(const presentation::ComfortChoice& c) override {
    ++comfort_stores;
    comfort_record = c;
    ++comfort_record.revision;
    return {};
  }
  bool rumble_pad_connected() const override { return pad_rumbles; }
  std::vector<std::string> music_tracks() const override { return tracks; }
  std::string music_status() const override { return music_text; }
  std::optional<std::vector<menu_settings_pages::MusicOrderEntry>> music_order() const override { return order; }
  void edit_music_order(std::uint8_t kind, std::size_t entry) override {
    edits.emplace_back(kind, entry);
    if (kind == 2 && order && entry + 1 < order->size()) std::swap((*order)[entry], (*order)[entry + 1]);
    if (kind == 1 && order && entry > 0) std::swap((*order)[entry], (*order)[entry - 1]);
  }
  std::string start_track_preview(std::uint8_t n) override {
    previews.push_back(n);
    return {};
  }
  void stop_track_preview() override {}
  controller_input::GameplayControlsPage& gameplay_controls() override { return controls; }
  std::optional<std::string> game_folder() const override { return folder; }
  std::uint64_t game_folder_files() const override { return files; }
  std::string data_status() const override { return "Game data ready."; }
  std::optional<std::vector<menu_settings_pages::DataProblem>> inspection() const override { return problems; }
  bool data_job_running() const override { return job; }
  bool folder_picker_open() const override { return picker; }
  bool match_running() const override { return match; }
  void open_game_folder_picker() override { ++picker_opens; }
  std::string artwork_status() const override { return {}; }
  void import_artwork_again() override {}
  std::string controller_status() const override { return "No controller connected."; }
  void look_for_controllers() override {}
  std::string update_status_line() const override { return "Updates are not checked in this build."; }
  bool update_check_allowed() const override { return true; }
  void start_update_check() override {}
  bool mission_busy() const override { return mission; }
  std::optional<std::filesystem::path> user_folder() const override { return user; }
  std::expected<void, std::string> write_mission_progress(const mission_progress::MissionProgress& p) override {
    progress = p;
    return {};
  }
  void stop_record_writes() override { ++stops; }
  void close_window() override {
    ++closes;
  }
};

struct SettingsWalk {
  FakeSettingsDesktop desktop;
  menu_settings_pages::SettingsFields fields;
  menu::MenuState state = menu::new_menu_state(menu::MenuStart{});
  std::vector<std::uint8_t> all_cues;
  double time = 0.0;
  bool draw = true;
  std::unique_ptr<ui_testkit::UiHarness> harness;

  explicit SettingsWalk(ui::Vec2 size = {1280.0F, 800.0F}) {
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          if (!draw) return;
          menu::MenuUiState& menu = state.ui;
          menu.cues.clear();
          menu::update_menu_motion_clock(menu.motion, time, 1.0F / 60.0F, true, false);
          menu::begin_menu_input_frame(menu, ui.context());
          menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
          const ui::Rect screen = ui::screen_rect(ui.context());
          const ui::Rect page{{screen.min.x + 32.0F, screen.min.y + 80.0F},
                              {screen.max.x - 32.0F, screen.max.y - 48.0F}};
          menu_settings_frame(desktop, desktop, fields, state, frame, page);
          menu.focus.layer = 0;
          all_cues.insert(all_cues.end(), menu.cues.begin(), menu.cues.end());
        },
        size);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      time += 1.0 / 60.0;
      harness->frames(1);
    }
  }
  void key(ui::Key k) {
    harness->key(k);
    frames(1);
  }
  // Clicks the centre of the node with the id; false without it.
  bool click_id(ui::WidgetId id) {
    const ui::AccessNode* node = harness->node(id);
    if (node == nullptr || !node->bounds) return false;
    const auto& b = *node->bounds;
    harness->click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    frames(1);
    return true;
  }
  [[nodiscard]] bool cue_seen(std::uint8_t cue) const {
    return std::ranges::find(all_cues, cue) != all_cues.end();
  }
};

}  // namespace zk::menu_settings
