// The modern Settings screen end to end over a real desktop with a scratch user folder: from the
// hub, each tab is changed by keys through the UI test kit, and a new desktop over the same folder
// reads every change back from the records the tabs wrote; Erase everything leaves a "replays"
// link's outside folder alone and no record is written again before the window closes. With the
// program's audio over a device that plays nothing, the Music tab previews tracks of the game data.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "desktop_walk.h"
#include "fake_audio_output.h"
#include "shell_arrangement.h"
#include "zk/audio/audio_host.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_settings/settings_page.h"
#include "zk/menu_settings_pages/reset.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

namespace fs = std::filesystem;
using shell::DesktopState;
using ui::Key;
using ui::Role;

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

struct SettingsRig {
  testkit::GameFolder game;
  testkit::GameFolder user;
  // Set: the desktop gets the program's audio over this device, with the music files of the folder.
  std::shared_ptr<audio::testing::FakeAudioOutput> output;
  std::unique_ptr<DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  SettingsRig() {
    ::setenv(std::string(shell::kFirstPageVariable).c_str(), "hub", 1);
    game.add_required_files();
  }
  ~SettingsRig() {
    harness.set_app(nullptr);
    desktop.reset();
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
  }
  // A new desktop over the same user folder with the modern menu on the hub, once the game-data
  // folder's inspection on the worker has opened it.
  void start() {
    harness.set_app(nullptr);
    desktop.reset();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = DesktopState::new_desktop(game.root(), discovery);
    RootFrameParts parts;
    if (output) {
      shell::testing::arrange_audio_records(*desktop).music_pattern = "Music/Track{NN}.wav";
      parts.audio = desktop_frontend_audio(output);
    }
    install_frontend_root(*desktop, std::move(parts));
    desktop->set_modern_menu(true);
    harness.set_app(desktop.get());
    static_cast<void>(shell::testing::frames_until(
        [this] { return desktop->asset_store() != nullptr && !desktop->data_job_running(); },
        [this] { static_cast<void>(harness.frame()); }));
    ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
    for (int i = 0;
         i < 2000 && output && desktop->audio_host().output_state() != audio::AudioOutputState::Ready; ++i) {
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    frames(3);
  }
  [[nodiscard]] std::size_t music_voices() {
    return static_cast<std::size_t>(std::ranges::count_if(
        std::as_const(desktop->audio_host()).voices(),
        [](const audio::AudioVoice& v) { return v.channel == audio::AudioChannel::Music; }));
  }
  [[nodiscard]] std::size_t stop_buttons() const {
    return static_cast<std::size_t>(std::ranges::count_if(harness.tree().nodes, [](const auto& entry) {
      return entry.second.role == Role::Button && entry.second.label == std::string("Stop preview");
    }));
  }
  // Clicks the preview button of the Music tab's entry.
  void preview(std::size_t entry) {
    const ui::AccessNode* node =
        harness.node(ui::widget_id_from_key_pair_index("menu-settings-track", "preview", entry));
    ASSERT_NE(node, nullptr) << entry;
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    frames(2);
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame();
  }
  void key(Key k) {
    harness.key(k);
    frames(2);
  }
  [[nodiscard]] std::string focused() const {
    const std::optional<ui::WidgetId> id = desktop->menu().ui.focus.focused;
    const ui::AccessNode* node = id ? harness.node(*id) : nullptr;
    return node != nullptr && node->label ? *node->label : std::string();
  }
  // Opens Settings from the hub's card.
  void open_settings() {
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::Home);
    ASSERT_TRUE(harness.click_node(Role::Button, "Settings: Audio \u00B7 Video \u00B7 Controls"));
    frames(30);
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::Settings);
    ASSERT_NE(harness.find_node(Role::RadioButton, "Audio"), nullptr) << "the page draws its tabs";
  }
};

