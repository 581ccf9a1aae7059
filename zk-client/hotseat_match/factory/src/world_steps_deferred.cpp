// The homing and deferred-constructor step of a running match: the engine's deferred step with
// services that forward to the engine's own constructors, blasts, kind steps and explosions over the
// tick world's records.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "animal_wiring.h"
#include "flame_wiring.h"
#include "match_step_resources.h"
#include "strike_wiring.h"
#include "world_steps.h"

#include <bit>
#include "world_steps_parts.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/common_children.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/deferred_constructors.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/weapon_flight.h"
#include "zk/masks/footprints.h"
#include "zk/root_captions/root_captions.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/world_objects/receivers.h"
#include "zorudi_vado_wiring.h"

namespace zk::factory {

namespace world_steps_detail {
namespace {

// The scene children and the scene tasks share one range of scene task addresses: an entry whose
// address a scene task holds is held for the step (no new child takes it) and given back after it.
// The held addresses are kept as bits (bit i % 64 of word i / 64), so that giving them back visits only
// those, of which there are seldom any.
using HeldSceneEntries = std::array<std::uint64_t, (engine::kSceneChildren + 63) / 64>;

HeldSceneEntries hold_attached_scene_entries(engine::TickWorld& tick, engine::SceneChildBlock& block) {
  static_assert(engine::kSceneTaskSlots * engine::kSceneTaskSubEntries == engine::kSceneChildren);
  HeldSceneEntries held{};
  auto tasks = tick.scene_tasks.borrow();
  // Address i is entry i % kSceneTaskSubEntries of task slot i / kSceneTaskSubEntries: the two loops
  // walk the addresses in order without dividing.
  std::size_t i = 0;
  for (const auto& slot : tasks->scene_tasks) {
    for (const engine::SceneTaskEntry& entry : slot) {
      if (entry.kind != engine::kSceneTaskFree && !block.children[i].live()) {
        held[i / 64] |= std::uint64_t{1} << (i % 64);
        block.children[i].state = engine::kSceneChildHeld;
      }
      ++i;
    }
  }
  return held;
}

void release_held_scene_entries(engine::SceneChildBlock& block, const HeldSceneEntries& held) {
  for (std::size_t word = 0; word < held.size(); ++word) {
    for (std::uint64_t bits = held[word]; bits != 0; bits &= bits - 1) {
      block.children[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))].state =
          engine::kSceneChildRetired;
    }
  }
}

std::span<const std::uint8_t> live_plane(const terrain_source::TerrainSource& source,
                                         const std::optional<terrain_source::TerrainCheckpoint>& copy) {
  std::optional<std::span<const std::uint8_t>> staged;
  if (copy.has_value()) staged = std::span<const std::uint8_t>(copy->plane);
  return terrain_source::staged_or_private_layout(staged, source);
}

// The tick world's records the step holds for its call, and the per-step parts built over them.
struct DeferredParts {
  const configuration::MatchConfiguration& configuration;
  const MatchStepResources& resources;
  const terrain_source::TerrainSource& terrain;
  engine::TerrainChangeLog& changes;
  engine::RequestJournal& journal;
  engine::ProjectileTable& table;
  engine::GraveTable& graves;
  std::uint64_t& sequence;
  std::optional<terrain_source::TerrainCheckpoint>& held;
  engine::EngineInventory& inventory;
  sim::ActorTableTrailer& tail;
  std::uint8_t other_changes = 0;  // the tick changed the landscape outside the change log

  // The tick's scene children: the trail puffs and bubbles of the step join those still drifting.
  engine::SceneChildBlock* scene_children = nullptr;
  // The tick's falling sprites: those of the step's bursts and fireballs join the actor step's, for
  // the settlement and the presentation.
  sim::EffectSpriteList* sprites = nullptr;

