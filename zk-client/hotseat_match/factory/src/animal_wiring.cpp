// The animals of a running match over the tick world and the engine's animal actors and animal host.
#include "animal_wiring.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "match_step_resources.h"
#include "principal_services_detail.h"
#include "world_steps_parts.h"
#include "zk/animal_host/animal_host.h"
#include "zk/animal_host/engine_animal_world.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/control_records.h"
#include "zk/engine/crate_collection.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/masks/footprints.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {

namespace animal_wiring_detail {

// The walk words of the animal group, in their order: the walk speed, the climb height, the first
// jump (angle, strength, cue), the second jump (angle, strength, cue) and the wobble.
constexpr std::size_t aw_kWalkSpeed = 0;
constexpr std::size_t aw_kClimbHeight = 1;
constexpr std::size_t aw_kFirstJump = 2;
constexpr std::size_t aw_kSecondJump = 5;
constexpr std::size_t aw_kWobble = 8;
// The owner input's flight phase of an animal whose flight is over.
constexpr std::uint8_t aw_kFlightOver = 2;
constexpr std::uint64_t aw_kTeamSlots = 8;

std::array<std::uint8_t, 6> aw_members(const configuration::MatchConfiguration& configuration) {
  std::array<std::uint8_t, 6> members{};
  for (std::size_t t = 0; t < members.size() && t < configuration.roster.size(); ++t) {
    members[t] = configuration.roster[t].count;
  }
  return members;
}

// An animal the owner input may still reach: a live record with an animal event that is neither
// going off nor gone.
bool aw_live_animal(const engine::ProjectileRecord& record) noexcept {
  return !record.vacant() && record.animal.present != engine::kAbsentPartTag && record.removed() == 0 &&
         record.triggered() == 0;
}

// The constructor layer of the animal actors over the call's records: the staged terrain the
// construction checks, and the released animal's record, built as its weapon's body with the
// animal event of its profile.
class AwConstructors final : public animal_host::AnimalConstructorServices {
 public:
  explicit AwConstructors(const AnimalCallRecords& r)
      : r_(r),
        fit_(*r.resources->footprints, *r.resources->holder_footprints),
        profiles_(world_steps_detail::match_weapon_profiles(*r.configuration)) {}

  std::expected<void, base::TextError> stage_current_terrain() override {
    staged_ = ZK_TRY(engine::optional_terrain_copy(*r_.terrain, *r_.changes, r_.girders));
    return {};
  }

  // The tumbet releases its animal standing or from the air, bound to no tool: its prepared movement
  // has nothing to be re-run against, and the movement tick of its step settles it on the terrain.
  std::expected<void, base::TextError> recover_actor(engine::ActorTable&, std::uint64_t, bool) override {
    return {};
  }

