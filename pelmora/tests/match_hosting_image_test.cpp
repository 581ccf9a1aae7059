// The running match as the match host shows it in the immersive view: the fixture's hotseat match,
// prepared by the preparation worker and installed as the desktop's running match, is driven frame
// by frame through the match host until a fixed tick, with the captions of the comfort choices on
// and one sound caption in the match's log; once as this desktop plays the turn, once as a network
// match's member sees it while another machine plays it. The last frame is drawn by the renderer at
// 1280 x 720 under Xvfb and compared with its committed picture in pelmora/tests/data (written to
// the build's test-picture folder for a person to look at).
//
// After a change of what the host or the match presentation draws, look at the new picture and
// write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='MatchHostingImage*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosted_match_fixture.h"
#include "picture_check.h"
#include "running_match_fixture.h"
#include "shell_arrangement.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/match_hosting/running_match.h"
#include "zk/render/renderer.h"
#include "zk/runtime/match_step.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_match_hosting_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
// The tick the picture is taken at: the first turn's tumbet stands ready on the ground.
constexpr std::uint64_t kShownTick = 150;
// How many frames the test waits for that tick at most.
constexpr int kFrameLimit = 3'000;

class MatchHostingImageTest : public pelmora_pictures::PictureTest {
 protected:
  MatchHostingImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    replays_ = std::make_unique<match_hosting::ReplayHosting>(*desktop_, std::nullopt);
    harness_ = picture_harness([this](ui::Ui& ui) { page(ui); });
    auto session = match_hosting::test::install_fixture_match(*desktop_, folder_, held_);
    ASSERT_TRUE(session.has_value()) << session.error();
    shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
    shell::testing::arrange_comfort_display(*desktop_).comfort.captions = 1;
  }
  void TearDown() override {
    harness_.reset();
    desktop_.reset();
  }

  void page(ui::Ui& ui) {
    frontend_settings::publish_comfort_choice(ui.context(), desktop_->comfort_display());
    if (drive_) match_hosting::drive_running_match(*desktop_, ui.context(), end_services_);
    drive_ = false;
    match_hosting::host_match_frame(*desktop_, ui, pages_, *replays_);
  }

  // One 60 Hz frame of the desktop; its texture changes reach the renderer.
  const ui::FrameOutput& frame() {
    for (const auto& held : held_) held->clock.advance(match_hosting::test::kFrame);
    drive_ = true;
    return harness_->frame();
  }

  // The match driven to the pictured tick, with one sound caption in its log.
  void reach_shown_tick() {
    for (int f = 0; f < kFrameLimit && tick() < kShownTick; ++f)
      pelmora_pictures::apply_frame_textures(*renderer_, frame());
    ASSERT_EQ(tick(), kShownTick);
    shell::CommittedSoundCaption caption;
    caption.text = "World Sound explosion";
    shell::testing::arrange_match_fields(*desktop_).running_match->caption_log.add_sound(caption);
  }

  [[nodiscard]] std::uint64_t tick() const {
    const auto& owner = dynamic_cast<const action_replay::ActionReplayOwner&>(*desktop_->match_runtime());
    return runtime::engine_next_tick(*owner.live().state().engine);
  }

  preparation::test::PreparationFolder folder_{view_assembly::test::shown_theme_data()};
  std::vector<std::unique_ptr<match_hosting::test::AssembledMatch>> held_;
  std::unique_ptr<shell::DesktopState> desktop_;
  match_hosting::MatchHostPages pages_;
  match_hosting::MatchEndServices end_services_;
  std::unique_ptr<match_hosting::ReplayHosting> replays_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  bool drive_ = false;
};

TEST_F(MatchHostingImageTest, TheImmersiveViewAtAFixedTick) {
  ASSERT_NO_FATAL_FAILURE(reach_shown_tick());
  // The drive is held for the pictured frame, so that it shows the tick it was taken at.
  const ui::FrameOutput& output = harness_->frame();
  const std::vector<std::uint8_t> pixels = draw_output(output);
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  pelmora_pictures::check_picture("match_hosting_immersive.png", kWidth, kHeight, pixels);
}

// The same frame as a member of a network match whose turn it is not sees it: the record of the turn
// says that another machine's player plays it, and the line saying whose turn it is stands centred
// at the top, the captions below it.
TEST_F(MatchHostingImageTest, TheImmersiveViewOfAMemberWaitingForItsTurn) {
  ASSERT_NO_FATAL_FAILURE(reach_shown_tick());
  std::shared_ptr<const runtime::TurnHud>& shown =
      shell::testing::arrange_match_fields(*desktop_).running_match->last_hud_snapshot;
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->turn_holder.has_value());
  auto waiting = std::make_shared<runtime::TurnHud>(*shown);
  waiting->turn_holder->local = false;
  waiting->turn_holder->player = 2;
  shown = waiting;
  const ui::FrameOutput& output = harness_->frame();
  const std::vector<std::uint8_t> pixels = draw_output(output);
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  pelmora_pictures::check_picture("match_hosting_immersive_waiting.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_match_hosting_image_test