  // Lists the engine keeps no field for yet: they live for one step.
  std::vector<engine::BlastNotice> craters{};
  std::optional<terrain_source::TerrainCheckpoint> terrain_copy{};
  std::vector<engine::RetainedProjectile> retained{};
  engine::WorldActivity world_activity{};
  bool strike_activity = false;
  std::uint32_t crate_count = 0;
  // The tick's crate record: the crates an animal collects for its owner, and the creature bag the
  // anonymous objects of destroyed crates draw their side from.
  engine::CrateCollectionState* crates = nullptr;
};

// The production services of the deferred step.
class MatchDeferredServices final : public engine::DeferredConstructorServices {
 public:
  MatchDeferredServices(DeferredParts& parts, MatchExplosionParts& explosion,
                        engine::CameraRegionRecord& activity, engine::CameraBounds bounds,
                        std::int32_t removal_row, sim::MineDeck& mine_deck)
      : p_(parts),
        explosion_(explosion),
        fit_(*parts.resources.footprints, *parts.resources.holder_footprints),
        profiles_(match_weapon_profiles(parts.configuration)),
        flight_words_(match_flight_words(parts.configuration.weapons)),
        roster_(configuration_roster(parts.configuration)),
        bounds_(bounds),
        removal_row_(removal_row),
        receivers_(world_objects::WorldStepParts{&parts.sequence, parts.configuration.friction,
                                                 &parts.crates->creature_bag, false, &fit_, roster_}),
        payloads_(root_),
        flames_(FlameWiringParts{&explosion.blast, &parts.table, &parts.changes, &parts.craters,
                                 &parts.terrain_copy, &parts.terrain, parts.resources.girders,
                                 parts.tail.tick_counter}) {
    flames_.attach(explosion_.fire);
    constructor_.profiles = profiles_;
    constructor_.table = &p_.table;
    constructor_.sequence = &p_.sequence;
    constructor_.journal = &p_.journal;
    constructor_.footprints = &fit_;
    constructor_.terrain = &p_.terrain;

    homing_.constructor = &constructor_;
    homing_.journal = &p_.journal;
    homing_.random = &p_.tail.random;
    homing_.receivers = explosion_.receivers();
    homing_.retained = &p_.retained;
    homing_.launch_power = fragment_launch_power(parts.configuration);
    homing_.fragments = &fragments_;

    cells_.blast = &explosion_.blast;
    cells_.fire = &explosion_.fire;

    root_.explosion = &homing_;
    root_.cells = &cells_;
    root_.inventory = &p_.inventory;
    root_.turn = explosion_.blast.turn;
    root_.changes = &p_.changes;
    root_.terrain = &p_.terrain;
    root_.girders = p_.resources.girders;
    root_.terrain_copy = &p_.terrain_copy;

    shared_.change_log.lend(&p_.changes);
    shared_.journal.lend(&p_.journal);
    shared_.scene_children.lend(p_.scene_children);
    shared_.activity.lend(&activity);
    shared_.graves.lend(&p_.graves);
    shared_.terrain_copy.lend(&p_.terrain_copy);
    shared_.fire.lend(&explosion_.fire);
    shared_.terrain = &p_.terrain;
    shared_.descriptors = p_.configuration.weapons;
    shared_.blast = &explosion_.blast;
    shared_.strike_payloads = &payloads_;
    shared_.strike_activity = &p_.strike_activity;

    mine_explosion_.world_objects = &p_.table;
    mine_explosion_.terrain = &p_.terrain;
    mine_explosion_.journal = &p_.journal;
    mine_explosion_.services = &explosion_;

    world_.receivers = &receivers_;
    world_.explosion = &mine_explosion_;
    world_.mine_deck = &mine_deck;
    world_.crate_count = &p_.crate_count;
    world_.activity = &p_.world_activity;
    world_.bubbles = &p_.journal.pending_effects;
    world_.duds_enabled = p_.configuration.dud_mines;
    world_.mine_friction_percent = p_.configuration.friction;
    world_.water_level = p_.tail.entry_context.world_height;
    world_.tick_word = static_cast<std::uint32_t>(p_.tail.tick_counter);

    flight_.words = flight_words_;
    flight_.team_count = roster_.team_count;
  }

  std::expected<void, base::TextError> construct_strike_footprint(
      const engine::StrikeFootprintEntry& entry) override {
    static_cast<void>(
        ZK_TRY(engine::construct_strike_footprints(constructor_, entry.launch, entry.descriptor)));
    return {};
  }

  std::expected<void, base::TextError> run_pending_constructors(engine::ActorTable& actors,
                                                                std::string_view refusal) override {
    bind(actors);
    engine::HomingConstructorClosures closures(cells_, live_plane(p_.terrain, p_.terrain_copy),
                                               std::string(refusal), &p_.terrain_copy);
    homing_.closures = &closures;
    auto detonated = engine::detonate_flagged_projectiles(root_);
    homing_.closures = nullptr;
    return detonated;
  }

  std::expected<void, base::TextError> emit_scene_child(const sim::NormalSceneEffect& effect,
                                                        std::int32_t water_level) override {
    return engine::emit_normal_scene_effect(*p_.scene_children, effect, water_level, p_.journal);
  }

  std::expected<void, base::TextError> apply_grave_blast(engine::ActorTable& actors,
                                                         const engine::BlastNotice& notice) override {
    bind(actors);
    ZK_TRY(engine::apply_blast(explosion_.blast, notice, live_plane(p_.terrain, p_.terrain_copy)));
    return engine::projectile_blast(p_.table, notice, false, 0, p_.journal.blast_marks,
                                    explosion_.receivers());
  }

