// The tick's production services over a prepared match: tumbets settle on the landscape, a tumbet
// dropped from the air falls and lands, and world objects become obstacle rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "factory_test_support.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/tick_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory::tick_services_test {
namespace {

using engine::MatchEngine;

struct Match {
  masks::MatchFootprints footprints = test::tumbet_footprints();
  test::FixedSprites sprites;
  test::QuietSettlement turns;
  std::unique_ptr<MatchEngine> engine;
  std::unique_ptr<EngineTickServices> services;
  std::uint8_t carry = 0;

  explicit Match(const match_testkit::PreparedMatchRecipe& recipe, std::int32_t lift = 0) {
    auto prepared = match_testkit::build_prepared_match(recipe);
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    if (lift != 0) {
      for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
        if (prepared->actors->slots[n].occupied()) prepared->actors->slots[n].movement.y -= lift;
      }
    }
    engine = engine::build_match_engine(std::move(*prepared));
    services = std::make_unique<EngineTickServices>(footprints, sprites, turns);
  }

  [[nodiscard]] std::expected<engine::TickOutput, base::TextError> tick(
      std::span<const engine::MatchCommand> commands = {}) {
    auto output = engine::advance_match_tick(*engine, commands, carry, *services);
    if (output) carry = output->marks.carry;
    return output;
  }
};

TEST(TickServices, WorldObjectsBecomeObstacleRowsOfTheirCategory) {
  const masks::MatchFootprints footprints = test::world_footprints();
  engine::ProjectileTable table = engine::initial_projectile_table();
  table[3] = engine::ProjectileRecord{};
  table[3].world.present = 2;  // a crate
  table[3].body.x = 100 << 16;
  table[3].body.y = 200 << 16;
  table[3].body.enabled = 1;
  table[7] = engine::ProjectileRecord{};
  table[7].world.present = 3;  // an oil drum
  table[9] = engine::ProjectileRecord{};
  table[9].world.present = -1;  // a weapon body without a mine part has no row
  const auto rows = world_object_obstacles(table, footprints);
  ASSERT_TRUE(rows.has_value()) << rows.error().message();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].slot, 3u);
  EXPECT_EQ((*rows)[0].category, 14);
  EXPECT_EQ((*rows)[0].kind, 14);
  EXPECT_EQ((*rows)[0].x, 100 << 16);
  EXPECT_EQ((*rows)[0].contact, 1);
  EXPECT_EQ((*rows)[1].slot, 7u);
  EXPECT_EQ((*rows)[1].category, 23);
}

TEST(TickServices, AWorldObjectWithoutItsFootprintIsRefused) {
  const masks::MatchFootprints footprints = test::tumbet_footprints();  // no world-object pair
  engine::ProjectileTable table = engine::initial_projectile_table();
  table[0] = engine::ProjectileRecord{};
  table[0].world.present = 2;
  EXPECT_FALSE(world_object_obstacles(table, footprints).has_value());
}

