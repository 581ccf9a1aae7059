#include "principal_services.h"

#include "rope_services.h"

#include "mobility_host.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "animal_wiring.h"
#include "computer_player.h"
#include "firearm_wiring.h"
#include "kamikaze_wiring.h"
#include "match_step_resources.h"
#include "mobility_host.h"
#include "nuclear_wiring.h"
#include "principal_explosion.h"
#include "principal_services_detail.h"
#include "strike_wiring.h"
#include "terrain_tool_wiring.h"
#include "terrain_tool_work.h"
#include "uncarried_strike_wiring.h"
#include "utility_wiring.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/deferred_constructors.h"
#include "zk/engine/firearms.h"
#include "zk/engine/idle_poses.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/melee_attack.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/placed_weapons.h"
#include "zk/engine/principal_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/environment_rules/nuclear_host.h"
#include "zk/masks/footprints.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/movement_resources.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"
#include "zk/world_objects/receivers.h"

namespace zk::factory {

namespace principal_detail {

sim::BitPlane terrain_plane(const terrain_source::TerrainSource& source,
                            const terrain_source::TerrainCheckpoint* changed) {
  sim::BitPlane plane = terrain_source::terrain_layout_view(source).plane;
  if (changed != nullptr) {
    ZK_CHECK(changed->plane.size() == plane.valid_len, "changed terrain keeps the layout of its source");
    plane.data = changed->plane.data();
    plane.data_len = changed->plane.size();
  }
  return plane;
}

sim::MoverCollisionView movement_view(const sim::BitPlane& plane, const MatchStepResources& resources) {
  ZK_CHECK(resources.footprints != nullptr, "match step resources hold the footprints");
  sim::MoverCollisionView view;
  view.terrain = plane;
  view.footprint = masks::owned_footprint_view(resources.footprints->tumbet);
  view.offset_x = resources.footprints->tumbet.offset_x;
  view.offset_y = resources.footprints->tumbet.offset_y;
  view.category_mask = 0xFFFFFFFFu;  // the tumbets collide with every body category
  return view;
}

engine::SurrenderFlags surrender_flags(const engine::EngineInventory& inventory) noexcept {
  engine::SurrenderFlags flags{};
  std::copy_n(inventory.surrendered.begin(), flags.size(), flags.begin());
  return flags;
}

std::expected<sim::ProviderEntry, base::TextError> MatchActorModes::lookup_match_sprite(std::uint32_t sprite,
                                                                                        std::int32_t phase) {
  return sprites_.lookup_match_sprite(sprite, phase);
}

std::expected<engine::IdlePose, base::TextError> MatchActorModes::actor_idle_pose(
    const sim::MatchActorSlot& slot, std::uint64_t) {
  return engine::idle_pose_for_mode_switch(slot, surrender_flags(inventory_), sprites_);
}

std::expected<void, base::TextError> MatchActorModes::release_terrain_binding(engine::ModeContext&,
                                                                              engine::ActorTable& actors,
                                                                              std::uint64_t slot) {
  // The mode switch has taken the configuration byte into the slot's owner word already; what is
  // left is the slot's own unbinding, which clears the binding word and the motion latch it set.
  ZK_CHECK(actors.slots != nullptr, "mode switch holds its slots");
  return engine::unbind_slot_tool(*actors.slots, slot);
}

std::expected<void, base::TextError> MatchActorModes::detach_held_actor(engine::ModeContext& context,
                                                                        engine::ActorTable& actors,
                                                                        std::uint64_t slot) {
  // The tick world has no detach mark yet; the detach itself is the engine's.
  return engine::detach_actor_slot(context, actors, slot, true);
}

std::expected<void, base::TextError> MatchActorModes::complete_attached_tool(engine::ModeContext&,
                                                                             engine::ActorTable&,
                                                                             std::uint64_t, std::int32_t,
                                                                             std::int32_t) {
  return std::unexpected(base::TextError(kToolModeServiceUnavailable));
}

std::expected<std::uint32_t, base::TextError> MatchActorModes::admitted_strike_target(engine::ModeContext&,
                                                                                      std::uint64_t) {
  return std::unexpected(base::TextError(kToolModeServiceUnavailable));
}

std::expected<void, base::TextError> MatchActorModes::register_strike_carrier(engine::ModeContext&,
                                                                              engine::ActorTable&,
                                                                              std::uint64_t, std::int32_t,
                                                                              std::uint32_t, std::uint32_t) {
  return std::unexpected(base::TextError(kToolModeServiceUnavailable));
}

namespace {

// The torch exit of a contact or a melee mode switch: the exit's aiming kind is that of the terrain
// tool the tumbet has selected (none for any other weapon); the sprites are the match's.
class MatchExitServices final : public engine::ExitServices {
 public:
  MatchExitServices(sim::MatchSpriteTable& sprites, std::span<const weapons::ConfiguredWeapon> weapons,
                    const engine::EngineInventory* inventory)
      : sprites_(sprites), weapons_(weapons), inventory_(inventory) {}
  std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t slot) const override {
    return selected_exit_aiming_kind(weapons_, inventory_, slot);
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sprites_.lookup_match_sprite(sprite, phase);
  }

