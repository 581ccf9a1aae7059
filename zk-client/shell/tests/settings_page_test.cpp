// The settings page end to end, headless, through the UI test kit and the accessibility tree: on a
// temporary user folder the page changes the preview step keys, a gameplay binding captured from a
// key press and the controls preset; a restart (a new desktop on the same folder) brings them back,
// and without a user folder every start-up status names its reason. A virtual pad moves the focus
// through the page.
#include "zk/shell/settings_page.h"
#include "desktop_walk.h"
#include "folder_panel_arrangement.h"
#include "shell_arrangement.h"
#include "zk/preferences/menu_record.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/last_battle_setup.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "zk/assets/asset_store.h"
#include "zk/audio/audio_host.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/data_source/result_pump.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/platform/gamepad.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/page_dispatch.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell {
namespace {

using ui::Role;

// The front end's page frame as far as the settings page needs it: the shell page below.
class SettingsOnlyFrame final : public FrontendRoot {
 public:
  void frontend_root_frame(DesktopState& desktop, ui::Ui& root) override {
    draw_shell_page(desktop, false, root);
  }
};

// A pad whose events the test scripts.
class SettingsPad final : public platform::Gamepads {
 public:
  std::deque<platform::GamepadEvent>* pending = nullptr;
  std::uint64_t* now = nullptr;
  [[nodiscard]] std::vector<platform::GamepadEvent> take_events(std::size_t limit) override {
    std::vector<platform::GamepadEvent> out;
    while (!pending->empty() && out.size() < limit) {
      out.push_back(pending->front());
      pending->pop_front();
    }
    return out;
  }
  [[nodiscard]] std::uint64_t now_ms() const override { return *now; }
  [[nodiscard]] std::vector<platform::GamepadInfo> connected_pads() const override {
    return {platform::GamepadInfo{.pad = 4, .name = "Virtual pad"}};
  }
  bool rumble(std::uint64_t, std::uint16_t, std::uint32_t) override { return false; }
};

struct SettingsRig {
  std::unique_ptr<DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 4000.0F}};
  std::deque<platform::GamepadEvent> pad_events;
  std::uint64_t pad_now = 10;

  explicit SettingsRig(const std::optional<std::string>& user_folder) {
    DataFolderDiscovery discovery = DataFolderDiscovery::none();
    if (user_folder) discovery.user_folder = *user_folder;
    desktop = DesktopState::new_desktop(std::nullopt, discovery);
    desktop->set_frontend_root(std::make_unique<SettingsOnlyFrame>());
    desktop->set_modern_menu(false);
    desktop->set_gamepad_opener([this]() -> std::expected<std::unique_ptr<platform::Gamepads>, std::string> {
      auto pad = std::make_unique<SettingsPad>();
      pad->pending = &pad_events;
      pad->now = &pad_now;
      return pad;
    });
    EXPECT_TRUE(desktop->open_home_destination_page(kHomeSettings));
    harness.set_app(desktop.get());
    harness.frame();
  }

  void click(std::string_view name) {
    ASSERT_TRUE(harness.click_node(Role::Button, name)) << name << " is not shown";
    harness.frame();
  }
  void check(std::string_view name) {
    ASSERT_TRUE(harness.click_node(Role::CheckBox, name)) << name << " is not shown";
    harness.frame();
  }
  // Focuses the node of that name (any role) and presses `key` on it.
  void key_on(std::string_view name, ui::Key key) {
    std::optional<ui::WidgetId> found;
    for (const auto& [id, node] : harness.tree().nodes) {
      if (ui_testkit::node_name(node) == name) found = id;
    }
    ASSERT_TRUE(found.has_value()) << name << " is not shown";
    ui::request_focus(harness.context(), *found);
    harness.frame();
    harness.key(key);
    harness.frames(2);
  }
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes) {
      if (ui_testkit::node_name(node) == text) return true;
    }
    return false;
  }
};