  std::expected<void, base::TextError> begin_projectile_pass(bool terrain_changed) override {
    // The change log holds this tick's changes so far (the projectile step's craters among them).
    if ((terrain_changed || !p_.changes.empty()) && !p_.terrain_copy.has_value()) {
      p_.terrain_copy = ZK_TRY(engine::current_terrain_copy(p_.changes, p_.terrain, p_.resources.girders));
    }
    for (std::size_t t = 0; t < announced_.size(); ++t) announced_[t] = p_.inventory.homing_announced[t];
    return {};
  }

  engine::KindStepResult step_kind(engine::DeferredKind kind, engine::ActorTable& actors, std::size_t index,
                                   engine::ProjectileRecord& record,
                                   const std::optional<engine::ZorudiVadoOwner>&) override {
    // The anonymous world projectile is a world record that walks by the animal rules: the world
    // step lends it the same animal host as a weapon's animal.
    const bool anonymous = kind == engine::DeferredKind::mine_or_object &&
                           record.world.present == static_cast<std::int32_t>(engine::WorldKind::kAnonymous);
    bind(actors);
    flames_.bind(actors, p_.journal);
    // The kind step's context as run_deferred_kind_step builds it; the flight services and the
    // explosion's closures work on it.
    engine::KindStepContext context = kind_context(actors, index, record);
    engine::KindStepClosures closures(context);
    homing_.closures = &closures;
    engine::EngineFlightServices flight(context, homing_, profiles_, flight_words_, roster_);

    engine::DeferredKindStepParts parts;
    parts.shared = &shared_;
    parts.tail = &p_.tail;
    parts.removal_row = removal_row_;
    parts.projectiles = &p_.table;
    parts.craters = &p_.craters;
    parts.bounds = bounds_;
    parts.world_objects = &world_;
    parts.flight = &flight_;
    parts.flight_services = &flight;
    std::optional<MatchAnimalStep> animal;
    if (kind == engine::DeferredKind::animal || anonymous) {
      animal.emplace(context, animal_step_records());
      parts.animals = &animal->services();
      world_.animals = &animal->services();
    }
    std::optional<FireballFlight> fireball;
    if (kind == engine::DeferredKind::zorudi_vado) {
      fireball.emplace(fireball_records(), actors);
      parts.melee = &fireball->melee();
      parts.narrow_zorudi_range = fireball->narrow_range();
    }
    auto result = engine::run_deferred_kind_step(parts, kind, actors, index, record);
    world_.animals = nullptr;
    homing_.closures = nullptr;
    flames_.settle();
    return result;
  }

  std::expected<void, base::TextError> explode_record(engine::ActorTable& actors, std::size_t index,
                                                      const engine::ProjectileRecord& record) override {
    // Only the animals explode through here: the triggered animal goes off as its weapon's body.
    bind(actors);
    engine::ProjectileRecord copy = record;
    engine::KindStepContext context = kind_context(actors, index, copy);
    engine::KindStepClosures closures(context);
    homing_.closures = &closures;
    auto exploded = engine::explode_homing_child(homing_, record, index);
    homing_.closures = nullptr;
    return exploded;
  }

  // What the animal kind step works on beside its context: the terrain of the kind steps is the
  // tick's copy when it holds one.
  AnimalStepRecords animal_step_records() {
    AnimalStepRecords records;
    records.configuration = &p_.configuration;
    records.resources = &p_.resources;
    records.journal = &p_.journal;
    records.inventory = &p_.inventory;
    records.crates = p_.crates;
    records.sprites = p_.sprites;
    records.terrain = &p_.terrain;
    if (p_.terrain_copy.has_value()) records.plane = p_.terrain_copy->plane;
    return records;
  }

  // What a fireball's kind step works on: the step's records and the blasts of its explosions.
  FireballFlightRecords fireball_records() {
    FireballFlightRecords records;
    records.weapons = p_.configuration.weapons;
    records.blast = &explosion_.blast;
    records.journal = &p_.journal;
    records.projectiles = &p_.table;
    records.graves = &p_.graves;
    records.terrain = &p_.terrain;
    records.changes = &p_.changes;
    records.girders = p_.resources.girders;
    records.sprites = p_.sprites;
    records.staged = &p_.terrain_copy;
    records.tick_counter = p_.tail.tick_counter;
    return records;
  }

  std::expected<void, base::TextError> refresh_terrain_copy() override {
    return engine::refresh_terrain_copy(p_.terrain_copy, p_.terrain, p_.changes, p_.resources.girders);
  }

