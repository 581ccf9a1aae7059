// The end of a torch tunnel in the melee worlds that the weapon commands build: the Kamikaze's and
// the terrain tools'. Each lends an exit that settles a tumbet in the exit mode against the bodies
// below it, the landscape among them, through the match's own holders.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "factory_test_support.h"
#include "kamikaze_wiring.h"
#include "match_step_resources.h"
#include "terrain_tool_wiring.h"
#include "zk/controls/control_application.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/engine/tick_world.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

using sim::MovementMode;

constexpr std::int32_t kEhtPixel = 1 << 16;
constexpr std::uint32_t kEhtBlowTorch = 25;
// The aiming pose of the Blow Torch's exit (aiming kind 0).
constexpr std::uint32_t kEhtTorchAimingSprite = 112;

// A prepared match of two teams of two whose first tumbet (slot 0) holds the Blow Torch and stands
// in the exit mode two pixels above the landscape, with the records a weapon command's melee world
// is built over.
struct ExitMatch {
  masks::MatchFootprints footprints = test::tumbet_footprints();
  masks::MatchHolderFootprints holder_footprints{footprints};
  test::FixedSprites sprites;
  MatchStepResources resources;
  std::unique_ptr<engine::MatchEngine> engine;
  engine::TickWorld tick;
  engine::ActorTable actors;
  engine::RequestJournal journal;
  engine::TerrainChangeLog changes;
  engine::CommandWorld world;
  std::array<engine::StrikeAim, sim::kActorSlots> aims{};
  controls::ArmedWeaponTable armed{};
  std::optional<terrain_source::TerrainCheckpoint> held;
  std::uint8_t acted = 0;
  std::int32_t ground_y = 0;

  ExitMatch() {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
    recipe.starting_inventory[kEhtBlowTorch] = 1;
    auto prepared = match_testkit::build_prepared_match(recipe);
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    engine = engine::build_match_engine(std::move(*prepared));
    resources.footprints = &footprints;
    resources.holder_footprints = &holder_footprints;
    resources.sprites = &sprites;
    tick.configuration = &engine->configuration;
    tick.terrain = &engine->terrain;
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    world.actors = &actors;
    world.random = &engine->trailer.random;
    world.inventory = &engine->inventory;
    world.turn = &engine->turn;
    world.turn_words = &engine->turn_control;
    world.journal = &journal;
    world.weapons = engine->configuration.weapons;

    engine::ActorControls& controls = engine->inventory.actor_controls[0];
    controls.selection_present = 1;
    controls.selected_weapon = static_cast<std::uint32_t>(row_of(kEhtBlowTorch));

    // The lowest row the tumbet is free at, below its spawn point.
    sim::MovementRecord& m = engine->actors.edit(0).movement;
    std::int32_t y = m.y;
    while (match_testkit::tumbet_blocked_at(engine->terrain, m.x, y)) y -= kEhtPixel;
    while (!match_testkit::tumbet_blocked_at(engine->terrain, m.x, y + kEhtPixel)) y += kEhtPixel;
    ground_y = y;
    m.y = ground_y - 2 * kEhtPixel;
    m.mode = MovementMode::kToolExit;
  }

  [[nodiscard]] std::size_t row_of(std::uint32_t id) const {
    for (std::size_t r = 0; r < engine->configuration.weapons.size(); ++r) {
      if (engine->configuration.weapons[r].id == id) return r;
    }
    ADD_FAILURE() << "no weapon " << id;
    return 0;
  }
  [[nodiscard]] const sim::MatchActorSlot& slot() const { return engine->actors[0]; }

  // What the exit leaves: the tumbet settled onto the landscape, its requests reset and the torch's
  // aiming pose queued.
  void expect_settled_and_aiming() const {
    EXPECT_EQ(slot().movement.mode, MovementMode::kToolExit);
    EXPECT_EQ(slot().movement.y, ground_y);
    ASSERT_EQ(slot().request_count, 2u);
    EXPECT_EQ(slot().requests[0].kind, sim::kRequestQueueReset);
    EXPECT_EQ(slot().requests[1].kind, sim::kRequestProviderSprite);
    EXPECT_EQ(slot().requests[1].a, kEhtTorchAimingSprite);
  }
};

TEST(ExitHolders, TheKamikazesMeleeWorldSettlesATumbetInTheExitModeOntoTheLandscape) {
  ExitMatch m;
  auto objects = m.tick.world_objects.borrow_mut();
  objects->projectile = m.engine->projectile;
  objects->grave = m.engine->grave;
  MatchKamikazeCommand kamikaze(KamikazeCommandRecords{&m.world, &m.tick, &m.changes, &m.resources,
                                                       &objects->projectile, &objects->grave});
  const auto finished = engine::finish_exit_mode_on_terrain(kamikaze.melee(), 0);
  ASSERT_TRUE(finished.has_value()) << finished.error().message();
  m.expect_settled_and_aiming();
}

TEST(ExitHolders, TheTerrainToolsMeleeWorldSettlesATumbetInTheExitModeOntoTheLandscape) {
  ExitMatch m;
  auto objects = m.tick.world_objects.borrow_mut();
  objects->projectile = m.engine->projectile;
  objects->grave = m.engine->grave;
  MatchTerrainToolCommands tools(TerrainToolCommandRecords{&m.world, &m.tick, &m.changes, &m.resources,
                                                           m.aims, &m.armed, &m.held, &m.acted,
                                                           &objects->projectile, &objects->grave});
  ASSERT_NE(tools.context().melee, nullptr);
  const auto finished = engine::finish_exit_mode_on_terrain(*tools.context().melee, 0);
  ASSERT_TRUE(finished.has_value()) << finished.error().message();
  m.expect_settled_and_aiming();
}

// A tumbet in another mode is left as it is by either exit.
TEST(ExitHolders, ATumbetOutsideTheExitModeIsLeftAlone) {
  ExitMatch m;
  m.engine->actors.edit(0).movement.mode = MovementMode::kIdle;
  const sim::MatchActorSlot before = m.slot();
  auto objects = m.tick.world_objects.borrow_mut();
  MatchKamikazeCommand kamikaze(KamikazeCommandRecords{&m.world, &m.tick, &m.changes, &m.resources,
                                                       &objects->projectile, &objects->grave});
  ASSERT_TRUE(engine::finish_exit_mode_on_terrain(kamikaze.melee(), 0).has_value());
  EXPECT_EQ(m.slot(), before);
}

}  // namespace
}  // namespace zk::factory