  std::expected<void, base::TextError> construct_animal_root(
      engine::ActorTable& actors, std::uint64_t slot, std::uint64_t weapon,
      const animal_host::AnimalLaunchRequest& request) override {
    const std::span<const weapons::ConfiguredWeapon> weapons = r_.configuration->weapons;
    if (weapon >= weapons.size() || !weapons[weapon].has_animal())
      return std::unexpected(base::TextError(animal_host::kNoAnimalProfile));
    const weapons::ConfiguredWeapon& configured = weapons[weapon];
    const sim::MatchActorSlot& tumbet = (*actors.slots)[slot];

    std::optional<engine::TickCell<engine::TickProjectileSequence>::Exclusive> borrowed;
    std::uint64_t* sequence = r_.sequence;
    if (sequence == nullptr) {
      ZK_CHECK(r_.tick != nullptr, "animal constructor holds the projectile sequence");
      borrowed.emplace(r_.tick->projectile_sequence.borrow_mut());
      sequence = &(*borrowed)->sequence;
    }

    engine::ConstructorWorld world;
    world.profiles = profiles_;
    world.table = r_.projectiles;
    world.sequence = sequence;
    world.journal = r_.journal;
    world.footprints = &fit_;
    world.terrain = r_.terrain;
    if (staged_.has_value()) world.staged_terrain = std::span<const std::uint8_t>(staged_->plane);
    world.slots = &actors.slots->slots();

    engine::ConstructorLaunch launch;
    launch.owner = sim::LaunchOwner{request.x,
                                    request.y,
                                    request.vx,
                                    request.vy,
                                    static_cast<std::int32_t>(request.bounce),
                                    static_cast<std::int32_t>(request.fuse_ms)};
    launch.power = kAnimalBodyPower;
    launch.team = tumbet.movement.team;
    launch.member = tumbet.movement.member;
    const std::size_t index = ZK_TRY(engine::construct_strike_footprints(world, launch, weapon));

    // The animal walks off the way its tumbet faces; its fuse runs first, then its second timer.
    engine::ProjectileRecord& animal = (*r_.projectiles)[index];
    animal.animal.present = 0;
    animal.animal.facing = tumbet.movement.facing < 0 ? -1 : 1;
    animal.animal.walk = 0;
    animal.animal.kind = engine::kAnimalWalking;
    animal.animal.direction = 0;
    animal.animal.fuse_ms = configured.ballistic.primary_fuse;
    animal.animal.timer_ms = configured.ballistic.secondary_fuse;
    animal.remote = configured.remote;
    // The animal's body steps with the wind and damping roles swapped: its velocity is damped by the
    // wind-factor word and the wind scaled by the air-damping word. The launch laid the words out for
    // the named roles, so they are exchanged: the velocity setting (100: undamped) damps it and the
    // wind setting blows it. Laid out as launched, an animal without wind would lose all its velocity
    // every tick it is off the ground, its hops frozen in mid-air.
    std::swap(animal.air_damping(), animal.wind_factor());
    // The first animal of a use commits its shot: the unit is spent when the release is over (or at
    // the turn's end), as for every other weapon. A later animal of a paced release has spent its
    // own unit already.
    if ((*r_.table)[slot].pending_animal == 0) r_.inventory->actor_controls[slot].shooting.ammo_pending = 1;
    return {};
  }

 private:
  const AnimalCallRecords& r_;
  world_steps_detail::MatchFootprintFit fit_;
  std::vector<engine::ProjectileWeaponProfile> profiles_;
  std::optional<terrain_source::TerrainCheckpoint> staged_{};
};

animal_host::EngineAnimalParts aw_engine_parts(const AnimalCallRecords& r, std::uint8_t* acted,
                                               animal_host::AnimalConstructorServices& constructors) {
  animal_host::EngineAnimalParts parts;
  parts.actors = r.actors;
  parts.journal = r.journal;
  parts.modes = r.modes;
  parts.inventory = r.inventory;
  parts.turn = r.turn;
  parts.weapon_acted = r.weapon_acted != nullptr ? r.weapon_acted : acted;
  parts.constructors = &constructors;
  return parts;
}

}  // namespace animal_wiring_detail

using namespace animal_wiring_detail;

std::vector<animal_host::AnimalProfile> match_animal_profiles(
    std::span<const weapons::ConfiguredWeapon> weapons) {
  std::vector<animal_host::AnimalProfile> profiles;
  profiles.reserve(weapons.size());
  for (const weapons::ConfiguredWeapon& weapon : weapons) {
    animal_host::AnimalProfile profile;
    if (weapon.has_animal()) {
      profile.present = true;
      profile.launch_class = kAnimalReleaseClass;
      profile.quantity = 1;
      // The release pose follows the animal: its mode is the pose's animation class.
      profile.animation_class = weapon.animal.mode;
      profile.selector = weapon.id;
      profile.launch_percent = weapon.animal.launch_power;
      profile.paced_percent = weapon.animal.launch_power;
      profile.retreat_ms = weapon.retreat_ms;
    }
    profiles.push_back(profile);
  }
  return profiles;
}

