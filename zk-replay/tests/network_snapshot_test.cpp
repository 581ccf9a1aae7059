// The rules digest peers compare, the team controllers and the kept configuration projection.
#include <gtest/gtest.h>

#include "runtime_test_support.h"
#include "projection_test_support.h"
#include "zk/replay/network_snapshot.h"
#include "zk/replay/runtime_projection.h"

namespace zk::replay {
namespace {

// Compares rules digests before and after one changed setting, reads the controllers of a match
// with and without a computer team, and captures runtime snapshots with and without a cache. The
// snapshot test sets its captures against the named projection, so the cache may change how often
// the configuration is projected but not one byte of the result.
TEST(RulesDigest, DifferentRulesGiveDifferentDigests) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  configuration::MatchConfiguration rules = engine->configuration;
  const Sha256Digest same = rules_digest(rules);
  EXPECT_EQ(rules_digest(engine->configuration), same);
  struct Change {
    const char* name;
    void (*apply)(configuration::MatchConfiguration&);
  };
  // Each entry changes one setting; the flag is flipped rather than set, so it differs whatever
  // value the recipe gave.
  const Change changes[] = {
      {"turn seconds", [](configuration::MatchConfiguration& c) { c.turn_seconds += 5; }},
      {"gravity", [](configuration::MatchConfiguration& c) { c.gravity += 1; }},
      {"sudden death", [](configuration::MatchConfiguration& c) { c.round_seconds += 60; }},
      {"initial inventory", [](configuration::MatchConfiguration& c) { c.initial_inventory[0][1] += 1; }},
      {"dud mines", [](configuration::MatchConfiguration& c) { c.dud_mines = !c.dud_mines; }},
  };
  for (const Change& change : changes) {
    // Each change starts from a fresh copy, so a digest differs because of that one setting and
    // not an earlier one.
    configuration::MatchConfiguration other = rules;
    change.apply(other);
    EXPECT_NE(rules_digest(other), same) << change.name;
  }
}

TEST(TeamControllers, HumanTeamsAreAbsentAndComputerTeamsCarryTheirLevel) {
  auto engine = test::even_engine(3, 1);
  ASSERT_TRUE(engine);
  EXPECT_EQ(team_controllers(*engine), std::vector<TeamController>(3));
  auto cpu = std::make_shared<configuration::CpuSettings>();
  // The entry goes to index 1, so level 60 must come out at index 1 while index 0 stays absent.
  cpu->teams[1] = configuration::CpuTeamEntry{1, 60};
  engine->configuration.cpu =
      configuration::SharedCpuSettings(std::shared_ptr<const configuration::CpuSettings>(cpu));
  const std::vector<TeamController> controllers = team_controllers(*engine);
  ASSERT_EQ(controllers.size(), 3u);
  EXPECT_FALSE(controllers[0].present);
  EXPECT_EQ(controllers[1], (TeamController{true, 60}));
}

TEST(RuntimeSnapshot, AKeptProjectionIsBuiltOnceAndAMissingOneEveryTime) {
  runtime::testing::TestMatch match(runtime::testing::armed_recipe(2), false);
  const runtime::MatchRuntimeState& state = match.state();
  auto named = project_runtime_state(state, nullptr);
  ASSERT_TRUE(named.has_value()) << named.error();

  // An engaged optional means the cache is kept: after two captures its count of configuration
  // projections is still 1.
  std::optional<ReplayCache> kept = ReplayCache{};
  auto first = capture_runtime_snapshot(state, kept);
  auto second = capture_runtime_snapshot(state, kept);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(kept->configuration_projections, 1u);
  EXPECT_EQ(kept->last_length, first->size());
  // The runtime's fields follow the engine record.
  EXPECT_EQ(*first, named->buffer);
  EXPECT_GT(first->size(), test::named(*state.engine).buffer.size());

  reset_snapshot_cache(kept);
  EXPECT_FALSE(kept.has_value());
  auto third = capture_runtime_snapshot(state, kept);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(*third, *first);
  // Capturing with an empty optional must not fill it, or a reset cache would come back by itself.
  EXPECT_FALSE(kept.has_value());
}

}  // namespace
}  // namespace zk::replay