  void end_projectile_pass() override {
    for (std::size_t t = 0; t < announced_.size(); ++t) {
      p_.inventory.homing_announced[t] = static_cast<std::uint8_t>(announced_[t] != 0 ? 1 : 0);
    }
  }

  std::expected<std::string, base::TextError> format_caption(std::string_view caption,
                                                             std::span<const std::int64_t> numbers,
                                                             std::optional<std::string_view> name) override {
    std::vector<root_captions::StatusCaptionArgument> arguments;
    for (const std::int64_t n : numbers) arguments.emplace_back(static_cast<std::int32_t>(n));
    if (name) arguments.emplace_back(*name);
    std::string text;
    ZK_TRY(root_captions::format_actor_status_caption(caption, arguments, text));
    return text;
  }

  std::expected<void, base::TextError> replace_engine_terrain_copy(bool terrain_changed) override {
    // The craters of the step join the change log; the copy the tick keeps is the terrain with
    // every change of the tick.
    record_craters(p_.changes, p_.craters);
    if (!terrain_changed && p_.changes.empty()) {
      p_.held.reset();
      return {};
    }
    // Changes outside the log live only in the copy the tick kept, which the kind steps carved
    // their craters into.
    if (p_.other_changes != 0 && p_.terrain_copy.has_value()) {
      p_.held = std::move(p_.terrain_copy);
      return {};
    }
    p_.held = ZK_TRY(engine::current_terrain_copy(p_.changes, p_.terrain, p_.resources.girders));
    return {};
  }

 private:
  // The kind step's context of record `index` of the table, as run_deferred_kind_step builds it.
  [[nodiscard]] engine::KindStepContext kind_context(engine::ActorTable& actors, std::size_t index,
                                                     engine::ProjectileRecord& record) {
    engine::KindStepContext context;
    context.shared = &shared_;
    context.actors = &actors;
    context.tail = &p_.tail;
    context.removal_row = removal_row_;
    context.projectiles = &p_.table;
    context.craters = &p_.craters;
    context.index = index;
    context.record = &record;
    context.bounds = bounds_;
    return context;
  }
  void bind(engine::ActorTable& actors) noexcept {
    explosion_.bind_actors(actors);
    homing_.actors = &actors;
    constructor_.slots = &actors.slots->slots();
  }

  DeferredParts& p_;
  MatchExplosionParts& explosion_;
  MatchFootprintFit fit_;
  std::vector<engine::ProjectileWeaponProfile> profiles_;
  std::vector<engine::FlightWeaponWords> flight_words_;
  engine::CueRoster roster_;
  engine::CameraBounds bounds_;
  std::int32_t removal_row_;
  world_objects::WorldObjectEventReceivers receivers_;
  engine::ConstructorWorld constructor_{};
  engine::HomingExplosionContext homing_{};
  engine::ScatterFragmentLauncher fragments_;
  engine::HomingCells cells_{};
  engine::ExplosionRootWorld root_{};
  engine::ConstructedStrikePayloads payloads_;
  engine::KindStepShared shared_{};
  engine::ExplosionContext mine_explosion_{};
  engine::WorldStepServices world_{};
  std::array<std::uint32_t, 6> announced_{};
  engine::WeaponFlightState flight_{{}, std::span<std::uint32_t, 6>(announced_), 0};
  MatchFlameWiring flames_;
};

}  // namespace
}  // namespace world_steps_detail