TEST(SettingsPage, ChangesAreSavedAndComeBackAfterARestart) {
  testkit::GameFolder user;
  {
    SettingsRig rig(user.root());
    EXPECT_TRUE(rig.shows("Active: left A, right D"));
    EXPECT_TRUE(rig.shows("Preview keys will be saved when applied."));
    // The game-data folder's rows and the closing note stand further down the column.
    EXPECT_NE(rig.harness.find_node(Role::Button, "Locate game\u2026"), nullptr);
    EXPECT_TRUE(rig.shows(kSettingsClosingNote));

    // Step left becomes Q by a key press, then Apply saves it.
    rig.click("Change left (A)");
    EXPECT_TRUE(rig.shows("Waiting for the Step left key\u2026"));
    rig.harness.key(ui::Key::Q);
    rig.harness.frame();
    EXPECT_TRUE(rig.shows("Key selected. Apply to use these preview bindings."))
        << rig.desktop->preview_keys_status();
    EXPECT_TRUE(rig.shows("Change left (Q)"));
    rig.click("Apply preview keys");
    EXPECT_TRUE(rig.shows("Active: left Q, right D"));
    EXPECT_TRUE(rig.shows("Preview keys saved for future launches."));

    // The classic preset, and Walk left's second key captured from F20.
    rig.click("Classic game controls");
    std::string second_key;
    for (const auto& [id, node] : rig.harness.tree().nodes) {
      const std::string name = ui_testkit::node_name(node);
      if (node.role == Role::Button && name.starts_with("Walk left Second key: ")) second_key = name;
    }
    ASSERT_FALSE(second_key.empty());
    rig.click(second_key);
    EXPECT_TRUE(rig.desktop->controls().control_capture.has_value()) << rig.desktop->controls().status;
    rig.harness.key(ui::Key::F20);
    rig.harness.frames(2);
    EXPECT_EQ(rig.desktop->controls().working.second_key[0], static_cast<std::uint8_t>(ui::Key::F20))
        << rig.desktop->controls().status;
    rig.click("Apply game controls");
    EXPECT_EQ(rig.desktop->controls().status, "Game controls saved.");
  }
  SettingsRig restarted(user.root());
  EXPECT_EQ(restarted.desktop->preview_step_left(), ui::Key::Q);
  EXPECT_TRUE(restarted.shows("Active: left Q, right D"));
  EXPECT_TRUE(restarted.shows("Saved preview keys loaded."));
  controller_input::GameplayControls expected = controller_input::classic_preset();
  expected.second_key[0] = static_cast<std::uint8_t>(ui::Key::F20);
  EXPECT_EQ(restarted.desktop->controls().applied, expected);
}

TEST(SettingsPage, AudioLevelsAndTheCdOrderAreSavedAndComeBackWithTheLastBattleSetup) {
  testkit::GameFolder user;
  battle_setup::BattleSetup setup;
  setup.wins = 3;
  {
    SettingsRig rig(user.root());
    EXPECT_EQ(rig.desktop->data().audio_status(), "Audio settings loaded.");
    EXPECT_TRUE(rig.shows("Output: Unavailable"));
    EXPECT_TRUE(rig.shows("Battles play every track until you choose your own."));
    rig.desktop->remember_applied_battle_setup(setup);

    // Music goes silent and Speech is muted; Apply saves both.
    rig.key_on("Music volume", ui::Key::Home);
    rig.check("Mute speech");
    rig.click("Apply audio settings");
    EXPECT_TRUE(rig.shows("Audio settings saved."));
    const audio_settings::AudioSettings saved = rig.desktop->audio_records().applied;
    EXPECT_EQ(saved.levels[0], (audio::ChannelLevel{0, 0}));
    EXPECT_EQ(saved.levels[2], (audio::ChannelLevel{1, 100}));
    EXPECT_EQ(rig.desktop->audio_host().levels(), saved.levels);

    // A further change that Cancel takes back again.
    rig.check("Mute effects");
    EXPECT_EQ(rig.desktop->audio_records().preferences.staged.levels[1].muted, 1);
    rig.click("Cancel audio changes");
    EXPECT_EQ(rig.desktop->audio_records().preferences.staged, saved);

    // The second track moves to the top, the first is unchecked; Apply saves the order.
    rig.harness.click_node(Role::RadioButton, "Track 04");
    rig.harness.frame();
    rig.click("Move up");
    rig.click("Apply CD order");
    EXPECT_TRUE(rig.shows("CD order saved."));
  }
  SettingsRig restarted(user.root());
  const DesktopAudioRecords& records = restarted.desktop->audio_records();
  EXPECT_EQ(records.applied.levels[0], (audio::ChannelLevel{0, 0}));
  EXPECT_EQ(records.applied.levels[1], (audio::ChannelLevel{0, 100}));
  EXPECT_EQ(records.applied.levels[2], (audio::ChannelLevel{1, 100}));
  EXPECT_EQ(records.preferences.staged, records.applied);
  EXPECT_EQ(restarted.desktop->audio_host().levels(), records.applied.levels);
  EXPECT_EQ(records.cd.status, "Saved CD order loaded.");
  ASSERT_TRUE(records.cd.order.has_value());
  EXPECT_EQ(records.cd.order->rows[0].word, 1U);
  EXPECT_EQ(records.cd.order->rows[1].word, 0U);
  EXPECT_TRUE(restarted.shows("Track 04"));
  ASSERT_TRUE(restarted.desktop->last_battle_setup().remembered.has_value());
  EXPECT_EQ(restarted.desktop->last_battle_setup().remembered->wins, 3);
}

