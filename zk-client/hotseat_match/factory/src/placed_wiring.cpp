// The placed explosives of a running match (placed_wiring.h).
#include "placed_wiring.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "match_step_resources.h"
#include "world_steps_parts.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/control_records.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/match_command.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {

namespace {

using base::TextError;
using sim::MovementMode;

// The launch power of the fragments a placed explosive's detonation releases: the full setting.
constexpr std::uint8_t plw_fragment_power = 100;
// The aim phases of a placed use: aiming, lighting, letting go.
constexpr std::uint8_t plw_first_phase = 2;
constexpr std::uint8_t plw_last_phase = 4;
constexpr std::uint64_t plw_team_slots = 8;

// These stages alone do not prove a placed use, as the Nuclear Bomb's Fire also raises a tumbet
// into the first of them; PlacedUseMarks::update therefore tests the weapon and the aim phase too.
bool plw_in_use_mode(MovementMode mode) noexcept {
  return mode == MovementMode::kToolFirstStage || mode == MovementMode::kToolSecondStage ||
         mode == MovementMode::kToolLastStage;
}

// The weapon the slot has selected, when it lies inside the weapon list.
const weapons::ConfiguredWeapon* plw_selected(const engine::EngineInventory& inventory, std::uint64_t slot,
                                              std::span<const weapons::ConfiguredWeapon> weapons) noexcept {
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  // Null stands both for no selection and for an index past the list: with 40 weapons, index 39 is
  // the last accepted and 40 gives null. The slot itself is not tested here, so the caller must
  // have bounded it.
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return nullptr;
  return &weapons[controls.selected_weapon];
}

// Whether a standing tumbet uses the weapon in the placed phases: the Holy Grenade's placed profile
// is its throw from the rope, and on foot the controls charge it in phases of their own.
bool plw_placed_on_foot(const weapons::ConfiguredWeapon* weapon) noexcept {
  return weapon != nullptr && weapon->has_placed() && weapon->placed.id != engine::kPlacedHolyGrenade;
}

// Gives an emission its own copy of the changed terrain to work on, or an empty one when the step
// holds no changed terrain.
std::optional<terrain_source::TerrainCheckpoint> plw_staged_copy(const engine::StepTerrain& terrain) {
  if (terrain.changed == nullptr) return std::nullopt;
  return terrain_source::copy_terrain_checkpoint(*terrain.changed);
}

// The tick records a root emission borrows for itself when its caller does not hold them; they are
// given back when this goes.
struct PlwBorrowedCells {
  // Each borrow is optional, so that just the missing records are taken. The completed cells point
  // into these borrows, so this object must live until the last use of those cells.
  std::optional<engine::TickCell<engine::TickProjectileSequence>::Exclusive> sequence;
  std::optional<engine::TickCell<engine::ActorBlastWordTable>::Exclusive> contact;
  std::optional<engine::TickCell<engine::TickSharedWords>::Exclusive> shared;

