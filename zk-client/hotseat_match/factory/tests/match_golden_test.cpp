// Determinism golden of a whole hotseat match: two teams of three tumbets on a generated landscape
// run 3,000 ticks with the production tick and turn services: the tumbet whose turn it is walks both
// ways and jumps, the turns end by timeout, and a draw is requested at the end. The engine's digest after the
// script must match the committed value in every build type, and two runs must agree all along (compared
// every 25 ticks).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "factory_test_support.h"
#include "production_services.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/local_requests.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/match_start.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kMatchDigest = 0x8728501a918e259aull;
constexpr int kTicks = 3000;
constexpr int kDrawTick = 2990;

// The movement input the script gives the turn's tumbet at a tick, or none.
std::optional<std::uint32_t> scripted_input(int tick) {
  const int t = tick % 2300;  // the same script in every turn (a turn and its retreat last 2,300 ticks)
  if (t >= 100 && t < 140) return 1024;  // walk right
  if (t == 160) return 1029;             // jump
  if (t >= 300 && t < 330) return 1023;  // walk left
  if (t == 400) return 1030;             // backflip
  return std::nullopt;
}

engine::MatchCommand control(std::uint32_t code, std::uint64_t slot) {
  engine::MatchCommand c =
      engine::MatchCommand::make(static_cast<std::uint8_t>(engine::CommandTag::Control), slot);
  for (std::size_t i = 0; i < 4; ++i) c.bytes[4 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return c;
}

struct Played {
  std::vector<std::uint64_t> digests;  // after every 25th tick and the last
  std::uint64_t turns_started = 0;
  std::uint8_t last_team = 0;
  int inputs = 0;
  std::int32_t moved = 0;  // how far the first turn's tumbet walked, whole pixels
};

void play(Played& run) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = start_match_engine(std::move(*prepared));
  test::ProductionServices production(*engine, test::tumbet_footprints());
  EngineTickServices& services = production.services;
  std::uint8_t carry = 0;
  std::int32_t start_x = 0;
  for (int t = 0; t < kTicks; ++t) {
    if (t == kDrawTick) {
      const auto draw = engine::request_draw(*engine);
      ASSERT_TRUE(draw.has_value()) << draw.error().message();
    }
    std::vector<engine::MatchCommand> commands;
    const sim::TurnRecord& turn = engine->turn;
    if (const auto input = scripted_input(t);
        input && turn.owner_present != 0 && turn.owner_team != 0 && turn.owner_member != 0) {
      const std::uint64_t slot = std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
      commands.push_back(control(*input, slot));
      ++run.inputs;
    }
    auto output = engine::advance_match_tick(*engine, commands, carry, services);
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    carry = output->marks.carry;
    if (t == 139 && turn.owner_team != 0 && turn.owner_member != 0) {
      const std::uint64_t slot = std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
      run.moved = (engine->actors[slot].movement.x - start_x) >> 16;
    }
    if (t == 99 && turn.owner_team != 0 && turn.owner_member != 0) {
      const std::uint64_t slot = std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
      start_x = engine->actors[slot].movement.x;
    }
    if (engine->turn.owner_team != run.last_team) {
      run.last_team = engine->turn.owner_team;
      ++run.turns_started;
    }
    if (t % 25 == 24 || t + 1 == kTicks) run.digests.push_back(match_testkit::engine_digest(*engine).whole);
  }
}

TEST(MatchGolden, TwoTeamsThroughTurnsEndedByTimeout) {
  Played first;
  ASSERT_NO_FATAL_FAILURE(play(first));
  Played second;
  ASSERT_NO_FATAL_FAILURE(play(second));
  EXPECT_EQ(first.digests, second.digests);
  // 45-second turns of 2,250 ticks: the first turn has ended and the other team plays.
  EXPECT_GE(first.turns_started, 2u);
  EXPECT_GT(first.inputs, 100);
  EXPECT_NE(first.moved, 0);
  EXPECT_EQ(first.digests.back(), kMatchDigest) << std::hex << "0x" << first.digests.back();
}

}  // namespace
}  // namespace zk::factory
