// Determinism golden of a prepared match: a hotseat setup of two teams of three tumbets is prepared
// from the fixture game folder on the "zk-match-prepare" worker, and the engine built from it runs
// 2,000 ticks with the match's production tick services while the tumbet whose turn it is walks both
// ways and jumps. The engine's digest after the script must match the committed value in every
// build type.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "zk/testkit/scheme_writer.h"

namespace zk::preparation {
namespace {

constexpr std::uint64_t kPreparedMatchDigest = 0x25d9d8a9153a35e7ull;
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

// Turn-end crates: two teams of three tumbets play 20 turns of 15 seconds without a pause between
// them and without anyone touching a key, once with a crate chance of 100 and once with 0. Every
// crate that appears is a new record of the projectile table with its own appearance number; the
// turns end by their clock, so every settled turn end is one chance for a crate. With a chance of
// 100 a crate falls whenever the drop search finds open ground at least 64 pixels from every body:
// the first 15 turn ends drop one each, and then the crates already lying on the flat landscape,
// with the tumbets and the mines, leave no such spot in the 75 tries of some turn ends.
constexpr std::uint64_t kCratesEveryTurnDigest = 0x123fe84bd1eb0b85ull;
constexpr std::uint64_t kNoCratesDigest = 0x963a463217c70afcull;
constexpr std::uint64_t kCrateTurns = 20;
constexpr std::int32_t kShortestTurnSeconds = 15;
constexpr std::size_t kTurnTimeWord = 1;
constexpr std::size_t kBetweenTurnPauseWord = 21;
constexpr std::size_t kCrateChanceWord = 23;

struct CrateRun {
  std::uint64_t digest = 0;
  std::uint64_t turns = 0;
  std::vector<std::uint64_t> crates{};       // the appearance numbers of the crates seen, in order
  std::vector<std::uint64_t> crate_turns{};  // the turns started when each crate appeared
};

void play_crate_turns(std::int32_t crate_chance, CrateRun& run) {
  test::PreparationFolder folder;
  MatchPreparationInputs inputs = test::hotseat_inputs(folder);
  testkit::OptionWords words = testkit::default_option_words();
  words[kTurnTimeWord] = kShortestTurnSeconds;
  words[kBetweenTurnPauseWord] = 0;
  words[kCrateChanceWord] = crate_chance;
  ASSERT_NO_FATAL_FAILURE(
      start_order::test::set_option_scheme(inputs.setup, testkit::write_option_scheme(words)));
  auto worker = MatchPreparationWorker::start(inputs, std::make_shared<PreparationCache>());
  ASSERT_TRUE(worker.has_value()) << worker.error();
  PreparationResult prepared = worker->wait();
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  engine::MatchEngine& engine = prepared->engine();
  std::uint8_t carry = 0;
  // Each turn takes its 750 ticks and the few in which the field settles; the limit only stops a
  // match that stopped handing its turns on.
  for (int t = 0; t < 40'000 && engine.turn.turns_started <= kCrateTurns; ++t) {
    auto output = engine::advance_match_tick(engine, {}, carry, prepared->tick_services());
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    carry = output->marks.carry;
    for (const engine::ProjectileRecord& record : engine.projectile) {
      if (record.vacant() || record.world.present != static_cast<std::int32_t>(engine::WorldKind::kCrate))
        continue;
      if (std::find(run.crates.begin(), run.crates.end(), record.order) != run.crates.end()) continue;
      run.crates.push_back(record.order);
      run.crate_turns.push_back(engine.turn.turns_started);
    }
  }
  run.turns = engine.turn.turns_started;
  run.digest = match_testkit::engine_digest(engine).whole;
}

TEST(TurnEndCratesGolden, ACrateChanceOf100DropsACrateAtTheTurnEndsWithRoom) {
  CrateRun run;
  ASSERT_NO_FATAL_FAILURE(play_crate_turns(100, run));
  ASSERT_GT(run.turns, kCrateTurns);
  // Each crate fell at the end of turn n, before turn n + 1 started: none before the first turn
  // ended, and never two at one turn end.
  const std::vector<std::uint64_t> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 20};
  EXPECT_EQ(run.crate_turns, expected);
  EXPECT_EQ(run.digest, kCratesEveryTurnDigest) << std::hex << "0x" << run.digest;
}

TEST(TurnEndCratesGolden, ACrateChanceOf0DropsNone) {
  CrateRun run;
  ASSERT_NO_FATAL_FAILURE(play_crate_turns(0, run));
  ASSERT_GT(run.turns, kCrateTurns);
  EXPECT_TRUE(run.crates.empty());
  EXPECT_EQ(run.digest, kNoCratesDigest) << std::hex << "0x" << run.digest;
}

TEST(PreparedMatchGolden, TwoTeamsFromTheFixtureFolder) {
  Played first;
  ASSERT_NO_FATAL_FAILURE(play(first));
  EXPECT_GT(first.inputs, 100);
  EXPECT_EQ(first.digest, kPreparedMatchDigest) << std::hex << "0x" << first.digest;
}

}  // namespace
}  // namespace zk::preparation
