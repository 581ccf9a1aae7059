// The user's records as the desktop loads them at start-up: the window, menu, display and comfort
// records read from the user folder's storages, the menu record's start-up status line, the one set
// of display and comfort choices that the menu reads and the settings save through, and records that
// are never read from inside the opened game-data folder. Every user folder here is a temporary one
// or none.
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "data_source_test_support.h"
#include "desktop_walk.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/preferences/comfort_record.h"
#include "zk/preferences/display_record.h"
#include "zk/preferences/menu_record.h"
#include "zk/preferences/window_record.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell {
namespace {

// With no discovery there is no user folder, so the desktop starts on default records without
// storages. A given asset root starts an inspection whose result is taken only by later frames.
std::unique_ptr<DesktopState> new_test_desktop(std::optional<std::string> asset_root = std::nullopt) {
  return DesktopState::new_desktop(std::move(asset_root), DataFolderDiscovery::none());
}

// A desktop built as the program builds it, on a temporary user folder and without usual places to
// search.
std::unique_ptr<DesktopState> new_desktop_on(const std::string& user_folder) {
  DataFolderDiscovery discovery = DataFolderDiscovery::none();
  discovery.user_folder = user_folder;
  return DesktopState::new_desktop(std::nullopt, discovery);
}

// Takes the encoder's result as it is, so a failed encoding stops here and not at each caller.
// Plain text converts to the same parameter, which lets a test store a record the decoder refuses.
// A failed ASSERT leaves this helper alone: the calling test runs on with the record unwritten.
void write_record(const std::string& folder, const settings_file::RecordKind& kind,
                  const std::expected<std::string, base::TextError>& text) {
  ASSERT_TRUE(text.has_value());
  const auto storage = settings_file::open_record_storage(folder, kind);
  ASSERT_TRUE(storage.has_value());
  ASSERT_TRUE(settings_file::write_settings_atomically(*storage, *text).has_value());
}

// A comfort choice that slows the menu and raises its contrast, at a larger text size.
presentation::ComfortChoice slow_high_contrast() {
  // Starting from the defaults keeps the other fields at valid values, so a test that sees a
  // difference can trace it to these three.
  presentation::ComfortChoice comfort = preferences::default_comfort_choice();
  comfort.reduced_motion = 1;
  comfort.high_contrast = 1;
  comfort.text_percent = 150;
  return comfort;
}

// Writes a window, menu, display and comfort record that all differ from the defaults.
void write_user_records(const std::string& folder) {
  // The tests below compare against these literals, so a change here must be carried into their
  // expectations. A value equal to its default would let a record that was never read pass as
  // loaded.
  write_record(folder, settings_file::kWindowRecord,
               preferences::encode_window_record({.width = 1600, .height = 900, .maximized = false}));
  preferences::MenuPreferences menu;
  menu.classic = true;
  menu.size = 125;
  write_record(folder, settings_file::kMenuRecord, preferences::encode_menu_preferences(menu));
  write_record(folder, settings_file::kDisplayRecord,
               preferences::encode_display_scale(true, 2, preferences::WorldZoom::Wide));
  write_record(folder, settings_file::kComfortRecord,
               preferences::encode_comfort_preferences(slow_high_contrast()));
}

TEST(DesktopRecords, TheUserFolderRecordsAreReadAtStartUpIntoTheDesktop) {
  testkit::GameFolder user;
  write_user_records(user.root());
  const auto desktop = new_desktop_on(user.root());

  EXPECT_EQ(desktop->window_geometry().current(),
            (preferences::WindowGeometry{.width = 1600, .height = 900, .maximized = false}));
  EXPECT_TRUE(desktop->menu_preferences().classic);
  EXPECT_EQ(desktop->menu_preferences().size, 125);
  // The menu's modern flag is the inverse of the stored classic choice: classic = true in the
  // record gives modern = false here.
  EXPECT_FALSE(desktop->menu().modern);
  EXPECT_EQ(desktop->menu_preferences_status(), "");

  const frontend_settings::ComfortDisplayState& choices = desktop->comfort_display();
  EXPECT_EQ(preferences::display_values(choices.display),
            (preferences::DisplayValues{true, 2, preferences::WorldZoom::Wide}));
  EXPECT_EQ(choices.comfort.reduced_motion, 1);
  EXPECT_EQ(choices.comfort.high_contrast, 1);
  // The stored percentage becomes a factor: 150 / 100 = 1.5.
  EXPECT_FLOAT_EQ(choices.text_scale, 1.5F);
  // Display and comfort share this line. After both have loaded it still holds the display
  // message, whereas a loaded menu record leaves its own line empty.
  EXPECT_EQ(choices.display_status_line, "Saved display choices loaded.");
  // Both storages are checked before the path is read through one of them; ASSERT ends the test
  // where EXPECT would go on to dereference an empty value.
  ASSERT_TRUE(choices.display_record && choices.comfort_record);
  EXPECT_EQ(choices.comfort_record->path(), user.root() + "/comfort-v1.conf");
  // Compares addresses, not values: the menu's comfort choices and the settings' choices must be
  // one object. With a copy, a save could change one and leave the other stale.
  EXPECT_EQ(&desktop->comfort(), &choices.comfort);
}

TEST(DesktopRecords, TheMenuReadsTheComfortChoicesTheSettingsSaveThrough) {
  testkit::GameFolder user;
  write_user_records(user.root());
  const auto desktop = new_desktop_on(user.root());
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  // The harness gets no draw callback and runs the desktop itself as the app. The frame after this
  // is needed before the menu's flags are checked, because the menu picks up the comfort choices
  // while a frame runs.
  harness.set_app(desktop.get());
  harness.frame();
  EXPECT_TRUE(desktop->menu().reduced_motion);
  EXPECT_TRUE(desktop->menu().high_contrast);

  // A save of the settings changes the choices the menu reads in the next frame, and the record.
  presentation::ComfortChoice edited = frontend_settings::comfort_working_copy(desktop->comfort_display());
  // Only one field of the working copy is edited. The other loaded choices travel with it, so the
  // save must leave reduced_motion at 1 both in the menu and in the record.
  edited.high_contrast = 0;
  const auto saved = desktop->save_comfort_choice(edited);
  ASSERT_TRUE(saved.has_value()) << saved.error().message();
  harness.frame();
  EXPECT_TRUE(desktop->menu().reduced_motion);
  EXPECT_FALSE(desktop->menu().high_contrast);
  // Opens the storage anew from the folder, so the check covers what reached the disk and not what
  // the desktop holds in memory.
  const auto reread = preferences::read_comfort_record(
      *settings_file::open_record_storage(user.root(), settings_file::kComfortRecord));
  // Two layers are checked: the outer value says that the read succeeded, the inner one that a
  // record was there at all.
  ASSERT_TRUE(reread.has_value() && reread->has_value());
  EXPECT_EQ((*reread)->high_contrast, 0);
  EXPECT_EQ((*reread)->reduced_motion, 1);
}

TEST(DesktopRecords, TheSetupFingerprintFollowsTheLiveTextSizeOfTheComfortChoices) {
  const auto desktop = new_test_desktop();
  const base::Digest before = desktop->setup_fingerprint();
  presentation::ComfortChoice edited = frontend_settings::comfort_working_copy(desktop->comfort_display());
  edited.text_percent = 125;
  // This desktop has no storage, yet the save succeeds and changes the live choices. The new
  // fingerprint therefore comes from the text size in force, 125 / 100 = 1.25, and not from a
  // file.
  ASSERT_TRUE(desktop->save_comfort_choice(edited).has_value());
  EXPECT_FLOAT_EQ(desktop->comfort_display().text_scale, 1.25F);
  EXPECT_NE(desktop->setup_fingerprint(), before);
}

TEST(DesktopRecords, WithoutAUserFolderEveryRecordKeepsItsDefaultsAndSaysWhy) {
  const auto desktop = new_test_desktop();
  EXPECT_EQ(desktop->menu_preferences(), preferences::MenuPreferences{});
  EXPECT_EQ(desktop->menu_preferences_status(),
            "Menu choices not loaded: No absolute user application-data directory is available. Defaults "
            "retained.");
  const frontend_settings::ComfortDisplayState& choices = desktop->comfort_display();
  EXPECT_FALSE(choices.display_record);
  EXPECT_FALSE(choices.comfort_record);
  // The display and comfort records share one line, which shows the later message.
  EXPECT_EQ(choices.display_status_line,
            "Comfort choices not loaded: No absolute user application-data directory is available. Defaults "
            "retained.");
  EXPECT_EQ(choices.comfort.high_contrast, preferences::default_comfort_choice().high_contrast);
  EXPECT_EQ(desktop->window_geometry().current(), preferences::WindowGeometry{});

  // The choices still apply for the run.
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  // Alt+Enter toggles fullscreen, which is a menu preference, so a single key press both changes a
  // choice and tries to save it.
  harness.push(ui::InputEvent::key_event(ui::Key::Enter, true, ui::Modifiers{.alt = true}));
  harness.frame();
  EXPECT_TRUE(desktop->fullscreen());
  // The save attempt replaces the load message from start-up: the line now tells that the choice
  // holds but was not written.
  EXPECT_EQ(desktop->menu_preferences_status(),
            "Applies for this run; not saved: user storage is unavailable.");
}

TEST(DesktopRecords, ARefusedMenuRecordKeepsTheDefaultsAndTheNextSaveReplacesIt) {
  testkit::GameFolder user;
  write_record(user.root(), settings_file::kMenuRecord, std::string("not a menu record\n"));
  // The test keeps this storage to read the record back after the save. The desktop is built
  // without a user folder and is handed the menu storage alone, so the other records play no part.
  const auto storage = settings_file::open_record_storage(user.root(), settings_file::kMenuRecord);
  const auto desktop = new_test_desktop();
  desktop->open_menu_record(storage);
  EXPECT_EQ(desktop->menu_preferences(), preferences::MenuPreferences{});
  EXPECT_TRUE(desktop->menu().modern);
  // The line names the reason and what was kept.
  const std::string& status = desktop->menu_preferences_status();
  // Only the two ends of the line are pinned, so further detail may stand between the reason and
  // the closing sentence.
  EXPECT_TRUE(status.starts_with(
      "Menu choices not loaded: Menu preferences have an invalid version or record layout."))
      << status;
  EXPECT_TRUE(status.ends_with(" Defaults retained.")) << status;

  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  harness.push(ui::InputEvent::key_event(ui::Key::Enter, true, ui::Modifiers{.alt = true}));
  harness.frame();
  // An empty line means that the save succeeded. A refused record does not cost the desktop its
  // storage, so the unreadable text is overwritten by a valid record.
  EXPECT_EQ(desktop->menu_preferences_status(), "");
  const auto reread = preferences::read_menu_record(*storage);
  ASSERT_TRUE(reread.has_value() && reread->has_value());
  EXPECT_TRUE((*reread)->fullscreen);
}

TEST(DesktopRecords, RecordsInsideTheOpenedGameDataFolderAreNotRead) {
  testkit::GameFolder game;
  data_source::test_support::add_game_files(game);
  // The records are valid and lie in a subfolder of the game folder, so their location is the only
  // ground for refusing them.
  const std::string inside = game.path("settings");
  write_user_records(inside);

  const auto desktop = new_test_desktop(game.root());
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  // The refusal depends on which game folder is open, so the inspection must have been applied
  // before the records are loaded. Frames are drawn until then because a finished job is taken
  // over only by a frame.
  ASSERT_TRUE(shell::testing::frames_until([&] { return !desktop->data_job_running(); },
                                           [&] { static_cast<void>(harness.frame()); }))
      << "the inspection did not finish";
  ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();

  // The desktop was built without a user folder, so this explicit load is the first time it meets
  // these storages.
  desktop->load_user_records(settings_file::open_user_record_storages(inside));
  EXPECT_EQ(desktop->menu_preferences(), preferences::MenuPreferences{});
  EXPECT_EQ(desktop->menu_preferences_status(),
            "Menu choices not loaded: User settings must be outside the original game-data folder. Defaults "
            "retained.");
  EXPECT_EQ(desktop->comfort_display().display_status_line,
            "Comfort choices not loaded: User settings must be outside the original game-data folder. "
            "Defaults retained.");
  // The record on disk holds 1 here, so 0 proves that the default was kept and the file was not
  // used.
  EXPECT_EQ(desktop->comfort().reduced_motion, 0);
  EXPECT_EQ(preferences::display_values(desktop->comfort_display().display),
            preferences::display_values(preferences::default_display_choice()));
}

}  // namespace
}  // namespace zk::shell

namespace zk::shell {
namespace {

TEST(DesktopRecords, AfterTheRecordsAreResetNoSaveWritesThemAgain) {
  testkit::GameFolder user;
  const auto desktop = new_desktop_on(user.root());
  desktop->load_user_records(settings_file::open_user_record_storages(user.root()));
  // Comes after the load, when the desktop has already been given its storages; what is tested is
  // that saves through them write nothing.
  desktop->stop_record_writes();
  // The fullscreen key saves the menu record, and a size change the window record when the desktop
  // is dropped; neither re-creates a removed file.
  {
    ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
    harness.set_app(desktop.get());
    harness.push(ui::InputEvent::key_event(ui::Key::Enter, true, ui::Modifiers{.alt = true}));
    harness.frame();
    desktop->save_window_record();
  }
  // Shows that the key was handled and the choice changed in memory. Without this, the missing
  // files below could merely mean that no save was ever tried.
  EXPECT_TRUE(desktop->menu_preferences().fullscreen);
  // The user folder started empty, so a file found here can only have been written during this
  // test.
  for (const char* name : {"menu-v1.conf", "window-v1.conf", "display-v1.conf", "comfort-v1.conf"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(user.root()) / name)) << name;
}

}  // namespace
}  // namespace zk::shell