// The services keep the rows of a tick world while its world objects are only looked at; a step that
// takes them for change, and every other tick world, gets rows made afresh.
TEST(TickServices, WorldObstacleRowsFollowEveryChangeOfTheWorldObjects) {
  const masks::MatchFootprints footprints = test::world_footprints();
  test::FixedSprites sprites;
  test::QuietSettlement turns;
  EngineTickServices services(footprints, sprites, turns);
  const auto crate_at = [](engine::ProjectileTable& table, std::size_t index, std::int32_t x) {
    table[index] = engine::ProjectileRecord{};
    table[index].world.present = 2;
    table[index].body.x = x << 16;
  };
  const auto rows_of = [&](const engine::TickWorld& world) {
    const auto rows = services.collect_world_obstacles(world);
    EXPECT_TRUE(rows.has_value());
    std::vector<std::uint32_t> slots;
    for (const engine::ObstacleEntry& row : rows.value_or(std::vector<engine::ObstacleEntry>{})) {
      slots.push_back(row.slot);
    }
    return slots;
  };

  auto world = std::make_unique<engine::TickWorld>();
  {
    auto objects = world->world_objects.borrow_mut();
    objects->projectile = engine::initial_projectile_table();
    crate_at(objects->projectile, 3, 100);
  }
  EXPECT_EQ(rows_of(*world), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(rows_of(*world), (std::vector<std::uint32_t>{3}));
  {
    auto objects = world->world_objects.borrow_mut();
    crate_at(objects->projectile, 5, 300);
  }
  EXPECT_EQ(rows_of(*world), (std::vector<std::uint32_t>{3, 5}));

  // A new tick world, even at the same address, has rows of its own.
  world.reset();
  world = std::make_unique<engine::TickWorld>();
  {
    auto objects = world->world_objects.borrow_mut();
    objects->projectile = engine::initial_projectile_table();
  }
  EXPECT_TRUE(rows_of(*world).empty());
}

TEST(TickServices, PlacedTumbetsStayOnTheGroundAndTicksRepeatExactly) {
  Match a(match_testkit::even_recipe(2, 3));
  Match b(match_testkit::even_recipe(2, 3));
  for (int t = 0; t < 300; ++t) {
    auto first = a.tick();
    ASSERT_TRUE(first.has_value()) << "tick " << t << ": " << first.error().message();
    ASSERT_TRUE(b.tick().has_value());
  }
  EXPECT_EQ(match_testkit::engine_digest(*a.engine), match_testkit::engine_digest(*b.engine));
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& s = a.engine->actors[n];
    if (!s.occupied()) continue;
    EXPECT_FALSE(match_testkit::tumbet_blocked_at(a.engine->terrain, s.movement.x, s.movement.y)) << n;
    EXPECT_TRUE(match_testkit::tumbet_blocked_at(a.engine->terrain, s.movement.x, s.movement.y + (1 << 16)))
        << n;
  }
  EXPECT_EQ(a.engine->trailer.tick_counter, 300u);
}

// The match sprites without the last fidget sprite until it is made available, counting how often
// it is asked for.
class LateFidgetSprites final : public sim::MatchSpriteTable {
 public:
  bool lacking = true;
  std::uint64_t asked = 0;
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    if (sprite == engine::kFidgetSprites.back()) {
      ++asked;
      if (lacking) return std::unexpected(base::TextError("Match sprite is unavailable."));
    }
    return sim::ProviderEntry{phase, sprite, 0x1000, 1, 8};
  }
};

// Every tumbet's death scene asks whether the fidget sprites are there. While one is missing each
// of them asks again, so that a sprite loaded meanwhile is seen; once all are found, the answer holds
// for the rest of the tick and the others need not ask.
TEST(TickServices, TheFidgetSpritesAreAskedForAgainUntilTheyAreFound) {
  masks::MatchFootprints footprints = test::tumbet_footprints();
  LateFidgetSprites sprites;
  test::QuietSettlement turns;
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
  EngineTickServices services(footprints, sprites, turns);
  std::uint8_t carry = 0;
  const auto tick = [&] {
    auto output = engine::advance_match_tick(*engine, {}, carry, services);
    if (output) carry = output->marks.carry;
    return output.has_value();
  };
  for (int t = 0; t < 3; ++t) {
    const std::uint64_t before = sprites.asked;
    ASSERT_TRUE(tick()) << t;
    EXPECT_EQ(sprites.asked - before, 6u) << t;
  }
  sprites.lacking = false;
  for (int t = 0; t < 3; ++t) {
    const std::uint64_t before = sprites.asked;
    ASSERT_TRUE(tick()) << t;
    EXPECT_EQ(sprites.asked - before, 1u) << t;
  }
}

TEST(TickServices, ATumbetDroppedFromTheAirFallsAndLands) {
  Match match(match_testkit::even_recipe(2, 1), 40 << 16);
  const std::int32_t start = match.engine->actors[0].movement.y;
  bool fell = false;
  for (int t = 0; t < 400; ++t) {
    auto output = match.tick();
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    fell = fell || match.engine->actors[0].movement.vy > 0;
  }
  const sim::MatchActorSlot& s = match.engine->actors[0];
  EXPECT_TRUE(fell);
  EXPECT_GT(s.movement.y, start);
  EXPECT_TRUE(
      match_testkit::tumbet_blocked_at(match.engine->terrain, s.movement.x, s.movement.y + (1 << 16)));
}