std::vector<engine::AnimalStepProfile> match_animal_step_profiles(
    std::span<const weapons::ConfiguredWeapon> weapons) {
  std::vector<engine::AnimalStepProfile> profiles;
  profiles.reserve(weapons.size());
  for (const weapons::ConfiguredWeapon& weapon : weapons) {
    engine::AnimalStepProfile profile;
    if (weapon.has_animal()) {
      const weapons::AnimalGroup& a = weapon.animal;
      profile.rest_timer = a.secondary_requires_rest;
      // Every animal goes off when its timers have run out; the steered one's sound loop stops when
      // its flight ends in water.
      profile.explode_on_timer = 0;
      profile.loop_stop = a.mode == kSteeredAnimalMode ? 1 : 0;
      profile.air_trail_rate = a.dry_trail;
      profile.water_trail_rate = a.wet_trail;
      profile.walk_speed = a.mode4[aw_kWalkSpeed];
      // The walk probe climbs at most 64 pixels.
      profile.climb_height = std::clamp(a.mode4[aw_kClimbHeight], 0, animal_host::kGroundSearchLimitMaximum);
      profile.first_jump = {a.mode4[aw_kFirstJump], a.mode4[aw_kFirstJump + 1], a.mode4[aw_kFirstJump + 2]};
      profile.second_jump = {a.mode4[aw_kSecondJump], a.mode4[aw_kSecondJump + 1],
                             a.mode4[aw_kSecondJump + 2]};
      profile.timer_cue = a.secondary_cue;
      profile.trail_lifetime_percent = a.unnamed_word;
      profile.trail_sprite = a.extra_sprite;
      profile.wobble_percent = a.mode4[aw_kWobble];
    }
    profiles.push_back(profile);
  }
  return profiles;
}

std::optional<engine::AnimalControlProfile> animal_control_profile(
    const weapons::ConfiguredWeapon& weapon) noexcept {
  if (!weapon.has_animal()) return std::nullopt;
  if (weapon.animal.mode != kSteeredAnimalMode) return engine::AnimalControlProfile{};
  // The flight's sound loop is an effect of the animal's entity whose source word is its owner's
  // identity pair, which the cue translation does not admit as a source: the loop stays silent
  // rather than stop the match.
  return engine::AnimalControlProfile{1, static_cast<std::uint32_t>(weapon.animal.flight[0]), 0};
}

std::size_t ProjectileAnimalList::animal_count() const {
  return table_->size();
}

std::size_t ProjectileAnimalList::next_animal(std::size_t first) const {
  return table_->next_occupied(first);
}

engine::AnimalOwnerRecord ProjectileAnimalList::read_animal(std::size_t index) const {
  ZK_CHECK(index < table_->size(), "animal list entry inside the projectile table");
  const engine::ProjectileRecord& r = std::as_const(*table_)[index];
  engine::AnimalOwnerRecord a;
  if (!aw_live_animal(r)) {
    a.present = engine::kAbsentPartTag;
    a.state = engine::kAbsentPartTag;
    return a;
  }
  a.present = 0;
  a.owner_team = r.owner_team;
  a.owner_member = r.owner_member;
  a.order_key = r.order;
  a.profile = r.weapon;
  a.vx = r.body.vx;
  a.vy = r.body.vy;
  a.launched = r.animal.kind == engine::kAnimalFlying ? 1 : 0;
  // Every live animal goes off on its owner's Fire once its flight (if it has one) is over.
  a.trigger = 1;
  a.heading = r.animal.direction;
  a.direction = r.animal.facing;
  a.flight_phase = std::min(r.animal.kind, aw_kFlightOver);
  a.state = 0;
  a.loop_present = r.animal.loop_present;
  a.loop_cue = r.animal.loop_cue;
  return a;
}

void ProjectileAnimalList::write_animal(std::size_t index, const engine::AnimalOwnerRecord& a) {
  ZK_CHECK(index < table_->size(), "animal list entry inside the projectile table");
  engine::ProjectileRecord& r = (*table_)[index];
  ZK_CHECK(aw_live_animal(r), "the owner input writes a live animal");
  r.body.vx = a.vx;
  r.body.vy = a.vy;
  r.animal.kind = a.flight_phase;
  r.animal.direction = static_cast<std::int16_t>(static_cast<std::uint16_t>(a.heading));
  r.animal.facing = a.direction < 0 ? -1 : 1;
  r.animal.loop_present = a.loop_present;
  r.animal.loop_cue = a.loop_cue;
  if (a.detonate != 0) r.triggered() = 1;
}

