// The strikes without a carrier (the MB Bomb and the Donkey) in a running match, played as a player
// plays them: the strike is selected, a target chosen and the Fire given. The tumbet calls the strike
// on the radio like any other, but no carrier crosses the sky: when the call has played, the payload
// falls at once from the top of the sky straight over the target. It lands there, the landscape is
// cratered, the tumbet under it loses health, one strike is spent and the match runs on. The Air
// Strike with its carrier taken away drops all its payloads at the launch the same way, spread about
// the target by their spacing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_mode.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kUsAirStrike = 21;
constexpr std::uint8_t kUsMbBomb = 36;
constexpr std::uint8_t kUsDonkey = 44;
// The call plays, the payload falls from the top of the sky, lands and goes off (the Donkey on its
// sixteen-second fuse); shorter than a turn.
constexpr int kUsFallTicks = 1500;
constexpr std::uint32_t kUsDrownSprite = 500;
constexpr int kUsRunOnTicks = 300;

// The hotseat list leaves the MB Bomb and the Donkey out; the test kit carries them beyond it.
match_testkit::PreparedMatchRecipe uncarried_recipe() {
  match_testkit::PreparedMatchRecipe recipe =
      testing::stocked_recipe({{kUsAirStrike, 2}, {kUsMbBomb, 2}, {kUsDonkey, 2}});
  recipe.beyond_hotseat = {kUsMbBomb, kUsDonkey};
  return recipe;
}

// The match's tick services get the Water provider the preparation gives, for a tumbet that a blast
// throws into the sea.
struct UncarriedMatch : testing::PlayedTurn {
  UncarriedMatch() : PlayedTurn(uncarried_recipe()) {
    factory::TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    water_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    factory::TickServiceSettings settings;
    settings.drown_provider = sim::ProviderEntry{0, kUsDrownSprite, 65536, 0, 1};
    water_services = std::make_unique<factory::EngineTickServices>(footprints, sprites, *water_turns, nullptr,
                                                                   std::move(settings));
    state().services.tick = water_services.get();
  }
  ~UncarriedMatch() { state().services.tick = tick_services.get(); }

  // A tumbet of the other team, the one the strike is aimed at.
  [[nodiscard]] std::uint64_t enemy() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    for (std::uint64_t s = first; s < first + 8; ++s) {
      if (engine().actors[s].occupied()) return s;
    }
    return first;
  }
  void choose(std::int32_t x, std::int32_t y) {
    const TargetChoice target{engine_next_tick(engine()),
                              state().epoch,
                              engine().turn.owner_team,
                              engine().turn.owner_member,
                              x,
                              y};
    const auto chosen =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, target});
    ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
    ASSERT_NO_FATAL_FAILURE(step());
  }
  [[nodiscard]] std::size_t solid_pixels() {
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(engine().terrain);
    std::size_t count = 0;
    for (std::int32_t y = 0; y < layout.height; ++y) {
      for (std::int32_t x = 0; x < layout.width; ++x) count += sim::plane_bit_at(layout.plane, x, y) ? 1 : 0;
    }
    return count;
  }
  // The payloads of strikes in the world, and whether any carrier is.
  [[nodiscard]] std::vector<engine::ProjectileRecord> payloads() {
    std::vector<engine::ProjectileRecord> found;
    for (const engine::ProjectileRecord& r : engine().projectile) {
      if (!r.vacant() && r.strike.payload.present == 1) found.push_back(r);
    }
    return found;
  }
  [[nodiscard]] bool carrier_out() {
    for (const engine::ProjectileRecord& r : engine().projectile) {
      if (!r.vacant() && r.strike.carrier.present != engine::kAbsentPartTag) return true;
    }
    return false;
  }
  [[nodiscard]] const weapons::ConfiguredWeapon& weapon(std::uint8_t code) {
    for (const weapons::ConfiguredWeapon& w : engine().configuration.weapons) {
      if (w.id == code) return w;
    }
    ADD_FAILURE() << "weapon " << static_cast<int>(code) << " is not in the match";
    return engine().configuration.weapons.front();
  }

  std::unique_ptr<factory::EngineTurnSettlement> water_turns;
  std::unique_ptr<factory::EngineTickServices> water_services;
};

