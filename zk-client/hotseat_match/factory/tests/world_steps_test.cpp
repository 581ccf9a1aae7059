// The world bodies' steps of a running match over a prepared match's tick world: a grenade dropped
// beside a tumbet flies, lands and explodes (a crater in the change log, damage on the tumbet), a
// mine arms and a triggered one explodes through the match's explosion, a fireball knocks the tumbet
// it reaches, a Sheep crate releases a creature that jumps out, lands and bursts, the records the
// match cannot step stop the step with their texts, and a crate and an oil drum answer to the blast
// damage they hold across blasts.
#include "world_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "factory_test_support.h"
#include "match_step_resources.h"
#include "world_steps_parts.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/common_children.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/deferred_constructors.h"
#include "zk/engine/firearms.h"
#include "zk/engine/flame_step.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/projectile_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/zorudi_vado.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"
#include "zk/world_objects/events.h"

namespace zk::factory::world_steps_test {
namespace {

constexpr std::int32_t kOne = 0x10000;
// The crate content selector of the Sheep: a crate that holds one releases a creature.
constexpr std::int32_t kWsSheepSelector = 19;

template <typename T>
void fill(engine::TickCell<T>& cell, T value) {
  *cell.borrow_mut() = std::move(value);
}

// A prepared match with Bazooka and Grenade in its configuration, and the tick world of one running
// tick over its engine, kept across the steps the tests run.
struct WorldStepMatch {
  masks::MatchFootprints footprints;
  masks::MatchHolderFootprints holders{footprints};
  test::FixedSprites sprites;
  MatchStepResources resources{&footprints, &holders, &sprites, nullptr};
  std::unique_ptr<engine::MatchEngine> engine;
  std::unique_ptr<engine::TickWorld> tick = std::make_unique<engine::TickWorld>();

  // `cluster_layer`: the match keeps the cluster layer that strong blasts (a radius above 50) are
  // staged in, as a match prepared from game data does.
  explicit WorldStepMatch(masks::MatchFootprints cut = test::world_footprints(), std::uint8_t extra_slot = 5,
                          bool cluster_layer = false)
      : footprints(std::move(cut)), holders(footprints) {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
    recipe.cluster_layer = cluster_layer;
    recipe.starting_inventory[5] = 3;
    recipe.starting_inventory[extra_slot] = 1;
    auto prepared = match_testkit::build_prepared_match(recipe);
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    engine = engine::build_match_engine(std::move(*prepared));
    engine->projectile = engine::initial_projectile_table();
    tick->configuration = &engine->configuration;
    tick->terrain = &engine->terrain;
    {
      auto objects = tick->world_objects.borrow_mut();
      objects->projectile = engine->projectile;
      objects->grave = engine->grave;
    }
    tick->projectile_sequence.borrow_mut()->sequence = engine->projectile_sequence;
    engine::RequestJournal journal;
    journal.registry = engine->common_registry;
    fill(tick->journal, std::move(journal));
    tick->inventory.borrow_mut()->inventory = engine->inventory;
    fill(tick->turn, engine::TickTurn{engine->turn, engine->turn_control});
    fill(tick->actor_blast_words, engine->actor_blast_words);
    engine::TickEnvironment environment;
    environment.controller = engine->environment.controller;
    fill(tick->environment, environment);
    engine::TickSharedWords shared;
    shared.fire = engine->fire;
    shared.mine_deck = engine->mine_deck;
    fill(tick->shared, std::move(shared));
  }

  // The projectile step as the actor step calls it, with the records the tick lends the actor step.
  std::expected<void, std::string> projectiles() {
    auto changes = tick->terrain_changes.borrow_mut();
    auto inventory = tick->inventory.borrow_mut();
    auto journal = tick->journal.borrow_mut();
    auto last_failure = tick->last_failure.borrow_mut();
    engine::DeathStepContext scenes;
    scenes.journal = &*journal;
    engine::ActorStepWorld world;
    world.terrain = &engine->terrain;
    world.changes = &*changes;
    world.inventory = &inventory->inventory;
    world.last_failure = &*last_failure;
    world.death_scenes = &scenes;
    world.random = &engine->trailer.random;
    world.trailer = &engine->trailer;
    engine::ActorTable actors{{}, &engine->actors};
    const engine::StepTerrain terrain{&engine->terrain, nullptr};
    const auto stepped = step_match_projectiles(world, actors, terrain, *tick, resources);
    if (stepped) return {};
    if (last_failure->has_value()) return std::unexpected(**last_failure);
    return std::unexpected(engine::movement_error_to_string(stepped.error()));
  }
  std::expected<void, std::string> deferred() {
    const auto stepped = step_match_homing_constructors(engine->actors, engine->trailer, *tick, resources);
    if (!stepped) return std::unexpected(std::string(stepped.error().message()));
    return {};
  }
  std::expected<void, std::string> step() {
    ++engine->trailer.tick_counter;
    if (auto moved = projectiles(); !moved) return moved;
    return deferred();
  }

