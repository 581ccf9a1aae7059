// Determinism golden of a prepared match: a hotseat setup of two teams of three tumbets is prepared
// from the fixture game folder on the "zk-match-prepare" worker, and the engine built from it runs
// 2,000 ticks with the match's production tick services while the tumbet whose turn it is walks both
// ways and jumps. The engine's digest after the script must match the committed value in every
// build type.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "preparation_fixture.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/scripted_commands.h"
#include "zk/preparation/preparation_worker.h"

namespace zk::preparation {
namespace {

constexpr std::uint64_t kPreparedMatchDigest = 0xf784822ef1127124ull;
constexpr int kTicks = 2000;

// The script of every 1,000 ticks: ranges of ticks in which the turn's tumbet gets a control code.
struct ScriptStep {
  int from = 0;
  int to = 0;  // excluded
  std::uint32_t code = 0;
};
constexpr std::array<ScriptStep, 4> kScript{{
    {100, 140, 1024},  // walk right
    {160, 161, 1029},  // jump
    {300, 330, 1023},  // walk left
    {400, 401, 1030},  // backflip
}};

std::optional<std::uint32_t> scripted_code(int tick) {
  const int t = tick % 1000;
  for (const ScriptStep& step : kScript) {
    if (t >= step.from && t < step.to) return step.code;
  }
  return std::nullopt;
}

struct Played {
  std::uint64_t digest = 0;  // after the last tick
  int inputs = 0;
};

void play(Played& run) {
  test::PreparationFolder folder;
  auto worker =
      MatchPreparationWorker::start(test::hotseat_inputs(folder), std::make_shared<PreparationCache>());
  ASSERT_TRUE(worker.has_value()) << worker.error();
  PreparationResult prepared = worker->wait();
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  engine::MatchEngine& engine = prepared->engine();
  std::uint8_t carry = 0;
  for (int t = 0; t < kTicks; ++t) {
    std::vector<engine::MatchCommand> commands;
    const auto code = scripted_code(t);
    if (const auto slot = match_testkit::turn_owner_slot(engine.turn); code && slot) {
      commands.push_back(match_testkit::control_command(*code, *slot));
      ++run.inputs;
    }
    auto output = engine::advance_match_tick(engine, commands, carry, prepared->tick_services());
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    carry = output->marks.carry;
  }
  run.digest = match_testkit::engine_digest(engine).whole;
}

TEST(PreparedMatchGolden, TwoTeamsFromTheFixtureFolder) {
  Played first;
  ASSERT_NO_FATAL_FAILURE(play(first));
  EXPECT_GT(first.inputs, 100);
  EXPECT_EQ(first.digest, kPreparedMatchDigest) << std::hex << "0x" << first.digest;
}

}  // namespace
}  // namespace zk::preparation
