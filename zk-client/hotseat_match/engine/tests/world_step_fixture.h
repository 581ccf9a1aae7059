// A generated match with every part the animal and world-record steps lend wired to it, and the
// doubles of the world-object layer (moves, walk probes, receivers) and of the explosion.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zk/engine/animal_step.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/contact_rules.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/staged_collision.h"
#include "zk/engine/terrain_changes.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::test {

// Builds a two-team match through the testkit and wires the step contexts to members of one
// struct, so a test can run a step and then read what the doubles recorded. A test calls `place()`
// first, which fills a table slot, the working copy and the context. The step then edits the
// working copy through `context.record`, and `commit()` brings the result back to the table. The
// contexts hold plain pointers into the struct itself and into the heap-held engine, so a world
// must stay where it was constructed and keep its engine.
inline constexpr std::int32_t kOne = 0x10000;

// Records the explosions instead of running them.
class RecordedExplosions final : public ExplosionServices {
 public:
  // Filled by `construct_fire_children` alone; the two blast calls succeed without leaving an
  // entry, so an empty list does not show that no blast was asked for.
  std::vector<ExplosionNotice> notices;
  std::expected<void, base::TextError> construct_fire_children(ExplosionContext&,
                                                               const ExplosionNotice& notice,
                                                               FireChildProfile) override {
    notices.push_back(notice);
    return {};
  }
  std::expected<void, base::TextError> apply_blast(ExplosionContext&, const ExplosionNotice&,
                                                   std::span<const std::uint8_t>) override {
    return {};
  }
  // Leaves the final reference argument untouched, so the caller goes on with the value it passed
  // in.
  std::expected<void, base::TextError> blast_world_objects(ProjectileTable&, const ExplosionNotice&, bool,
                                                           std::uint64_t, std::uint8_t&) override {
    return {};
  }
};

// Moves the body wherever it is sent unless the target is refused.
class FreeMoves final : public AnimalMoveHost {
 public:
  // A test replaces this to refuse chosen targets; by default every target is accepted.
  std::function<bool(std::int32_t, std::int32_t)> free = [](std::int32_t, std::int32_t) { return true; };
  // Holds refused targets as well, because the entry is made before `free` is asked. Entry n here
  // belongs to entry n of `masks`.
  std::vector<std::pair<std::int32_t, std::int32_t>> tries;
  // The mask is copied at the moment of the call, so a mask that the step changes only for the
  // duration of a move can still be checked afterwards.
  std::vector<std::int32_t> masks;
  std::expected<bool, base::TextError> animal_try_move(sim::PhysicalBody& body, StagedCollisionContext&,
                                                       std::int32_t x, std::int32_t y) override {
    tries.emplace_back(x, y);
    masks.push_back(body.mask);
    // A refusal is an ordinary `false`, not an error, and the body keeps its old position.
    if (!free(x, y)) return false;
    body.x = x;
    body.y = y;
    return true;
  }
};

// Gives the same scripted `probe` to every walk query, whatever step was asked for, and keeps the
// requested steps and jump cues in call order.
class ScriptedWalks final : public AnimalWalkHost {
 public:
  AnimalWalkProbe probe{};
  std::vector<std::uint32_t> cues;
  std::vector<std::int32_t> steps;
  std::expected<void, base::TextError> stage_animal_probes(StagedCollisionContext&, StagedBodyList,
                                                           const ProjectileRecord&) override {
    return {};
  }
  std::expected<AnimalWalkProbe, base::TextError> animal_walk_probe(const sim::PhysicalBody&,
                                                                    StagedCollisionContext&,
                                                                    std::int32_t step,
                                                                    std::int32_t) override {
    steps.push_back(step);
    return probe;
  }
  std::expected<void, base::TextError> queue_animal_jump_cue(const ProjectileRecord&, std::size_t,
                                                             std::uint32_t cue) override {
    cues.push_back(cue);
    return {};
  }
};

// Answers terrain contact by height alone and ignores x; a collected crate is always accepted and
// an oil drum always declined.
class ScriptedReceivers final : public WorldObjectReceivers {
 public:
  std::function<bool(std::int32_t)> touches = [](std::int32_t) { return false; };  // by y (16.16)
  std::vector<std::int32_t> probed;
  std::expected<bool, base::TextError> footprint_touches_terrain(KindStepContext&, std::int32_t,
                                                                 std::int32_t y) override {
    probed.push_back(y);
    return touches(y);
  }
  std::expected<bool, base::TextError> receive_collected_crate(KindStepContext&) override { return true; }
  std::expected<bool, base::TextError> receive_oil_drum(KindStepContext&) override { return false; }
  // The positions of the anonymous objects that burst.
  std::vector<std::pair<std::int32_t, std::int32_t>> bursts;
  std::expected<void, base::TextError> burst_anonymous_object(KindStepContext& context) override {
    bursts.emplace_back(context.record->body.x, context.record->body.y);
    return {};
  }
};

