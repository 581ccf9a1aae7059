// The desktop's game-data folder end to end, headless through the UI test kit: the startup search
// over fixture folders placed where the usual places are, the user taking over during the search, a
// typed folder inspected by clicking Inspect and remembered, Cancel during an inspection, and the
// display's texture limit that the result pump holds previews to, and the saved language restored
// once the folder is installed. The shell built with a command-line folder inspects only that one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data_source_test_support.h"
#include "desktop_walk.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_folder_record.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/resource_preview.h"
#include "zk/frontend_languages/language_job.h"
#include "zk/profile_content/profile_content.h"
#include "zk/settings_file/record_storage.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/language_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell {
namespace {

using data_source::test_support::GatedScene;

// A game folder that the program's own scene services accept, at `relative` below `root`.
void add_game(testkit::GameFolder& root, const std::string& relative, bool weapons = true) {
  testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  fixture.sprites.set("data\\spr\\wwalk.spr", testkit::write_flat_walk_spr());
  const std::string prefix = relative.empty() ? std::string() : relative + "/";
  root.add_file(prefix + "Data/Gfx/Gfx.dir", fixture.sprites.build());
  root.add_file(prefix + "Data/land.dat", fixture.landscape);
  if (weapons) root.add_file(prefix + "Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
}

class DataFolderDesktop : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv(std::string(kFirstPageVariable).c_str()); }

  // The usual places: the current folder is `work_`, the home folder `home_`.
  [[nodiscard]] DataFolderDiscovery discovery(const data_detection::StartupSceneServices& scene) const {
    DataFolderDiscovery found;
    found.user_folder = user_.root();
    found.environment = {.current_folder = work_.root(), .home = home_.root(), .wine_prefix = std::nullopt};
    found.scene = &scene;
    return found;
  }

  [[nodiscard]] std::unique_ptr<ui_testkit::UiHarness> window(DesktopState& desktop) const {
    return std::make_unique<ui_testkit::UiHarness>(
        [&desktop](ui::Ui& ui) { desktop.draw(ui, ui::FrameEnvironment{}); }, ui::Vec2{1280.0F, 800.0F});
  }

  static void frames_until_idle(DesktopState& desktop, ui_testkit::UiHarness& harness) {
    static_cast<void>(shell::testing::frames_until([&] { return !desktop.data_job_running(); },
                                                   [&] { static_cast<void>(harness.frame()); }));
    ASSERT_FALSE(desktop.data_job_running()) << "the data job did not finish";
  }

  [[nodiscard]] std::optional<std::string> remembered() const {
    return data_source::read_remembered_data_folder(
        *settings_file::open_record_storage(user_.root(), settings_file::kDataFolderRecord));
  }

  testkit::GameFolder work_;
  testkit::GameFolder home_;
  testkit::GameFolder user_;
};

TEST_F(DataFolderDesktop, TheStartupSearchInstallsTheThirdCandidateWhileTheFirstTwoAreAbsent) {
  // The current folder's "game" and "Tumbets2" are absent; the home folder's GOG folder holds it.
  add_game(home_, "GOG Games/Tumbets 2");
  const auto desktop =
      DesktopState::new_desktop(std::nullopt, discovery(data_detection::walk_frame_scene_services()));
  EXPECT_EQ(desktop->data_status(), "Looking for your Tumbets 2 folder\u2026 You can also choose it now.");
  EXPECT_TRUE(desktop->data_job_running());
  const auto harness = window(*desktop);
  frames_until_idle(*desktop, *harness);
  const std::string folder = home_.path("GOG Games/Tumbets 2");
  ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
  EXPECT_EQ(desktop->data_folder(), folder);
  EXPECT_EQ(desktop->typed_data_folder(), folder);
  EXPECT_EQ(desktop->data_status(),
            "Found game data in " + folder + ". All required game files are present and readable.");
  EXPECT_TRUE(desktop->data().derived().walk_preview_resources.has_value());
  EXPECT_EQ(remembered(), folder);

  // The next start tries the remembered folder first.
  const auto again =
      DesktopState::new_desktop(std::nullopt, discovery(data_detection::walk_frame_scene_services()));
  const auto second = window(*again);
  frames_until_idle(*again, *second);
  EXPECT_EQ(again->data_folder(), folder);
}

TEST_F(DataFolderDesktop, TypingOneCharacterDuringTheSearchCancelsIt) {
  add_game(work_, "game");
  std::promise<void> gate;
  GatedScene scene;
  scene.opened = gate.get_future().share();
  const auto desktop = DesktopState::new_desktop(std::nullopt, discovery(scene));
  const auto harness = window(*desktop);
  harness->frames(2);
  // The field stays editable during the search: Down focuses it and one character is typed.
  harness->key(ui::Key::ArrowDown);
  harness->frame();
  EXPECT_EQ(desktop->data_status(), "Choose your data folder, then Inspect folder.");
  harness->push(ui::InputEvent::text_event("/"));
  harness->frame();
  EXPECT_EQ(desktop->typed_data_folder(), "/");
  gate.set_value();
  frames_until_idle(*desktop, *harness);
  EXPECT_EQ(desktop->asset_store(), nullptr);
  EXPECT_EQ(desktop->data_status(), "Choose your data folder, then Inspect folder.");
  EXPECT_EQ(remembered(), std::nullopt);
}