  engine::ProjectileTable& table() { return tick->world_objects.borrow_mut()->projectile; }
  std::vector<engine::CraterRecord> craters() { return tick->terrain_changes.borrow()->craters; }

  // The index of the configured Grenade.
  std::uint64_t grenade() const {
    const auto& weapons = engine->configuration.weapons;
    EXPECT_GE(weapons.size(), 2u);
    return 1;
  }

  // Builds a weapon body of `weapon` at (x, y) (16.16) with the match's own constructor.
  std::size_t build(std::uint64_t weapon, std::int32_t x, std::int32_t y, std::int32_t fuse_ms) {
    world_steps_detail::MatchFootprintFit fit(footprints, holders);
    std::vector<engine::ProjectileWeaponProfile> profiles;
    for (const auto& w : engine->configuration.weapons) {
      profiles.push_back(engine::projectile_weapon_profile(w, engine::ProjectileProfileExtras{}));
    }
    auto objects = tick->world_objects.borrow_mut();
    auto sequence = tick->projectile_sequence.borrow_mut();
    auto journal = tick->journal.borrow_mut();
    engine::ConstructorWorld world;
    world.profiles = profiles;
    world.table = &objects->projectile;
    world.sequence = &sequence->sequence;
    world.journal = &*journal;
    world.footprints = &fit;
    world.terrain = &engine->terrain;
    world.slots = &engine->actors.slots();
    engine::ConstructorLaunch launch;
    launch.owner = sim::LaunchOwner{x, y, 0, 0, 0, fuse_ms};
    launch.power = 100;
    launch.team = 1;
    launch.member = 1;
    const auto built = engine::construct_strike_footprints(world, launch, weapon);
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().message());
    return built.value_or(0);
  }

