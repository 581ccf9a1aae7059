/*
 * Turns the records of one match step into the contexts that the engine's explosion, blast, fire
 * and root-emission code runs on, and supplies the small services those contexts call back into.
 * An explosion in the actor step starts at ActorStepExplosionScope, which borrows the tick cells,
 * gathers pointers to them in ExplosionInputs and builds MatchExplosionParts over those.
 * RootEmissionWorld then wires projectile construction and homing explosions onto such parts.
 * Nearly everything is joined by raw pointers into borrowed cells or sibling members, so the
 * lenders must outlive the contexts and the wired objects must stay where they were built.
 */
#include "world_steps_parts.h"

#include "match_step_resources.h"
#include "strike_wiring.h"
#include "terrain_tool_work.h"

#include <cstdint>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/staged_collision.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/masks/footprints.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/movement_resources.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::factory::world_steps_detail {

namespace {

// The tumbets collide with every body category.
constexpr std::uint32_t kAllCategories = 0xFFFFFFFFu;

}  // namespace

// ---------------------------------------------------------------------------------------------

std::expected<engine::CollisionFootprints, base::TextError> MatchFootprintFit::checked_collision_footprints(
    const sim::ActorSlotArray& slots, const terrain_source::TerrainLayoutView& layout) const {
  // The checks of the match footprints (their size limits) are the masks' own.
  static_cast<void>(ZK_TRY(masks::checked_collision_footprints(footprints_, slots, layout.plane)));
  // Oversized masks come back as an error from the call above, while a missing tumbet footprint
  // stops at the check, because the holder footprints are expected to carry one for the whole
  // match.
  const engine::HolderFootprint* actor = holders_.actor_footprint();
  ZK_CHECK(actor != nullptr, "match holder footprints hold the tumbet footprint");
  engine::CollisionFootprints checked;
  checked.actor = *actor;
  // No slot is skipped, so the row at index i belongs to slot i and an overlap found at a row can
  // be traced back to its actor.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const engine::StagedActorRow row = masks::actor_collision_row(slots[i]);
    checked.actors[i].position = sim::FixedPair{row.x, row.y};
    checked.actors[i].category = row.category;
    checked.actors[i].state = row.state;
  }
  return checked;
}

// Only the holder footprints answer selectors; the match footprints serve the collision check
// alone.
std::expected<engine::HolderFootprint, base::TextError> MatchFootprintFit::select_projectile_footprint(
    std::uint32_t selector) const {
  return holders_.select_projectile_footprint(selector);
}

// ---------------------------------------------------------------------------------------------