TEST_F(DataFolderDesktop, ATypedFolderWithoutTheWeaponsIsInspectedByClickAndRemembered) {
  add_game(home_, "elsewhere", false);
  const auto desktop =
      DesktopState::new_desktop(std::nullopt, discovery(data_detection::walk_frame_scene_services()));
  const auto harness = window(*desktop);
  // Nothing is found in the usual places.
  frames_until_idle(*desktop, *harness);
  EXPECT_EQ(desktop->data_status(),
            "No game-data folder found in the usual locations. Choose your Tumbets 2 folder to continue.");
  harness->frames(40);
  harness->key(ui::Key::ArrowDown);
  harness->frame();
  const std::string folder = home_.path("elsewhere");
  harness->push(ui::InputEvent::text_event(folder));
  harness->frames(2);
  ASSERT_EQ(desktop->typed_data_folder(), folder);
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Inspect"));
  frames_until_idle(*desktop, *harness);
  ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
  EXPECT_EQ(desktop->data_status(),
            "Indexed 2 data files. Weapons/Tumbets.wep is missing. Replace these files from your original "
            "installation.");
  EXPECT_EQ(remembered(), folder);
}

TEST_F(DataFolderDesktop, CancelDuringAnInspectionKeepsThePreviousFolder) {
  add_game(home_, "first");
  add_game(home_, "second");
  const auto desktop =
      DesktopState::new_desktop(home_.path("first"), discovery(data_detection::walk_frame_scene_services()));
  const auto harness = window(*desktop);
  frames_until_idle(*desktop, *harness);
  ASSERT_EQ(desktop->data_folder(), home_.path("first"));
  desktop->set_typed_data_folder(home_.path("second"));
  desktop->inspect_typed_data_folder();
  ASSERT_TRUE(desktop->data_job_running());
  harness->frame();
  // The Cancel button shows while the job is in the slot; its action is the desktop's.
  desktop->cancel_data_job();
  EXPECT_EQ(desktop->data_status(),
            "Cancellation requested. Waiting for the filesystem operation to finish.");
  frames_until_idle(*desktop, *harness);
  EXPECT_EQ(desktop->data_status(), "Loading cancelled. Previous folder, setup and previews retained.");
  EXPECT_EQ(desktop->data_folder(), home_.path("first"));
  EXPECT_EQ(remembered(), home_.path("first"));
}

TEST_F(DataFolderDesktop, ANewFolderEmptiesTheSuppliedSchemeListsOfTheOldOne) {
  add_game(home_, "first");
  add_game(home_, "second");
  home_.add_file("first/Weapons/Old.wep", testkit::write_playable_weapon_scheme());
  const auto desktop =
      DesktopState::new_desktop(home_.path("first"), discovery(data_detection::walk_frame_scene_services()));
  const auto harness = window(*desktop);
  frames_until_idle(*desktop, *harness);
  ASSERT_EQ(desktop->data_folder(), home_.path("first"));
  ASSERT_EQ(desktop->list_supplied_schemes(desktop->asset_store().get()).weapons,
            (std::vector<std::string>{"Weapons/Old.wep", "Weapons/Tumbets.wep"}));

  desktop->set_typed_data_folder(home_.path("second"));
  desktop->inspect_typed_data_folder();
  frames_until_idle(*desktop, *harness);
  ASSERT_EQ(desktop->data_folder(), home_.path("second"));
  // Whatever a page listed in the meantime is of the new folder: never the old folder's file.
  EXPECT_EQ(desktop->list_supplied_schemes(desktop->asset_store().get()).weapons,
            (std::vector<std::string>{"Weapons/Tumbets.wep"}));
}

TEST_F(DataFolderDesktop, TheShellBuiltWithACommandLineFolderInspectsItAndSearchesNothing) {
  // The current folder's "game" would be the search's first candidate.
  add_game(work_, "game");
  add_game(home_, "first");
  const auto desktop =
      DesktopState::build_shell(home_.path("first"), discovery(data_detection::walk_frame_scene_services()));
  EXPECT_EQ(desktop->page(), ShellPage::Home);
  EXPECT_EQ(desktop->typed_data_folder(), home_.path("first"));
  EXPECT_EQ(desktop->data_status(), "Inspecting the selected folder\u2026");
  const auto harness = window(*desktop);
  frames_until_idle(*desktop, *harness);
  EXPECT_EQ(desktop->data_folder(), home_.path("first"));
  EXPECT_FALSE(desktop->data_job_running()) << "no search follows the inspection";
  EXPECT_EQ(remembered(), home_.path("first"));
}

