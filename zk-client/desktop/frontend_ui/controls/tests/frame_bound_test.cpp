// Once-per-frame work and pass stamps over frames of two passes.
#include "zk/frontend_controls/frame_bound.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_root_frame.h"
#include "zk/ui/context.h"

namespace zk::frontend_controls {
namespace {

using testing::PassInfo;
using testing::TestRootFrame;

TEST(FrameBound, DutiesRunOncePerFrameAndRecordsCountOnlyInTheirPass) {
  std::vector<PassStamp> passes;
  int counted = 0;
  int records_seen = 0;
  PassRecord<int> record;
  std::optional<std::uint64_t> last_frame;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo& pass) {
    passes.push_back(pass);
    if (first_call_this_frame(ui.context(), ui::widget_id_from_key("bench-count"))) ++counted;
    if (record.current(pass)) ++records_seen;
    record = PassRecord<int>{pass, 7};
    if (record.current(current_pass(ui.context()))) ++records_seen;
    // Every frame asks for a second pass, as a layout that changed would.
    if (last_frame != pass.frame) ui::request_another_pass(ui.context());
    last_frame = pass.frame;
  });
  host.frames(3);
  EXPECT_EQ(host.duties_run(), 3);
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(host.passes_drawn(), static_cast<int>(passes.size()));
  ASSERT_GE(passes.size(), 6U) << "two passes a frame";
  EXPECT_EQ(passes[0].frame, passes[1].frame);
  EXPECT_NE(passes[0].pass, passes[1].pass);
  // A record written in a pass counts in that pass only, never in the next one.
  EXPECT_EQ(records_seen, static_cast<int>(passes.size()));
}

}  // namespace
}  // namespace zk::frontend_controls
