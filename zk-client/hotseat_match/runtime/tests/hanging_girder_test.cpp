// A Girder fired by a tumbet that hangs from the rope or a Bungee's cord, through the runtime of a running
// match: placed at a free point of the air within reach, it goes in on the tick of the Fire while the tumbet
// is on its rope and becomes solid terrain, and spends one unit of its stock; the tumbet on the rope hangs on
// through the retreat that follows. A Fire without a place that fits places nothing and spends nothing. No
// tick fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kHgRopeCode = 29;
constexpr std::uint8_t kHgBungeeCode = 30;
constexpr std::uint8_t kHgGirderCode = testing::kGirderWeaponCode;
constexpr std::int32_t kHgWhole = 65536;
constexpr int kHgRunTicks = 300;
// Longer than the test match's retreat time.
constexpr int kHgRetreatTicks = 1000;

// A played turn whose match has the girder bank, as the match preparation builds it.
struct HangingGirderMatch : testing::PlayedTurn {
  HangingGirderMatch()
      : PlayedTurn(testing::stocked_recipe({{kHgRopeCode, 2}, {kHgBungeeCode, 2}, {kHgGirderCode, 2}})) {
    // The match preparation records the Bungee's movement sprites for every tumbet; the test match
    // is built without that step.
    EXPECT_TRUE(sim::ensure_mobility_profile(sprites, engine().actors.edit(slot).metadata, kHgBungeeCode)
                    .has_value());
    factory::TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    bank_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    bank_services = std::make_unique<factory::EngineTickServices>(footprints, sprites, *bank_turns,
                                                                  girders.stamper.get());
    state().services.tick = bank_services.get();
  }
  ~HangingGirderMatch() { state().services.tick = tick_services.get(); }

  [[nodiscard]] bool solid(std::int32_t x, std::int32_t y) {
    return sim::plane_bit_at(terrain_source::terrain_layout_view(engine().terrain).plane, x, y);
  }
  [[nodiscard]] bool box_clear(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    for (std::int32_t y = top; y < top + height; ++y) {
      for (std::int32_t x = left; x < left + width; ++x) {
        if (solid(x, y)) return false;
      }
    }
    return true;
  }
  // A target below or beside the hanging tumbet, away from its hold, that the target cursor takes for
  // a short girder.
  [[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>> girder_target() {
    const std::int32_t tx = tumbet().x / kHgWhole;
    const std::int32_t ty = tumbet().y / kHgWhole;
    for (const std::int32_t dy : {120, 160, 200, 240, 80, 40, 0}) {
      for (const std::int32_t dx : {0, 40, -40, 80, -80, 120, -120, 160, -160}) {
        const std::int32_t x = tx + dx;
        const std::int32_t y = ty + dy;
        if (x - 40 < 0 || y - 20 < 0 || x + 40 > 1920 || y + 20 > 696) continue;
        if (!box_clear(x - 34, y - 14, 68, 28)) continue;
        const TargetChoice target{engine_next_tick(engine()), state().epoch, engine().turn.owner_team,
                                  engine().turn.owner_member, x * kHgWhole,  y * kHgWhole};
        if (validate_target_choice(state(), target)) return std::pair{x, y};
      }
    }
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, base::TextError> choose(std::int32_t x, std::int32_t y) {
    const TargetChoice target{engine_next_tick(engine()), state().epoch, engine().turn.owner_team,
                              engine().turn.owner_member, x * kHgWhole,  y * kHgWhole};
    return admit_target_choice(state(), target);
  }
  [[nodiscard]] std::expected<void, base::TextError> fire() {
    const auto fired = runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    if (!fired) return std::unexpected(fired.error());
    return {};
  }

  testing::TestGirderBank girders;
  std::unique_ptr<factory::EngineTurnSettlement> bank_turns;
  std::unique_ptr<factory::EngineTickServices> bank_services;
};

class HangingGirderFromTheHold : public ::testing::TestWithParam<bool> {};

TEST_P(HangingGirderFromTheHold, TheGirderBecomesTerrainAndSpendsOneUnit) {
  const bool rope = GetParam();
  HangingGirderMatch m;
  if (rope) {
    ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kHgRopeCode));
  } else {
    ASSERT_NO_FATAL_FAILURE(m.hang_from_bungee(kHgBungeeCode));
  }
  const MovementMode hold = m.tumbet().mode;
  ASSERT_NO_FATAL_FAILURE(m.hold(kHgGirderCode));
  const auto target = m.girder_target();
  ASSERT_TRUE(target.has_value());
  const auto [x, y] = *target;
  ASSERT_TRUE(m.choose(x, y).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t stock = m.stock(kHgGirderCode);
  ASSERT_FALSE(m.solid(x, y));
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());

  // The girder goes in on the tick of the Fire; the tumbet is on its hold when it does.
  EXPECT_EQ(m.tumbet().mode, hold) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.stock(kHgGirderCode), stock - 1);
  EXPECT_EQ(m.controls().exit.exit_word, 0u);
  ASSERT_NO_FATAL_FAILURE(m.run(3));
  EXPECT_TRUE(m.solid(x, y));
  ASSERT_NO_FATAL_FAILURE(m.run(kHgRunTicks));
  EXPECT_EQ(m.stock(kHgGirderCode), stock - 1);
  EXPECT_TRUE(m.solid(x, y));
}

