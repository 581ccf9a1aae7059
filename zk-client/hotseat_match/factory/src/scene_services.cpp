#include "scene_services.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "match_step_resources.h"
#include "world_steps_parts.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/common_children.h"
#include "zk/engine/crate_collection.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/environment_rules/damage_text.h"
#include "zk/environment_rules/engine_scene_tasks.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::factory {

namespace {

// The source kind of the fire part of an ordinary death's explosion.
constexpr std::int32_t kDeathExplosionSource = 2;

engine::RequestJournal& step_journal(engine::ActorStepWorld& world) {
  ZK_CHECK(world.death_scenes != nullptr && world.death_scenes->journal != nullptr,
           "actor step world lends the journal through its death scenes");
  return *world.death_scenes->journal;
}

// The scene children and the scene tasks (the damage texts) are attached to the draw tasks under one
// range of scene task addresses, entry i of either table being address i: a new one of either kind
// takes an entry that is free in both tables.
static_assert(engine::kSceneChildren == environment_rules::kSceneTaskSlots);
using EngineSceneTasks =
    std::array<std::array<engine::SceneTaskEntry, engine::kSceneTaskSubEntries>, engine::kSceneTaskSlots>;

bool scene_task_taken(const EngineSceneTasks& tasks, std::size_t i) noexcept {
  return tasks[i / engine::kSceneTaskSubEntries][i % engine::kSceneTaskSubEntries].kind !=
         engine::kSceneTaskFree;
}

}  // namespace

std::expected<std::uint8_t, base::TextError> step_match_drowning(engine::ActorStepWorld& world,
                                                                 engine::ActorTable& actors,
                                                                 std::uint64_t slot, std::int32_t removal_y,
                                                                 engine::TickWorld& tick,
                                                                 const MatchStepResources& resources) {
  ZK_CHECK(actors.slots != nullptr && world.random != nullptr && world.inventory != nullptr,
           "actor step world holds its tick words");
  engine::DrowningWorld drowning;
  drowning.drown_provider = resources.drown_provider;
  // The engine keeps no tether tick byte of the table yet; a released tether starts from 0.
  drowning.tether_tick = 0;
  drowning.random = world.random;
  // Only a tool user or a tethered tumbet that starts to drown finishes an exit; for every other
  // actor (nearly all of them, nearly always) the step never reads the exit context, so it is not
  // built. A slot outside the table is the step's own refusal.
  if (slot >= sim::kActorSlots || !engine::drowning_needs_exit((*actors.slots)[slot], removal_y)) {
    return engine::drowning_step(*actors.slots, slot, removal_y, drowning);
  }
  engine::RequestJournal& journal = step_journal(world);
  // The slots' terrain words are the engine's and not part of the tick world: the exit a drowning
  // tool user finishes works on the words of this call.
  engine::SlotTerrainWordTable terrain_words{};
  world_steps_detail::SpriteExitServices exit_services(resources.sprites, tick.configuration->weapons,
                                                       world.inventory);
  ZK_CHECK(resources.footprints != nullptr, "match step resources hold the footprints");
  const auto objects = tick.world_objects.borrow();
  MatchActorHolders exit_holders(*resources.footprints);
  exit_holders.bind(&objects->projectile, &objects->grave);
  engine::ExitContext exit{actors.slots,
                           &terrain_words,
                           engine::ActorTerrain{world.terrain, world.changes, world.girders, &exit_holders},
                           world.inventory,
                           &journal.registry,
                           &exit_services};
  drowning.exit = &exit;
  return engine::drowning_step(*actors.slots, slot, removal_y, drowning);
}

std::expected<void, base::TextError> construct_match_death_effects(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
    const engine::StepTerrain& terrain, engine::TickWorld& tick, const MatchStepResources& resources) {
  ZK_CHECK(actors.slots != nullptr && world.trailer != nullptr && world.random != nullptr &&
               world.changes != nullptr && world.inventory != nullptr && terrain.source != nullptr &&
               tick.configuration != nullptr && slot < sim::kActorSlots,
           "actor step world holds its tick words");
  engine::RequestJournal& journal = step_journal(world);
  // The fans' falling sprites and the blast list live for this call; the craters join the change log.
  world_steps_detail::ActorStepExplosionScope scope(tick, resources, world, journal, actors, terrain);

  const sim::MatchActorSlot& s = (*actors.slots)[slot];
  const DeathExplosion settings = resources.death_explosions[slot / 8][slot % 8];
  engine::BlastNotice notice;
  notice.x = s.movement.x;
  notice.y = s.movement.y;
  notice.power = settings.power;
  notice.knock = settings.knock;
  engine::FireChildRequest request{engine::fire_child::ExplosionFire{kDeathExplosionSource, notice}};
  static_cast<void>(ZK_TRY(engine::construct_fire_children(scope.parts.fire, request)));
  world_steps_detail::record_craters(*world.changes, scope.blasts);
  return {};
}

