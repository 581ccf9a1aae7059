// The pacing rules: the host's byte for a lag and the member's lead adjustment after a byte.
#include <gtest/gtest.h>

#include "zk/session_pacing/pacing.h"

namespace zk::session_pacing {
namespace {

TEST(SessionPacing, TheHostsByteForALag) {
  struct Case {
    std::uint64_t lag;
    std::uint8_t flags;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {0, 0, 0},      {1, 0, std::nullopt}, {2, 0, 2},    {127, 0, 127},          {128, 0, 127},
      {300, 0, 127},  {5, 1, std::nullopt}, {5, 2, std::nullopt}, {300, 1, std::nullopt},
      {300, 2, 127},  {UINT64_MAX, 0, 127},
  };
  for (const Case& c : cases) EXPECT_EQ(pacing_byte_for_lag(c.lag, c.flags), c.byte) << c.lag << "/" << int(c.flags);
}

TEST(SessionPacing, TheMembersLeadAdjustmentStaysWithinItsBounds) {
  EXPECT_EQ(adjusted_input_lead(0, 255), 2);
  EXPECT_EQ(adjusted_input_lead(0, 128), 2);
  EXPECT_EQ(adjusted_input_lead(0, 0), 1);
  EXPECT_EQ(adjusted_input_lead(4, 1), 4);
  EXPECT_EQ(adjusted_input_lead(4, 31), 3);
  EXPECT_EQ(adjusted_input_lead(-32, 127), -32);
  EXPECT_EQ(adjusted_input_lead(31, 255), 32);
  EXPECT_EQ(adjusted_input_lead(INT64_MAX, 0), 32);
  std::int64_t lead = 5;
  for (int i = 0; i < 31; ++i) lead = adjusted_input_lead(lead, 0);
  EXPECT_EQ(lead, 32);
}

}  // namespace
}  // namespace zk::session_pacing