 private:
  sim::MatchSpriteTable& sprites_;
  std::span<const weapons::ConfiguredWeapon> weapons_;
  const engine::EngineInventory* inventory_;
};

// The principal stages of one call: the engine's own stages over the contexts built here, and the
// production forms of the layer stages. A stage whose context the match lacks refuses with its
// sentence before it touches anything.
class MatchPrincipalStages final : public engine::PrincipalStages {
 public:
  struct Parts {
    engine::ActorStepWorld* world = nullptr;
    engine::ActorTable* actors = nullptr;
    const engine::StepTerrain* terrain = nullptr;
    const MatchStepResources* resources = nullptr;
    engine::TickWorld* tick = nullptr;
    engine::ModeContext* modes = nullptr;
    engine::RequestJournal* journal = nullptr;
    engine::TickWorldObjects* objects = nullptr;
    BoundMobility* mobility = nullptr;
    sim::TurnRecord* turn = nullptr;
    engine::MeleeWorld* melee = nullptr;  // the melee world the terrain tools switch modes with
    // The actor contact and the world objects' receiver the digging tools' hits land on.
    engine::ActorContactContext* tool_contact = nullptr;
    engine::MineContactReceiver* tool_mines = nullptr;
    // The firearm stage's context, and the step's explosion whose fire the impacts of a volley's
    // shots raise when no layer lends one.
    engine::FirearmContext* firearm = nullptr;
    PrincipalExplosion* explosion = nullptr;
    bool placed_ready = false;
    bool melee_ready = false;
    StrikeStageRecords strikes{};
    // The animal actors' records; without their table the animal stages refuse.
    AnimalCallRecords animals{};
  };

  MatchPrincipalStages(const Parts& parts, const engine::EnginePrincipalStages::Parts& engine_parts)
      : parts_(parts), engine_(with_layers(engine_parts, this)) {}

  std::optional<engine::PrincipalSlotView> slot_view(std::uint64_t slot) override {
    return engine_.slot_view(slot);
  }
  engine::PrincipalWeaponProfiles selected_weapon(std::uint64_t slot) override {
    return engine_.selected_weapon(slot);
  }