// A crate sinking in the water gives its bubbles to the tick's output, a bubble every fourth tick. A
// tick that fails hands on nothing and keeps nothing: the next tick gives only its own bubbles.
TEST(TickServices, ASinkingCrateGivesItsBubblesWithTheTickAndAFailedTickLeavesNone) {
  Match m(match_testkit::even_recipe(2, 2));
  m.footprints = test::world_footprints();
  m.engine->projectile = engine::initial_projectile_table();
  engine::ProjectileRecord crate;
  crate.body.x = 100 << 16;
  crate.body.y = (m.engine->trailer.entry_context.world_height + 10) << 16;
  crate.body.enabled = 1;
  crate.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  crate.world.event = 0;
  crate.crate_state = engine::kCrateSinking;
  crate.in_water() = 1;
  crate.order = 900;
  m.engine->projectile[4] = crate;
  ASSERT_TRUE(engine::register_physical_identity(m.engine->common_registry,
                                                 engine::PhysicalIdentity::world_object(4, 900))
                  .has_value());

  std::vector<engine::WorldBubble> bubbles;
  for (int tick = 0; tick < 4; ++tick) {
    const auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << "tick " << tick << ": " << output.error().message();
    bubbles.insert(bubbles.end(), output->pending_effects.begin(), output->pending_effects.end());
  }
  ASSERT_EQ(bubbles.size(), 1u);
  EXPECT_EQ(bubbles[0].order, 900u);
  EXPECT_GE(bubbles[0].variant, 1u);
  EXPECT_LE(bubbles[0].variant, 4u);

  // A crate that lost its receiver fails the tick after the sinking crate has bubbled in it.
  const std::int32_t phase = m.engine->projectile[4].world.bubble_phase;
  m.engine->projectile[9] = crate;
  m.engine->projectile[9].order = 901;
  m.engine->projectile[9].world.event = engine::kAbsentPartTag;
  for (int tick = 0; tick < 4; ++tick) {
    const auto failed = m.tick();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), engine::kCrateReceiverLost);
  }
  EXPECT_EQ(m.engine->projectile[4].world.bubble_phase, phase);
  m.engine->projectile[9] = engine::initial_projectile_table()[9];
  bubbles.clear();
  for (int tick = 0; tick < 4; ++tick) {
    const auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << "tick " << tick << ": " << output.error().message();
    bubbles.insert(bubbles.end(), output->pending_effects.begin(), output->pending_effects.end());
  }
  EXPECT_EQ(bubbles.size(), 1u);
}

// The obstacle tables and the bodies made from them are kept from actor to actor and from tick to
// tick. A tick that fails after every tumbet's entry moved it leaves them holding rows of slots the
// failure took back; the ticks after it still play as a match that never failed plays them. The two
// matches tick by turns, so the kept table also passes between two engines every tick.
TEST(TickServices, KeptObstacleRowsFollowTheSlotsAfterAFailedTick) {
  Match a(match_testkit::even_recipe(2, 3), 30 << 16);
  Match b(match_testkit::even_recipe(2, 3), 30 << 16);
  a.footprints = test::world_footprints();
  b.footprints = test::world_footprints();
  engine::ProjectileRecord lost;
  lost.body.x = 100 << 16;
  lost.body.y = (b.engine->trailer.entry_context.world_height + 10) << 16;
  lost.body.enabled = 1;
  lost.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  lost.world.event = engine::kAbsentPartTag;
  lost.crate_state = engine::kCrateSinking;
  lost.in_water() = 1;
  lost.order = 901;
  bool falling = true;
  for (int t = 0; t < 60; ++t) {
    if (t >= 5 && t < 8) {
      falling = falling && b.engine->actors[0].movement.vy > 0;
      // The tumbets are falling: every entry moves its tumbet before the crate fails the tick.
      const std::uint64_t before = match_testkit::engine_digest(*b.engine).whole;
      b.engine->projectile[9] = lost;
      const auto failed = b.tick();
      ASSERT_FALSE(failed.has_value()) << t;
      EXPECT_EQ(failed.error().message(), engine::kCrateReceiverLost);
      b.engine->projectile[9] = a.engine->projectile[9];
      EXPECT_EQ(match_testkit::engine_digest(*b.engine).whole, before) << t;
    }
    const auto first = a.tick();
    ASSERT_TRUE(first.has_value()) << "tick " << t << ": " << first.error().message();
    const auto second = b.tick();
    ASSERT_TRUE(second.has_value()) << "tick " << t << ": " << second.error().message();
    ASSERT_EQ(match_testkit::engine_digest(*a.engine).whole, match_testkit::engine_digest(*b.engine).whole)
        << t;
  }
  EXPECT_TRUE(falling);
}

}  // namespace
}  // namespace zk::factory::tick_services_test