// A job that answers with a preview `width` pixels wide and 2 high, of its own source.
data_source::DataJobBody preview_job(std::uint16_t width) {
  return [width](const data_source::DataJobContext&) -> data_source::DataJobMessage {
    auto preview = std::make_shared<data_source::ResourcePreview>();
    preview->description = "IMG 8-bit";
    preview->image = data_source::PreviewImage{
        width, 2, std::vector<std::uint8_t>(std::size_t{width} * 2 * 4, 0xFF), {}, ""};
    preview->key.digest[0] = static_cast<std::uint8_t>(width);
    preview->key.version = 1;
    return data_source::ResourcePreviewReady{"Data/Gfx/a.img", preview};
  };
}

// Runs one job in the desktop's slot and draws frames until its result has been applied.
void run_job(DesktopState& desktop, ui_testkit::UiHarness& harness, data_source::DataJobBody body) {
  ASSERT_TRUE(
      data_source::data_inspection_job_start(desktop.edit_data_source().slot, std::move(body)).has_value());
  static_cast<void>(shell::testing::frames_until([&] { return !desktop.data_job_running(); },
                                                 [&] { static_cast<void>(harness.frame()); }));
  ASSERT_FALSE(desktop.data_job_running()) << "the data job did not finish";
}

TEST(DesktopTextureLimit, ThePumpHoldsPreviewsToTheLimitTheWindowReported) {
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  ui_testkit::UiHarness harness(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness.set_app(desktop.get());
  harness.frame();
  // Until the window has said, no limit holds.
  EXPECT_EQ(desktop->display_texture_limit(), std::nullopt);

  ui::FrameInput reported;
  reported.max_texture_side = 64.0F;
  desktop->handle_input(harness.context(), reported);
  EXPECT_EQ(desktop->display_texture_limit(), 64U);
  // A frame whose input says nothing of the display keeps the limit it reported last.
  harness.frame();
  EXPECT_EQ(desktop->display_texture_limit(), 64U);

  run_job(*desktop, harness, preview_job(64));
  EXPECT_EQ(desktop->data_status(), "Resource loaded.");
  ASSERT_TRUE(desktop->data().derived().resource_preview_texture);
  const ui::TextureId shown = desktop->data().derived().resource_preview_texture->id();
  run_job(*desktop, harness, preview_job(65));
  EXPECT_EQ(desktop->data_status(),
            "Image exceeds this display's 64-pixel texture limit. Previous preview retained.");
  EXPECT_EQ(desktop->data().derived().resource_preview_texture->id(), shown);

  // A side that is no number admits no texture.
  reported.max_texture_side = std::numeric_limits<float>::quiet_NaN();
  desktop->handle_input(harness.context(), reported);
  EXPECT_EQ(desktop->display_texture_limit(), 0U);
  reported.max_texture_side = -1.0F;
  desktop->handle_input(harness.context(), reported);
  EXPECT_EQ(desktop->display_texture_limit(), 0U);
}

}  // namespace
}  // namespace zk::shell

namespace zk::shell {
namespace {

TEST_F(DataFolderDesktop, TheSavedLanguageIsRestoredOnceTheFolderIsInstalled) {
  add_game(home_, "GOG Games/Tumbets 2");
  home_.add_file("GOG Games/Tumbets 2/frontend.exe", testkit::language_frontend_exe());
  const std::string folder = home_.path("GOG Games/Tumbets 2");
  // An earlier run imported the executable's language into the user folder.
  {
    auto store = assets::build_asset_index(folder, assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value());
    profile_content::ProfileFolderStore profiles;
    auto file = frontend_languages::language_cache_file(profiles, user_.root(), folder);
    ASSERT_TRUE(file.has_value()) << file.error();
    const frontend_languages::LanguageJobRequest request{
        folder, *file, std::make_shared<const assets::AssetStore>(*std::move(store)), 1,
        frontend_languages::LanguageJobKind::import_automatic};
    const auto saved = frontend_languages::run_language_job(request, data_source::DataJobContext{});
    ASSERT_TRUE(std::holds_alternative<data_source::FrontendLanguageLoaded>(saved));
  }
  const auto desktop =
      DesktopState::new_desktop(std::nullopt, discovery(data_detection::walk_frame_scene_services()));
  const auto harness = window(*desktop);
  // The search installs the folder; the next free frame restores the saved language.
  for (int round = 0; round < 3; ++round) {
    frames_until_idle(*desktop, *harness);
    harness->frame();
  }
  frames_until_idle(*desktop, *harness);
  EXPECT_EQ(desktop->data_folder(), folder);
  EXPECT_TRUE(desktop->language().restore_started);
  EXPECT_EQ(desktop->data().language_status(),
            "Language selection saved. Only available supplied labels change; missing labels use client "
            "text. Gameplay and resource identities are unchanged.");
}

}  // namespace
}  // namespace zk::shell