  // The synchronous visit of a tumbet on the rope, with the rope host switching its modes. The
  // rope's push and exit words and the terrain words of its actor have no cell in the tick world:
  // they live for the visit.
  std::expected<engine::RopeVisitOutcome, base::TextError> rope_visit(std::uint64_t slot,
                                                                      bool settle_first) override {
    MatchRopeVisits host(*parts_.resources->sprites, *parts_.resources->footprints);
    host.begin_tick(*parts_.tick);
    host.bind_call(*parts_.journal, *parts_.world->inventory, parts_.turn);
    // The tumbet on the rope is placed against the terrain and the world's bodies.
    MatchActorHolders holders(*parts_.resources->footprints);
    holders.bind(&parts_.objects->projectile, &parts_.objects->grave);
    engine::RopeSlotWordTable words{};
    engine::SlotTerrainWordTable terrain_words{};
    engine::RopeSlotContext context{
        parts_.actors,
        parts_.world->inventory,
        &words,
        &terrain_words,
        engine::ActorTerrain{parts_.world->terrain, parts_.world->changes, parts_.world->girders, &holders},
        &host};
    // The turn's tumbet stays under control through its retreat, until it retires when the turn is
    // over: one that used its weapon from the rope hangs on while it retreats.
    const sim::TurnRecord& turn = *parts_.turn;
    const bool running = turn.phase == sim::TurnPhase::Active || turn.phase == sim::TurnPhase::Retreat;
    if (running && turn.owner_present != 0 && turn.owner_team != 0 && turn.owner_member != 0) {
      context.turn_actor = (std::uint64_t{turn.owner_team} - 1) * 8 + (turn.owner_member - 1u);
    }
    const sim::BitPlane plane = terrain_plane(*parts_.terrain->source, parts_.terrain->changed);
    const sim::MoverCollisionView view = movement_view(plane, *parts_.resources);
    engine::EngineRopeVisitServices services(*parts_.journal, view, *parts_.world->random);
    return engine::rope_synchronous_visit(context, services, slot, settle_first);
  }

  // The lifecycle of a tool under way. The step asks for it only then (the cells' synchronous flag
  // is this answer), so the normal mobility entry of every other actor stays the actor step's own.
  bool mobility_tool_present(std::uint64_t slot) override {
    return parts_.mobility != nullptr && !parts_.mobility->context().mobility.empty() &&
           controls::mobility_lifecycle_due(parts_.mobility->context(), slot);
  }
  std::expected<bool, base::TextError> mobility_synchronous_visit(std::uint64_t slot) override {
    MatchActorHolders holders(*parts_.resources->footprints);
    auto objects = parts_.objects;
    holders.bind(&objects->projectile, &objects->grave);
    engine::SlotTerrainWordTable words{};
    controls::LifecycleTerrain terrain;
    terrain.terrain =
        engine::ActorTerrain{parts_.world->terrain, parts_.world->changes, parts_.world->girders, &holders};
    terrain.words = &words;
    // The movement tick of the tumbet is the actor step's own: the visit never consumes the tick.
    static_cast<void>(ZK_TRY(controls::step_mobility_lifecycle(parts_.mobility->context(), terrain, slot)));
    return false;
  }
  std::expected<void, engine::MovementSessionError> normal_mobility_entry_step(std::uint64_t) override {
    return {};
  }
  std::expected<void, engine::MovementSessionError> normal_mobility_advance_step(std::uint64_t) override {
    return {};
  }

  std::expected<bool, base::TextError> utility_step(std::uint64_t slot) override {
    return engine_.utility_step(slot);
  }
  // The Nuclear stage (nuclear_wiring.h): the bomb set off after its Fire, the tumbet taken out of
  // its pose afterwards, and in any other mode the idle pose restarted.
  std::expected<bool, base::TextError> nuclear_actor_step(std::uint64_t slot) override {
    auto environment = parts_.tick->environment.borrow_mut();
    const NuclearStageRecords records{parts_.modes,
                                      parts_.actors,
                                      parts_.journal,
                                      parts_.world->inventory,
                                      parts_.turn,
                                      &*environment,
                                      parts_.tick->configuration,
                                      parts_.world->trailer->entry_context.world_height};
    return step_match_nuclear_actor(records, slot);
  }

