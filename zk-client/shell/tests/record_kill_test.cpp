// A program killed at any moment while it saves its records leaves each record whole: the old text
// or the new one, byte for byte, and never a record that can no longer be saved. A child process
// saves the gameplay controls and a replay through their stores, the window, menu, display and
// comfort records through their saves, the preview keys through their writer, the last battle setup
// through the desktop's save, the CD order through its save and a plain record through the record
// writer, in a loop, and is killed
// with SIGKILL at seeded random moments.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zk/action_replay/replay_storage.h"
#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/preferences/comfort_record.h"
#include "zk/preferences/display_record.h"
#include "zk/preferences/menu_record.h"
#include "zk/preferences/window_record.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"
#include "zk/shell/last_battle_setup.h"
#include "zk/shell/preview_keys.h"

namespace zk::shell {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 200;
constexpr std::uint32_t kSeed = 0x5EC0'4D5;
// Every save flushes its file to the device, so one round of saves takes milliseconds; kills spread
// over a few rounds reach every record, while it is rewritten and while it is replaced.
constexpr int kLongestRunMicroseconds = 40'000;

struct Versions {
  std::string controls[2];
  std::vector<std::uint8_t> replays[2];
  std::string plain[2];
  std::string window[2];
  std::string menu[2];
  std::string display[2];
  std::string comfort[2];
  PreviewKeysRecord keys[2] = {{"Q", "E"}, {"J", "L"}};
  battle_setup::BattleSetup setups[2];
  std::string setup_texts[2];
  // The default order, and one with its first two titles swapped and the third unchecked.
  frontend_cd::CdOrder cd_orders[2];
  std::string cd_texts[2];
};

// Applies and saves CD order `v` through a fresh desk, as the settings page's Apply does.
void save_cd(const fs::path& folder, const Versions& versions, std::size_t v) {
  frontend_cd::CdOrderDesk desk;
  std::uint32_t random = 0;
  desk.random = &random;
  desk.title_count = 9;
  desk.storage = *settings_file::open_record_storage(folder.string(), frontend_cd::kCdOrderRecord);
  desk.order = versions.cd_orders[v];
  frontend_cd::save_cd_order(desk);
}

// The two versions of each preference record that the child alternates between.
struct Preferences {
  preferences::WindowGeometry window[2] = {{1280, 800, false}, {1600, 900, true}};
  preferences::MenuPreferences menu[2] = {
      {}, {.size = 125, .titles = preferences::TitleFont::Game, .updates = false}};
  preferences::DisplayValues display[2] = {{false, 0, preferences::WorldZoom::Original},
                                           {true, 2, preferences::WorldZoom::Wide}};
  presentation::ComfortChoice comfort[2] = {preferences::default_comfort_choice(),
                                            preferences::default_comfort_choice()};
  Preferences() {
    comfort[1].high_contrast = 1;
    comfort[1].text_percent = 150;
  }
};

// The records' storages in the folder, as the desktop opens them at start-up.
struct PreferenceStorages {
  settings_file::RecordStorage window, menu, display, comfort;
};

// Saves version `v` of the window, menu, display and comfort records through their own saves.
void save_preferences(const PreferenceStorages& storages, const Preferences& values, std::size_t v,
                      frontend_settings::ComfortDisplayState& choices) {
  preferences::WindowSaveDelay window(values.window[v]);
  static_cast<void>(preferences::save_window_preferences(window, &storages.window, {}));
  std::string menu_status;
  preferences::save_menu_preferences(values.menu[v], &storages.menu, {}, menu_status);
  const preferences::DisplayValues& d = values.display[v];
  static_cast<void>(
      frontend_settings::save_display_preferences(choices, {}, d.ui_integer, d.ui_factor, d.world));
  static_cast<void>(frontend_settings::save_comfort_preferences(choices, {}, values.comfort[v]));
}

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Saves both versions of each record in turn, starting with version `first`, until it is killed;
// never returns. Children start with alternate versions, so that a kill also lands while a record
// is being replaced by the other text, not only rewritten with the same one.
[[noreturn]] void save_forever(const fs::path& folder, const settings_file::RecordStorage& plain,
                               const controller_input::GameplayControls (&controls)[2],
                               const Versions& versions, const PreferenceStorages& storages,
                               const Preferences& values, std::uint64_t first) {
  frontend_settings::ComfortDisplayState choices;
  choices.display_record = storages.display;
  choices.comfort_record = storages.comfort;
  for (std::uint64_t round = first;; ++round) {
    const std::size_t v = round % 2;
    static_cast<void>(
        controller_input::save_gameplay_controls(controls[v], folder / controller_input::kControlsFileName));
    static_cast<void>(
        action_replay::save_replay_file((folder / "replays").string(), "match", versions.replays[v]));
    static_cast<void>(settings_file::write_settings_atomically(plain, versions.plain[v]));
    save_preferences(storages, values, v, choices);
    static_cast<void>(write_preview_keys(folder.string(), versions.keys[v]));
    // A fresh state each time, so that every round writes the file again.
    LastBattleSetupState setup;
    setup.storage = *settings_file::open_record_storage(folder.string(), settings_file::kBattleSetupRecord);
    remember_battle_setup(setup, versions.setups[v], {});
    save_cd(folder, versions, v);
  }
}

TEST(RecordKill, EveryRecordIsWholeAfterAKillAndTheNextSaveSucceeds) {
  const fs::path folder = fs::temp_directory_path() / fmt::format("zk-record-kill-{}", ::getpid());
  fs::remove_all(folder);
  fs::create_directories(folder / "replays");

  controller_input::GameplayControls controls[2] = {controller_input::modern_preset(),
                                                    controller_input::modern_preset()};
  controls[1] = controller_input::classic_preset();
  Versions versions;
  for (int v = 0; v < 2; ++v) versions.controls[v] = controller_input::write_gameplay_controls(controls[v]);
  ASSERT_NE(versions.controls[0], versions.controls[1]);
  versions.replays[0] = std::vector<std::uint8_t>(700, 0x11);
  versions.replays[1] = std::vector<std::uint8_t>(900, 0x22);
  for (int v = 0; v < 2; ++v) {
    versions.setups[v].teams = {3, 7};
    versions.setups[v].wins = static_cast<std::uint8_t>(2 + v);
    versions.setups[v].weapons =
        battle_setup::SetupScheme{std::vector<std::uint8_t>(5'344, static_cast<std::uint8_t>(0x10 + v))};
    versions.setup_texts[v] = battle_setup::encode_battle_setup(versions.setups[v]).value();
  }
  for (int v = 0; v < 2; ++v) {
    versions.cd_orders[v] = frontend_cd::default_cd_order(9).value();
    if (v == 1) {
      std::swap(versions.cd_orders[v].rows[0], versions.cd_orders[v].rows[1]);
      versions.cd_orders[v].rows[2].checked = false;
    }
    std::array<std::uint32_t, frontend_cd::kCdOrderWords> words{};
    for (std::size_t i = 0; i < 9; ++i) {
      const frontend_cd::CdOrderRow& row = versions.cd_orders[v].rows[i];
      words[i] = row.checked ? (row.word | frontend_cd::kCheckedBit) : row.word;
    }
    const auto bytes = frontend_cd::encode_cd_order(words);
    versions.cd_texts[v] = std::string(bytes.begin(), bytes.end());
  }
  ASSERT_NE(versions.cd_texts[0], versions.cd_texts[1]);
  const fs::path cd_file = folder / "cd-order-v1.bin";
  const fs::path keys_file = folder / kPreviewKeysFileName;
  const fs::path setup_file = folder / "play-setup-v1.conf";
  versions.plain[0] = "zk-multiplayer-servers\nversion=1\nsound=0\n";
  versions.plain[1] = "zk-multiplayer-servers\nversion=1\nsound=1\n";
  const settings_file::RecordStorage plain =
      *settings_file::open_record_storage(folder.string(), settings_file::kMultiplayerServersRecord);

  const Preferences values;
  const settings_file::UserRecordStorages opened = settings_file::open_user_record_storages(folder.string());
  const PreferenceStorages storages{*opened.window, *opened.menu, *opened.display, *opened.comfort};
  for (int v = 0; v < 2; ++v) {
    versions.window[v] = preferences::encode_window_record(values.window[v]).value();
    versions.menu[v] = preferences::encode_menu_preferences(values.menu[v]).value();
    const preferences::DisplayValues& d = values.display[v];
    versions.display[v] = preferences::encode_display_scale(d.ui_integer, d.ui_factor, d.world).value();
    versions.comfort[v] = preferences::encode_comfort_preferences(values.comfort[v]).value();
  }
  const std::pair<const settings_file::RecordStorage*, const std::string*> preference_records[] = {
      {&storages.window, versions.window},
      {&storages.menu, versions.menu},
      {&storages.display, versions.display},
      {&storages.comfort, versions.comfort},
  };

  // Every record exists before the first kill, so that afterwards it must be one of the two texts.
  ASSERT_TRUE(
      controller_input::save_gameplay_controls(controls[0], folder / controller_input::kControlsFileName));
  ASSERT_TRUE(action_replay::save_replay_file((folder / "replays").string(), "match", versions.replays[0]));
  ASSERT_TRUE(settings_file::write_settings_atomically(plain, versions.plain[0]));
  {
    frontend_settings::ComfortDisplayState choices;
    choices.display_record = storages.display;
    choices.comfort_record = storages.comfort;
    save_preferences(storages, values, 0, choices);
  }
  for (const auto& [storage, texts] : preference_records) ASSERT_EQ(text_of(storage->path()), texts[0]);
  ASSERT_TRUE(write_preview_keys(folder.string(), versions.keys[0]).has_value());
  {
    LastBattleSetupState setup;
    setup.storage = *opened.battle_setup;
    remember_battle_setup(setup, versions.setups[0], {});
    ASSERT_EQ(text_of(setup_file), versions.setup_texts[0]);
  }
  save_cd(folder, versions, 0);
  ASSERT_EQ(text_of(cd_file), versions.cd_texts[0]);

  std::mt19937 generator(kSeed);
  std::uniform_int_distribution<int> run_time(0, kLongestRunMicroseconds);
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      save_forever(folder, plain, controls, versions, storages, values, static_cast<std::uint64_t>(kill));
    std::this_thread::sleep_for(std::chrono::microseconds(run_time(generator)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string saved_controls = text_of(folder / controller_input::kControlsFileName);
    EXPECT_TRUE(saved_controls == versions.controls[0] || saved_controls == versions.controls[1]) << kill;
    const std::string saved_replay = text_of(folder / "replays" / "match.zkreplay");
    const std::vector<std::uint8_t> replay(saved_replay.begin(), saved_replay.end());
    EXPECT_TRUE(replay == versions.replays[0] || replay == versions.replays[1]) << kill;
    const std::string saved_plain = text_of(plain.path());
    EXPECT_TRUE(saved_plain == versions.plain[0] || saved_plain == versions.plain[1]) << kill;
    for (const auto& [storage, texts] : preference_records) {
      const std::string saved = text_of(storage->path());
      EXPECT_TRUE(saved == texts[0] || saved == texts[1]) << kill << " " << storage->path();
    }
    const std::string saved_keys = text_of(keys_file);
    EXPECT_TRUE(saved_keys == preview_keys_text(versions.keys[0]) ||
                saved_keys == preview_keys_text(versions.keys[1]))
        << kill;
    const std::string saved_setup = text_of(setup_file);
    EXPECT_TRUE(saved_setup == versions.setup_texts[0] || saved_setup == versions.setup_texts[1]) << kill;
    const std::string saved_cd = text_of(cd_file);
    EXPECT_TRUE(saved_cd == versions.cd_texts[0] || saved_cd == versions.cd_texts[1]) << kill;
    if (::testing::Test::HasFailure()) break;
  }

  // Whatever leftovers the kills left, no slot is lost: each save succeeds, and the records sweep them.
  EXPECT_TRUE(
      controller_input::save_gameplay_controls(controls[1], folder / controller_input::kControlsFileName));
  EXPECT_TRUE(action_replay::save_replay_file((folder / "replays").string(), "match", versions.replays[1]));
  EXPECT_TRUE(settings_file::write_settings_atomically(plain, versions.plain[1]));
  EXPECT_EQ(text_of(folder / controller_input::kControlsFileName), versions.controls[1]);
  EXPECT_EQ(text_of(plain.path()), versions.plain[1]);
  {
    frontend_settings::ComfortDisplayState choices;
    choices.display_record = storages.display;
    choices.comfort_record = storages.comfort;
    save_preferences(storages, values, 1, choices);
  }
  for (const auto& [storage, texts] : preference_records) EXPECT_EQ(text_of(storage->path()), texts[1]);
  EXPECT_TRUE(write_preview_keys(folder.string(), versions.keys[1]).has_value());
  EXPECT_EQ(text_of(keys_file), preview_keys_text(versions.keys[1]));
  {
    LastBattleSetupState setup;
    setup.storage = *opened.battle_setup;
    remember_battle_setup(setup, versions.setups[1], {});
    EXPECT_TRUE(setup.status.empty()) << setup.status;
    EXPECT_EQ(text_of(setup_file), versions.setup_texts[1]);
  }
  save_cd(folder, versions, 1);
  EXPECT_EQ(text_of(cd_file), versions.cd_texts[1]);
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
  // A saved replay keeps the leftovers of interrupted saves instead (each save in use has a name of
  // its own, so a leftover never stands in a later save's way), and the last save still landed.
  const std::string last_replay = text_of(folder / "replays" / "match.zkreplay");
  EXPECT_TRUE(std::vector<std::uint8_t>(last_replay.begin(), last_replay.end()) == versions.replays[1]);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zk::shell