std::expected<void, base::TextError> emit_match_scene_effect(engine::TickWorld& tick,
                                                             engine::RequestJournal& journal,
                                                             const sim::NormalSceneEffect& effect,
                                                             std::int32_t water_level) {
  auto children = tick.scene_children.borrow_mut();
  auto tasks = tick.scene_tasks.borrow();
  // The entries whose address a scene task holds are held for the emission and given back after it.
  engine::SceneChildBlock& block = *children;
  std::array<bool, engine::kSceneChildren> held{};
  for (std::size_t i = 0; i < engine::kSceneChildren; ++i) {
    if (!block.children[i].live() && scene_task_taken(tasks->scene_tasks, i)) {
      held[i] = true;
      block.children[i].state = engine::kSceneChildHeld;
    }
  }
  auto emitted = engine::emit_normal_scene_effect(block, effect, water_level, journal);
  for (std::size_t i = 0; i < engine::kSceneChildren; ++i) {
    if (held[i]) block.children[i].state = engine::kSceneChildRetired;
  }
  return emitted;
}

std::expected<void, base::TextError> construct_match_damage_text(engine::ActorStepWorld& world,
                                                                 engine::TickWorld& tick, std::int32_t x,
                                                                 std::int32_t y, std::uint32_t damage,
                                                                 std::uint32_t team, std::uint64_t rank) {
  engine::RequestJournal& journal = step_journal(world);
  auto tasks = tick.scene_tasks.borrow_mut();
  auto children = tick.scene_children.borrow();
  // The engine keeps the kind and order of each scene task slot, not the texts: the table the text
  // is placed in is rebuilt from those words, and only they are stored back.
  environment_rules::SceneTaskTable table;
  for (std::size_t i = 0; i < environment_rules::kSceneTaskSlots; ++i) {
    const engine::SceneTaskEntry& entry =
        tasks->scene_tasks[i / engine::kSceneTaskSubEntries][i % engine::kSceneTaskSubEntries];
    table.tasks[i].kind = entry.kind;
    table.tasks[i].order = entry.order;
  }
  table.next_order = tasks->next_order;
  // The slots whose address a live scene child holds are held for the text and given back after it.
  std::array<bool, environment_rules::kSceneTaskSlots> held{};
  for (std::size_t i = 0; i < environment_rules::kSceneTaskSlots; ++i) {
    if (table.tasks[i].kind == environment_rules::kSceneTaskFree && children->children[i].live()) {
      held[i] = true;
      table.tasks[i].kind = environment_rules::kSceneTaskDamageText;
    }
  }
  ZK_TRY(environment_rules::construct_damage_text_task(table, journal, x, y, damage, team, rank));
  for (std::size_t i = 0; i < environment_rules::kSceneTaskSlots; ++i) {
    if (held[i]) table.tasks[i] = environment_rules::SceneTask{};
  }
  environment_rules::store_engine_scene_tasks(table, *tasks);
  return {};
}

std::expected<void, base::TextError> collect_match_crates(engine::ActorStepWorld& world,
                                                          engine::ActorTable& actors, std::uint64_t slot,
                                                          engine::TickWorld& tick,
                                                          const MatchStepResources& resources) {
  ZK_CHECK(tick.configuration != nullptr && actors.slots != nullptr, "tick world holds the configuration");
  {
    // With its collect flag down an actor opens no crate, and the collection's only other change,
    // lowering the flag, finds it lowered already: for an actor in its slot the call is done. Most
    // actors stand still most of the time, so this spares them the collection's context. A slot
    // outside the table or without an actor is left to the collection, which refuses it.
    const auto state = tick.crates.borrow();
    if (slot < state->collect_flag.size() && state->collect_flag[slot] == 0 &&
        engine::slot_holds_actor(*actors.slots, slot)) {
      return {};
    }
  }
  auto crates = tick.crates.borrow_mut();
  // The crate count is read and lowered by a collection only, which a raised collect flag asks for; a
  // slot outside the table is the collection's own refusal. Only a collection that has a crate within
  // reach of the actor (the collection's own test of its candidates, at the actor's position, which
  // nothing changes before the collection reads it) reaches the world objects. Without one the world
  // objects are not taken for change (what was computed from them stays valid) and the collection sees
  // an empty table, in which it finds nothing, as it would have found nothing in theirs.
  const bool collecting = slot < crates->collect_flag.size() && crates->collect_flag[slot] != 0;
  bool reaching = false;
  if (collecting) {
    const sim::MatchActorSlot& actor = (*actors.slots)[slot];
    reaching = engine::crate_in_reach(tick.world_objects.borrow()->projectile, actor.movement.x,
                                      actor.movement.y, std::nullopt);
  }
  std::optional<engine::TickCell<engine::TickWorldObjects>::Exclusive> objects;
  engine::ProjectileTable untouched;
  std::uint32_t crate_count = 0;
  if (reaching) {
    objects.emplace(tick.world_objects.borrow_mut());
    crate_count = world_steps_detail::live_crates((*objects)->projectile);
  }
  // The crate notices have no record in the engine yet: they live for this call. The teams' utility
  // words are the inventory's.
  engine::CrateNoticeList notices{};
  engine::CrateContext context;
  context.actors = &actors;
  context.inventory = world.inventory;
  context.journal = &step_journal(world);
  context.random = world.random;
  context.projectiles = reaching ? &(*objects)->projectile : &untouched;
  context.crate_count = &crate_count;
  context.utility_words = &world.inventory->team_utility;
  context.notices = &notices;
  context.state = &*crates;
  for (std::size_t t = 0; t < context.team_present.size() && t < tick.configuration->roster.size(); ++t) {
    context.team_present[t] = tick.configuration->roster[t].count > 0 ? 1 : 0;
  }
  context.health_amount = resources.crate_health;
  return engine::collect_actor_crates(context, slot);
}

}  // namespace zk::factory