  // A tumbet of team 2 and its slot.
  std::size_t target() const {
    for (std::size_t s = 8; s < sim::kActorSlots; ++s) {
      if (engine->actors[s].occupied()) return s;
    }
    ADD_FAILURE() << "no tumbet of team 2";
    return 0;
  }
};

TEST(WorldSteps, AQuietMatchStepsNothing) {
  WorldStepMatch m;
  const auto before = m.engine->actors.slots();
  for (int t = 0; t < 3; ++t) ASSERT_TRUE(m.step().has_value());
  EXPECT_EQ(m.engine->actors.slots(), before);
  EXPECT_TRUE(m.craters().empty());
}

TEST(WorldSteps, TheSceneAddressesOfTextsAreGivenBackAfterTheStep) {
  // Texts at addresses 3 and 70 (the first and the second word of the held addresses): their scene
  // children are held through the step and retired again after it, and nothing else changes.
  WorldStepMatch m;
  {
    auto tasks = m.tick->scene_tasks.borrow_mut();
    for (const std::size_t address : {std::size_t{3}, std::size_t{70}}) {
      engine::SceneTaskEntry& entry =
          tasks->scene_tasks[address / engine::kSceneTaskSubEntries][address % engine::kSceneTaskSubEntries];
      entry.kind = 2;
      entry.order = address;
    }
  }
  const engine::SceneChildBlock before = *m.tick->scene_children.borrow();
  ASSERT_TRUE(m.deferred().has_value());
  const engine::SceneChildBlock after = *m.tick->scene_children.borrow();
  EXPECT_EQ(after.children[3].state, engine::kSceneChildRetired);
  EXPECT_EQ(after.children[70].state, engine::kSceneChildRetired);
  EXPECT_EQ(after, before);
}

TEST(WorldSteps, AGrenadeFliesLandsAndExplodesBesideATumbet) {
  WorldStepMatch m;
  const std::size_t target = m.target();
  const sim::MovementRecord tumbet = m.engine->actors[target].movement;
  const std::int32_t start_y = tumbet.y - 60 * kOne;
  const std::size_t index = m.build(m.grenade(), tumbet.x + 6 * kOne, start_y, 2'000);
  ASSERT_FALSE(m.table()[index].vacant());

  bool fell = false;
  bool exploded = false;
  int ticks = 0;
  bool drew = false;
  for (; ticks < 400 && !exploded; ++ticks) {
    ++m.engine->trailer.tick_counter;
    const auto moved = m.projectiles();
    ASSERT_TRUE(moved.has_value()) << "tick " << ticks << ": " << moved.error();
    const sim::EngineRandomSet before = m.engine->trailer.random;
    const auto stepped = m.deferred();
    ASSERT_TRUE(stepped.has_value()) << "tick " << ticks << ": " << stepped.error();
    const engine::ProjectileRecord& record = m.table()[index];
    if (record.vacant()) {
      exploded = true;
      // The explosion's draws (its power, its debris) stay in the match's random words.
      drew = !(m.engine->trailer.random == before);
    } else {
      fell = fell || record.body.y > start_y;
    }
  }
  EXPECT_TRUE(fell);
  ASSERT_TRUE(exploded) << "the fuse ran out";
  EXPECT_GT(ticks, 40) << "the grenade waits for its fuse";
  EXPECT_TRUE(drew);
  const auto craters = m.craters();
  ASSERT_FALSE(craters.empty());
  EXPECT_LE(std::abs(craters.front().x - tumbet.x), 40 * kOne);
  EXPECT_GT(craters.front().size, 0);
  EXPECT_GT((*m.tick->actor_blast_words.borrow())[target].damage_total, 0u);
  EXPECT_LT(m.engine->actors[target].health.record.health, 100);
  // The tick keeps the terrain with the crater for the rebuild.
  EXPECT_TRUE(m.tick->held_terrain.borrow()->has_value());
}

TEST(WorldSteps, AClusterWeaponThatGoesOffReleasesItsFragmentsWhichFlyAndExplode) {
  WorldStepMatch m(test::world_footprints(), 6);
  std::optional<std::uint64_t> cluster;
  const auto& weapons = m.engine->configuration.weapons;
  for (std::uint64_t w = 0; w < weapons.size(); ++w) {
    if (weapons[w].has_children() && weapons[w].children.count > 0) cluster = w;
  }
  ASSERT_TRUE(cluster.has_value()) << "the configuration holds a cluster weapon";
  const std::int32_t count = weapons[*cluster].children.count;
  const sim::MovementRecord tumbet = m.engine->actors[m.target()].movement;
  const std::size_t index = m.build(*cluster, tumbet.x, tumbet.y - 40 * kOne, 200);
  // The live fragments (the explosion's fire children live in the table too).
  const auto live = [&] {
    std::vector<std::size_t> records;
    const engine::ProjectileTable& table = m.table();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (!table[i].vacant() && table[i].fragment != 0) records.push_back(i);
    }
    return records;
  };
  // The parent goes off and leaves its fragments in the table, each thrown from the explosion.
  std::vector<std::size_t> fragments;
  int ticks = 0;
  for (; ticks < 100 && fragments.empty(); ++ticks) {
    const auto stepped = m.step();
    ASSERT_TRUE(stepped.has_value()) << "tick " << ticks << ": " << stepped.error();
    if (m.table()[index].vacant()) fragments = live();
  }
  ASSERT_EQ(fragments.size(), static_cast<std::size_t>(count)) << "the fuse ran out";
  for (const std::size_t f : fragments) {
    const engine::ProjectileRecord& record = m.table()[f];
    EXPECT_EQ(record.weapon, *cluster);
    EXPECT_TRUE(record.body.vx != 0 || record.body.vy != 0) << f;
  }
  // The fragments fly, land and go off in their turn.
  const std::size_t craters = m.craters().size();
  for (; ticks < 1'500 && !live().empty(); ++ticks) {
    const auto stepped = m.step();
    ASSERT_TRUE(stepped.has_value()) << "tick " << ticks << ": " << stepped.error();
  }
  EXPECT_TRUE(live().empty()) << "fragments still fly after " << ticks << " ticks";
  EXPECT_GT(m.craters().size(), craters);
}

// A live armed mine at rest at (x, y) px that senses tumbets.
engine::ProjectileRecord mine_at(std::int32_t x, std::int32_t y, std::uint64_t order) {
  engine::ProjectileRecord r;
  r.order = order;
  r.body.x = x;
  r.body.y = y;
  r.mine.present = 0;
  r.mine.profile.power = 40;
  r.mine.profile.proximity_mask = 1u << 9;
  r.mine.radius = 30;
  return r;
}

TEST(WorldSteps, AMineArmsWithTheMatchFriction) {
  WorldStepMatch m;
  engine::ProjectileRecord mine = mine_at(100 * kOne, 100 * kOne, 500);
  mine.mine.arming_ms = 40;
  m.table()[3] = mine;
  ASSERT_TRUE(m.deferred().has_value());
  EXPECT_EQ(m.table()[3].mine.arming_ms, 20);
  EXPECT_EQ(m.table()[3].mine.response88, 0);
  ASSERT_TRUE(m.deferred().has_value());
  EXPECT_EQ(m.table()[3].mine.arming_ms, 0);
  EXPECT_EQ(m.table()[3].mine.response88, 1);
  EXPECT_EQ(m.table()[3].friction(), m.engine->configuration.friction * kOne / 100);
}

TEST(WorldSteps, ATriggeredMineExplodesThroughTheMatchExplosion) {
  WorldStepMatch m;
  const std::size_t target = m.target();
  const sim::MovementRecord tumbet = m.engine->actors[target].movement;
  engine::ProjectileRecord mine = mine_at(tumbet.x + 5 * kOne, tumbet.y, 500);
  mine.mine.triggered = 1;
  mine.mine.forced = 1;
  mine.mine.fuse_ms = 20;
  m.table()[3] = mine;
  for (int t = 0; t < 3 && !m.table()[3].vacant(); ++t) {
    const auto stepped = m.deferred();
    ASSERT_TRUE(stepped.has_value()) << stepped.error();
  }
  const auto craters = m.craters();
  ASSERT_EQ(craters.size(), 1u);
  EXPECT_EQ(craters[0].size, 40);
  EXPECT_EQ(craters[0].x, tumbet.x + 5 * kOne);
  EXPECT_GT((*m.tick->actor_blast_words.borrow())[target].damage_total, 0u);
}

TEST(WorldSteps, ABurstingGraveBlastsTheTumbetsAndLeavesACraterBelowIt) {
  WorldStepMatch m;
  const std::size_t target = m.target();
  const sim::MovementRecord tumbet = m.engine->actors[target].movement;
  {
    auto objects = m.tick->world_objects.borrow_mut();
    engine::GraveRecord& grave = objects->grave[2];
    grave = engine::new_grave(tumbet.x + 8 * kOne, tumbet.y - 10 * kOne, 1, 1, 0);
    grave.body.vx = 0;
    grave.body.vy = 0;
    grave.damage = engine::kGraveBurstDamage;
    // As the grave request registers it.
    auto journal = m.tick->journal.borrow_mut();
    ASSERT_TRUE(engine::register_fire_task_source(*journal, engine::PhysicalIdentity::grave(2, 0),
                                                  engine::kRegisterSource, true, 2, {})
                    .has_value());
  }
  const auto stepped = m.deferred();
  ASSERT_TRUE(stepped.has_value()) << stepped.error();
  EXPECT_TRUE(m.tick->world_objects.borrow()->grave[2].vacant());
  const auto craters = m.craters();
  ASSERT_EQ(craters.size(), 1u);
  EXPECT_EQ(craters[0].y, tumbet.y - 10 * kOne + engine::kGraveBurstDrop);
  EXPECT_EQ(craters[0].size, engine::kGraveBurstPower);
  EXPECT_GT((*m.tick->actor_blast_words.borrow())[target].damage_total, 0u);
}

// A Zorudi Vado fireball ten pixels left of a tumbet of the other team, on its row, thrown by the
// first tumbet of team 1: the projectile step leaves it where it is, the deferred step moves it six
// pixels a tick until it reaches the tumbet, knocks it to the right and retires the ball.
TEST(WorldSteps, AFireballFliesAlongItsRowAndKnocksTheTumbetItReaches) {
  WorldStepMatch m;
  const std::size_t target = m.target();
  const sim::MovementRecord tumbet = m.engine->actors[target].movement;
  weapons::MeleeGroup zorudi;
  zorudi.kind = engine::kMeleeZorudiVado;
  zorudi.words = {66, 67, 503, 30, 60, 60, 500};
  engine::ProjectileRecord record;
  record.order = 600;
  record.weapon = m.grenade();
  record.body.x = tumbet.x - 10 * kOne;
  record.body.y = tumbet.y;
  record.owner_team = 1;
  record.owner_member = 1;
  record.dragon_ball.present = 1;
  record.dragon_ball.packet = engine::new_dragon_ball_packet(
      zorudi, sim::FixedPair{record.body.x, record.body.y}, sim::FixedPair{kOne, 0});
  m.table()[2] = record;

  ASSERT_TRUE(m.step().has_value());
  // Four pixels short of the tumbet: not in reach yet.
  const engine::ProjectileRecord& flying = m.table()[2];
  ASSERT_FALSE(flying.vacant());
  EXPECT_EQ(flying.dragon_ball.packet.x, tumbet.x - 4 * kOne);
  EXPECT_EQ(flying.dragon_ball.packet.remaining_ms, 480);
  EXPECT_EQ(flying.body.x, record.body.x);
  EXPECT_EQ((*m.tick->actor_blast_words.borrow())[target].damage_total, 0u);

  const auto hit = m.step();
  ASSERT_TRUE(hit.has_value()) << hit.error();
  EXPECT_TRUE(m.table()[2].vacant());
  EXPECT_EQ((*m.tick->actor_blast_words.borrow())[target].damage_total, 30u);
  EXPECT_GT(m.engine->actors[target].movement.vx, 0);
  EXPECT_LT(m.engine->actors[target].movement.vy, 0);
  // The burst particle is queued at the point of the hit.
  const auto journal = m.tick->journal.borrow();
  ASSERT_FALSE(journal->fall_sprites.empty());
  EXPECT_EQ(journal->fall_sprites.back().request.sprite,
            static_cast<std::int32_t>(engine::kDragonBallBurstSprite));
}

// The first free row above the landscape in column `x` (whole pixels) from the top, if any.
std::optional<std::int32_t> ws_surface(const terrain_source::TerrainSource& terrain, std::int32_t x) {
  for (std::int32_t y = 20; y < 680; ++y) {
    if (!match_testkit::tumbet_blocked_at(terrain, x * kOne, y * kOne) &&
        match_testkit::tumbet_blocked_at(terrain, x * kOne, (y + 1) * kOne)) {
      return y;
    }
  }
  return std::nullopt;
}

// A crate that holds a Sheep is touched and falls to the ground, where it goes off and releases a
// creature: the creature is made and stepped in the same deferred pass, jumps out, flies, lands and
// goes off with its own burst, and its record is retired; the match's steps go on.
TEST(WorldSteps, ASheepCrateReleasesACreatureThatJumpsOutLandsAndBursts) {
  WorldStepMatch m(test::world_footprints(), 5, true);
  const std::int32_t column = (m.engine->actors[m.target()].movement.x >> 16) + 120;
  const std::optional<std::int32_t> ground = ws_surface(m.engine->terrain, column);
  ASSERT_TRUE(ground.has_value());
  engine::ProjectileRecord crate;
  crate.body = world_objects::registered_object_body(column * kOne, (*ground - 30) * kOne,
                                                     m.engine->configuration.friction);
  crate.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  crate.world.contents = kWsSheepSelector;
  crate.world.amount = 1;
  crate.world.event = 0;
  crate.order = 900;
  ASSERT_TRUE(world_objects::world_object_contact_receiver(crate, engine::ActorContact{}).has_value());
  ASSERT_EQ(crate.crate_state, engine::kCrateCollected);
  m.table()[4] = crate;
  m.tick->projectile_sequence.borrow_mut()->sequence = 901;
  {
    // As the crate's registration registers it.
    auto journal = m.tick->journal.borrow_mut();
    ASSERT_TRUE(engine::register_fire_task_source(*journal, engine::PhysicalIdentity::world_object(4, 900),
                                                  engine::kRegisterSourceAtFront, false, 4, {1, 0, 0, 0, 6})
                    .has_value());
  }

  const auto creature = [&]() -> std::optional<std::size_t> {
    const engine::ProjectileTable& table = m.table();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (!table[i].vacant() &&
          table[i].world.present == static_cast<std::int32_t>(engine::WorldKind::kAnonymous))
        return i;
    }
    return std::nullopt;
  };
  int ticks = 0;
  for (; ticks < 200 && !creature(); ++ticks) {
    const auto stepped = m.step();
    ASSERT_TRUE(stepped.has_value()) << "tick " << ticks << ": " << stepped.error();
  }
  ASSERT_TRUE(creature().has_value()) << "the crate never went off";
  EXPECT_TRUE(m.table()[4].vacant() || m.table()[4].world.present != 2);
  const std::size_t index = *creature();
  const engine::ProjectileRecord out = m.table()[index];
  // It jumps out towards one side; the pass that made it has stepped it already.
  EXPECT_EQ(out.body.vy, -8 * kOne);
  EXPECT_EQ(std::abs(out.body.vx), 3 * kOne / 2);
  EXPECT_EQ(out.animal.fuse_ms, 5'000 - 20);
  const std::size_t craters = m.craters().size();

  std::int32_t highest = out.body.y;
  for (; ticks < 600 && creature(); ++ticks) {
    const auto stepped = m.step();
    ASSERT_TRUE(stepped.has_value()) << "tick " << ticks << ": " << stepped.error();
    if (creature()) highest = std::min(highest, m.table()[*creature()].body.y);
  }
  ASSERT_FALSE(creature().has_value()) << "the creature still lives after " << ticks << " ticks";
  // It flew up before it came down.
  EXPECT_LT(highest, out.body.y - 20 * kOne);
  // Its burst left a crater of its own.
  const auto after = m.craters();
  ASSERT_GT(after.size(), craters);
  EXPECT_EQ(after.back().size, 75);
  for (int t = 0; t < 20; ++t) {
    const auto stepped = m.step();
    ASSERT_TRUE(stepped.has_value()) << "after the burst, tick " << t << ": " << stepped.error();
  }
}

// A crate that sinks in the water gives off a bubble every fourth tick into the journal's pending
// effect list, which the tick hands on with its output; a step that is taken back leaves none.
TEST(WorldSteps, ASinkingCrateGivesItsBubblesToTheJournalAndATakenBackStepLeavesNone) {
  WorldStepMatch m;
  engine::ProjectileRecord crate;
  crate.body = world_objects::registered_object_body(
      100 * kOne, (m.engine->trailer.entry_context.world_height + 10) * kOne,
      m.engine->configuration.friction);
  crate.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  crate.world.event = 0;
  crate.crate_state = engine::kCrateSinking;
  crate.in_water() = 1;
  crate.order = 900;
  m.table()[4] = crate;
  m.tick->projectile_sequence.borrow_mut()->sequence = 901;
  {
    auto journal = m.tick->journal.borrow_mut();
    ASSERT_TRUE(engine::register_fire_task_source(*journal, engine::PhysicalIdentity::world_object(4, 900),
                                                  engine::kRegisterSourceAtFront, false, 4, {1, 0, 0, 0, 6})
                    .has_value());
  }
  for (int tick = 0; tick < 4; ++tick) {
    const auto stepped = m.deferred();
    ASSERT_TRUE(stepped.has_value()) << "tick " << tick << ": " << stepped.error();
  }
  {
    const auto journal = m.tick->journal.borrow();
    ASSERT_EQ(journal->pending_effects.size(), 1u);
    const engine::WorldBubble& bubble = journal->pending_effects[0];
    EXPECT_EQ(bubble.order, 900u);
    EXPECT_EQ(bubble.x, m.table()[4].body.x);
    EXPECT_GE(bubble.variant, 1u);
    EXPECT_LE(bubble.variant, 4u);
  }
  engine::RequestJournal::Mark mark = m.tick->journal.borrow_mut()->mark();
  for (int tick = 0; tick < 4; ++tick) ASSERT_TRUE(m.deferred().has_value());
  EXPECT_EQ(m.tick->journal.borrow()->pending_effects.size(), 2u);
  m.tick->journal.borrow_mut()->rollback(std::move(mark));
  EXPECT_EQ(m.tick->journal.borrow()->pending_effects.size(), 1u);
}

// Puts a touched crate holding a Sheep into record `index` of the table, `height` pixels above the
// ground of column `column`, registered as its registration registers it.
void ws_touched_sheep_crate(WorldStepMatch& m, std::size_t index, std::int32_t column, std::uint64_t order) {
  const std::optional<std::int32_t> ground = ws_surface(m.engine->terrain, column);
  ASSERT_TRUE(ground.has_value());
  engine::ProjectileRecord crate;
  crate.body = world_objects::registered_object_body(column * kOne, (*ground - 30) * kOne,
                                                     m.engine->configuration.friction);
  crate.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  crate.world.contents = kWsSheepSelector;
  crate.world.amount = 1;
  crate.world.event = 0;
  crate.order = order;
  ASSERT_TRUE(world_objects::world_object_contact_receiver(crate, engine::ActorContact{}).has_value());
  m.table()[index] = crate;
  m.tick->projectile_sequence.borrow_mut()->sequence = order + 1;
  auto journal = m.tick->journal.borrow_mut();
  ASSERT_TRUE(engine::register_fire_task_source(
                  *journal, engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order),
                  engine::kRegisterSourceAtFront, false, index, {1, 0, 0, 0, 6})
                  .has_value());
}

