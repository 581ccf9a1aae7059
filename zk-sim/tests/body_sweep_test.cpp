// The shared sweep pass with a probe that records where it was asked: the walk along the major
// axis, the minor-axis probes, moves inside one pixel, and the stop positions.
#include "zk/sim/body_sweep.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "zk/sim/fixed_point.h"

namespace zk::sim {
namespace {

constexpr std::int32_t bsw_px(std::int32_t v) {
  return v * 65536;
}

class BswProbe final : public BodyProbe {
 public:
  std::set<std::pair<std::int32_t, std::int32_t>> solid;  // whole pixels
  std::vector<std::pair<std::int32_t, std::int32_t>> asked;
  bool fail = false;
  BodyProbeAnswer probe_at(std::int32_t x, std::int32_t y) override {
    asked.emplace_back(x, y);
    if (fail) return BodyProbeAnswer::Failed;
    return solid.contains({x >> 16, y >> 16}) ? BodyProbeAnswer::Contact : BodyProbeAnswer::Free;
  }
};

TEST(BodySweepPass, AMoveInsideOnePixelProbesNothing) {
  BswProbe probe;
  std::int32_t x = bsw_px(5) + 0x1000;
  std::int32_t y = bsw_px(5) + 0x1000;
  const auto r = sweep_body_pass(probe, x, y, 0x8000, 0x8000, 0x10000);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(r->has_value());
  EXPECT_TRUE(probe.asked.empty());
  EXPECT_EQ(x, bsw_px(5) + 0x9000);
  EXPECT_EQ(y, bsw_px(5) + 0x9000);
}

TEST(BodySweepPass, AnExactDiagonalWalksAlongX) {
  BswProbe probe;
  std::int32_t x = bsw_px(10);
  std::int32_t y = bsw_px(10);
  ASSERT_TRUE(sweep_body_pass(probe, x, y, bsw_px(2), bsw_px(2), 0x10000).has_value());
  // Major x: (11, 10), then the minor step to (11, 11); (12, 11), then (12, 12).
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
      {bsw_px(11), bsw_px(10)}, {bsw_px(11), bsw_px(11)}, {bsw_px(12), bsw_px(11)}, {bsw_px(12), bsw_px(12)}};
  EXPECT_EQ(probe.asked, expected);
  EXPECT_EQ(x, bsw_px(12));
  EXPECT_EQ(y, bsw_px(12));
}

TEST(BodySweepPass, MajorAndMinorContactsStopAtTheFarEdgeOfTheLastFreePixel) {
  {
    BswProbe probe;
    probe.solid.insert({13, 10});
    std::int32_t x = bsw_px(10) + 0x8000;
    std::int32_t y = bsw_px(10) + 0x8000;
    const auto r = sweep_body_pass(probe, x, y, bsw_px(5), 0, 0x10000);
    ASSERT_TRUE(r.has_value() && r->has_value());
    EXPECT_EQ(**r, (BodySweepStop{2, static_cast<std::uint32_t>((bsw_px(2) - 0x8000) * std::int64_t{65536} /
                                                                bsw_px(5))}));
    EXPECT_EQ(x, bsw_px(12) + 0xFFFF);
    EXPECT_EQ(y, bsw_px(10) + 0x8000);
  }
  {
    // Moving mostly left and a little up: the minor (y) step into the solid pixel is a ceiling.
    BswProbe probe;
    probe.solid.insert({9, 9});
    std::int32_t x = bsw_px(10) + 0x8000;
    std::int32_t y = bsw_px(10);
    const auto r = sweep_body_pass(probe, x, y, -bsw_px(4), -bsw_px(2), 0x10000);
    ASSERT_TRUE(r.has_value() && r->has_value());
    EXPECT_EQ((*r)->edge, 1u);
    EXPECT_EQ(y, bsw_px(10));
    EXPECT_EQ(x, bsw_px(9));
  }
}

TEST(BodySweepPass, FailuresAreReported) {
  BswProbe probe;
  probe.fail = true;
  std::int32_t x = 0;
  std::int32_t y = 0;
  EXPECT_EQ(sweep_body_pass(probe, x, y, bsw_px(3), 0, 0x10000).error(), BodySweepFailure::ContactQuery);
  std::int32_t far = 0x7FFF0000;
  EXPECT_EQ(sweep_body_pass(probe, far, y, bsw_px(2), 0, 0x10000).error(),
            BodySweepFailure::PositionOverflow);
}

}  // namespace
}  // namespace zk::sim