  // Writes the borrowed addresses into the cells it is given, so callers pass a local copy.
  // Filling the stored cells_ instead would leave pointers to borrows that have ended, and the
  // next emission would take them for records held by the caller.
  void complete(engine::TickWorld& tick, PlacedRootCells& cells) {
    if (cells.sequence == nullptr) {
      sequence.emplace(tick.projectile_sequence.borrow_mut());
      cells.sequence = &(*sequence)->sequence;
    }
    if (cells.contact == nullptr) {
      contact.emplace(tick.actor_blast_words.borrow_mut());
      cells.contact = &**contact;
    }
    if (cells.fire_owner == nullptr) {
      // The borrow takes the whole shared record although just its fire counters are used, so a
      // caller that already holds that record must hand in fire_owner.
      shared.emplace(tick.shared.borrow_mut());
      cells.fire_owner = &(*shared)->fire;
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

void arm_placed_mine(engine::ProjectileRecord& record, const weapons::ConfiguredWeapon& weapon) noexcept {
  if (!weapon.has_placed() || weapon.placed.id != engine::kPlacedMine) return;
  const weapons::MineRecord& m = weapon.placed.mine;
  engine::MinePart& mine = record.mine;
  // The part is reset first, so that nothing from a former use of this record stays in the fields
  // that are not set below. The numbers come from the weapon, so the reset loses none of them.
  mine = engine::MinePart{};
  // The values are matched by position, so their order must follow the declaration of Profile; two
  // swapped numbers could still compile.
  mine.profile = engine::MinePart::Profile{m.radius, m.arming_ms, m.proximity_mask, m.fuse_ms,
                                           m.y_bias, m.impulse,   m.power,          m.variation};
  mine.arming_ms = m.arming_ms;
  mine.fuse_ms = m.fuse_ms;
  mine.radius = m.radius;
  // The beep value starts as the fuse measured in beep intervals: a fuse three intervals long
  // gives 3.
  mine.beep = m.fuse_ms / engine::kMineBeepMs;
  mine.present = 0;
}

std::expected<void, TextError> MatchPlacedRoots::emit_actor_explosion_root(
    engine::ActorTable& actors, std::uint64_t slot, std::uint32_t team, std::uint32_t member,
    const engine::PlacedRootParameters& parameters, std::string_view refusal) {
  PlacedRootCells cells = cells_;
  // The records the caller does not hold are borrowed for this emission only.
  PlwBorrowedCells borrowed;
  borrowed.complete(tick_, cells);
  auto emitted = emit_over(actors, slot, team, member, parameters, refusal, cells);
  // The mirror is written on failure too, as an emission may have advanced the sequence before it
  // failed. It is read through the cells, so this must come before the borrows end.
  if (sequence_mirror_ != nullptr) *sequence_mirror_ = *cells.sequence;
  return emitted;
}

// Expects completed cells: the sequence, contact table and fire owner are handed on without a
// check here, which is why both public entry points call complete first.
std::expected<void, TextError> MatchPlacedRoots::over_emission(engine::ActorTable& actors,
                                                               const PlacedRootCells& cells,
                                                               const EmissionUse& use) {
  using namespace world_steps_detail;
  ZK_CHECK(cells.objects != nullptr && cells.turn != nullptr, "placed root holds the world objects and turn");
  ZK_CHECK(tick_.configuration != nullptr && tick_.terrain != nullptr && resources_.footprints != nullptr &&
               resources_.holder_footprints != nullptr && world_.changes != nullptr,
           "placed root holds the match resources");
  const configuration::MatchConfiguration& configuration = *tick_.configuration;

  // The staged copy, the blast list and the sprite list are declared before the parts and the
  // emission world that receive their addresses, so they are destroyed after them.
  std::optional<terrain_source::TerrainCheckpoint> staged = plw_staged_copy(terrain_);
  std::vector<engine::BlastNotice> blasts;
  sim::EffectSpriteList burst_sprites{};
  ExplosionInputs inputs = actor_step_explosion_inputs(
      tick_, resources_, world_, journal_, actors, terrain_,
      ActorStepExplosionCells{cells.objects, cells.sequence, cells.turn, cells.contact, cells.fire_owner});
  // These pointers are set before MatchExplosionParts is built from the inputs. The explosion
  // parts and the emission world below share the one staged copy, so both see the same terrain
  // during the emission.
  inputs.staged = &staged;
  inputs.blasts = &blasts;
  inputs.sprite_list = &burst_sprites;
  MatchExplosionParts parts(inputs);

  RootEmissionInputs emission_inputs;
  emission_inputs.resources = &resources_;
  emission_inputs.configuration = &configuration;
  // This is the same table in which emit_over looks up the emitted bodies, so the indices in the
  // emission's list fit it.
  emission_inputs.table = &cells.objects->projectile;
  emission_inputs.sequence = cells.sequence;
  emission_inputs.journal = &journal_;
  emission_inputs.terrain = tick_.terrain;
  emission_inputs.staged_terrain = &staged;
  emission_inputs.actors = &actors;
  emission_inputs.random = world_.random;
  emission_inputs.parts = &parts;
  emission_inputs.launch_power = plw_fragment_power;
  emission_inputs.inventory = world_.inventory;
  emission_inputs.turn = &cells.turn->turn;
  emission_inputs.changes = world_.changes;
  emission_inputs.girders = world_.girders;
  RootEmissionWorld emission(emission_inputs);
  // An error leaves here, before the blasts are turned into craters. The list can be read only
  // after the use has run, since the explosions fill it during the use.
  ZK_TRY(use(emission));
  record_craters(*world_.changes, blasts);
  return {};
}

// Works in a fixed order: build the root, arm the mines among the bodies, then mark the unit and
// the shot. The cells must already be complete.
std::expected<void, TextError> MatchPlacedRoots::emit_over(engine::ActorTable& actors, std::uint64_t slot,
                                                           std::uint32_t team, std::uint32_t member,
                                                           const engine::PlacedRootParameters& parameters,
                                                           std::string_view refusal,
                                                           const PlacedRootCells& cells) {
  const configuration::MatchConfiguration& configuration = *tick_.configuration;
  // The mines are armed inside the callback because the emission world and its list of bodies
  // exist only while over_emission runs.
  const auto emitted = over_emission(
      actors, cells, [&](world_steps_detail::RootEmissionWorld& emission) -> std::expected<void, TextError> {
        engine::ActorExplosionRoots roots(emission.root);
        ZK_TRY(roots.emit_actor_explosion_root(actors, slot, team, member, parameters, refusal));
        // A Mine set down becomes a mine of the world; a root that went off at once
        // is gone already.
        for (const engine::EmittedRoot& body : emission.emitted) {
          if (body.index >= cells.objects->projectile.size()) continue;
          engine::ProjectileRecord& record = cells.objects->projectile[body.index];
          // The weapon is taken from the body's own record, not from the slot's selection, so the
          // mine data belongs to the body that was built. The index is bounded before it reaches
          // the weapon list.
          if (record.vacant() || record.weapon >= configuration.weapons.size()) continue;
          arm_placed_mine(record, configuration.weapons[record.weapon]);
        }
        return {};
      });
  // A failed emission returns before the marks below, so it neither makes a unit pending nor
  // reports a shot.
  if (!emitted) return emitted;
  // The unit of the explosive is marked at its release; the engine takes it when the use is reset
  // or the tumbet retired, or when a blast catches the tumbet first.
  world_.inventory->actor_controls[slot].shooting.ammo_pending = 1;
  // The flag is only ever raised here, so a shot already reported in the same settlement stays
  // reported.
  if (fired_ != nullptr) *fired_ = true;
  return {};
}

std::expected<void, TextError> MatchPlacedRoots::with_strike_payloads(engine::ActorTable& actors,
                                                                      std::uint64_t* sequence,
                                                                      const PayloadUse& use) {
  PlacedRootCells cells = cells_;
  // The sequence comes from the argument if given, otherwise from the stored cells, and from a
  // borrow if both are null. A caller that holds the sequence must pass it, or complete would try
  // to borrow it a second time.
  if (sequence != nullptr) cells.sequence = sequence;
  // The records the caller does not hold are borrowed for these payloads only.
  PlwBorrowedCells borrowed;
  borrowed.complete(tick_, cells);
  auto used = over_emission(actors, cells, [&](world_steps_detail::RootEmissionWorld& emission) {
    // The payload constructors live for this one call, so the callback must not keep a reference
    // to them.
    engine::ConstructedStrikePayloads payloads(emission.root);
    return use(payloads);
  });
  if (sequence_mirror_ != nullptr) *sequence_mirror_ = *cells.sequence;
  // Unlike emit_over, this marks no pending unit; accounting for the strike's ammunition is left
  // to the caller. On an error the flag keeps its former value.
  if (used && fired_ != nullptr) *fired_ = true;
  return used;
}

// ---------------------------------------------------------------------------------------------

PrincipalLendings PlacedPrincipalLayers::lend(const PrincipalRecords& records) {
  ZK_CHECK(records.world != nullptr && records.journal != nullptr && records.terrain != nullptr &&
               records.turn != nullptr && records.objects != nullptr && records.contact != nullptr &&
               records.shared != nullptr && records.sequence != nullptr,
           "principal step lends its records");
  // All five cells are filled from the step's records, so complete borrows nothing during these
  // emissions. Neither a mirror nor a fired flag is passed: the sequence is the step's own, and a
  // standing use is reported by the step when it ends. Emplacing destroys the roots of the former
  // call, so a lent pointer holds until the next lend at the latest.
  roots_.emplace(tick_, resources_, *records.world, *records.journal, *records.terrain,
                 PlacedRootCells{records.objects, records.turn, &records.sequence->sequence, records.contact,
                                 &records.shared->fire});
  PrincipalLendings lendings;
  lendings.roots = &*roots_;
  return lendings;
}

// ---------------------------------------------------------------------------------------------

void PlacedUseMarks::update(engine::ActorStepWorld& world, const engine::ActorTable& actors,
                            std::uint64_t slot, std::span<const weapons::ConfiguredWeapon> weapons) noexcept {
  // The slot is bounded here, before it indexes the marks, the controls and the actors below.
  ZK_CHECK(world.actor_inventory != nullptr && world.inventory != nullptr && slot < sim::kActorSlots,
           "actor step world holds the actor inventory");
  std::uint8_t& mark = world.actor_inventory->weapon_use_mark[slot];
  const weapons::ConfiguredWeapon* weapon = plw_selected(*world.inventory, slot, weapons);
  const std::uint8_t phase = world.inventory->actor_controls[slot].shooting.phase;
  // Weapon, phase and mode must agree. With Dynamite selected, phase 3 in the second tool stage is
  // a use; phase 3 in idle is not and goes on to the reset below; phase 5 is neither a use nor
  // reset.
  const bool in_use = plw_placed_on_foot(weapon) && phase >= plw_first_phase && phase <= plw_last_phase &&
                      plw_in_use_mode((*actors.slots)[slot].movement.mode);
  // The latch is told of both outcomes, so this call must stay ahead of the early return and the
  // reset: it is also what takes back a mark set earlier.
  latch_.follow(mark, slot, in_use);
  if (in_use) return;
  // A use that ended in idle (its last explosive let go, or the tumbet knocked out of it) leaves its
  // phase behind, and a tumbet in a phase can neither choose nor use a weapon again.
  engine::AimControl& aim = world.inventory->actor_controls[slot].shooting;
  // The weapon is tested again because the same phase field serves other weapons, among them the
  // Holy Grenade charged on foot, whose phases must not be cut short here. Without a valid
  // selection the phase is left alone.
  if (plw_placed_on_foot(weapon) && phase >= plw_first_phase && phase <= plw_last_phase) {
    aim.phase = 0;
    aim.remaining = 0;
  }
}

// ---------------------------------------------------------------------------------------------

PlacedCommandParts::PlacedCommandParts(engine::TickWorld& tick, const MatchStepResources& resources,
                                       engine::ActorStepWorld& world, engine::ActorTable& actors,
                                       engine::RequestJournal& journal, const engine::StepTerrain& terrain,
                                       engine::TickWorldObjects& objects, engine::TickTurn& turn,
                                       std::optional<terrain_source::TerrainCheckpoint>& held,
                                       bool& weapon_fired)
    : tick_(tick),
      resources_(resources),
      world_(world),
      held_(held),
      turn_(&turn.turn),
      mode_services_(*resources.sprites, *world.inventory),
      roots_(tick, resources, world, journal, terrain, PlacedRootCells{&objects, &turn}, &sequence_,
             &weapon_fired) {
  ZK_CHECK(tick.configuration != nullptr && world.inventory != nullptr && world.trailer != nullptr,
           "placed commands hold the configuration and the inventory");
  modes_.services = &mode_services_;
  modes_.inventory = world.inventory;
  modes_.journal = &journal;
  modes_.configuration_byte = world.trailer->entry_context.context;
  // The placed context holds addresses of this object's own modes, roots and deployment, so it
  // would point into the wrong object after a copy; this is why copying is deleted.
  placed_.weapons = tick.configuration->weapons;
  placed_.inventory = world.inventory;
  placed_.actors = &actors;
  placed_.journal = &journal;
  placed_.modes = &modes_;
  placed_.roots = &roots_;
  placed_.deployment = &deployment_;
}

void PlacedCommandParts::bind(engine::WeaponCommandContext& context) {
  // Takes a fresh copy of the sequence for this command. The borrow ends with the statement, so an
  // emission can later borrow the record exclusively. If the copy is 40 and an emission moves the
  // record to 41, the mirror sets the copy to 41 and the command goes on from there.
  sequence_ = tick_.projectile_sequence.borrow()->sequence;
  // The context gets the address of this list, not a copy, so the entities of one command must be
  // read before the next bind empties it.
  new_entities_.clear();
  context.placed = &placed_;
  context.sequence = &sequence_;
  context.new_entities = &new_entities_;
  if (context.held == nullptr) context.held = &held_;
}

std::expected<void, TextError> PlacedCommandParts::deploy_from_hang(engine::CommandWorld&,
                                                                    std::uint64_t slot) {
  // The slot is set in a copy, so the context shared with the weapon commands keeps its own. The
  // copied pointers still lead to the same inventory, actors, journal and roots.
  engine::PlacedContext placed = placed_;
  placed.slot = slot;
  // The returned value is dropped, while an error is passed on to the dispatch.
  static_cast<void>(ZK_TRY(engine::deploy_placed_explosive(placed, slot)));
  return {};
}

std::expected<void, TextError> PlacedCommandParts::refresh_terrain_copy() {
  ZK_CHECK(world_.changes != nullptr && tick_.terrain != nullptr, "placed commands hold the terrain");
  // Rebuilding from the terrain and the log would lose changes that stand in the held copy alone,
  // so a copy is kept while the changed flag is set. With no copy held, the flag is not even read
  // and a copy is built; with a copy and a flag of 0, it is renewed.
  if (held_.has_value() && *tick_.terrain_changed.borrow() != 0) return {};
  return engine::refresh_terrain_copy(held_, *tick_.terrain, *world_.changes, resources_.girders);
}

}  // namespace zk::factory