// The creature bag is the match's, kept in its crate record from one crate to the next: it holds
// both sides, so the creatures of two crates that go off one after the other jump to opposite
// sides, and the record shows the draws.
TEST(WorldSteps, TheCreaturesOfTwoCratesTakeTheTwoSidesOfTheMatchsCreatureBag) {
  WorldStepMatch m(test::world_footprints(), 5, true);
  ASSERT_EQ(m.tick->crates.borrow()->creature_bag, engine::kNewCrateCreatureBag);
  const std::int32_t column = (m.engine->actors[m.target()].movement.x >> 16) + 120;
  const auto creatures = [&]() {
    std::vector<engine::ProjectileRecord> out;
    for (const engine::ProjectileRecord& r : m.table()) {
      if (!r.vacant() && r.world.present == static_cast<std::int32_t>(engine::WorldKind::kAnonymous))
        out.push_back(r);
    }
    return out;
  };
  std::vector<std::int32_t> sides;
  for (int crate = 0; crate < 2; ++crate) {
    ws_touched_sheep_crate(m, 4 + static_cast<std::size_t>(crate), column + 200 * crate,
                           900 + 10 * static_cast<std::uint64_t>(crate));
    const std::size_t before = creatures().size();
    for (int ticks = 0; ticks < 200 && creatures().size() == before; ++ticks) {
      const auto stepped = m.step();
      ASSERT_TRUE(stepped.has_value()) << "crate " << crate << ", tick " << ticks << ": " << stepped.error();
    }
    const std::vector<engine::ProjectileRecord> now = creatures();
    ASSERT_EQ(now.size(), before + 1) << "crate " << crate << " never went off";
    const auto newest = std::max_element(now.begin(), now.end(),
                                         [](const auto& a, const auto& b) { return a.order < b.order; });
    sides.push_back(newest->body.vx > 0 ? 1 : -1);
    // One side drawn leaves the other in the bag; the second draw empties it and it refills.
    const engine::CrateCreatureBag bag = m.tick->crates.borrow()->creature_bag;
    EXPECT_EQ(bag.available_len, crate == 0 ? 1 : 2) << crate;
  }
  EXPECT_EQ(sides[0], -sides[1]);
}

