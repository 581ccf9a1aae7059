// An in-memory desktop for the Settings page's tests, pictures and benchmark.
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

namespace zk::menu_settings {

// One object plays both the settings desktop and the reset desktop, so a test hands it to the page
// twice. Tests set its public fields before drawing, the page reads them back through the
// overrides, and counters and recorded arguments show afterwards what the page asked for. The
// overrides themselves touch no disk, audio device or window.
class FakeSettingsDesktop final : public menu_settings_pages::SettingsDesktop,
                                  public menu_settings_pages::ResetDesktop {
 public:
  menu_settings_pages::AudioLevels levels{};
  int audio_saves = 0;
  // Returned word for word by a save. The slider test expects an empty footer after a save with
  // this text and expects a different text to appear in the footer, so the wording matters.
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
  // False here makes a framing change report that display choices apply for this run.
  bool folder_known = false;
  int display_stores = 0;
  presentation::ComfortChoice comfort_record{};
  bool comfort_known = true;
  int comfort_stores = 0;
  bool pad_rumbles = false;
  std::vector<std::string> tracks;
  std::string music_text = "No music source offers tracks.";
  // Without a value there is no stored order at all, which differs from a stored order with no
  // entries. Edits are still recorded in that state but move nothing.
  std::optional<std::vector<menu_settings_pages::MusicOrderEntry>> order;
  // The kind and entry of the edits, in call order.
  std::vector<std::pair<std::uint8_t, std::size_t>> edits;
  std::vector<std::uint8_t> previews;
  // Handed out by reference, so a test can arm a capture or change a binding here and the page
  // sees it in the next frame.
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
  // Stays empty until the page writes progress, so a refused reset can be told from one that went
  // through.
  std::optional<mission_progress::MissionProgress> progress;

  // The page changes the levels in place through this reference, which is why applying them has
  // nothing left to do here.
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
  const preferences::MenuPreferences& menu_preferences() const override { return menu; }
  // Changing and saving are separate calls: this one replaces the record without counting, and the
  // save below counts without changing it.
  void change_menu_preferences(const preferences::MenuPreferences& changed) override { menu = changed; }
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
  // The stored flag is the opposite of the choice: full window on means panels off.
  void set_full_window_battles(bool on) override { menu.panels = !on; }
  menu_settings_pages::PagesSize pages_size() const override { return pages; }
  std::uint8_t framing() const override { return world; }
  ui::Vec2 drawable_size() const override { return drawable; }
  bool settings_folder_known() const override { return folder_known; }
  std::expected<void, std::string> store_display_choice(menu_settings_pages::PagesSize size,
                                                        std::uint8_t framing) override {
    // Size and framing are stored together and the call succeeds, so a test reads the result from
    // the two fields.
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
    // The stored record ends one revision ahead of the one passed in: storing revision 4 leaves 5.
    ++comfort_record.revision;
    return {};
  }
  bool rumble_pad_connected() const override { return pad_rumbles; }
  std::vector<std::string> music_tracks() const override { return tracks; }
  std::string music_status() const override { return music_text; }
  std::optional<std::vector<menu_settings_pages::MusicOrderEntry>> music_order() const override {
    return order;
  }
  void edit_music_order(std::uint8_t kind, std::size_t entry) override {
    // Recorded before the swaps are tried, so an edit at the end of the list is counted even
    // though nothing moves.
    edits.emplace_back(kind, entry);
    // Kind 2 moves an entry down. With four entries, entry 1 trades places with entry 2, while
    // entry 3 stays because 3 + 1 is not below 4.
    if (kind == 2 && order && entry + 1 < order->size()) std::swap((*order)[entry], (*order)[entry + 1]);
    // Kind 1 moves an entry up; entry 0 has nothing above it and stays.
    if (kind == 1 && order && entry > 0) std::swap((*order)[entry], (*order)[entry - 1]);
  }
  std::string start_track_preview(std::uint8_t n) override {
    // Keeps the number exactly as the page passed it, so a test can check how a track was
    // translated.
    previews.push_back(n);
    return {};
  }
  void stop_track_preview() override {}
  controller_input::GameplayControlsPage& gameplay_controls() override { return controls; }
  std::optional<std::string> game_folder() const override { return folder; }
  std::uint64_t game_folder_files() const override { return files; }
  std::string data_status() const override { return "Game data ready."; }
  std::optional<std::vector<menu_settings_pages::DataProblem>> inspection() const override {
    return problems;
  }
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
  std::expected<void, std::string> write_mission_progress(
      const mission_progress::MissionProgress& p) override {
    progress = p;
    return {};
  }
  // A confirmed reset is expected to call this and the close below once each; the two counters let
  // a test check both.
  void stop_record_writes() override { ++stops; }
  void close_window() override { ++closes; }
};

}  // namespace zk::menu_settings
