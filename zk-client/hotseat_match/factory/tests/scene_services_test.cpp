// The actor step's scene services through whole ticks: a tumbet in the water drowns, sinks and
// leaves the match with its damage text; a dying tumbet plays its death and its explosion's fire
// children follow; a crate beside a tumbet whose collect flag is raised is opened.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "factory_test_support.h"
#include "zk/engine/common_children.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/task_tree.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick.h"
#include "zk/factory/tick_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

using engine::MatchEngine;

constexpr std::int32_t kOne = 1 << 16;
const sim::ProviderEntry kDrownProvider{0, 400, 0x1000, 1, 8};

struct Match {
  masks::MatchFootprints footprints = test::world_footprints();
  test::FixedSprites sprites;
  test::QuietSettlement turns;
  std::unique_ptr<MatchEngine> engine;
  std::unique_ptr<EngineTickServices> services;
  std::uint8_t carry = 0;

  explicit Match(std::optional<sim::ProviderEntry> drown = kDrownProvider) {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    engine = engine::build_match_engine(std::move(*prepared));
    services = std::make_unique<EngineTickServices>(footprints, sprites, turns, nullptr, drown);
  }

  [[nodiscard]] std::expected<engine::TickOutput, base::TextError> tick() {
    auto output =
        engine::advance_match_tick(*engine, std::span<const engine::MatchCommand>{}, carry, *services);
    if (output) carry = output->marks.carry;
    return output;
  }
  sim::MatchActorSlot& slot(std::size_t n) { return engine->actors.edit(n); }
  [[nodiscard]] std::int32_t water_row() const { return engine->trailer.entry_context.world_height; }
};

TEST(SceneServices, ATumbetPlacedInTheWaterDrownsSinksAndLeavesTheMatch) {
  Match m;
  ASSERT_TRUE(m.engine->actors[0].occupied());
  m.slot(0).movement.y = (m.water_row() + 4) * kOne;
  m.slot(0).health.record.damage_total = 30;
  bool drowning = false;
  std::int32_t last_y = 0;
  std::optional<int> removed_at;
  for (int t = 0; t < 2000 && !removed_at; ++t) {
    auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    if (!m.engine->actors[0].occupied()) {
      removed_at = t;
      break;
    }
    const sim::MovementRecord& movement = m.engine->actors[0].movement;
    if (movement.mode == sim::MovementMode::kDrowningPose) {
      // It sinks and never rises again.
      if (drowning) {
        EXPECT_GE(movement.y, last_y) << t;
      }
      drowning = true;
      last_y = movement.y;
    }
  }
  EXPECT_TRUE(drowning);
  ASSERT_TRUE(removed_at.has_value()) << "the drowning tumbet never left the match";
  // It left once it reached the removal row.
  EXPECT_GE(last_y >> 16, m.engine->environment.controller.removal_y - 2);
  // Its bubbles rose as scene children.
  EXPECT_GT(m.engine->scene_children.next_order, 0u);
  // The removed tumbet's damage text took a scene task slot.
  bool text = false;
  for (const auto& row : m.engine->environment.scene_tasks) {
    for (const engine::SceneTaskEntry& entry : row) text = text || entry.kind == 2;
  }
  EXPECT_TRUE(text);
  // The bubbles and the text share the scene task addresses: no address is held by both.
  for (std::size_t i = 0; i < engine::kSceneChildren; ++i) {
    const engine::SceneTaskEntry& entry =
        m.engine->environment.scene_tasks[i / engine::kSceneTaskSubEntries][i % engine::kSceneTaskSubEntries];
    EXPECT_FALSE(entry.kind != engine::kSceneTaskFree && m.engine->scene_children.children[i].live()) << i;
  }
  // The other tumbets are still there.
  EXPECT_TRUE(m.engine->actors[1].occupied());
}