std::optional<engine::AnimalControlProfile> ProjectileAnimalList::animal_profile(
    std::uint64_t profile) const {
  if (profile >= weapons_.size()) return std::nullopt;
  return animal_control_profile(weapons_[profile]);
}

std::expected<bool, engine::MovementSessionError> match_animal_owner_input(
    engine::CommandWorld& world, const engine::MatchCommand& command, std::uint64_t slot,
    engine::ProjectileTable& projectiles) {
  ProjectileAnimalList animals(projectiles, world.weapons);
  engine::AnimalInputContext context;
  context.animals = &animals;
  context.random = world.random;
  context.journal = engine::AnimalJournalContext{world.journal, world.actors, world.members};
  context.failure_detail = world.failure_detail;
  const std::uint32_t team = (*world.actors->slots)[slot].movement.team;
  return engine::animal_owner_input(context, command, slot, team);
}

void arm_animal_use(engine::CommandWorld& world, const engine::MatchCommand& command,
                    const sim::MatchActorSlot& slot_copy, std::uint64_t slot, bool may_act) {
  if (!may_act || static_cast<engine::CommandTag>(command.kind()) != engine::CommandTag::Fire) return;
  if (slot >= sim::kActorSlots || world.turn->phase != sim::TurnPhase::Active) return;
  engine::ActorControls& controls = world.inventory->actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= world.weapons.size()) return;
  const weapons::ConfiguredWeapon& weapon = world.weapons[controls.selected_weapon];
  if (!weapon.has_animal() || world.inventory->slot_words[slot].action_word != 0) return;
  if (!engine::team_has_selected_ammunition(*world.inventory, slot / aw_kTeamSlots)) return;
  if (!engine::weapon_actor_ready(slot_copy, controls.shooting.phase) &&
      !engine::weapon_actor_airborne(slot_copy.movement.mode)) {
    return;
  }
  if (controls.exit.exit_word == 0) controls.exit.exit_word = weapon.id;
}

void AnimalUseMarks::update(engine::ActorStepWorld& world, const engine::ActorTable& actors,
                            std::uint64_t slot, std::span<const weapons::ConfiguredWeapon> weapons,
                            const animal_host::AnimalActorTable& animals) noexcept {
  ZK_CHECK(world.actor_inventory != nullptr && world.inventory != nullptr && slot < sim::kActorSlots,
           "actor step world holds the actor inventory");
  std::uint8_t& mark = world.actor_inventory->weapon_use_mark[slot];
  const engine::ActorControls& controls = world.inventory->actor_controls[slot];
  const bool animal = controls.selection_present != 0 && controls.selected_weapon < weapons.size() &&
                      weapons[controls.selected_weapon].has_animal();
  const sim::MovementMode mode = (*actors.slots)[slot].movement.mode;
  const bool releasing = mode == sim::MovementMode::kToolFirstStage ||
                         mode == sim::MovementMode::kToolSecondStage ||
                         mode == sim::MovementMode::kToolLastStage;
  const animal_host::AnimalActorState& state = animals[slot];
  const bool in_use =
      animal && (releasing || state.phase != animal_host::AnimalPhase::kIdle || state.pending_animal != 0);
  latch_.follow(mark, slot, in_use);
}

struct MatchAnimalActors::Parts {
  explicit Parts(const AnimalCallRecords& r)
      : records(with_modes(r)),
        constructors(records),
        profiles(match_animal_profiles(r.configuration->weapons)),
        world(aw_engine_parts(records, &acted, constructors)),
        actors(*r.table, profiles, world),
        commands(actors, r.configuration->weapons, *r.inventory) {}

  // The records with the call's own mode context when the caller lends none.
  AnimalCallRecords with_modes(AnimalCallRecords r) {
    if (r.modes == nullptr) {
      ZK_CHECK(r.resources->sprites != nullptr && r.journal != nullptr, "animal actors hold the sprites");
      mode_services.emplace(*r.resources->sprites, *r.inventory);
      own_modes.services = &*mode_services;
      own_modes.inventory = r.inventory;
      own_modes.journal = r.journal;
      own_modes.configuration_byte = r.configuration_byte;
      r.modes = &own_modes;
    }
    return r;
  }