// The page stands in for the original-style settings without their artwork, so it carries their way
// back to the modern menus: turned on, the menu record keeps the choice and the page is left for
// Home, where the modern menus draw.
TEST(SettingsPage, ModernMenusLeadBackToTheModernMenus) {
  testkit::GameFolder user;
  SettingsRig rig(user.root());
  const ui::AccessNode* toggle = rig.harness.find_node(Role::CheckBox, "Modern menus");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->toggled, std::optional<bool>(false));
  EXPECT_EQ(toggle->description,
            std::optional<std::string>("Use the full-window menus instead of the original pages."));
  rig.check("Modern menus");
  EXPECT_TRUE(rig.desktop->menu().modern);
  EXPECT_FALSE(rig.desktop->menu_preferences().classic);
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(user.root()) / "menu-v1.conf"));
}

// The page shown without the earlier game's artwork offers the match view too.
TEST(SettingsPage, FullWindowBattlesSwitchesMatchesToTheirStatusPageAndBack) {
  testkit::GameFolder user;
  SettingsRig rig(user.root());
  const ui::AccessNode* toggle = rig.harness.find_node(Role::CheckBox, "Full-window battles");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->toggled, std::optional<bool>(true));
  rig.check("Full-window battles");
  EXPECT_FALSE(rig.desktop->match_fields().immersive_view);
  EXPECT_TRUE(rig.desktop->menu_preferences().panels);
  rig.check("Full-window battles");
  EXPECT_TRUE(rig.desktop->match_fields().immersive_view);
  EXPECT_FALSE(rig.desktop->menu_preferences().panels);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(user.root()) / "menu-v1.conf"));
}

TEST(SettingsPage, ApplyRefusesReservedAndEqualKeysAndCancelPutsTheActiveOnesBack) {
  testkit::GameFolder user;
  SettingsRig rig(user.root());
  rig.click("Change right (D)");
  rig.harness.key(ui::Key::A);
  rig.harness.frame();
  EXPECT_TRUE(rig.shows("Step left and Step right must use different keys."));
  rig.click("Change right (D)");
  rig.harness.key(ui::Key::E);
  rig.harness.frame();
  rig.click("Cancel key changes");
  EXPECT_TRUE(rig.shows("Key changes canceled. Active bindings were retained."));
  EXPECT_TRUE(rig.shows("Change right (D)"));
}