  bool firearm_terrain_copy() override { return true; }
  // A volley fires only in its firing phase; the step's explosion parts are built then, so that the
  // other ticks of a volley cost no explosion. The craters of the impacts' fire join the step's change
  // log once the stage is over.
  std::expected<bool, base::TextError> firearm_world_step(std::uint64_t slot) override {
    engine::FirearmContext& firearm = *parts_.firearm;
    if (firearm.fire == nullptr) {
      if (parts_.explosion == nullptr) return std::unexpected(base::TextError(kFirearmFireUnavailable));
      if (firearm_volley_firing(*parts_.world->inventory, slot, parts_.tick->configuration->weapons))
        firearm.fire = &parts_.explosion->parts().fire;
    }
    auto acted = engine_.firearm_world_step(slot);
    if (acted && parts_.explosion != nullptr) parts_.explosion->record_craters();
    return acted;
  }
  std::expected<engine::PrincipalStageResult, base::TextError> placed_actor_step(
      std::uint64_t slot) override {
    if (!parts_.placed_ready) return std::unexpected(base::TextError(kPlacedStageUnavailable));
    return engine_.placed_actor_step(slot);
  }
  std::uint64_t strike_footprint_count() override { return engine_.strike_footprint_count(); }
  void skip_strike_footprint(std::uint64_t index) override { engine_.skip_strike_footprint(index); }
  std::expected<engine::PrincipalStageResult, base::TextError> strike_actor_step(
      std::uint64_t slot) override {
    return step_match_strike_actor(parts_.strikes, slot);
  }
  std::expected<engine::PrincipalStageResult, base::TextError> animal_actor_step(
      std::uint64_t slot) override {
    if (parts_.animals.table == nullptr) return std::unexpected(base::TextError(kAnimalStageUnavailable));
    return step_match_animal_actor(parts_.animals, slot);
  }
  std::expected<bool, base::TextError> animal_herd_step(std::uint64_t slot) override {
    if (parts_.animals.table == nullptr) return std::unexpected(base::TextError(kHerdStepUnavailable));
    return step_match_animal_herd(parts_.animals, slot);
  }
  std::expected<engine::PrincipalStageResult, base::TextError> terrain_tool_actor_step(
      std::uint64_t slot) override {
    std::optional<MatchMeleeHits> hits;
    if (parts_.tool_contact != nullptr) hits.emplace(*parts_.tool_contact, parts_.tool_mines);
    const TerrainToolStepRecords records{parts_.melee, parts_.world->girders,
                                         static_cast<std::uint32_t>(parts_.tick->configuration->teams.size()),
                                         hits ? &*hits : nullptr};
    return step_terrain_tool(records, slot);
  }
  std::expected<engine::PrincipalStageResult, base::TextError> step_melee_attack(
      std::uint64_t slot) override {
    if (!parts_.melee_ready) return std::unexpected(base::TextError(kMeleeStageUnavailable));
    const bool present = engine::slot_holds_actor(*parts_.actors->slots, slot);
    auto stepped = engine_.step_melee_attack(slot);
    // A Kamikaze that went off took its tumbet out of the match with this tick's sounds unplayed.
    if (stepped && present && !engine::slot_holds_actor(*parts_.actors->slots, slot))
      withdraw_removed_tumbet_cues(*parts_.journal, slot);
    return stepped;
  }

  // The movement tick of the slot on the actor's terrain, with the tick's random words.
  std::expected<void, engine::MovementSessionError> tick_slot_movement(std::uint64_t slot) override {
    return tick_on(slot, terrain_plane(*parts_.terrain->source, parts_.terrain->changed));
  }

  bool terrain_changed() override { return !parts_.world->changes->empty(); }
  std::expected<void, base::TextError> build_changed_terrain() override {
    engine::ActorStepWorld& w = *parts_.world;
    changed_.reset();
    // The actor step may hold the log's cached terrain borrowed while the principal runs; a stage that
    // recorded a change then needs the terrain rebuilt, which the borrowed cache must not be. The
    // rebuild then goes through a log of this call with the same records.
    engine::TerrainChangeLog* log = w.changes;
    if (w.changes->cache_borrows() != 0) {
      scratch_.emplace();
      scratch_->craters = w.changes->craters;
      scratch_->girders = w.changes->girders;
      log = &*scratch_;
    }
    auto view = engine::terrain_with_changes(*log, *w.terrain, w.girders);
    if (!view) return std::unexpected(std::move(view).error());
    changed_.emplace(std::move(*view));
    return {};
  }
  bool changed_rows_match() override {
    ZK_CHECK(changed_.has_value(), "the changed terrain is built before its rows are compared");
    return changed_->plane().size() == parts_.world->terrain->row_extent();
  }
  std::expected<void, engine::MovementSessionError> tick_slot_movement_on_changed(
      std::uint64_t slot) override {
    ZK_CHECK(changed_.has_value(), "the changed terrain is built before the movement tick on it");
    return tick_on(slot, terrain_plane(*parts_.world->terrain, &changed_->terrain()));
  }

