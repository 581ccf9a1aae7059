// The flow object as the desktop's owner keeps it: the start and the poll through its own state
// and the stand-in services.
#include "zk/hotseat/local_match_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hotseat_fixture.h"

namespace zk::hotseat {
namespace {

TEST(LocalMatchFlow, StartsAndPollsWithTheStandInServices) {
  test::HotseatDesktop d;
  LocalMatchFlow flow;
  flow.state().settings = d.hotseat.settings;
  flow.state().seed = d.hotseat.seed;
  flow.state().background_preparation = true;
  ASSERT_TRUE(flow.begin(*d.desktop).has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (flow.state().preparation && std::chrono::steady_clock::now() < deadline) {
    flow.poll(*d.desktop, nullptr);
    if (flow.state().preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->match_status();
  EXPECT_NE(d.desktop->match_runtime(), nullptr);
  EXPECT_FALSE(d.desktop->match_fields().last_seed_text.empty());
}

}  // namespace
}  // namespace zk::hotseat
