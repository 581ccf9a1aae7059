// A creature out of a crate through the runtime of a running match: a crate that holds a Sheep is
// dropped into the world as the turn settlement drops one, touched as a shot touches it, and goes
// off where it rests; the creature it releases jumps out, flies, lands and goes off with its own
// burst, which digs out the landscape. No tick of its life stops the match.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "played_turn.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/firearms.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/task_tree.h"
#include "zk/sim/actor_slot.h"
#include "zk/tick_testkit/tick_doubles.h"
#include "zk/world_objects/effects.h"
#include "zk/world_objects/events.h"

namespace zk::runtime {
namespace {

constexpr std::int32_t kAoOne = 0x10000;
// The crate content selector of the Sheep: a crate that holds one releases a creature.
constexpr std::int32_t kAoSheepSelector = 19;
// How far (px) from every tumbet the crate is dropped, and how far above the ground.
constexpr std::int32_t kAoAwayFromTumbets = 150;
constexpr std::int32_t kAoDropHeight = 40;
constexpr std::int32_t kAoWorldMiddle = 960;
// The ticks a dropped crate takes to settle (it waits a second before it falls), and the ticks a
// creature lives at most: its fuse is five seconds.
constexpr int kAoSettleTicks = 150;
constexpr int kAoCreatureLifeTicks = 300;

// The effects of the crate's drop between two ticks: its task source is registered as the match
// registers one, into the journal the test hands on to the engine; there is nothing to fit it
// against (its place is clear) and nobody to hear its cues.
class AoDropEffects final : public world_objects::WorldObjectEffects {
 public:
  explicit AoDropEffects(world_objects::WorldObjectEffects& production) : production_(production) {}
  std::expected<bool, base::TextError> footprint_blocked(std::uint32_t, std::int32_t, std::int32_t,
                                                         std::uint32_t) override {
    return false;
  }
  std::expected<void, base::TextError> register_task_source(
      const world_objects::TaskSource& source) override {
    return production_.register_task_source(source);
  }
  std::expected<void, base::TextError> flush_actor_requests() override { return {}; }
  std::expected<void, base::TextError> push_object_cue(std::size_t, std::uint64_t,
                                                       const engine::CueRequest&) override {
    return {};
  }
  std::expected<void, base::TextError> push_team_cue(std::uint32_t, std::uint32_t) override { return {}; }
  std::expected<void, base::TextError> apply_blast(std::size_t, const world_objects::FireBlast&) override {
    return {};
  }
  std::expected<void, base::TextError> construct_flame(std::size_t,
                                                       const world_objects::FlameSpawn&) override {
    return {};
  }
  std::expected<void, base::TextError> order_fire_children() override { return {}; }
  std::expected<void, base::TextError> retire_task(std::size_t, std::uint64_t) override { return {}; }