// The bubble phases of the tumbets in water are the death record's `water[].bubble_phase`: the
// tumbet that leaves the match and the one that becomes a grave lose theirs in the deferred step,
// and the phase of a tumbet still drowning is kept for its next bubble.
TEST(WorldSteps, ATumbetThatLeavesOrBecomesAGraveLosesItsBubblePhase) {
  WorldStepMatch m;
  constexpr std::size_t kDrowning = 0;
  constexpr std::size_t kRetired = 1;
  constexpr std::size_t kBuried = 9;
  for (const std::size_t slot : {kDrowning, kRetired, kBuried})
    ASSERT_TRUE(m.engine->actors[slot].occupied());
  {
    auto death = m.tick->death.borrow_mut();
    death->bubble_accumulators[kDrowning] = 0x4000;
    death->bubble_accumulators[kRetired] = 0x8000;
    death->bubble_accumulators[kBuried] = 0xC000;
    death->removed.slots = {kRetired};
    death->finished = static_cast<std::uint8_t>(kBuried);
  }
  const auto stepped = m.deferred();
  ASSERT_TRUE(stepped.has_value()) << stepped.error();
  const auto death = m.tick->death.borrow();
  EXPECT_EQ(death->bubble_accumulators[kDrowning], 0x4000);
  EXPECT_EQ(death->bubble_accumulators[kRetired], 0);
  EXPECT_EQ(death->bubble_accumulators[kBuried], 0);
  EXPECT_FALSE(m.engine->actors[kRetired].occupied());
  EXPECT_FALSE(m.engine->actors[kBuried].occupied());
  EXPECT_FALSE(m.tick->world_objects.borrow()->grave[kBuried].vacant());
}