// Two teams of three on a generated landscape.
struct WorldStepWorld {
  // Owned on the heap, and the constructor takes addresses inside it; assigning another engine
  // later would leave those pointers dangling.
  std::unique_ptr<MatchEngine> engine;
  ActorTable actors;
  // Declared ahead of `bubbles`, which binds to a member of it, so the journal already exists when
  // that reference is initialised.
  RequestJournal journal;
  TerrainChangeLog changes;
  SceneChildBlock scene{};
  CameraRegionRecord activity{};
  std::optional<terrain_source::TerrainCheckpoint> staged;
  FireCounters owner{};
  std::uint64_t order = 100;
  FireContext fire;
  ProjectileTable projectiles = initial_projectile_table();
  std::vector<BlastNotice> craters;
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::vector<AnimalStepProfile> profiles;
  // What `context.record` points to after `place()`; changes stay here until `commit()`.
  ProjectileRecord working{};
  KindStepShared shared;
  KindStepContext context;

  RecordedExplosions explosions;
  ExplosionContext explosion;
  FreeMoves moves;
  ScriptedWalks walks;
  ScriptedReceivers receivers;
  sim::EffectSpriteList sprites{};
  ActivityBox animal_box{};
  WorldActivity world_box{};
  // The bubbles go where the running match puts them: the journal's pending effect list.
  std::vector<WorldBubble>& bubbles = journal.pending_effects;
  std::uint32_t crate_count = 1;
  std::array<std::uint32_t, 48> crate_counters{};
  AnimalStepServices animal;
  WorldStepServices world;

  // Given to the fire, animal and world parts alike, so the three agree on the surface. A test
  // that moves the water must change each of them.
  static constexpr std::int32_t kWater = 600;
  static constexpr std::int32_t kRemovalRow = 700;

  WorldStepWorld() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    EXPECT_TRUE(prepared.has_value());
    // Must come before the wiring below, which takes the addresses of the engine's actors,
    // trailer, graves, terrain and mine deck.
    engine = build_match_engine(std::move(*prepared));
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;

    fire.random = &engine->trailer.random;
    fire.water_level = kWater;
    fire.owner = &owner;
    fire.order = &order;
    // Two teams of three, matching `even_recipe(2, 3)`. `animal.members` repeats the counts, so
    // another recipe needs both places changed.
    fire.roster = CueRoster{2, {3, 3, 0, 0, 0, 0}};

    // Two entries are needed because the next line writes to index 1; `profiles` gets the same
    // length.
    weapons.resize(2);
    weapons[1].animal.secondary_requires_rest = 0;
    profiles.resize(2);

    shared.change_log.lend(&changes);
    shared.journal.lend(&journal);
    shared.scene_children.lend(&scene);
    shared.activity.lend(&activity);
    shared.graves.lend(&engine->grave);
    shared.terrain_copy.lend(&staged);
    shared.fire.lend(&fire);
    shared.terrain = &engine->terrain;
    shared.descriptors = weapons;

    // `index` and `record` are not set here; `place()` has to supply them before a step runs.
    context.shared = &shared;
    context.actors = &actors;
    context.tail = &engine->trailer;
    context.projectiles = &projectiles;
    context.craters = &craters;
    context.removal_row = kRemovalRow;

    explosion = ExplosionContext{&projectiles, &engine->terrain, std::nullopt, &journal, &explosions};

    animal.moves = &moves;
    animal.walks = &walks;
    animal.profiles = profiles;
    animal.members = {3, 3, 0, 0, 0, 0};
    animal.sprites = &sprites;
    animal.activity = &animal_box;
    animal.water_level = kWater;

    // Linked by pointer, so a test that changes `animal` after construction also changes what the
    // world step sees.
    world.animals = &animal;
    world.receivers = &receivers;
    world.explosion = &explosion;
    world.mine_deck = &engine->mine_deck;
    world.crate_count = &crate_count;
    world.activity = &world_box;
    world.bubbles = &bubbles;
    world.water_level = kWater;
  }

  // Puts `record` into table slot `index` and makes the working copy from it.
  void place(std::size_t index, const ProjectileRecord& record) {
    // Indexing does not extend the table, so `index` must lie within its present size.
    projectiles[index] = record;
    working = record;
    context.index = index;
    context.record = &working;
  }
  // The working copy goes back into the table (as the deferred pass does).
  void commit() { projectiles[context.index] = working; }

  const sim::MatchActorSlot& slot(std::size_t s) const { return engine->actors[s]; }
};

}  // namespace zk::engine::test