 private:
  static engine::EnginePrincipalStages::Parts with_layers(engine::EnginePrincipalStages::Parts parts,
                                                          engine::PrincipalStages* layers) {
    parts.layers = layers;
    return parts;
  }

  std::expected<void, engine::MovementSessionError> tick_on(std::uint64_t slot, const sim::BitPlane& plane) {
    engine::SlotTable& slots = *parts_.actors->slots;
    if (!engine::slot_holds_actor(slots, slot)) return std::unexpected(engine::actor_slot_error());
    sim::MoverCollisionView view = movement_view(plane, *parts_.resources);
    view.x = slots[slot].movement.x;
    view.y = slots[slot].movement.y;
    ZK_CHECK(parts_.world->random != nullptr, "actor step world holds the random words");
    engine::MovementTickWorld tick{&view, parts_.world->random};
    return engine::tick_slot_movement(slots, slot, {}, tick);
  }

  Parts parts_;
  engine::EnginePrincipalStages engine_;
  // The log of a rebuild while the step's log is borrowed, then the view of the changed terrain
  // (declared after the log: the view is released first).
  std::optional<engine::TerrainChangeLog> scratch_;
  std::optional<engine::ChangedTerrainView> changed_;
};

}  // namespace
}  // namespace principal_detail

// The weapon table. Each word comes from the configured weapon's own groups:
// - rope-draw word: 1 for a weapon with a rope group (the rope step's argument of an idle draw);
// - class byte: the weapon number (45 Skip Go, 46 Surrender and 47 Nuclear Bomb take no idle step);
// - link words: the weapon's own per-tick stages besides flight, which handle a weapon in use
//   themselves: the firearm's number, the strike's index plus one, and the melee, terrain tool,
//   mobility and rope groups as bits 0 to 3 of the third word;
// - release byte: the animal tag byte (2: no animal; anything else lets the rope herd an animal);
// - firing bytes: the placed tag and the children tag (2 each when the group is absent).
// No configuration record holds the link words and the firing bytes as such; these are the groups
// whose presence they stand for.
std::vector<engine::ActorStepWeapon> actor_step_weapon_table(
    const configuration::MatchConfiguration& configuration) {
  std::vector<engine::ActorStepWeapon> table;
  table.reserve(configuration.weapons.size());
  const auto tag_byte = [](std::int32_t tag) { return static_cast<std::uint8_t>(tag); };
  for (const weapons::ConfiguredWeapon& weapon : configuration.weapons) {
    engine::ActorStepWeapon entry;
    entry.rope_draw = weapon.has_rope() ? 1u : 0u;
    entry.entry.weapon_class = weapon.id;
    entry.entry.links[0] = weapon.has_firearm() ? static_cast<std::uint32_t>(weapon.firearm.id) : 0u;
    entry.entry.links[1] = weapon.has_strike() ? std::uint32_t{weapon.strike.physical} + 1u : 0u;
    entry.entry.links[2] = (weapon.has_melee() ? 1u : 0u) | (weapon.has_terrain_tool() ? 2u : 0u) |
                           (weapon.has_mobility() ? 4u : 0u) | (weapon.has_rope() ? 8u : 0u);
    entry.entry.release = weapon.animal.secondary_requires_rest;
    entry.entry.firing = {tag_byte(weapon.placed.fixed_tag), tag_byte(weapon.children.present_tag)};
    table.push_back(entry);
  }
  return table;
}

