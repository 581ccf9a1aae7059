// What an explosion in the deferred constructors' phase of a running match leaves: a Cluster Bomb
// goes off high in the sky of a match ticked by the production services, its fragments leave with
// the match's friction percentage as their launch power, which their launch turns into the friction
// word of each body, and the falling sprite of its burst reaches the tick's effect sprites.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "factory_test_support.h"
#include "test_launch.h"
#include "zk/base/fixed.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/tick_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/forwarding_tick_services.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory::fragment_launch_test {
namespace {

constexpr std::uint8_t kClusterBombCode = 6;
constexpr std::int32_t kClusterFuseMs = 100;
constexpr std::int32_t kFragmentFriction = 80;  // percent, the fragments' own launch setting

// The production services of the tick, and in the deferred constructors' phase of the first tick
// `count` bodies of weapon `bomb`, side by side, built with the match's own constructor high above
// the tumbets.
class ClusterServices final : public match_testkit::ForwardingTickServices {
 public:
  ClusterServices(EngineTickServices& inner, const masks::MatchFootprints& footprints, std::uint64_t bomb,
                  int count = 1)
      : ForwardingTickServices(inner),
        footprints_(footprints),
        holders_(footprints),
        bomb_(bomb),
        count_(count) {}

  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& actors,
                                                                sim::ActorTableTrailer& trailer,
                                                                engine::TickWorld& world) override {
    if (!thrown_) {
      for (int n = 0; n < count_; ++n) {
        const sim::LaunchOwner owner{(700 + 300 * n) << 16, 40 << 16, 0, 0, 0, kClusterFuseMs};
        const auto built =
            test::launch_configured_weapon(world, actors, footprints_, holders_, owner, 1, 1, bomb_);
        EXPECT_TRUE(built.has_value()) << built.error().message();
      }
      thrown_ = true;
    }
    return ForwardingTickServices::step_homing_constructors(actors, trailer, world);
  }

 private:
  const masks::MatchFootprints& footprints_;
  masks::MatchHolderFootprints holders_;
  std::uint64_t bomb_;
  int count_ = 1;
  bool thrown_ = false;
};

// The friction word a fragment of `bomb` gets at launch power `power`, by the body kind of its launch.
std::int32_t expected_friction(const configuration::ConfiguredWeapon& bomb, std::uint8_t power) {
  switch (bomb.children.body_mode) {
    case 3:
      return base::Fixed::from_percent(power * bomb.children.ballistic.friction / 100).raw();
    case 4:
      return 0;
    default:
      return base::Fixed::from_percent(power).raw();
  }
}

// What the tick of the match's first explosion left: its fragments and the tick's effect sprites.
struct FirstExplosion {
  std::vector<engine::ProjectileRecord> fragments;
  std::uint64_t effect_sprites = 0;
};

FirstExplosion first_explosion(std::uint8_t friction) {
  masks::MatchFootprints footprints = test::world_footprints();
  test::FixedSprites sprites;
  test::QuietSettlement turns;
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  recipe.starting_inventory[kClusterBombCode] = 1;
  auto prepared = match_testkit::build_prepared_match(recipe);
  EXPECT_TRUE(prepared.has_value()) << prepared.error();
  if (!prepared) return {};
  std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
  engine->configuration.friction = friction;
  std::uint64_t bomb = 0;
  while (bomb < engine->configuration.weapons.size() &&
         engine->configuration.weapons[bomb].id != kClusterBombCode)
    ++bomb;
  EXPECT_LT(bomb, engine->configuration.weapons.size());
  if (bomb >= engine->configuration.weapons.size()) return {};
  engine->configuration.weapons[bomb].children.ballistic.friction = kFragmentFriction;
  engine->configuration.weapons[bomb].ballistic.primary_fuse = kClusterFuseMs;
  EngineTickServices production(footprints, sprites, turns);
  ClusterServices services(production, footprints, bomb);

  std::uint8_t carry = 0;
  for (int t = 0; t < 40; ++t) {
    auto output = engine::advance_match_tick(*engine, {}, carry, services);
    EXPECT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    if (!output) return {};
    carry = output->marks.carry;
    std::vector<engine::ProjectileRecord> fragments;
    for (const engine::ProjectileRecord& r : engine->projectile) {
      if (!r.vacant() && r.weapon == bomb && r.fragment != 0) fragments.push_back(r);
    }
    if (!fragments.empty()) {
      const std::int32_t expected = expected_friction(engine->configuration.weapons[bomb], friction);
      for (const engine::ProjectileRecord& r : fragments)
        EXPECT_EQ(r.body.motion.bc, expected) << int{friction};
      return FirstExplosion{fragments, output->effect_sprites.count};
    }
  }
  ADD_FAILURE() << "the Cluster Bomb released no fragments";
  return {};
}

TEST(FragmentLaunch, ClusterFragmentsLeaveWithTheMatchFrictionAsTheirPower) {
  const std::vector<engine::ProjectileRecord> gentle = first_explosion(60).fragments;
  const std::vector<engine::ProjectileRecord> full = first_explosion(100).fragments;
  ASSERT_FALSE(gentle.empty());
  ASSERT_EQ(gentle.size(), full.size());
  // The same explosion with another friction gives every fragment another friction word.
  for (std::size_t i = 0; i < gentle.size(); ++i) {
    EXPECT_NE(gentle[i].body.motion.bc, full[i].body.motion.bc) << i;
  }
}

// Two Grenades go off in the same deferred phase: the falling sprite of each burst is the tick's,
// the first one too, which the second burst's queueing moves on into the tick's effect sprites.
TEST(FragmentLaunch, EveryBurstOfTheDeferredPhaseLeavesItsFallingSpriteInTheTickOutput) {
  constexpr std::uint8_t kGrenadeCode = 5;
  masks::MatchFootprints footprints = test::world_footprints();
  test::FixedSprites sprites;
  test::QuietSettlement turns;
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  recipe.starting_inventory[kGrenadeCode] = 2;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
  std::uint64_t grenade = 0;
  while (grenade < engine->configuration.weapons.size() &&
         engine->configuration.weapons[grenade].id != kGrenadeCode)
    ++grenade;
  ASSERT_LT(grenade, engine->configuration.weapons.size());
  engine->configuration.weapons[grenade].ballistic.primary_fuse = kClusterFuseMs;
  EngineTickServices production(footprints, sprites, turns);
  ClusterServices services(production, footprints, grenade, 2);
  std::uint8_t carry = 0;
  for (int t = 0; t < 40; ++t) {
    auto output = engine::advance_match_tick(*engine, {}, carry, services);
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    carry = output->marks.carry;
    if (output->craters.empty()) continue;
    ASSERT_EQ(output->craters.size(), 2u) << "both Grenades go off in the same tick";
    EXPECT_EQ(output->effect_sprites.count, 2u);
    return;
  }
  ADD_FAILURE() << "the Grenades never went off";
}

}  // namespace
}  // namespace zk::factory::fragment_launch_test