 private:
  world_objects::WorldObjectEffects& production_;
};

// A ground point (whole pixels) at least kAoAwayFromTumbets from every tumbet, with open air above,
// as near the middle of the world as there is one (a creature jumps out sideways: near an edge it
// would leave the landscape).
std::optional<std::pair<std::int32_t, std::int32_t>> ao_open_ground(testing::PlayedTurn& m) {
  // Columns 10 px apart, alternately right and left of the middle and ever farther from it.
  for (std::int32_t step = 0; step < 170; ++step) {
    const std::int32_t reach = (step + 1) / 2 * 10;
    const std::int32_t x = kAoWorldMiddle + (step % 2 == 0 ? reach : -reach);
    bool away = true;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
      const sim::MatchActorSlot& slot = m.engine().actors[s];
      if (slot.occupied() && std::abs((slot.movement.x >> 16) - x) < kAoAwayFromTumbets) away = false;
    }
    if (!away) continue;
    for (std::int32_t y = 20; y < 640; ++y) {
      if (m.blocked(x, y + 1)) {
        if (!m.blocked(x, y) && m.open_column(x, y - 2 * kAoDropHeight, y)) return std::pair(x, y);
        break;
      }
    }
  }
  return std::nullopt;
}

// Drops a crate holding `content` at (x, y) px as the turn settlement does; its index.
std::optional<std::size_t> ao_drop_crate(engine::MatchEngine& e, std::int32_t x, std::int32_t y,
                                         std::int32_t content) {
  engine::RequestJournal journal;
  journal.registry = e.common_registry;
  engine::ActorTable actors{{}, &e.actors};
  world_objects::EngineWorldObjectEffects production(world_objects::EngineEffectParts{&journal, &actors});
  AoDropEffects effects(production);
  world_objects::WorldObjectContext objects;
  objects.table = &e.projectile;
  objects.appearance = &e.projectile_sequence;
  objects.effects = &effects;
  objects.friction_percent = e.configuration.friction;
  const auto dropped =
      world_objects::register_dropped_crate(objects, x * kAoOne, y * kAoOne, content, 1, true);
  EXPECT_TRUE(dropped.has_value()) << (dropped ? "" : dropped.error().message());
  if (!dropped) return std::nullopt;
  const auto attached = engine::apply_scene_task_records(e.draw_tasks, journal.task_events);
  EXPECT_TRUE(attached.has_value()) << (attached ? "" : attached.error().message());
  e.common_registry = journal.registry;
  return dropped->index;
}

// The live anonymous object of the match, if there is one.
std::optional<std::size_t> ao_creature(const engine::MatchEngine& e) {
  for (std::size_t i = 0; i < e.projectile.size(); ++i) {
    const engine::ProjectileRecord& r = e.projectile[i];
    if (!r.vacant() && r.world.present == static_cast<std::int32_t>(engine::WorldKind::kAnonymous)) return i;
  }
  return std::nullopt;
}

TEST(AnonymousObjectThroughTheRuntime, ASheepCratesCreatureJumpsOutLandsAndGoesOffAndTheMatchRunsOn) {
  testing::PlayedTurn m(testing::stocked_recipe({}));
  // The world-object footprints a match prepared from game data has: a crate and the creature it
  // releases are fitted with the first.
  m.footprints.world_objects = std::array<masks::OwnedFootprint, 2>{tick_testkit::solid_footprint(16, 16),
                                                                    tick_testkit::solid_footprint(14, 20)};
  const std::uint32_t team = m.engine().turn.owner_team;
  const auto ground = ao_open_ground(m);
  ASSERT_TRUE(ground.has_value());
  const std::optional<std::size_t> crate =
      ao_drop_crate(m.engine(), ground->first, ground->second - kAoDropHeight, kAoSheepSelector);
  ASSERT_TRUE(crate.has_value());
  const std::uint64_t order = m.engine().projectile[*crate].order;
  ASSERT_NO_FATAL_FAILURE(m.run(kAoSettleTicks));
  ASSERT_EQ(m.engine().projectile[*crate].order, order);
  ASSERT_EQ(m.engine().projectile[*crate].world.present,
            static_cast<std::int32_t>(engine::WorldKind::kCrate));

  // A shot touches it; it goes off where it rests and the creature jumps out.
  ASSERT_TRUE(
      world_objects::world_object_contact_receiver(m.engine().projectile[*crate], engine::ActorContact{})
          .has_value());
  for (int t = 0; t < 20 && !ao_creature(m.engine()); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_TRUE(ao_creature(m.engine()).has_value());
  EXPECT_TRUE(m.engine().projectile[*crate].vacant() || m.engine().projectile[*crate].order != order);
  const engine::ProjectileRecord out = m.engine().projectile[*ao_creature(m.engine())];
  EXPECT_EQ(out.owner_team, 0u);

  // It flies up and sideways, comes down and goes off where it lands.
  std::int32_t highest = out.body.y;
  std::int32_t farthest = 0;
  const std::uint64_t revision = m.engine().terrain_revision;
  int lived = 0;
  while (ao_creature(m.engine()) && lived < kAoCreatureLifeTicks) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    ++lived;
    if (const auto creature = ao_creature(m.engine())) {
      const engine::ProjectileRecord& r = m.engine().projectile[*creature];
      highest = std::min(highest, r.body.y);
      farthest = std::max(farthest, std::abs(r.body.x - out.body.x));
    }
  }
  EXPECT_FALSE(ao_creature(m.engine()).has_value());
  EXPECT_LT(highest, out.body.y - 20 * kAoOne);
  EXPECT_GT(farthest, 20 * kAoOne);
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  EXPECT_GT(m.engine().terrain_revision, revision);

  // The match runs on, its turn still the same team's.
  ASSERT_NO_FATAL_FAILURE(m.run(300));
  EXPECT_EQ(m.engine().turn.owner_team, team);
}

}  // namespace
}  // namespace zk::runtime
