// The action replay panel as a player sees it: the panel of a live match whose last action may be
// reviewed, with a boundary replay requested, two saved replays in the drop-down and the outcome of
// the last save under the buttons, laid out headless into a paint list, drawn by the renderer at
// 640 x 360 under Xvfb and read back. The picture is written to the build's test-picture folder for a
// person to look at and compared with its committed reference in pelmora/tests/data within a small
// tolerance. After a deliberate change of the panel's look, look at the new picture and write it as
// the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='ActionReplayPanelImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/action_replay_panel/action_replay_panel.h"
#include "zk/render/renderer.h"
#include "zk/runtime/match_runtime.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_action_replay_panel_image_test {
namespace {

constexpr std::uint32_t kPanelWidth = 640;
constexpr std::uint32_t kPanelHeight = 360;

// A live match whose last completed action may be reviewed and whose current action may be
// replayed at its boundary, with the request pending.
class PanelPictureRuntime final : public runtime::MatchRuntime {
 public:
  [[nodiscard]] std::shared_ptr<const runtime::ActionReplayStatus> action_replay_state() const override {
    runtime::ActionReplayStatus status;
    status.message = "Replay requested for this action's settled boundary.";
    status.can_replay_now = true;
    status.boundary_request_available = true;
    status.boundary_requested = true;
    return std::make_shared<const runtime::ActionReplayStatus>(status);
  }
};

class PanelPictureServices final : public action_replay_panel::ReplayPanelServices {
 public:
  void refresh_gameplay_input() override {}
  void step_music_playlist() override {}
  [[nodiscard]] std::uint64_t wall_milliseconds() const override { return 1'700'000'000'000; }
};

class ActionReplayPanelImageTest : public render::testing::GlTest {};

TEST_F(ActionReplayPanelImageTest, TheLivePanelWithSavedReplays) {
  testkit::GameFolder folder;
  folder.add_file("user/replays/replay-1700000000000-s7-0001.zkreplay", "replay");
  folder.set_modified("user/replays/replay-1700000000000-s7-0001.zkreplay", 2'000'000'000);
  folder.add_file("user/replays/replay-1600000000000-s7-0000.zkreplay", "replay");
  folder.set_modified("user/replays/replay-1600000000000-s7-0000.zkreplay", 1'000'000'000);
  PanelPictureRuntime match;
  PanelPictureServices services;
  action_replay_panel::ReplayPanelDesktop desktop;
  desktop.match = &match;
  desktop.services = &services;
  desktop.user_data_folder = folder.root() + "/user";
  desktop.saved_replays.status_line = "Saved replay: replay-1700000000000-s7-0001.zkreplay";
  const ui::Rect region{{16.0F, 16.0F}, {624.0F, 344.0F}};
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) { static_cast<void>(action_replay_panel::action_replay_panel(desktop, ui, region)); },
      {static_cast<float>(kPanelWidth), static_cast<float>(kPanelHeight)});
  (void)harness.frame();
  const ui::FrameOutput& output = harness.frame();
  ASSERT_NE(harness.find_node(ui::Role::Button, "Review completed action"), nullptr);

  auto renderer = render::create_native_renderer(false);
  ASSERT_TRUE(renderer.has_value()) << renderer.error();
  const pelmora_pictures::PictureTarget target(kPanelWidth, kPanelHeight);
  const std::vector<std::uint8_t> pixels =
      pelmora_pictures::draw_frame_output(**renderer, target, output, kPanelWidth, kPanelHeight);

  pelmora_pictures::check_picture("action_replay_panel.png", kPanelWidth, kPanelHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_action_replay_panel_image_test
