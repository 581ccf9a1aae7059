// The folder panel (the menu's Welcome card) while the startup search for the game-data folder runs,
// rendered at 1280 x 800 under Xvfb and read back: the search's status line, the path field open for
// typing, Locate and Inspect waiting for the search, and the Cancel button. The search is held on
// its worker until the picture is taken, so that the picture does not depend on how long it takes.
// The picture is written to the build's test-picture folder and compared with its committed picture
// in pelmora/tests/data; after a change of the card's painting, look at the new picture and write
// it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// Without Xvfb or an OpenGL 4.3 context the test is skipped with the reason.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "desktop_walk.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/render/renderer.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_folder_panel_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

// Holds every scene build until the test opens the gate; then refuses it.
class HeldScene final : public data_detection::StartupSceneServices {
 public:
  std::shared_future<void> opened;
  std::expected<data_detection::StartupSceneRecord, std::string> build_walk_preview_scene(
      base::Bytes, base::Bytes, base::Bytes, std::uint16_t, std::uint16_t) const override {
    return held();
  }
  std::expected<data_detection::StartupSceneRecord, std::string> prepare_walking_scene(
      base::Bytes, base::Bytes, base::Bytes, const std::array<base::Bytes, 3>&, std::uint16_t,
      std::uint16_t) const override {
    return held();
  }
  std::expected<data_detection::StartupSceneRecord, std::string> build_sprite_scene(
      base::Bytes, base::Bytes, std::uint16_t, std::uint16_t) const override {
    return held();
  }
  std::expected<void, std::string> load_preview_theme(const std::array<std::uint8_t, 32>&,
                                                      const std::array<std::uint8_t, 32>&,
                                                      std::string_view) const override {
    return {};
  }

 private:
  std::expected<data_detection::StartupSceneRecord, std::string> held() const {
    opened.wait();
    return std::unexpected(std::string("held"));
  }
};

class FolderPanelImageTest : public pelmora_pictures::PictureTest {
 protected:
  FolderPanelImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
  }
};

TEST_F(FolderPanelImageTest, TheSearchShowsItsStatusWithCancelAndAnOpenPathField) {
  testkit::GameFolder places;
  // The current folder's "game" holds a game folder, so the search holds at its scene.
  const testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  places.add_file("game/Data/Gfx/Gfx.dir", fixture.sprites.build());
  places.add_file("game/Data/land.dat", fixture.landscape);
  std::promise<void> gate;
  HeldScene scene;
  scene.opened = gate.get_future().share();
  shell::DataFolderDiscovery discovery;
  discovery.environment = {
      .current_folder = places.root(), .home = std::nullopt, .wine_prefix = std::nullopt};
  discovery.scene = &scene;
  const auto desktop = shell::DesktopState::new_desktop(std::nullopt, discovery);
  ASSERT_TRUE(desktop->data_job_running());
  auto harness = std::make_unique<ui_testkit::UiHarness>(
      [&desktop](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
      ui::Vec2{float{kWidth}, float{kHeight}});
  ui::set_text_layout(harness->context(), std::make_shared<ui::FontTextLayout>());
  for (int i = 0; i < 60; ++i) harness->frame();
  const ui::FrameOutput& output = harness->frame();
  EXPECT_NE(harness->find_node(ui::Role::Button, "Cancel"), nullptr);
  const std::vector<std::uint8_t> pixels = draw_output(output);
  pelmora_pictures::check_picture("folder_panel_searching.png", kWidth, kHeight, pixels);
  EXPECT_EQ(desktop->data_status(), "Looking for your Tumbets 2 folder\u2026 You can also choose it now.");

  // The search ends before its folders go away.
  gate.set_value();
  EXPECT_TRUE(shell::testing::frames_until([&] { return !desktop->data_job_running(); },
                                           [&] { static_cast<void>(harness->frame()); }));
  EXPECT_FALSE(desktop->data_job_running());
}

// "Locate game…" where no desktop dialog can be shown: the card says that the dialog could not open
// and points at the path field, which stays open for typing.
TEST_F(FolderPanelImageTest, LocateGameWithoutADesktopDialogSaysSoAndPointsAtThePathField) {
  const auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  auto harness = std::make_unique<ui_testkit::UiHarness>(
      [&desktop](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
      ui::Vec2{float{kWidth}, float{kHeight}});
  ui::set_text_layout(harness->context(), std::make_shared<ui::FontTextLayout>());
  for (int i = 0; i < 60; ++i) harness->frame();
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Locate game\u2026"));
  harness->frame();
  ASSERT_TRUE(desktop->folder_picker_open());
  harness->answer_dialog_unavailable();
  for (int i = 0; i < 60; ++i) harness->frame();
  const ui::FrameOutput& output = harness->frame();
  EXPECT_FALSE(desktop->folder_picker_open());
  EXPECT_EQ(desktop->data_status(),
            "The folder dialog could not open on this desktop. Type the game folder's path in the folder "
            "field instead.");
  const std::vector<std::uint8_t> pixels = draw_output(output);
  pelmora_pictures::check_picture("folder_panel_dialog_unavailable.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_folder_panel_image_test