TEST(SceneServices, ATumbetInTheWaterWithoutTheDrowningProviderStopsTheTick) {
  Match m(std::nullopt);
  m.slot(0).movement.y = (m.water_row() + 4) * kOne;
  std::optional<std::string> failure;
  for (int t = 0; t < 5 && !failure; ++t) {
    auto output = m.tick();
    if (!output) failure = std::string(output.error().message());
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find(engine::kDrownProviderMissingText), std::string::npos) << *failure;
}

TEST(SceneServices, ATumbetOnDryLandDoesNotDrown) {
  Match m;
  for (int t = 0; t < 200; ++t) {
    auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
  }
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    if (!m.engine->actors[n].occupied()) continue;
    EXPECT_NE(m.engine->actors[n].movement.mode, sim::MovementMode::kDrowning) << n;
  }
}

TEST(SceneServices, ADyingTumbetPlaysItsDeathAndItsExplosionFollows) {
  Match m;
  m.slot(0).health.record.health = 0;
  m.engine->death_requested = 0;
  // The death starts once the tumbet is idle.
  {
    auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << output.error().message();
  }
  ASSERT_TRUE(m.engine->death_animation.has_value());
  EXPECT_EQ(m.engine->actors[0].movement.mode, sim::MovementMode::kDeath);
  EXPECT_EQ(m.engine->actors[0].movement.provider.current.sprite, engine::kSpriteOrdinaryDeath);
  // Near the end of the animation (it plays for some thousand ticks) its remaining ticks run through.
  m.slot(0).movement.provider.current.phase = 65'000;
  const std::int32_t x = m.engine->actors[0].movement.x;
  const std::int32_t y = m.engine->actors[0].movement.y;
  bool exploded = false;
  for (int t = 0; t < 200 && !exploded; ++t) {
    auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    for (const engine::CraterRecord& crater : output->craters) {
      exploded = exploded || (crater.x == x && crater.y == y);
    }
  }
  // The finished death's explosion left its crater record at the tumbet.
  EXPECT_TRUE(exploded);
  // The tumbet has become a grave in the same tick: its slot is vacant and its death does not
  // explode again.
  EXPECT_FALSE(m.engine->actors[0].occupied());
  EXPECT_TRUE(std::any_of(m.engine->grave.begin(), m.engine->grave.end(),
                          [](const engine::GraveRecord& g) { return !g.vacant(); }));
  for (int t = 0; t < 20; ++t) {
    auto output = m.tick();
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    for (const engine::CraterRecord& crater : output->craters) {
      EXPECT_FALSE(crater.x == x && crater.y == y) << "tick " << t;
    }
  }
}

TEST(SceneServices, ACrateBesideATumbetIsCollectedWhenItsCollectFlagIsRaised) {
  Match m;
  const sim::MatchActorSlot& s = m.engine->actors[0];
  m.slot(0).health.record.health = 40;
  engine::ProjectileRecord crate{};
  crate.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  crate.world.contents = 0;  // a health crate
  crate.order = 1;
  crate.body.x = s.movement.x + 8 * kOne;
  crate.body.y = s.movement.y;
  crate.crate_state = 101;
  crate.world.event = 0;  // its world event is present
  m.engine->projectile[5] = crate;
  // The crate is a world body of the registry and the draw tasks, as its construction leaves it.
  const engine::PhysicalIdentity identity = engine::PhysicalIdentity::world_object(5, 1);
  ASSERT_TRUE(engine::register_physical_identity(m.engine->common_registry, identity).has_value());
  m.engine->draw_tasks.world.push_back(identity);

  // Without the flag the crate stays.
  {
    auto first = m.tick();
    ASSERT_TRUE(first.has_value()) << first.error().message();
  }
  ASSERT_FALSE(m.engine->projectile[5].vacant());
  EXPECT_EQ(m.engine->actors[0].health.record.health, 40);

  m.engine->crates.collect_flag[0] = 1;
  auto output = m.tick();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_TRUE(m.engine->projectile[5].vacant());
  EXPECT_EQ(m.engine->actors[0].health.record.health, 40 + 25);  // the default health of a health crate
}

}  // namespace
}  // namespace zk::factory