std::expected<bool, base::TextError> StagedAnimalMoves::animal_try_move(
    sim::PhysicalBody& body, engine::StagedCollisionContext& staged, std::int32_t x, std::int32_t y) {
  // Marking comes before the probe because both work on the same staged context. The engine's
  // error is rebuilt from its message, since this host reports its own error type.
  if (auto marked = engine::mark_initial_overlaps(staged, body); !marked) {
    return std::unexpected(base::TextError(marked.error().message()));
  }
  // The result has two layers: the outer one fails when the probe itself could not run, and the
  // inner one holds a value when the target overlaps something.
  const auto probe = engine::staged_collision_overlap(staged, body, x, y);
  if (!probe) return std::unexpected(base::TextError(probe.error().message()));
  // A blocked move is an ordinary false, not an error, and leaves position and sleeping flag as
  // they were.
  if (probe->has_value()) return false;
  body.x = x;
  body.y = y;
  body.sleeping = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------

bool WorldBodyBlasts::skipped_by_main_pass(const engine::ProjectileRecord&, std::size_t) const {
  // The main pass passes over sparks and debris only, which the blast leaves out itself.
  return false;
}

// The three writes do not depend on the old values, so a second blast on the same crate changes
// nothing further.
void WorldBodyBlasts::loosen_crate(engine::ProjectileRecord& record, std::size_t) {
  record.air_damping() = sim::kFixedOne.raw();
  record.crate_swing = 0;
  record.crate_state = engine::kCrateCollected;
}

void WorldBodyBlasts::ignite_oil_drum(engine::ProjectileRecord& record, std::size_t) {
  // A drum whose ignite lock is set burns already.
  if (record.world.settle != 0) return;
  // Only the event is raised here and the lock is left alone, so further blasts before the lock is
  // set just write the same 1 again.
  record.world.oil_event = 1;
}

// ---------------------------------------------------------------------------------------------

std::optional<std::uint32_t> SpriteExitServices::exit_aiming_kind(std::uint64_t slot) const {
  return selected_exit_aiming_kind(weapons_, inventory_, slot);
}

std::expected<sim::ProviderEntry, base::TextError> SpriteExitServices::lookup_match_sprite(
    std::uint32_t sprite, std::int32_t phase) {
  // The table may be null at construction, so it is checked at the first lookup; an exit that
  // needs no sprite runs without it.
  ZK_CHECK(sprites_ != nullptr, "match step resources hold the sprite table");
  return sprites_->lookup_match_sprite(sprite, phase);
}

// ---------------------------------------------------------------------------------------------

void record_craters(engine::TerrainChangeLog& changes, std::span<const engine::BlastNotice> notices) {
  // Records already in the log are kept: with 2 craters logged and 3 notices, room is made for 5.
  // Passing the same notices twice would log their craters twice.
  changes.craters.reserve(changes.craters.size() + notices.size());
  for (const engine::BlastNotice& notice : notices) {
    changes.craters.push_back(
        engine::CraterRecord{notice.x, notice.y, notice.power, notice.knock, notice.percentage});
  }
}

engine::CueRoster configuration_roster(const configuration::MatchConfiguration& configuration) {
  std::array<std::uint8_t, engine::kCueRosterTeams> sizes{};
  // The loop stops at the shorter of the two lists. Teams the configuration lacks keep size 0, and
  // roster entries beyond the cue roster's capacity are ignored.
  for (std::size_t t = 0; t < sizes.size() && t < configuration.roster.size(); ++t) {
    sizes[t] = configuration.roster[t].count;
  }
  return engine::cue_roster(sizes);
}

// The exit services are initialised before the check in the body runs, so the weapons span needs
// its own null test here to avoid reading through a missing configuration.
MatchExplosionParts::MatchExplosionParts(const ExplosionInputs& in)
    : exit_services_(in.sprites,
                     in.configuration != nullptr ? std::span(in.configuration->weapons)
                                                 : std::span<const weapons::ConfiguredWeapon>{},
                     in.inventory) {
  // Sprites and girders are left out on purpose of this list's reach: a null sprite table is
  // caught at lookup, and the girders pointer is handed on as it is.
  ZK_CHECK(in.configuration != nullptr && in.footprints != nullptr && in.journal != nullptr &&
               in.actors != nullptr && in.actors->slots != nullptr && in.terrain != nullptr &&
               in.changes != nullptr && in.inventory != nullptr && in.contact != nullptr &&
               in.turn != nullptr && in.turn_words != nullptr && in.graves != nullptr &&
               in.projectiles != nullptr && in.order != nullptr && in.fire_owner != nullptr &&
               in.random != nullptr && in.trailer != nullptr && in.staged != nullptr &&
               in.blasts != nullptr && in.sprite_list != nullptr,
           "explosion parts have their inputs");
  // The exit context keeps the slots pointer itself, not the actor table, which is why bind_actors
  // has to replace it separately.
  exit_ = engine::ExitContext{
      in.actors->slots, &slot_words_,          engine::ActorTerrain{in.terrain, in.changes},
      in.inventory,     &in.journal->registry, &exit_services_};
  exit_.terrain.girders = in.girders;
  exit_holders_.emplace(*in.footprints);
  // The holders see the same projectile and grave tables as the blast and fire contexts. They live
  // inside this object, and the exit terrain points at them.
  exit_holders_->bind(in.projectiles, in.graves);
  exit_.terrain.holders = &*exit_holders_;

  blast.journal = in.journal;
  blast.actors = in.actors;
  blast.exit = &exit_;
  blast.terrain = in.terrain;
  // This is a view of the tumbet mask, not a copy, so the match footprints must outlive these
  // parts.
  blast.view.footprint = masks::owned_footprint_view(in.footprints->tumbet);
  blast.view.offset_x = in.footprints->tumbet.offset_x;
  blast.view.offset_y = in.footprints->tumbet.offset_y;
  blast.view.category_mask = kAllCategories;
  blast.inventory = in.inventory;
  blast.contact = in.contact;
  blast.turn = in.turn;
  blast.turn_words = in.turn_words;
  blast.graves = in.graves;
  blast.marker = &in.journal->blast_marker;
  blast.sparks = &sparks_;
  blast.random = in.random;
  // Gravity, like the wind, water level and tick word below, is copied now; a later change to the
  // trailer does not reach these contexts.
  blast.gravity = in.trailer->entry_context.force_y;

  fire.source = engine::FireSource::common();
  fire.actors = in.actors;
  fire.random = in.random;
  fire.wind = in.trailer->entry_context.force_x;
  fire.gravity = in.trailer->entry_context.force_y;
  fire.water_level = in.trailer->entry_context.world_height;
  // The cast keeps the counter modulo 2^32, so a counter of -1 would become 4294967295.
  fire.tick_word = static_cast<std::uint32_t>(in.trailer->tick_counter);
  fire.terrain = in.terrain;
  fire.staged = in.staged;
  fire.journal = in.journal;
  fire.roster = configuration_roster(*in.configuration);
  fire.blasts = in.blasts;
  fire.sprites = in.sprite_list;
  fire.owner = in.fire_owner;
  fire.projectiles = in.projectiles;
  fire.order = in.order;
  fire.profiles = launch_profiles_;
  // Fire reaches the very blast context set up above, so a journal or actor table replaced there
  // is also what the fire's blasts use.
  fire.blast = &blast;
  fire.receivers = receivers();
  fire.scorches = &scorches_;
}

// All three places must change together; otherwise the blast, the knocked tumbet's exit and the
// fire would work on different actors. The new table is borrowed and its slots pointer is read
// once, here.
void MatchExplosionParts::bind_actors(engine::ActorTable& actors) noexcept {
  blast.actors = &actors;
  fire.actors = &actors;
  exit_.slots = actors.slots;
}

std::expected<void, base::TextError> MatchExplosionParts::construct_fire_children(
    engine::ExplosionContext& context, const engine::ExplosionNotice& notice,
    engine::FireChildProfile profile) {
  // The explosion's own table and journal are the ones its fire works on.
  if (context.world_objects != nullptr) fire.projectiles = context.world_objects;
  // The blast context is switched along with the fire, since the fire works through it. A null
  // journal or table keeps the one already bound, and a replacement stays bound after the call.
  if (context.journal != nullptr) {
    fire.journal = context.journal;
    blast.journal = context.journal;
  }
  static_cast<void>(
      ZK_TRY(engine::construct_fire_children(fire, engine::explosion_fire_request(notice, profile))));
  return {};
}

std::expected<void, base::TextError> MatchExplosionParts::apply_blast(engine::ExplosionContext& context,
                                                                      const engine::ExplosionNotice& notice,
                                                                      std::span<const std::uint8_t> plane) {
  // The journal is rebound before the blast so that its records land in the journal of the
  // explosion being run.
  if (context.journal != nullptr) blast.journal = context.journal;
  return engine::apply_blast(blast, notice, plane);
}

// Works on the table passed in, not on the one bound to the fire context, and sends hits to the
// same flame and body receivers the fire uses.
std::expected<void, base::TextError> MatchExplosionParts::blast_world_objects(
    engine::ProjectileTable& world_objects, const engine::ExplosionNotice& notice, bool exclude,
    std::uint64_t exclude_serial, std::uint8_t& blast_marks) {
  return engine::projectile_blast(world_objects, notice, exclude, exclude_serial, blast_marks, receivers());
}

// The staged terrain, blast list and sprite list are still null in the result, and the
// MatchExplosionParts constructor refuses inputs without them.
ExplosionInputs actor_step_explosion_inputs(const engine::TickWorld& tick,
                                            const MatchStepResources& resources,
                                            engine::ActorStepWorld& world, engine::RequestJournal& journal,
                                            engine::ActorTable& actors, const engine::StepTerrain& terrain,
                                            const ActorStepExplosionCells& cells) {
  ZK_CHECK(cells.objects != nullptr && cells.sequence != nullptr && cells.turn != nullptr &&
               cells.contact != nullptr && cells.fire_owner != nullptr,
           "actor step explosion holds its cells");
  ExplosionInputs inputs;
  inputs.configuration = tick.configuration;
  inputs.footprints = resources.footprints;
  inputs.sprites = resources.sprites;
  inputs.journal = &journal;
  inputs.actors = &actors;
  inputs.terrain = terrain.source;
  inputs.changes = world.changes;
  inputs.girders = world.girders;
  inputs.inventory = world.inventory;
  inputs.contact = cells.contact;
  // The one turn cell supplies both the turn record and the control words, so a single borrow
  // covers the two pointers.
  inputs.turn = &cells.turn->turn;
  inputs.turn_words = &cells.turn->control;
  inputs.graves = &cells.objects->grave;
  inputs.projectiles = &cells.objects->projectile;
  inputs.order = cells.sequence;
  inputs.fire_owner = cells.fire_owner;
  inputs.random = world.random;
  inputs.trailer = world.trailer;
  return inputs;
}

namespace {

std::optional<terrain_source::TerrainCheckpoint> staged_copy(const engine::StepTerrain& terrain) {
  // An empty result means the step has not changed the terrain yet. Otherwise the explosion gets
  // its own copy of the changed checkpoint.
  if (terrain.changed == nullptr) return std::nullopt;
  return terrain_source::copy_terrain_checkpoint(*terrain.changed);
}

// The inputs over the scope's cells and lists.
ExplosionInputs scope_inputs(ActorStepExplosionScope& scope, const engine::TickWorld& tick,
                             const MatchStepResources& resources, engine::ActorStepWorld& world,
                             engine::RequestJournal& journal, engine::ActorTable& actors,
                             const engine::StepTerrain& terrain) {
  // Called while the scope is still being constructed, so it may use only members declared before
  // `inputs`.
  ExplosionInputs inputs = actor_step_explosion_inputs(
      tick, resources, world, journal, actors, terrain,
      ActorStepExplosionCells{&*scope.objects, &scope.sequence->sequence, &*scope.turn, &*scope.blast_words,
                              &scope.shared->fire});
  inputs.staged = &scope.staged_terrain;
  inputs.blasts = &scope.blasts;
  inputs.sprite_list = &scope.burst_sprites;
  return inputs;
}

}  // namespace

// Members are initialised in declaration order, whatever the order of this list: the borrows,
// lists and staged terrain must stay declared ahead of `inputs`, and `inputs` ahead of `parts`.
// Destruction runs in reverse, so the parts are gone before the borrows are released.
ActorStepExplosionScope::ActorStepExplosionScope(engine::TickWorld& tick, const MatchStepResources& resources,
                                                 engine::ActorStepWorld& world,
                                                 engine::RequestJournal& journal, engine::ActorTable& actors,
                                                 const engine::StepTerrain& terrain)
    : objects(tick.world_objects.borrow_mut()),
      sequence(tick.projectile_sequence.borrow_mut()),
      turn(tick.turn.borrow_mut()),
      blast_words(tick.actor_blast_words.borrow_mut()),
      shared(tick.shared.borrow_mut()),
      staged_terrain(staged_copy(terrain)),
      inputs(scope_inputs(*this, tick, resources, world, journal, actors, terrain)),
      parts(inputs) {}

std::vector<engine::ProjectileWeaponProfile> match_weapon_profiles(
    const configuration::MatchConfiguration& c) {
  std::vector<engine::ProjectileWeaponProfile> profiles;
  profiles.reserve(c.weapons.size());
  // Each weapon adds exactly one profile, so a profile's index is its weapon's index in the
  // configuration; skipping an entry would shift all later ones.
  for (const weapons::ConfiguredWeapon& weapon : c.weapons) {
    engine::ProjectileProfileExtras extras;
    if (weapon.has_children()) extras.child_kind = weapon.children.present_tag;
    // Strike weapons take the profile of the payload they drop, the others their own; both receive
    // the same extras.
    profiles.push_back(weapon.has_strike() ? strike_payload_profile(weapon, extras)
                                           : engine::projectile_weapon_profile(weapon, extras));
  }
  return profiles;
}

std::uint32_t live_crates(const engine::ProjectileTable& table) noexcept {
  std::uint32_t count = 0;
  // Empty slots are jumped over. With crates at 2 and 5 and another object at 3, the loop visits
  // 2, 3 and 5 and returns 2.
  for (std::size_t i = table.next_occupied(0); i < table.size(); i = table.next_occupied(i + 1)) {
    if (table[i].world.present == static_cast<std::int32_t>(engine::WorldKind::kCrate)) ++count;
  }
  return count;
}

std::uint8_t fragment_launch_power(const configuration::MatchConfiguration& configuration) noexcept {
  // The percentage goes out unscaled: a friction of 96 gives a launch power of 96.
  return configuration.friction;
}

// The inputs are dereferenced without checks, so the caller must fill at least the resources,
// configuration, staged terrain, actors and parts pointers.
RootEmissionWorld::RootEmissionWorld(const RootEmissionInputs& in)
    : fit(*in.resources->footprints, *in.resources->holder_footprints),
      profiles(match_weapon_profiles(*in.configuration)) {
  constructor.profiles = profiles;
  constructor.table = in.table;
  constructor.sequence = in.sequence;
  constructor.journal = in.journal;
  constructor.footprints = &fit;
  constructor.terrain = in.terrain;
  // The pointer must be set even when no terrain is staged; the optional behind it says whether
  // there is one. The span looks into that checkpoint's plane, so the checkpoint must not be
  // replaced while this world is in use.
  if (*in.staged_terrain)
    constructor.staged_terrain = std::span<const std::uint8_t>((*in.staged_terrain)->plane);
  constructor.slots = &in.actors->slots->slots();

  homing.constructor = &constructor;
  homing.journal = in.journal;
  homing.actors = in.actors;
  homing.random = in.random;
  homing.receivers = in.parts->receivers();
  homing.fragments = &fragments;
  homing.retained = &retained;
  homing.launch_power = fragment_launch_power(*in.configuration);
  // Blast and fire are shared with the explosion parts, so rebinding actors there shows through
  // these cells, but not in `homing.actors` or `constructor.slots`, which were set from the
  // inputs.
  cells.blast = &in.parts->blast;
  cells.fire = &in.parts->fire;

  // The root world comes last and ties the rest together; emitted roots, the per-slot marks and
  // the terrain copy collect in this object's own members, which start empty for each emission
  // world.
  root.explosion = &homing;
  root.cells = &cells;
  root.inventory = in.inventory;
  root.root_emitted = &root_emitted;
  root.turn = in.turn;
  root.changes = in.changes;
  root.terrain = in.terrain;
  root.girders = in.girders;
  root.emitted = &emitted;
  root.terrain_copy = &terrain_copy;
}

}  // namespace zk::factory::world_steps_detail
