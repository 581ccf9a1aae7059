// The sparks and debris of blasts in a running match: a soak of sixty Grenades going off one after
// another in the sky of a match ticked by the production services. Every blast leaves its fan of
// sparks and its debris in the world-object table; each tick steps them until they die, so the table
// stays small however many blasts go off, and no tick fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "factory_test_support.h"
#include "test_launch.h"
#include "world_steps_parts.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/tick_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/forwarding_tick_services.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

constexpr std::uint8_t kGrenadeCode = 5;
constexpr int kBlasts = 60;
constexpr int kTicksBetweenThrows = 12;
constexpr std::int32_t kGrenadeFuseMs = 200;
// Every child of a blast has died this many ticks after it: the slowest spark ages by 983 a tick.
constexpr int kChildLifetimeTicks = 70;
// The most live world objects the soak allows at any time: the Grenades in the air and the children
// of the few blasts whose sparks still burn.
constexpr std::size_t kLiveObjectBound = 200;

// The production services of the tick, and in the deferred constructors' phase of every
// kTicksBetweenThrows-th tick a Grenade built with the match's own constructor high in the sky, as
// a throw builds it, so that one goes off in the air every few ticks.
class ThrowingServices final : public match_testkit::ForwardingTickServices {
 public:
  ThrowingServices(EngineTickServices& inner, const masks::MatchFootprints& footprints, std::uint64_t grenade)
      : ForwardingTickServices(inner), footprints_(footprints), holders_(footprints), grenade_(grenade) {}

  int thrown = 0;

  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& actors,
                                                                sim::ActorTableTrailer& trailer,
                                                                engine::TickWorld& world) override {
    if (thrown < kBlasts && trailer.tick_counter % kTicksBetweenThrows == 0) {
      // Spread along the sky, far above the tumbets.
      const std::int32_t x = (200 + 131 * (thrown % 12)) << 16;
      throw_grenade(world, actors, x, 60 << 16);
      ++thrown;
    }
    return ForwardingTickServices::step_homing_constructors(actors, trailer, world);
  }

 private:
  void throw_grenade(engine::TickWorld& world, engine::SlotTable& actors, std::int32_t x, std::int32_t y) {
    const auto built = test::launch_configured_weapon(world, actors, footprints_, holders_,
                                                      sim::LaunchOwner{x, y, 0, 0, 0, kGrenadeFuseMs}, 1, 1,
                                                      grenade_);
    ASSERT_TRUE(built.has_value()) << built.error().message();
  }

  const masks::MatchFootprints& footprints_;
  masks::MatchHolderFootprints holders_;
  std::uint64_t grenade_;
};

std::size_t live_objects(const engine::ProjectileTable& table) {
  std::size_t n = 0;
  for (const engine::ProjectileRecord& r : table) n += r.vacant() ? 0 : 1;
  return n;
}

std::size_t live_children(const engine::ProjectileTable& table) {
  std::size_t n = 0;
  for (const engine::ProjectileRecord& r : table) {
    n += !r.vacant() && (r.fire_spark.present != 0 || r.common_debris.present != 0) ? 1 : 0;
  }
  return n;
}

TEST(BlastChildren, SixtyBlastsInARowLeaveTheTableSmallAndTheMatchRunning) {
  masks::MatchFootprints footprints = test::world_footprints();
  test::FixedSprites sprites;
  test::QuietSettlement turns;
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  recipe.starting_inventory[kGrenadeCode] = 3;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
  std::uint64_t grenade = 0;
  while (grenade < engine->configuration.weapons.size() &&
         engine->configuration.weapons[grenade].id != kGrenadeCode)
    ++grenade;
  ASSERT_LT(grenade, engine->configuration.weapons.size());
  EngineTickServices production(footprints, sprites, turns);
  ThrowingServices services(production, footprints, grenade);
  const std::size_t table_length = engine->projectile.size();

  std::uint8_t carry = 0;
  int blasts = 0;
  std::size_t most_children = 0;
  std::uint32_t most_sparks = 0;
  const int ticks = kBlasts * kTicksBetweenThrows + kChildLifetimeTicks + 40;
  for (int t = 0; t < ticks; ++t) {
    auto output = engine::advance_match_tick(*engine, {}, carry, services);
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    carry = output->marks.carry;
    blasts += static_cast<int>(output->craters.size());
    most_children = std::max(most_children, live_children(engine->projectile));
    most_sparks = std::max(most_sparks, engine->fire.live_sparks);
    ASSERT_LE(live_objects(engine->projectile), kLiveObjectBound) << "tick " << t;
  }
  EXPECT_EQ(services.thrown, kBlasts);
  EXPECT_GE(blasts, kBlasts);
  // Blasts did leave children, and every one of them has died since.
  EXPECT_GT(most_children, 10u);
  EXPECT_GT(most_sparks, 10u);
  EXPECT_EQ(live_children(engine->projectile), 0u);
  EXPECT_EQ(engine->fire.live_sparks, 0u);
  // The dead children's records were taken again by later ones: the table has hardly grown.
  EXPECT_LE(engine->projectile.size(), std::max(table_length, kLiveObjectBound));
}

}  // namespace
}  // namespace zk::factory
