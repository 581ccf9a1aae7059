// The full-window network match as the host sees it once a member has left: a host and a member
// played over the in-memory network by the network match rig, the member removed from the host's
// session, and the host's frame drawn as the desktop's full-window view draws it (the match view with
// the match's own sentence in its box, then the line saying whose turn it is) by the renderer under
// Xvfb at 1280 x 800, at the smallest and the largest text size of the comfort settings, and compared
// with the committed references in pelmora/tests/data. After a change of the notices' look, look at
// the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network_match_fixture.h"
#include "picture_check.h"
#include "zk/match_hosting/match_host.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_session/session_operations.h"
#include "zk/presentation/match_frame.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/runtime_command.h"
#include "zk/runtime/turn_hud.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_network_match {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;
constexpr int kFrameBound = 200;
// A turn's end and the next turn's start take at most this many frames.
constexpr int kTurnFrameBound = 3'000;
constexpr platform::Duration kFrame = platform::Duration::from_millis(16);
constexpr std::string_view kLeft = "Player 2 left the match; their teams surrender on their turns.";

class NetworkMatchNoticesImageTest : public pelmora_pictures::PictureTest {
 protected:
  NetworkMatchNoticesImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  // The host's match at its first turn with the member removed from its session, presented as the
  // full-window view presents it.
  void start() {
    auto opened = network_match::test::NetworkMatchRig::open_at_first_turn(
        0, false, network_match::test::shown_match_data(), true);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    rig_ = *std::move(opened);
    host_ = rig_->take_runtime(0);
    host_->restart_presentation_clock(runtime::PresentationClockHandle{});
    harness_ = picture_harness([this](ui::Ui& ui) {
      const ui::Rect area = ui.max_rect();
      host_->present_frame(ui);
      const std::shared_ptr<const runtime::TurnHud> hud = host_->hud_snapshot();
      static_cast<void>(match_hosting::turn_holder_line(ui, area, hud.get(), &comfort_));
    });
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(network_session::remove_participant(host_->session(), net::PeerId{2}).has_value());
    for (int i = 0; i < kFrameBound && host_->status_line() != kLeft; ++i) frame();
    ASSERT_EQ(host_->status_line(), kLeft);
    // The host ends its turn: the next is the departed player's team's, which the host's desktop
    // does not play, so the line of whose turn it is shows over the match while its box says who left.
    if (host_->local_turn()) {
      runtime::GameplayAction skip{runtime::GameplayKind::kSkipTurn};
      ASSERT_TRUE(host_->submit_gameplay_action(skip).has_value());
    }
    const auto waiting = [&] {
      const std::shared_ptr<const runtime::TurnHud> hud = host_->hud_snapshot();
      return runtime::waiting_turn_text(hud.get()).has_value();
    };
    for (int i = 0; i < kTurnFrameBound && !waiting(); ++i) frame();
    ASSERT_TRUE(waiting()) << "the departed player's team holds the turn";
    ASSERT_EQ(host_->status_line(), kLeft);
  }

  // One frame of the host: its clock moves on, its match advances, its view is presented and the
  // frame's texture changes reach the renderer as the program's frames hand them over.
  void frame() {
    rig_->rig().clock().advance(kFrame);
    host_->advance(deadline_);
    pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
  }

  // The frame drawn, after checking that the match's box says who left and stands clear of the line
  // of whose turn it is.
  std::vector<std::uint8_t> checked_picture() {
    const ui::FrameOutput& output = harness_->frame();
    EXPECT_EQ(host_->frame_failure(), "");
    const ui::AccessNode* box = harness_->node(ui::widget_id_from_key(network_match::kMatchStatusKey));
    EXPECT_NE(box, nullptr);
    if (box == nullptr) return {};
    EXPECT_EQ(box->value, std::optional<std::string>(std::string(kLeft)));
    // Bounds are min x, min y, max x, max y.
    const ui::AccessNode* turn = harness_->node(ui::widget_id_from_key(match_hosting::kTurnHolderKey));
    EXPECT_TRUE(box->bounds.has_value());
    EXPECT_NE(turn, nullptr);
    if (turn != nullptr && turn->bounds && box->bounds) {
      EXPECT_GE((*box->bounds)[1], (*turn->bounds)[3]) << "the match's box starts below the turn line";
    }
    return draw_output(output);
  }

  std::unique_ptr<network_match::test::NetworkMatchRig> rig_;
  std::unique_ptr<network_match::NetworkMatchRuntime> host_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  runtime::RepaintDeadline deadline_;
  presentation::ComfortChoice comfort_{};
};

TEST_F(NetworkMatchNoticesImageTest, AMemberWhoLeftIsNamedInTheFullWindowMatch) {
  if (!surface_ready()) return;
  start();
  if (HasFatalFailure()) return;
  pelmora_pictures::check_picture("network_match_member_left.png", kWidth, kHeight, checked_picture());
}

// With the comfort settings' largest text the line of whose turn it is grows taller; the match's box
// still starts below it.
TEST_F(NetworkMatchNoticesImageTest, AMemberWhoLeftIsNamedBelowTheTurnLineInLargeText) {
  if (!surface_ready()) return;
  comfort_.text_percent = 200;
  start();
  if (HasFatalFailure()) return;
  pelmora_pictures::check_picture("network_match_member_left_large_text.png", kWidth, kHeight,
                                  checked_picture());
}

}  // namespace
}  // namespace zk::pelmora_network_match