// A Sheep that comes upon a crate collects it for its owner, and the crate counts in the owner's
// collected-crate counter of the match's crate record: a health crate heals the owner, a utility
// crate sets bit 0 of the owner's team utility word in the match's inventory.
TEST(WorldSteps, ASheepThatCollectsACrateCountsItForItsOwner) {
  constexpr std::uint8_t kSheepCode = 19;
  constexpr std::int32_t kHealthContents = 0;
  constexpr std::int32_t kUtilityContents = -1;
  for (const std::int32_t contents : {kHealthContents, kUtilityContents}) {
    WorldStepMatch m(test::world_footprints(), kSheepCode);
    const auto& weapons = m.engine->configuration.weapons;
    std::uint64_t sheep = 0;
    while (sheep < weapons.size() && weapons[sheep].id != kSheepCode) ++sheep;
    ASSERT_LT(sheep, weapons.size());
    constexpr std::size_t kOwner = 0;  // team 1, member 1: the builder's owner
    ASSERT_TRUE(m.engine->actors[kOwner].occupied());
    m.engine->actors.edit(kOwner).health.record.health -= 10;
    const std::int32_t health = m.engine->actors[kOwner].health.record.health;
    {
      // A booby-trap bag that never arms a crate.
      auto crates = m.tick->crates.borrow_mut();
      crates->booby_bag_defined = 1;
      crates->booby_bag.available[0] = 0;
      crates->booby_bag.available_len = 1;
    }
    const std::int32_t column = (m.engine->actors[m.target()].movement.x >> 16) + 160;
    const std::optional<std::int32_t> ground = ws_surface(m.engine->terrain, column);
    ASSERT_TRUE(ground.has_value());
    const std::size_t animal = m.build(sheep, column * kOne, (*ground - 12) * kOne, 0);
    {
      // The event of a released Sheep walking to the right, its fuse burning.
      engine::AnimalPart& event = m.table()[animal].animal;
      event.present = 0;
      event.kind = 0;
      event.facing = 1;
      event.fuse_ms = 5'000;
    }
    engine::ProjectileRecord crate;
    crate.body = world_objects::registered_object_body(column * kOne, (*ground - 12) * kOne,
                                                       m.engine->configuration.friction);
    crate.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
    crate.world.contents = contents;
    crate.order = m.table()[animal].order + 1;
    const std::size_t index = animal + 1;
    if (m.table().size() <= index) m.table().resize(index + 1, engine::vacant_projectile_record());
    m.table()[index] = crate;
    m.tick->projectile_sequence.borrow_mut()->sequence = crate.order + 1;
    ASSERT_EQ(m.tick->crates.borrow()->collected[kOwner], 0u);
    for (int t = 0; t < 5 && !m.table()[index].vacant(); ++t) {
      const auto stepped = m.step();
      ASSERT_TRUE(stepped.has_value()) << "tick " << t << ": " << stepped.error();
    }
    EXPECT_TRUE(m.table()[index].vacant()) << "the crate was not collected: " << contents;
    EXPECT_EQ(m.tick->crates.borrow()->collected[kOwner], 1u) << contents;
    const bool utility = contents == kUtilityContents;
    EXPECT_EQ(m.tick->inventory.borrow()->inventory.team_utility[0], utility ? 1u : 0u) << contents;
    EXPECT_EQ(m.engine->actors[kOwner].health.record.health > health, !utility) << contents;
  }
}