  std::optional<principal_detail::MatchActorModes> mode_services{};
  engine::ModeContext own_modes{};
  const AnimalCallRecords records;
  std::uint8_t acted = 0;
  AwConstructors constructors;
  std::vector<animal_host::AnimalProfile> profiles;
  animal_host::EngineAnimalActorWorld world;
  animal_host::AnimalActors actors;
  animal_host::AnimalWeaponCommands commands;
};

MatchAnimalActors::MatchAnimalActors(const AnimalCallRecords& records) {
  ZK_CHECK(records.table != nullptr && records.configuration != nullptr && records.resources != nullptr &&
               records.resources->footprints != nullptr && records.resources->holder_footprints != nullptr &&
               records.projectiles != nullptr && (records.sequence != nullptr || records.tick != nullptr) &&
               records.terrain != nullptr && records.changes != nullptr && records.inventory != nullptr,
           "animal actors hold their records");
  parts_ = std::make_unique<Parts>(records);
}

MatchAnimalActors::~MatchAnimalActors() = default;

animal_host::AnimalActors& MatchAnimalActors::actors() noexcept {
  return parts_->actors;
}
engine::AnimalCommands& MatchAnimalActors::commands() noexcept {
  return parts_->commands;
}

std::expected<engine::PrincipalStageResult, base::TextError> step_match_animal_actor(
    const AnimalCallRecords& records, std::uint64_t slot) {
  std::uint8_t acted = 0;
  AnimalCallRecords call = records;
  call.weapon_acted = &acted;
  MatchAnimalActors animals(call);
  const animal_host::AnimalStepOutcome outcome = ZK_TRY(animals.actors().animal_actor_step(slot));
  // The release is over: the unit its first animal marked is spent.
  if (outcome == animal_host::AnimalStepOutcome::kDetached)
    engine::consume_pending_ammo(*records.inventory, slot);
  if (acted != 0 && records.weapon_acted != nullptr) *records.weapon_acted = 1;
  const bool occupied = engine::slot_holds_actor(*records.actors->slots, slot);
  return engine::PrincipalStageResult{acted != 0, occupied};
}

std::expected<bool, base::TextError> step_match_animal_herd(const AnimalCallRecords& records,
                                                            std::uint64_t slot) {
  MatchAnimalActors animals(records);
  const std::uint8_t cleared = ZK_TRY(animal_host::step_current_animal_actor(animals.actors(), slot));
  return cleared != 0;
}

namespace animal_wiring_detail {

// The walk host of the animal step: the animal host's probes and cues, but the jump cue of an
// animal whose owner's tumbet is gone is not raised. The cue plays from the owner's actor; with the
// actor gone the cue has no source and the runtime would stop the match on it. The step ends such
// an animal itself (it is triggered in the same step).
class AwOwnedWalks final : public engine::AnimalWalkHost {
 public:
  AwOwnedWalks(engine::AnimalWalkHost& inner, const engine::ActorTable& actors) noexcept
      : inner_(inner), actors_(actors) {}

  [[nodiscard]] std::expected<void, base::TextError> stage_animal_probes(
      engine::StagedCollisionContext& staged, engine::StagedBodyList bodies,
      const engine::ProjectileRecord& animal) override {
    return inner_.stage_animal_probes(staged, bodies, animal);
  }
  [[nodiscard]] std::expected<engine::AnimalWalkProbe, base::TextError> animal_walk_probe(
      const sim::PhysicalBody& body, engine::StagedCollisionContext& staged, std::int32_t step,
      std::int32_t climb) override {
    return inner_.animal_walk_probe(body, staged, step, climb);
  }
  [[nodiscard]] std::expected<void, base::TextError> queue_animal_jump_cue(
      const engine::ProjectileRecord& animal, std::size_t index, std::uint32_t cue) override {
    if (animal.owner_team != 0 && !owner_present(animal)) return {};
    return inner_.queue_animal_jump_cue(animal, index, cue);
  }

 private:
  [[nodiscard]] bool owner_present(const engine::ProjectileRecord& animal) const noexcept {
    if (animal.owner_team < 1 || animal.owner_member < 1 || animal.owner_member > aw_kTeamSlots) return false;
    const std::uint64_t slot =
        std::uint64_t{animal.owner_team - 1} * aw_kTeamSlots + (animal.owner_member - 1);
    return slot < sim::kActorSlots && engine::slot_holds_actor(*actors_.slots, slot);
  }

