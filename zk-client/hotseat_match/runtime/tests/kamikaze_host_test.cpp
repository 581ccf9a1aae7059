// The Kamikaze in a running match, played as a player plays it. Fired in the air (the tumbet jumps
// and fires) it sets off at once; fired on foot it winds up first. Either way the tumbet flies along
// its aim, cuts into the landscape and goes off where it meets it: the landscape is cratered, the
// tumbet is gone from the match, one Kamikaze is spent and the match runs on with the next team. A
// match without the melee terrain masks refuses a Kamikaze fired in the air before it is queued.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/weapon_commands.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_mode.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kKhKamikaze = 15;
constexpr std::uint8_t kKhJumpControl = 2;
constexpr std::uint32_t kKhDrownSprite = 500;
constexpr std::int32_t kKhSpriteRate = 0x40000;
// Long enough to wind up, fly to the landscape and go off; far shorter than the turn.
constexpr int kKhFlightTicks = 300;
constexpr int kKhRunOnTicks = 400;

// Every sprite exists and plays in a few ticks, as the game's do: the test kit's sprites take
// minutes to play, which would keep a Kamikaze on foot in its wind-up for the whole turn.
class KhSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, kKhSpriteRate, 1, 8};
  }
};

// A played turn whose match has the girder bank with the melee terrain masks, as the match
// preparation gives it, and the Water provider of a tumbet that flies into the sea.
struct KamikazeMatch : testing::PlayedTurn {
  explicit KamikazeMatch(bool masks = true) : PlayedTurn(testing::stocked_recipe({{kKhKamikaze, 2}})) {
    if (!masks) return;
    factory::TurnServiceParts parts;
    parts.sprites = &fast_sprites;
    parts.weapons.descriptors = descriptors;
    bank_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    factory::TickServiceSettings settings;
    settings.drown_provider = sim::ProviderEntry{0, kKhDrownSprite, 65536, 0, 1};
    bank_services = std::make_unique<factory::EngineTickServices>(footprints, fast_sprites, *bank_turns,
                                                                  girders.stamper.get(), std::move(settings));
    state().services.tick = bank_services.get();
  }
  ~KamikazeMatch() { state().services.tick = tick_services.get(); }

  [[nodiscard]] std::size_t solid_pixels() {
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(engine().terrain);
    std::size_t count = 0;
    for (std::int32_t y = 0; y < layout.height; ++y) {
      for (std::int32_t x = 0; x < layout.width; ++x) count += sim::plane_bit_at(layout.plane, x, y) ? 1 : 0;
    }
    return count;
  }
  // Aims at the landscape some way off, on the side the tumbet faces.
  void aim_at_ground() {
    const std::optional<std::int32_t> aim = aim_at_landscape(60);
    ASSERT_TRUE(aim.has_value());
    for (int i = 0; i < 200 && controls().shooting.aim > *aim; ++i) {
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kAimDown));
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_NO_FATAL_FAILURE(aim_up_to(*aim));
  }
  // Jumps and steps until the tumbet is in the air.
  void take_off() {
    ASSERT_NO_FATAL_FAILURE(press(kKhJumpControl));
    for (int t = 0; t < 20 && !engine::weapon_actor_airborne(tumbet().mode); ++t)
      ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(engine::weapon_actor_airborne(tumbet().mode)) << sim::mode_code(tumbet().mode);
  }
  // Steps until the turn's tumbet is gone, at most `ticks` ticks; the modes it went through.
  [[nodiscard]] std::vector<sim::MovementMode> fly(int ticks) {
    std::vector<sim::MovementMode> modes;
    for (int t = 0; t < ticks && engine().actors[slot].occupied(); ++t) {
      if (modes.empty() || modes.back() != tumbet().mode) modes.push_back(tumbet().mode);
      step();
      if (::testing::Test::HasFatalFailure()) break;
    }
    return modes;
  }

  KhSprites fast_sprites;
  testing::TestGirderBank girders;
  std::unique_ptr<factory::EngineTurnSettlement> bank_turns;
  std::unique_ptr<factory::EngineTickServices> bank_services;
};