struct UsCase {
  const char* name;
  std::uint8_t weapon;
};

class UncarriedStrikeCases : public ::testing::TestWithParam<UsCase> {};

TEST_P(UncarriedStrikeCases, ThePayloadFallsAtTheLaunchOverTheTargetAndBurstsThere) {
  const UsCase& c = GetParam();
  UncarriedMatch m;
  ASSERT_EQ(m.weapon(c.weapon).strike.carrier.sprite, 0);
  ASSERT_NO_FATAL_FAILURE(m.select(c.weapon));
  const std::uint64_t enemy = m.enemy();
  const sim::MovementRecord target = m.engine().actors[enemy].movement;
  const std::int32_t health = m.engine().actors[enemy].health.record.health;
  const std::int32_t stock = m.stock(c.weapon);
  const std::size_t solid = m.solid_pixels();

  ASSERT_NO_FATAL_FAILURE(m.choose(target.x, target.y));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  // The Fire is the radio call, as for a strike with a carrier.
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kToolFirstStage);
  EXPECT_TRUE(m.payloads().empty());

  std::optional<engine::ProjectileRecord> first;
  bool carrier = false;
  bool gone = false;
  for (int t = 0; t < kUsFallTicks && !gone; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    carrier = carrier || m.carrier_out();
    const std::vector<engine::ProjectileRecord> now = m.payloads();
    if (!first && !now.empty()) first = now.front();
    gone = first.has_value() && now.empty();
  }
  EXPECT_FALSE(carrier);
  // One payload, dropped from the top of the sky straight over the target, with no sideways speed.
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->body.x, target.x);
  EXPECT_LT(first->body.y, 0);
  EXPECT_EQ(first->body.vx, 0);
  EXPECT_TRUE(gone);
  EXPECT_LT(m.solid_pixels(), solid);
  EXPECT_TRUE(!m.engine().actors[enemy].occupied() || m.engine().actors[enemy].health.record.health < health);
  EXPECT_EQ(m.stock(c.weapon), stock - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(kUsRunOnTicks));
}

INSTANTIATE_TEST_SUITE_P(EveryStrikeWithoutACarrier, UncarriedStrikeCases,
                         ::testing::Values(UsCase{"MbBomb", kUsMbBomb}, UsCase{"Donkey", kUsDonkey}),
                         [](const ::testing::TestParamInfo<UsCase>& param) { return param.param.name; });

TEST(UncarriedStrikeHost, AnAirStrikeWithoutItsCarrierDropsEveryPayloadAtTheLaunchAroundTheTarget) {
  UncarriedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kUsAirStrike));
  weapons::ConfiguredWeapon& weapon = m.engine().configuration.weapons[m.controls().selected_weapon];
  weapon.strike.carrier.sprite = 0;
  const weapons::StrikeCarrier carrier = weapon.strike.carrier;
  ASSERT_GT(carrier.count, 1);
  const sim::MovementRecord target = m.engine().actors[m.enemy()].movement;
  const std::int32_t stock = m.stock(kUsAirStrike);
  ASSERT_NO_FATAL_FAILURE(m.choose(target.x, target.y));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));

  std::vector<engine::ProjectileRecord> dropped;
  for (int t = 0; t < kUsFallTicks && dropped.empty(); ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    dropped = m.payloads();
  }
  // All of them in one tick, from x = target - count × spacing / 2 on, `spacing` units apart (the
  // word is added to the 16.16 coordinate as it stands), moving with the carrier's horizontal factor.
  ASSERT_EQ(dropped.size(), static_cast<std::size_t>(carrier.count));
  for (std::size_t i = 0; i < dropped.size(); ++i) {
    EXPECT_EQ(dropped[i].body.x,
              target.x - carrier.count * carrier.spacing / 2 + static_cast<std::int32_t>(i) * carrier.spacing)
        << i;
    EXPECT_EQ(dropped[i].body.vx, carrier.horizontal * 0x10000 / 25) << i;
  }
  EXPECT_FALSE(m.carrier_out());
  ASSERT_NO_FATAL_FAILURE(m.run(kUsFallTicks));
  EXPECT_EQ(m.stock(kUsAirStrike), stock - 1);
}

}  // namespace
}  // namespace zk::runtime