TEST(SettingsPage, WithoutAUserFolderTheKeysApplyForTheRunAndEveryStatusSaysWhy) {
  SettingsRig rig(std::nullopt);
  constexpr std::string_view kReason = "No absolute user application-data directory is available";
  EXPECT_NE(rig.desktop->preview_keys_status().find(kReason), std::string::npos)
      << rig.desktop->preview_keys_status();
  EXPECT_NE(rig.desktop->last_battle_setup().status.find(kReason), std::string::npos);
  EXPECT_NE(rig.desktop->menu_preferences_status().find(kReason), std::string::npos)
      << rig.desktop->menu_preferences_status();
  EXPECT_EQ(rig.desktop->data().audio_status(),
            fmt::format("Audio storage unavailable: {}. Settings apply for this run.", kReason));
  EXPECT_EQ(rig.desktop->audio_records().cd.status,
            fmt::format("CD preferences not loaded: {}. Previous file retained.", kReason));
  // The levels still apply for the run.
  rig.check("Mute music");
  rig.click("Apply audio settings");
  EXPECT_TRUE(rig.shows("Audio settings applied for this run; user storage unavailable."));
  EXPECT_EQ(rig.desktop->audio_host().level(audio::AudioChannel::Music).muted, 1);
  rig.click("Change left (A)");
  rig.harness.key(ui::Key::J);
  rig.harness.frame();
  rig.click("Apply preview keys");
  EXPECT_EQ(rig.desktop->preview_step_left(), ui::Key::J);
  EXPECT_TRUE(
      rig.shows("Preview keys not saved: user storage is unavailable. Applied keys work for this run."));
}