std::expected<void, base::TextError> step_match_homing_constructors(engine::SlotTable& slots,
                                                                    sim::ActorTableTrailer& trailer,
                                                                    engine::TickWorld& tick,
                                                                    const MatchStepResources& resources) {
  using namespace world_steps_detail;
  ZK_CHECK(resources.footprints != nullptr && resources.holder_footprints != nullptr,
           "match step resources hold the footprints");
  ZK_CHECK(tick.configuration != nullptr && tick.terrain != nullptr, "tick world holds its configuration");
  const configuration::MatchConfiguration& configuration = *tick.configuration;

  auto objects = tick.world_objects.borrow_mut();
  auto sequence = tick.projectile_sequence.borrow_mut();
  auto journal = tick.journal.borrow_mut();
  auto changes = tick.terrain_changes.borrow_mut();
  auto held = tick.held_terrain.borrow_mut();
  auto death = tick.death.borrow_mut();
  auto inventory = tick.inventory.borrow_mut();
  auto turn = tick.turn.borrow_mut();
  auto blast_words = tick.actor_blast_words.borrow_mut();
  auto shared = tick.shared.borrow_mut();
  auto camera = tick.camera_regions.borrow_mut();
  auto root_hud = tick.root_hud.borrow_mut();
  const std::uint8_t other_changes = *tick.terrain_changed.borrow();
  engine::CameraBounds bounds{};
  std::int32_t removal_row = 0;
  {
    auto environment = tick.environment.borrow();
    bounds = engine::camera_bounds(base::Fixed::from_raw(environment->controller.left_fixed),
                                   base::Fixed::from_raw(environment->controller.top_fixed));
    removal_row = environment->controller.removal_y;
  }

  engine::ActorTable actors;
  actors.slots = &slots;

  DeferredParts parts{configuration,  resources,
                      *tick.terrain,  *changes,
                      *journal,       objects->projectile,
                      objects->grave, sequence->sequence,
                      *held,          inventory->inventory,
                      trailer};
  // The kind steps work on the copy the tick keeps; the step hands the copy back at its end.
  parts.terrain_copy = std::move(*held);
  held->reset();
  auto scene_children = tick.scene_children.borrow_mut();
  parts.scene_children = &*scene_children;
  auto effect_sprites = tick.effect_sprites.borrow_mut();
  parts.sprites = &*effect_sprites;
  const HeldSceneEntries held_entries = hold_attached_scene_entries(tick, *scene_children);
  parts.crate_count = live_crates(objects->projectile);
  auto crates = tick.crates.borrow_mut();
  parts.crates = &*crates;
  parts.other_changes = other_changes;

  ExplosionInputs inputs;
  inputs.configuration = &configuration;
  inputs.footprints = resources.footprints;
  inputs.sprites = resources.sprites;
  inputs.journal = &*journal;
  inputs.actors = &actors;
  inputs.terrain = tick.terrain;
  inputs.changes = &*changes;
  inputs.girders = resources.girders;
  inputs.inventory = &inventory->inventory;
  inputs.contact = &*blast_words;
  inputs.turn = &turn->turn;
  inputs.turn_words = &turn->control;
  inputs.graves = &objects->grave;
  inputs.projectiles = &objects->projectile;
  inputs.order = &sequence->sequence;
  inputs.fire_owner = &shared->fire;
  inputs.random = &trailer.random;
  inputs.trailer = &trailer;
  inputs.staged = &parts.terrain_copy;
  inputs.blasts = &parts.craters;
  inputs.sprite_list = parts.sprites;
  MatchExplosionParts explosion(inputs);

  MatchDeferredServices services(parts, explosion, *camera, bounds, removal_row, shared->mine_deck);

  // Records the engine keeps no field for yet: the strike footprint entries, the grave activity box.
  // The grave request is the death animation's: a tumbet whose death ended in this tick's actor step
  // becomes a grave now (else it would stay in its death mode and its death effects would repeat
  // every tick).
  engine::GraveRequest grave_request{};
  if (death->finished) grave_request = engine::GraveRequest{1, *death->finished};
  engine::StrikeFootprintList strike_footprints{};
  engine::CameraRegionBox grave_activity{};
  std::array<std::uint8_t, 3> report{};
  const std::vector<engine::StrikeDescriptorWords> descriptor_words(configuration.weapons.size());

  engine::DeferredWorld world;
  world.actors = &actors;
  world.tail = &trailer;
  world.water_level = trailer.entry_context.world_height;
  world.descriptors = descriptor_words;
  for (std::size_t t = 0; t < world.team_present.size() && t < configuration.roster.size(); ++t) {
    world.team_present[t] = configuration.roster[t].count > 0 ? 1 : 0;
  }
  world.friction_percent = configuration.friction;
  world.projectiles = &objects->projectile;
  world.graves = &objects->grave;
  // The bubble phases of the tumbets in water are the death record's: a tumbet that leaves the
  // match or becomes a grave takes its phase with it.
  world.bubble_phase = &death->bubble_accumulators;
  world.death_requested = &death->requested;
  world.death_animation = &death->animation;
  world.grave_request = &grave_request;
  world.retired_slots = &death->removed.slots;
  world.strike_footprints = &strike_footprints;
  world.craters = &parts.craters;
  world.other_changes = other_changes;
  world.sequence = &sequence->sequence;
  world.grave_activity = &grave_activity;
  world.journal = &*journal;
  world.removal_row = removal_row;
  world.announcements = &root_hud->hud;
  world.turn_phase = static_cast<std::uint32_t>(turn->turn.phase);
  world.report = &report;
  auto stepped = engine::step_deferred_constructors(world, services);
  release_held_scene_entries(*scene_children, held_entries);
  return stepped;
}

}  // namespace zk::factory