TEST(WorldSteps, AnAnonymousObjectWithoutItsAnimalEventStopsTheDeferredStepWithItsText) {
  WorldStepMatch m;
  engine::ProjectileRecord record;
  record.order = 600;
  record.body.x = 300 * kOne;
  record.body.y = 100 * kOne;
  record.world.present = static_cast<std::int32_t>(engine::WorldKind::kAnonymous);
  m.table()[2] = record;
  const auto stepped = m.deferred();
  ASSERT_FALSE(stepped.has_value());
  EXPECT_EQ(stepped.error(), engine::kAnonymousStateLost);
}

TEST(WorldSteps, AProjectileStepRefusalIsTheEngineStepsText) {
  // A crate needs the world-object footprint, which these footprints lack.
  WorldStepMatch m(test::tumbet_footprints());
  engine::ProjectileRecord crate;
  crate.order = 700;
  crate.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  crate.body.x = 300 * kOne;
  crate.body.y = 100 * kOne;
  m.table()[0] = crate;
  const auto stepped = m.projectiles();
  ASSERT_FALSE(stepped.has_value());
  EXPECT_EQ(stepped.error(), engine::movement_error_to_string(
                                 engine::MovementSessionError::invalid(engine::kFootprintSelectionLabel)));
}

TEST(WorldBodyBlasts, ACrateLoosensAndADrumIgnitesByTheBlastDamageTheyHoldAcrossBlasts) {
  // A waiting crate and an oil drum 200 pixels apart; each blast reaches only one of them.
  engine::ProjectileTable table;
  engine::ProjectileRecord crate;
  crate.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  crate.body.x = 100 * kOne;
  crate.body.y = 100 * kOne;
  crate.suspended() = 1;
  engine::ProjectileRecord drum;
  drum.world.present = static_cast<std::int32_t>(engine::WorldKind::kOilDrum);
  drum.world.contents = 7;  // the damage of its contacts so far
  drum.body.x = 300 * kOne;
  drum.body.y = 100 * kOne;
  drum.suspended() = 1;
  table.push_back(crate);
  table.push_back(drum);
  engine::FlamePartBlastReceiver flames;
  world_steps_detail::WorldBodyBlasts bodies;
  std::uint8_t bands = 0;
  const auto blast_at = [&](std::int32_t x) {
    return engine::projectile_blast(table, engine::BlastNotice{x * kOne, 100 * kOne, 20, 100, 0}, false, 0,
                                    bands, {&flames, &bodies});
  };

  ASSERT_TRUE(blast_at(100).has_value());
  EXPECT_EQ(table[0].blast_damage, 20);
  EXPECT_EQ(table[0].crate_state, engine::kCrateCollected);
  EXPECT_EQ(table[1].blast_damage, 0);
  EXPECT_EQ(table[1].world.oil_event, 0);

  // The second blast misses the crate, whose total still shakes it loose once more.
  table[0].crate_state = 0;
  table[0].crate_swing = 5 * kOne;
  table[0].air_damping() = kOne / 2;
  ASSERT_TRUE(blast_at(300).has_value());
  EXPECT_EQ(table[0].blast_damage, 20);
  EXPECT_EQ(table[0].crate_state, engine::kCrateCollected);
  EXPECT_EQ(table[0].crate_swing, 0);
  EXPECT_EQ(table[0].air_damping(), kOne);
  // The drum holds the blast's damage beside its contacts' and is set to ignite.
  EXPECT_EQ(table[1].blast_damage, 20);
  EXPECT_EQ(table[1].world.contents, 7);
  EXPECT_EQ(table[1].world.oil_event, 1);
}

}  // namespace
}  // namespace zk::factory::world_steps_test