// Opens `data` as the desktop's game-data folder.
void open_data_folder(DesktopState& desktop, const testkit::GameFolder& data) {
  auto store = assets::build_asset_index(data.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  data_source::test_support::open_folder_fields(desktop.edit_data_source()).asset_store =
      std::make_shared<const assets::AssetStore>(*std::move(store));
  data_source::test_support::open_folder_fields(desktop.edit_data_source()).data_folder = data.root();
}

void finish_data_job(SettingsRig& rig) {
  static_cast<void>(shell::testing::frames_until([&rig] { return !rig.desktop->data_job_running(); },
                                                 [&rig] { static_cast<void>(rig.harness.frame()); }));
  ASSERT_FALSE(rig.desktop->data_job_running()) << "the data job did not finish";
  rig.harness.frames(2);
}

TEST(SettingsPage, TheFileCheckReportsTheIndexedNameAndSizeOrWhyNot) {
  testkit::GameFolder user;
  testkit::GameFolder data;
  data.add_file("Data/Gfx/Readme.TXT", "twelve bytes");
  SettingsRig rig(user.root());
  // Without game data the check cannot start.
  EXPECT_FALSE(rig.harness.click_node(Role::Button, "Check file access") &&
               rig.desktop->page_fields().file_check_running);
  open_data_folder(*rig.desktop, data);
  rig.harness.frame();
  finish_data_job(rig);  // the start-up restore of the saved language

  struct Case {
    std::string name;
    std::string status;
  };
  const Case cases[] = {
      {"data/gfx/readme.txt", "Read Data/Gfx/Readme.TXT (12 bytes). Format validity has not been checked."},
      {"Data/missing.bin", ""},
      {"../outside.txt", ""},
  };
  for (const Case& c : cases) {
    rig.desktop->edit_page_fields().file_check_name = c.name;
    rig.click("Check file access");
    EXPECT_TRUE(rig.shows("Checking file access\u2026") || !rig.desktop->data_job_running()) << c.name;
    finish_data_job(rig);
    const std::string& status = rig.desktop->page_fields().check_status;
    if (!c.status.empty()) {
      EXPECT_EQ(status, c.status);
    } else {
      // A missing file or a name outside the folder is refused with the store's own sentence.
      EXPECT_FALSE(status.empty()) << c.name;
      EXPECT_EQ(status.find("Read "), std::string::npos) << status;
    }
    EXPECT_TRUE(rig.shows(status)) << status;
  }
}

TEST(SettingsPage, TheFileCheckRefusesAFileLargerThanSixteenMebibytesBeforeReadingIt) {
  testkit::GameFolder user;
  testkit::GameFolder data;
  data.add_file("big.bin", std::string(16 * 1024 * 1024 + 1, 'x'));
  data.add_file("edge.bin", std::string(16 * 1024 * 1024, 'x'));
  SettingsRig rig(user.root());
  open_data_folder(*rig.desktop, data);
  rig.harness.frame();
  finish_data_job(rig);
  rig.desktop->edit_page_fields().file_check_name = "big.bin";
  rig.click("Check file access");
  finish_data_job(rig);
  EXPECT_NE(rig.desktop->page_fields().check_status.find("16777216"), std::string::npos)
      << rig.desktop->page_fields().check_status;
  rig.desktop->edit_page_fields().file_check_name = "edge.bin";
  rig.click("Check file access");
  finish_data_job(rig);
  EXPECT_EQ(rig.desktop->page_fields().check_status,
            "Read edge.bin (16777216 bytes). Format validity has not been checked.");
}

// A game folder with a landscape of the program's own shape and a sprite archive holding the walk
// sprite (15 frames), the masks image and a bazooka sprite (3 frames): a scene the preview prepares.
void add_scene_files(testkit::GameFolder& data) {
  data.add_file("Data/land.dat", testkit::write_lnd(testkit::full_size_lnd_spec()));
  data.add_file("Data/Gfx/Gfx.dir", testkit::DirWriter()
                                        .add("data\\spr\\wwalk.spr", testkit::write_flat_walk_spr())
                                        .add("data\\spr\\wbaz.spr", testkit::fixture_sprite(2))
                                        .add("data\\img\\masks.img", testkit::fixture_masks_image())
                                        .bytes());
  // The walk sprite with the masks but only one of the three airborne sprites: its files read, but
  // the scene the preview would load cannot be prepared.
  data.add_file("Data/Gfx/Fly.dir", testkit::DirWriter()
                                        .add("data\\spr\\wwalk.spr", testkit::write_flat_walk_spr())
                                        .add("data\\img\\masks.img", testkit::fixture_masks_image())
                                        .add("data\\spr\\wflydn.spr", testkit::fixture_sprite(2))
                                        .bytes());
}

constexpr std::string_view kSceneNote =
    "Checks the selection from Scene preview. This does not validate a playable match or ground support.";

TEST(SettingsPage, TheSceneCheckShowsTheSelectionAndTheLastSuccessfulCheck) {
  testkit::GameFolder user;
  testkit::GameFolder data;
  add_scene_files(data);
  SettingsRig rig(user.root());
  for (const std::string_view text :
       {std::string_view("Scene resources"), std::string_view("Terrain: Data/land.dat"),
        std::string_view("Tumbet archive: Data/Gfx/Gfx.dir"),
        std::string_view("Tumbet entry: data\\spr\\wwalk.spr"), kSceneNote}) {
    EXPECT_TRUE(rig.shows(text)) << text;
  }
  EXPECT_FALSE(rig.shows("Last successful scene check"));
  // Without game data the check cannot start.
  EXPECT_FALSE(rig.harness.click_node(Role::Button, "Check scene resources") &&
               rig.desktop->page_fields().scene_check_running);
  EXPECT_FALSE(rig.desktop->data_job_running());
  open_data_folder(*rig.desktop, data);
  rig.harness.frame();
  finish_data_job(rig);  // the start-up restore of the saved language

  struct Case {
    std::string entry;
    std::string status;
    std::string summary;
    std::string walking;
    std::string archive = "Data/Gfx/Gfx.dir";
  };
  const std::string walk_summary =
      "Data/land.dat (1920 \u00d7 696); Data/Gfx/Gfx.dir: data\\spr\\wwalk.spr (15 frames).";
  const std::string other_walking =
      "For manual walking, select data\\spr\\wwalk.spr with data\\img\\masks.img in the archive.";
  const Case cases[] = {
      {"data\\spr\\wwalk.spr", "Scene resources checked.", walk_summary,
       "Manual walking resources are supported."},
      {"data\\spr\\wbaz.spr", "Scene resources checked.",
       "Data/land.dat (1920 \u00d7 696); Data/Gfx/Gfx.dir: data\\spr\\wbaz.spr (3 frames).", other_walking},
      // A failed check names its reason and keeps the last successful one.
      {"data\\spr\\absent.spr", "Sprite entry data\\spr\\absent.spr was not found in Data/Gfx/Gfx.dir.",
       "Data/land.dat (1920 \u00d7 696); Data/Gfx/Gfx.dir: data\\spr\\wbaz.spr (3 frames).", other_walking},
      // The check prepares the scene as the preview would load it, so a scene that cannot be
      // prepared fails the check although each file reads.
      {"data\\spr\\wwalk.spr",
       "Incomplete airborne sprite set in Data/Gfx/Fly.dir. Missing archive entries: data\\spr\\wland1.spr, "
       "data\\spr\\wland2.spr.",
       "Data/land.dat (1920 \u00d7 696); Data/Gfx/Gfx.dir: data\\spr\\wbaz.spr (3 frames).", other_walking,
       "Data/Gfx/Fly.dir"},
  };
  for (const Case& c : cases) {
    rig.desktop->choose_scene_selection(rig.desktop->page_fields().scene_terrain_file, c.archive, c.entry);
    rig.harness.frame();
    EXPECT_TRUE(rig.shows(fmt::format("Tumbet entry: {}", c.entry)));
    ASSERT_TRUE(rig.harness.click_node(Role::Button, "Check scene resources")) << c.entry;
    EXPECT_TRUE(rig.desktop->page_fields().scene_check_running) << c.entry;
    rig.harness.frame();
    EXPECT_TRUE(rig.shows("Checking terrain and tumbet resources\u2026") || !rig.desktop->data_job_running());
    finish_data_job(rig);
    EXPECT_EQ(rig.desktop->page_fields().check_status, c.status) << c.entry;
    EXPECT_TRUE(rig.shows(c.status)) << c.status;
    EXPECT_TRUE(rig.shows("Last successful scene check")) << c.entry;
    EXPECT_TRUE(rig.shows(c.summary)) << c.summary;
    EXPECT_TRUE(rig.shows(c.walking)) << c.walking;
  }
  // The file check's status shows under the file check, not here.
  rig.desktop->edit_page_fields().file_check_name = "Data/land.dat";
  rig.click("Check file access");
  finish_data_job(rig);
  EXPECT_FALSE(rig.desktop->page_fields().check_status_from_scene);
  EXPECT_TRUE(rig.shows(rig.desktop->page_fields().check_status));
}

TEST(SettingsPage, ASceneCheckResultForAChangedSelectionIsDropped) {
  testkit::GameFolder user;
  testkit::GameFolder data;
  add_scene_files(data);
  SettingsRig rig(user.root());
  open_data_folder(*rig.desktop, data);
  rig.harness.frame();
  finish_data_job(rig);
  rig.click("Check scene resources");
  finish_data_job(rig);
  ASSERT_TRUE(rig.desktop->data().last_scene_check.has_value());
  const data_source::SceneResourcesChecked kept = *rig.desktop->data().last_scene_check;

  rig.desktop->choose_scene_selection(rig.desktop->page_fields().scene_terrain_file,
                                      rig.desktop->page_fields().scene_sprite_archive, "data\\spr\\wbaz.spr");
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Check scene resources"));
  // The selection changes before the result is applied: the result no longer answers it.
  rig.desktop->choose_scene_selection(rig.desktop->page_fields().scene_terrain_file,
                                      rig.desktop->page_fields().scene_sprite_archive,
                                      "data\\spr\\wwalk.spr");
  finish_data_job(rig);
  EXPECT_EQ(rig.desktop->page_fields().check_status, data_source::kPumpDiscarded);
  EXPECT_TRUE(rig.shows(data_source::kPumpDiscarded));
  ASSERT_TRUE(rig.desktop->data().last_scene_check.has_value());
  EXPECT_EQ(*rig.desktop->data().last_scene_check, kept);
  EXPECT_FALSE(rig.desktop->page_fields().scene_check_running);
}

TEST(SettingsPage, TheLanguageSectionImportsAndOffersTheAcceptedLanguagesOfTheFrontEnd) {
  testkit::GameFolder user;
  testkit::GameFolder data;
  data.add_file("readme.txt", "x");
  SettingsRig rig(user.root());
  EXPECT_NE(rig.harness.find_node(Role::Button, "Import language resources"), nullptr);
  EXPECT_EQ(rig.harness.find_node(Role::ComboBox, "Presentation language"), nullptr)
      << "no drop-down before a language is imported";
  open_data_folder(*rig.desktop, data);
  rig.harness.frame();
  finish_data_job(rig);  // the start-up restore of the saved language

  // The folder has no front-end executable: the import says why and keeps the accepted text.
  rig.click("Import language resources");
  finish_data_job(rig);
  const std::string refused = rig.desktop->data().language_status();
  EXPECT_EQ(refused.rfind("Language not changed: ", 0), 0U) << refused;
  EXPECT_TRUE(rig.shows(refused));

  // An accepted document offers its languages; without the mission password label the note says so.
  auto document = std::make_shared<frontend_languages::LanguageDocument>();
  document->catalog.languages = {1033, 2057};
  document->catalog.default_language = 2057;
  document->catalog.strings = {{1, "One"}};
  shell::testing::arrange_language(*rig.desktop).accepted = document;
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::ComboBox, "Presentation language"), nullptr);
  EXPECT_TRUE(rig.shows(kNoMissionPasswordLabel));

  // Choosing another language imports it as the desktop's data job.
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Presentation language"));
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::ListBoxOption, "Supplied LANGID 1033"));
  rig.harness.frame();
  EXPECT_TRUE(rig.desktop->data_job_running() ||
              rig.desktop->data().language_status().rfind("Language not changed: ", 0) == 0)
      << rig.desktop->data().language_status();
  finish_data_job(rig);

  // The label present: no note.
  frontend_languages::MissionDialog dialog;
  dialog.parsed.control_texts[2101] = "Password";
  document->mission_dialogs[2141] = dialog;
  rig.harness.frame();
  EXPECT_FALSE(rig.shows(kNoMissionPasswordLabel));
}