INSTANTIATE_TEST_SUITE_P(RopeOrBungee, HangingGirderFromTheHold, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                           return std::string(param_info.param ? "Rope" : "Bungee");
                         });

// The Girder is the turn's shot: the retreat starts, and the tumbet keeps to its rope through it (its
// turn is still its own) until the turn is over and it lets go.
TEST(HangingGirder, TheTumbetHangsOnThroughItsRetreatAndLetsGoWhenTheTurnIsOver) {
  HangingGirderMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kHgRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHgGirderCode));
  const auto target = m.girder_target();
  ASSERT_TRUE(target.has_value());
  ASSERT_TRUE(m.choose(target->first, target->second).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.engine().turn.phase, sim::TurnPhase::Retreat);

  int retreat_ticks = 0;
  for (; retreat_ticks < kHgRetreatTicks && m.engine().turn.phase == sim::TurnPhase::Retreat;
       ++retreat_ticks) {
    ASSERT_EQ(m.tumbet().mode, MovementMode::kMobilityPose)
        << "tick " << retreat_ticks << " of the retreat: " << sim::mode_code(m.tumbet().mode);
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_GT(retreat_ticks, 10);
  ASSERT_NE(m.engine().turn.phase, sim::TurnPhase::Retreat);
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  EXPECT_NE(m.tumbet().mode, MovementMode::kMobilityPose) << sim::mode_code(m.tumbet().mode);
  ASSERT_NO_FATAL_FAILURE(m.run(kHgRunTicks));
}

TEST(HangingGirder, AGirderWithoutAPlaceThatFitsPlacesNothingAndSpendsNothing) {
  HangingGirderMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(kHgRopeCode));
  ASSERT_NO_FATAL_FAILURE(m.hold(kHgGirderCode));
  const std::int32_t stock = m.stock(kHgGirderCode);
  // No target is chosen: the Fire reaches the tick and finds no placement.
  ASSERT_TRUE(
      admit_command_checked(m.state(), RuntimeCommand::gameplay(GameplayKind::kStartCharge), std::nullopt)
          .has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.controls().exit.exit_word, 0u);
  EXPECT_EQ(m.tumbet().mode, MovementMode::kMobilityPose);
  ASSERT_NO_FATAL_FAILURE(m.run(50));
  EXPECT_EQ(m.stock(kHgGirderCode), stock);
}

}  // namespace
}  // namespace zk::runtime