TEST(SettingsScreenWalk, EveryTabChangedByKeysIsReadBackByANewDesktop) {
  SettingsRig rig;
  rig.start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.open_settings();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  // Audio: the first row is the music level, one step left.
  EXPECT_EQ(rig.focused(), "Music: 100%");
  rig.key(Key::ArrowLeft);
  EXPECT_EQ(rig.focused(), "Music: 95%");

  // Display: the second row is the menu size, one step right.
  rig.key(Key::E);
  EXPECT_EQ(rig.focused(), "Fullscreen");
  rig.key(Key::ArrowDown);
  rig.key(Key::ArrowRight);
  EXPECT_EQ(rig.focused(), "Menu size: 110%");

  // Music: the game data's default order; the first track stops playing in battles.
  rig.key(Key::E);
  EXPECT_EQ(rig.focused(), "Track 03");
  rig.key(Key::Enter);
  const auto& cd = rig.desktop->audio_records().cd;
  ASSERT_TRUE(cd.order.has_value());
  EXPECT_FALSE(cd.order->rows[0].checked) << cd.status;

  // Controls: the Classic preset, by the pointer.
  rig.key(Key::E);
  EXPECT_EQ(rig.focused(), "Modern controls");
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Classic controls"));
  rig.frames(2);
  const controller_input::GameplayControls controls = rig.desktop->controls().applied;
  EXPECT_NE(controls, controller_input::modern_preset()) << rig.desktop->controls().status;

  // Accessibility: the first row turns reduced motion on.
  rig.key(Key::E);
  const std::string motion = rig.focused();
  rig.key(Key::Enter);
  EXPECT_EQ(rig.desktop->comfort().reduced_motion, 1) << motion;

  // Game data: the update check at start turns off.
  rig.key(Key::E);
  const bool updates = rig.desktop->menu_preferences().updates;
  for (int i = 0; i < 12 && rig.focused() != "Check for updates"; ++i) rig.key(Key::ArrowDown);
  ASSERT_EQ(rig.focused(), "Check for updates");
  rig.key(Key::Enter);
  EXPECT_NE(rig.desktop->menu_preferences().updates, updates);

  // Leaving the page saves the audio levels.
  rig.key(Key::Escape);
  rig.frames(30);

  rig.start();
  EXPECT_EQ(rig.desktop->audio_records().applied.levels[0].volume, 95);
  EXPECT_EQ(rig.desktop->menu_preferences().size, 110);
  EXPECT_NE(rig.desktop->menu_preferences().updates, updates);
  const auto& applied = rig.desktop->audio_records().cd.applied;
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ((*applied)[0] & frontend_cd::kCheckedBit, 0U);
  EXPECT_EQ(rig.desktop->controls().applied, controls);
  EXPECT_EQ(rig.desktop->comfort().reduced_motion, 1);
}

TEST(SettingsScreenWalk, EraseEverythingLeavesAReplaysLinksOutsideFolderAlone) {
  SettingsRig rig;
  testkit::GameFolder outside;
  const fs::path user(rig.user.root());
  touch(fs::path(outside.root()) / "replays" / "final.zkreplay");
  touch(user / "teams-v1.zklib");
  touch(user / "game-folder-v1.conf");
  fs::create_directory_symlink(fs::path(outside.root()) / "replays", user / "replays");
  rig.start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.open_settings();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.key(Key::Q);
  ASSERT_NE(rig.harness.find_node(Role::RadioButton, "Game data"), nullptr);
  for (int i = 0; i < 30 && rig.focused() != "Erase everything"; ++i) rig.key(Key::ArrowDown);
  ASSERT_EQ(rig.focused(), "Erase everything");
  // The confirmation opens on its safe answer; the other one erases.
  rig.key(Key::Enter);
  EXPECT_EQ(rig.focused(), menu_settings_pages::kKeepItLabel);
  rig.key(Key::ArrowLeft);
  const ui::WidgetId confirm =
      ui::widget_id_with_index(ui::widget_id_from_key(menu_settings::kResetConfirmKey), 0);
  ASSERT_EQ(rig.desktop->menu().ui.focus.focused, confirm) << rig.focused();
  rig.harness.key(Key::Enter);
  bool closed = false;
  for (int i = 0; i < 3; ++i)
    for (const auto& [viewport, output] : rig.harness.frame().viewport_outputs)
      closed = closed || std::ranges::any_of(output.commands, [](const ui::PlatformCommand& command) {
                 return std::holds_alternative<ui::CommandClose>(command);
               });
  EXPECT_TRUE(closed) << "the window closes";
  EXPECT_FALSE(fs::exists(fs::symlink_status(user / "replays")));
  EXPECT_FALSE(fs::exists(user / "teams-v1.zklib"));
  EXPECT_TRUE(fs::exists(user / "game-folder-v1.conf"));
  EXPECT_TRUE(fs::exists(fs::path(outside.root()) / "replays" / "final.zkreplay"));
  // Nothing is written again before the program ends, the window record included.
  rig.harness.set_app(nullptr);
  rig.desktop.reset();
  EXPECT_FALSE(fs::exists(user / "window-v1.conf"));
  EXPECT_FALSE(fs::exists(user / "menu-v1.conf"));
  EXPECT_FALSE(fs::exists(user / "audio-settings.bin"));
}