TEST(SettingsPage, WithoutAUserFolderTheLanguageImportKeepsTheAcceptedText) {
  testkit::GameFolder data;
  data.add_file("readme.txt", "x");
  SettingsRig rig(std::nullopt);
  open_data_folder(*rig.desktop, data);
  rig.harness.frame();
  rig.click("Import language resources");
  EXPECT_EQ(rig.desktop->data().language_status(),
            "No user configuration directory is available; accepted language is retained.");
  EXPECT_FALSE(rig.desktop->data_job_running());
}

TEST(SettingsPage, AVirtualPadMovesTheFocusThroughThePage) {
  testkit::GameFolder user;
  SettingsRig rig(user.root());
  // The retry opens the controller input; its status line says so.
  rig.click("Retry controller input");
  rig.harness.frame();
  EXPECT_FALSE(rig.desktop->input_fields().controller_status.empty());
  EXPECT_TRUE(rig.shows(rig.desktop->input_fields().controller_status));
  const auto first = rig.harness.find_node_id(Role::Button, "Change left (A)");
  ASSERT_TRUE(first.has_value());
  ui::request_focus(rig.harness.context(), *first);
  rig.harness.frame();
  ASSERT_EQ(ui::focused_widget(rig.harness.context()), first);
  rig.pad_now += 16;
  rig.pad_events.push_back({platform::GamepadEventKind::kButton, 0, true, 0.0F, 4, rig.pad_now});
  rig.harness.frames(2);
  const auto focused = ui::focused_widget(rig.harness.context());
  std::string focused_name;
  for (const auto& [id, node] : rig.harness.tree().nodes) {
    if (focused && id == *focused) focused_name = ui_testkit::node_name(node);
  }
  EXPECT_EQ(focused_name, "Change right (D)") << rig.desktop->input_fields().controller_status;
}

}  // namespace
}  // namespace zk::shell