// Whether the slot's selected weapon is Skip Go or Surrender.
static bool principal_holds_utility(const engine::EngineInventory& inventory,
                                    std::span<const weapons::ConfiguredWeapon> weapons, std::uint64_t slot) {
  if (slot >= inventory.actor_controls.size()) return false;
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return false;
  const std::uint32_t id = weapons[controls.selected_weapon].id;
  return id == engine::kSkipGoWeapon || id == engine::kSurrenderWeapon;
}

std::expected<bool, engine::MovementSessionError> step_match_principal(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
    const engine::StepTerrain& terrain, bool settle_first, bool rope_herd, engine::TickWorld& tick,
    const MatchStepResources& resources, PrincipalLayers* layers, std::span<engine::StrikeAim> targets,
    animal_host::AnimalActorTable* animals) {
  using namespace principal_detail;
  ZK_CHECK(tick.configuration != nullptr && terrain.source != nullptr && world.inventory != nullptr &&
               world.changes != nullptr && world.terrain != nullptr && world.last_failure != nullptr &&
               world.random != nullptr && world.trailer != nullptr,
           "actor step world holds the principal step's records");
  ZK_CHECK(world.death_scenes != nullptr && world.death_scenes->journal != nullptr,
           "actor step world lends the journal through its death scenes");
  ZK_CHECK(resources.sprites != nullptr && resources.footprints != nullptr,
           "match step resources hold the sprites and footprints");
  const configuration::MatchConfiguration& configuration = *tick.configuration;
  engine::RequestJournal& journal = *world.death_scenes->journal;
  engine::EngineInventory& inventory = *world.inventory;

  // The records of the tick world the stages change, borrowed for this call in the tick world's order.
  auto turn = tick.turn.borrow_mut();
  auto objects = tick.world_objects.borrow_mut();
  auto sequence = tick.projectile_sequence.borrow_mut();
  auto shared = tick.shared.borrow_mut();
  auto blast_words = tick.actor_blast_words.borrow_mut();
  const PrincipalLendings lendings =
      layers != nullptr ? layers->lend(PrincipalRecords{&world, &actors, &journal, &terrain, &*turn,
                                                        &*objects, &*blast_words, &*shared, &*sequence})
                        : PrincipalLendings{};

  MatchActorModes mode_services(*resources.sprites, inventory);
  engine::ModeContext modes;
  modes.services = &mode_services;
  modes.inventory = &inventory;
  modes.journal = &journal;
  modes.configuration_byte = world.trailer->entry_context.context;

  // The slots' terrain words are the engine's and not part of the tick world: the exit of a torch
  // tunnel that a contact or a melee switch finishes works on the words of this call.
  engine::SlotTerrainWordTable terrain_words{};
  MatchExitServices exit_services(*resources.sprites, configuration.weapons, &inventory);
  MatchActorHolders exit_holders(*resources.footprints);
  exit_holders.bind(&objects->projectile, &objects->grave);
  engine::ExitContext exit{actors.slots,
                           &terrain_words,
                           engine::ActorTerrain{world.terrain, world.changes, world.girders, &exit_holders},
                           &inventory,
                           &journal.registry,
                           &exit_services};

  // The sparks, the falling sprites and the strike footprints of the tick are not lent to the actor
  // step's services; a stage without a lent list writes one of this call.
  engine::SparkList call_sparks{};
  sim::EffectSpriteList call_sprites{};
  engine::StrikeFootprintList call_footprints{};

  const sim::BitPlane plane = terrain_plane(*terrain.source, terrain.changed);
  world_objects::WorldObjectContactReceiver mines;
  engine::FirearmContext firearm;
  firearm.contact.actors = &actors;
  firearm.contact.journal = &journal;
  firearm.contact.inventory = &inventory;
  firearm.contact.turn = &turn->turn;
  firearm.contact.turn_words = &turn->control;
  firearm.contact.contact = &*blast_words;
  firearm.contact.exit = &exit;
  firearm.contact.view = movement_view(plane, resources);
  firearm.contact.sparks = lendings.sparks != nullptr ? lendings.sparks : &call_sparks;
  firearm.contact.random = world.random;
  firearm.contact.gravity = world.trailer->entry_context.force_y;
  firearm.contact.tick_byte = static_cast<std::uint8_t>(world.trailer->tick_counter);
  firearm.contact.tick_counter = static_cast<std::uint32_t>(world.trailer->tick_counter);
  firearm.modes = &modes;
  firearm.fire = lendings.fire;
  firearm.projectiles = &objects->projectile;
  firearm.mines = &mines;
  firearm.terrain = &plane;
  firearm.sprites = &call_sprites;

  engine::ActorPlacedDeployment deployment;
  engine::PlacedContext placed;
  placed.weapons = configuration.weapons;
  placed.inventory = &inventory;
  placed.actors = &actors;
  placed.journal = &journal;
  placed.modes = &modes;
  placed.roots = lendings.roots;
  placed.deployment = &deployment;
  placed.slot = slot;

  engine::MeleeWorld melee;
  melee.weapons = configuration.weapons;
  melee.inventory = &inventory;
  melee.turn = &turn->turn;
  melee.turn_words = &turn->control;
  melee.journal = &journal;
  melee.actors = &actors;
  melee.random = world.random;
  melee.sprites = &call_sprites;
  melee.modes = &modes;
  melee.exit = &exit;
  melee.terrain = world.terrain;
  melee.changes = world.changes;
  melee.girders = world.girders;
  melee.explosion = lendings.explosion;
  melee.projectiles = &objects->projectile;
  melee.graves = &objects->grave;
  melee.hits = lendings.melee_hits;
  melee.fireballs = lendings.fireballs;
  melee.masks = lendings.melee_masks;
  melee.kamikaze_started = &shared->kamikaze_started;
  melee.water_level = world.trailer->entry_context.world_height;
  melee.borders = configuration.force_borders;
  // The explosion of a flying Kamikaze and the payloads of a strike without a carrier are built over
  // this call's records, when the call sets one off.
  PrincipalExplosion explosion(
      PrincipalExplosionRecords{&tick, &resources, &world, &journal, &actors, &terrain,
                                world_steps_detail::ActorStepExplosionCells{
                                    &*objects, &sequence->sequence, &*turn, &*blast_words, &shared->fire}});
  MeleeLendings melee_lendings(explosion, firearm.contact, &mines, resources);
  const bool melee_lent = melee_lendings.lend(melee, slot);
  UncarriedStrikePayloads uncarried(explosion);

  std::uint8_t utility_changed = 0;
  const sim::MoverCollisionView recovery_view = movement_view(plane, resources);
  engine::InventoryContext utility;
  utility.actors = &actors;
  if (lendings.inventory_weapons != nullptr) utility.weapons = *lendings.inventory_weapons;
  utility.sprites = resources.sprites;
  utility.control = &inventory;
  utility.turn = &turn->turn;
  utility.turn_words = &turn->control;
  utility.journal = &journal;
  utility.changed = &utility_changed;
  utility.terrain = world.terrain;
  utility.recovery_view = &recovery_view;
  utility.services = lendings.inventory_services;
  utility.slot = slot;
  utility.now = world.active_elapsed;
  // What a layer does not lend of the utilities is made for this call: the weapon table and the replies
  // only for a tumbet that holds a utility (the replies at the controller position the turn cycle
  // retained), and the staged recovery of the tumbet once its utility fires.
  std::optional<UtilityWeaponTable> utility_weapons;
  engine::ControllerPosition retained_controller;
  std::optional<UtilityReplies> utility_replies;
  StagedUtilityRecovery utility_recovery(actors, inventory, *world.terrain, recovery_view);
  if (principal_holds_utility(inventory, configuration.weapons, slot)) {
    if (lendings.inventory_weapons == nullptr)
      utility.weapons = utility_weapons.emplace(configuration).table();
    if (lendings.inventory_services == nullptr) {
      retained_controller = tick.turn_cycle.borrow()->controller;
      utility.services = &utility_replies.emplace(configuration, retained_controller);
    }
  }

  engine::EnginePrincipalStages::Parts engine_parts;
  engine_parts.slots = actors.slots;
  engine_parts.inventory = &inventory;
  engine_parts.weapons = configuration.weapons;
  engine_parts.firearm = &firearm;
  engine_parts.placed = &placed;
  engine_parts.melee = &melee;
  engine_parts.strike_footprints =
      lendings.strike_footprints != nullptr ? lendings.strike_footprints : &call_footprints;
  engine_parts.utility = &utility;
  engine_parts.recovery =
      lendings.utility_recovery != nullptr ? lendings.utility_recovery : &utility_recovery;

  MatchPrincipalStages::Parts parts;
  parts.world = &world;
  parts.actors = &actors;
  parts.terrain = &terrain;
  parts.resources = &resources;
  parts.tick = &tick;
  parts.modes = &modes;
  parts.journal = &journal;
  parts.turn = &turn->turn;
  parts.melee = &melee;
  parts.tool_contact = &firearm.contact;
  parts.tool_mines = &mines;
  parts.firearm = &firearm;
  parts.explosion = &explosion;
  parts.placed_ready = lendings.roots != nullptr;
  parts.melee_ready = melee_lent || (lendings.melee_hits != nullptr && lendings.explosion != nullptr &&
                                     lendings.fireballs != nullptr);
  // The mobility tools' context for the slot; the weapon a tool uses is the settlement's once the
  // step succeeded.
  bool tool_used = false;
  MobilityRecords mobility_records;
  mobility_records.actors = &actors;
  mobility_records.journal = &journal;
  mobility_records.inventory = &inventory;
  mobility_records.turn = &turn->turn;
  mobility_records.weapon_used = &tool_used;
  mobility_records.weapons = configuration.weapons;
  mobility_records.sprites = resources.sprites;
  mobility_records.targets = targets;
  mobility_records.terrain = engine::ActorTerrain{world.terrain, world.changes, world.girders, nullptr};
  BoundMobility mobility(mobility_records, slot);
  parts.objects = &*objects;
  parts.mobility = &mobility;
  parts.strikes = StrikeStageRecords{&modes,
                                     &actors,
                                     &journal,
                                     &inventory,
                                     &turn->turn,
                                     world.random,
                                     configuration.weapons,
                                     targets,
                                     &objects->projectile,
                                     &sequence->sequence,
                                     world.camera,
                                     world.terrain,
                                     &recovery_view,
                                     tick.terrain->roof,
                                     &uncarried};
  if (animals != nullptr) {
    parts.animals = AnimalCallRecords{animals,
                                      &configuration,
                                      &resources,
                                      &actors,
                                      &journal,
                                      &modes,
                                      0,
                                      &inventory,
                                      &turn->turn,
                                      nullptr,
                                      &objects->projectile,
                                      &sequence->sequence,
                                      &tick,
                                      world.terrain,
                                      world.changes,
                                      world.girders};
  }
  MatchPrincipalStages stages(parts, engine_parts);

  // The weapon-acted flag is the settlement's weapon-fired flag. The synchronous mobility visit runs
  // only for a tumbet whose tool is under way.
  std::uint8_t weapon_acted = 0;
  engine::PrincipalCells cells;
  cells.failure_detail = world.last_failure;
  cells.weapon_acted = &weapon_acted;
  cells.synchronous_mobility = stages.mobility_tool_present(slot);
  const std::expected<bool, engine::MovementSessionError> handled =
      engine::step_actor_principals(stages, cells, slot, settle_first, rope_herd);
  if (handled && (weapon_acted != 0 || tool_used)) tick.settlement.borrow_mut()->weapon_fired = true;
  return handled;
}

}  // namespace zk::factory