// A preview plays its track alone on the Music channel, and stops when another starts, when the tab
// or the page is left, or when the menus switch to the original style; a track without its music
// file says so and plays nothing. Track 03, the menu's own music, has no file here, so that no
// menu music plays between the previews.
TEST(SettingsScreenWalk, MusicPreviewsPlayOneTrackAtATimeAndStopWhenLeft) {
  SettingsRig rig;
  rig.output = std::make_shared<audio::testing::FakeAudioOutput>();
  for (int track = 4; track <= 5; ++track)
    rig.game.add_file(fmt::format("Music/Track{:02}.wav", track),
                      testkit::write_tone_wav(2, 44'100, 441'000, 110.0, 0.3F));
  rig.start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_EQ(rig.desktop->audio_host().output_state(), audio::AudioOutputState::Ready);
  rig.open_settings();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const auto to_music_tab = [&] {
    for (int i = 0; i < 6 && rig.harness.node(ui::widget_id_from_key_pair_index("menu-settings-track",
                                                                                "preview", 0)) == nullptr;
         ++i)
      rig.key(Key::E);
  };
  to_music_tab();
  ASSERT_EQ(rig.music_voices(), 0U);

  rig.preview(1);
  EXPECT_EQ(rig.music_voices(), 1U);
  EXPECT_EQ(rig.stop_buttons(), 1U);
  // Another preview takes the first one's place.
  rig.preview(2);
  EXPECT_EQ(rig.music_voices(), 1U);
  EXPECT_EQ(rig.stop_buttons(), 1U);
  const ui::AccessNode* stop =
      rig.harness.node(ui::widget_id_from_key_pair_index("menu-settings-track", "preview", 2));
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->label, std::string("Stop preview"));
  // The stop button stops it.
  rig.preview(2);
  EXPECT_EQ(rig.music_voices(), 0U);
  EXPECT_TRUE(rig.stop_buttons() == 0U);

  // Track 03 has no music file: nothing plays, and the preview it replaced stops too.
  rig.preview(1);
  ASSERT_EQ(rig.music_voices(), 1U);
  rig.preview(0);
  EXPECT_EQ(rig.music_voices(), 0U);
  EXPECT_TRUE(rig.stop_buttons() == 0U);

  // A tab switch stops the preview.
  rig.preview(1);
  ASSERT_EQ(rig.music_voices(), 1U);
  rig.key(Key::E);
  EXPECT_EQ(rig.music_voices(), 0U);

  // So does leaving the page by Back.
  rig.key(Key::Q);
  rig.preview(1);
  ASSERT_EQ(rig.music_voices(), 1U);
  rig.key(Key::Escape);
  rig.frames(3);
  EXPECT_NE(menu::menu_top(rig.desktop->menu()), menu::MenuScreen::Settings);
  EXPECT_EQ(rig.music_voices(), 0U);

  // And the menus switching to the original style, which leave the page undrawn.
  rig.open_settings();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  to_music_tab();
  rig.preview(1);
  ASSERT_EQ(rig.music_voices(), 1U);
  rig.desktop->set_modern_menu(false);
  rig.frames(3);
  EXPECT_EQ(rig.music_voices(), 0U);
}

// Without the program's audio the previews are not available: nothing plays and no row shows one.
TEST(SettingsScreenWalk, WithoutTheProgramsAudioNoPreviewPlays) {
  SettingsRig rig;
  rig.start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.open_settings();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.key(Key::E);
  rig.key(Key::E);
  rig.preview(1);
  EXPECT_TRUE(rig.stop_buttons() == 0U);
  EXPECT_EQ(rig.music_voices(), 0U);
}

// Reset progress writes the empty progress record through the missions' own writer; the window
// stays open.
TEST(SettingsScreenWalk, ResetProgressWritesTheEmptyProgressRecord) {
  SettingsRig rig;
  rig.start();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.open_settings();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.key(Key::Q);
  for (int i = 0; i < 30 && rig.focused() != "Reset progress"; ++i) rig.key(Key::ArrowDown);
  ASSERT_EQ(rig.focused(), "Reset progress");
  rig.key(Key::Enter);
  rig.key(Key::ArrowLeft);
  rig.key(Key::Enter);
  const fs::path record = fs::path(rig.user.root()) / mission_progress::kMissionProgressFileName;
  std::ifstream file(record, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  const auto progress = mission_progress::decode_mission_progress(bytes);
  ASSERT_TRUE(progress.has_value()) << record;
  EXPECT_EQ(*progress, mission_progress::MissionProgress{});
  EXPECT_EQ(menu::menu_top(rig.desktop->menu()), menu::MenuScreen::Settings);
}

}  // namespace
}  // namespace zk::frontend_root