  engine::AnimalWalkHost& inner_;
  const engine::ActorTable& actors_;
};

}  // namespace animal_wiring_detail

using namespace animal_wiring_detail;

struct MatchAnimalStep::Parts {
  Parts(const engine::KindStepContext& context, const AnimalStepRecords& records)
      : profiles(match_animal_step_profiles(records.configuration->weapons)),
        members(aw_members(*records.configuration)),
        walks(probe_parts(context, records)),
        owned_walks(walks, *context.actors),
        crate_count(world_steps_detail::live_crates(*context.projectiles)) {
    crates.actors = context.actors;
    crates.inventory = records.inventory;
    crates.journal = records.journal;
    crates.random = &context.tail->random;
    crates.projectiles = context.projectiles;
    crates.crate_count = &crate_count;
    crates.utility_words = &records.inventory->team_utility;
    crates.notices = &notices;
    crates.state = records.crates;
    for (std::size_t t = 0; t < crates.team_present.size(); ++t)
      crates.team_present[t] = members[t] > 0 ? 1 : 0;
    crates.health_amount = records.resources->crate_health;

    services.moves = &moves;
    services.walks = &owned_walks;
    services.profiles = profiles;
    services.crates = &crates;
    // A crate the animal collects counts for its owner in the crate record's collected-crate
    // counters, as the owner's own collections do.
    services.crate_counters = &records.crates->collected;
    services.members = members;
    services.sprites = records.sprites;
    services.activity = &activity;
    services.water_level = context.tail->entry_context.world_height;
    services.tick = context.tail->tick_counter;
  }

  // The animal's probes see the terrain of the kind steps.
  animal_host::AnimalProbeParts probe_parts(const engine::KindStepContext& context,
                                            const AnimalStepRecords& records) const {
    sim::BitPlane plane = terrain_source::terrain_layout_view(*records.terrain).plane;
    if (!records.plane.empty()) {
      ZK_CHECK(records.plane.size() == plane.valid_len, "the kind steps' terrain keeps the match layout");
      plane.data = records.plane.data();
      plane.data_len = records.plane.size();
    }
    animal_host::AnimalProbeParts probe;
    probe.footprints = records.resources->footprints;
    probe.holder = records.resources->holder_footprints;
    probe.slots = &context.actors->slots->slots();
    probe.terrain = plane;
    probe.weapons = records.configuration->weapons;
    probe.journal = engine::AnimalJournalContext{records.journal, context.actors, members};
    return probe;
  }

  std::vector<engine::AnimalStepProfile> profiles;
  std::array<std::uint8_t, 6> members{};
  animal_host::AnimalBodyHost moves;
  animal_host::AnimalProbeHost walks;
  AwOwnedWalks owned_walks;
  // The crate collection of the animal's owner. The crate notices have no record in the engine: they
  // live for this step, as they do for a tumbet's collection. The teams' utility words are the
  // inventory's.
  std::uint32_t crate_count = 0;
  engine::CrateNoticeList notices{};
  engine::CrateContext crates{};
  // The animals' activity box has no camera entry of its own yet: it lives for the step.
  engine::ActivityBox activity{};
  engine::AnimalStepServices services{};
};

MatchAnimalStep::MatchAnimalStep(const engine::KindStepContext& context, const AnimalStepRecords& records) {
  ZK_CHECK(records.configuration != nullptr && records.resources != nullptr &&
               records.resources->footprints != nullptr && records.resources->holder_footprints != nullptr &&
               records.journal != nullptr && records.inventory != nullptr && records.crates != nullptr &&
               records.sprites != nullptr && records.terrain != nullptr && context.actors != nullptr &&
               context.tail != nullptr && context.projectiles != nullptr,
           "animal step holds its records");
  parts_ = std::make_unique<Parts>(context, records);
}

MatchAnimalStep::~MatchAnimalStep() = default;

engine::AnimalStepServices& MatchAnimalStep::services() noexcept {
  return parts_->services;
}

}  // namespace zk::factory