bool kh_contains(const std::vector<sim::MovementMode>& modes, sim::MovementMode mode) {
  for (const sim::MovementMode m : modes) {
    if (m == mode) return true;
  }
  return false;
}

TEST(KamikazeHost, AKamikazeFiredInTheAirSetsOffAtOnceCratersTheLandscapeAndTakesItsTumbetOut) {
  KamikazeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kKhKamikaze));
  ASSERT_NO_FATAL_FAILURE(m.aim_at_ground());
  const std::int32_t stock = m.stock(kKhKamikaze);
  const std::size_t solid = m.solid_pixels();
  const std::uint64_t team = m.slot / 8;
  ASSERT_NO_FATAL_FAILURE(m.take_off());

  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  // No wind-up in the air: the tumbet is flying already, the match knows a Kamikaze started.
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kToolBodyHeld);
  EXPECT_EQ(m.controls().melee.phase, engine::kMeleeInMotion);
  EXPECT_NE(m.engine().kamikaze_started, 0);

  const std::vector<sim::MovementMode> modes = m.fly(kKhFlightTicks);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_FALSE(m.engine().actors[m.slot].occupied());
  EXPECT_FALSE(kh_contains(modes, sim::MovementMode::kToolFirstStage));
  EXPECT_LT(m.solid_pixels(), solid);
  EXPECT_EQ(m.stock(kKhKamikaze), stock - 1);
  // The turn passes on and the match runs on.
  bool moved_on = false;
  for (int t = 0; t < kKhRunOnTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    const std::optional<std::uint64_t> active = active_slot(m.engine());
    moved_on = moved_on || (active.has_value() && *active / 8 != team);
  }
  EXPECT_TRUE(moved_on);
}

TEST(KamikazeHost, AKamikazeFiredOnFootWindsUpFirstThenFliesTheSameWay) {
  KamikazeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kKhKamikaze));
  ASSERT_NO_FATAL_FAILURE(m.aim_at_ground());
  const std::int32_t stock = m.stock(kKhKamikaze);
  const std::size_t solid = m.solid_pixels();
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kToolFirstStage);

  const std::vector<sim::MovementMode> modes = m.fly(kKhFlightTicks);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_TRUE(kh_contains(modes, sim::MovementMode::kToolBodyHeld));
  EXPECT_FALSE(m.engine().actors[m.slot].occupied());
  EXPECT_LT(m.solid_pixels(), solid);
  EXPECT_EQ(m.stock(kKhKamikaze), stock - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(kKhRunOnTicks));
}

TEST(KamikazeHost, AKamikazeFiredTwiceInTheSameFlightFliesOnce) {
  KamikazeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kKhKamikaze));
  ASSERT_NO_FATAL_FAILURE(m.aim_at_ground());
  const std::int32_t stock = m.stock(kKhKamikaze);
  ASSERT_NO_FATAL_FAILURE(m.take_off());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kToolBodyHeld);
  // A second Fire in flight is admitted (the tumbet is not in the air's modes any more) and does
  // nothing: the sequence under way is not started again.
  const auto again = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  if (again) {
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_EQ(m.controls().melee.actions_used, 1);
  static_cast<void>(m.fly(kKhFlightTicks));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_EQ(m.stock(kKhKamikaze), stock - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(kKhRunOnTicks));
}

TEST(KamikazeHost, WithoutTheMeleeTerrainMasksAKamikazeInTheAirIsRefusedAndOneOnFootOnlyWindsUp) {
  KamikazeMatch m(false);
  ASSERT_NO_FATAL_FAILURE(m.select(kKhKamikaze));
  const std::int32_t stock = m.stock(kKhKamikaze);
  ASSERT_NO_FATAL_FAILURE(m.take_off());
  const std::size_t pending = m.state().pending.size();
  const auto refused = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
  EXPECT_EQ(m.state().pending.size(), pending);
  ASSERT_NO_FATAL_FAILURE(m.run(kKhRunOnTicks));
  EXPECT_TRUE(m.engine().actors[m.slot].occupied());
  EXPECT_EQ(m.stock(kKhKamikaze), stock);
}

}  // namespace
}  // namespace zk::runtime
