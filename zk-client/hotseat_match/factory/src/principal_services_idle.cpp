// The idle weapon services: the re-selection of an idle actor's weapon, and the weapon step of an idle
// actor whose weapon is in use.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "match_step_resources.h"
#include "principal_services.h"
#include "principal_services_detail.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/controls/weapon_selection.h"
#include "zk/engine/control_records.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/target_cursor.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/movement_resources.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

constexpr std::string_view kWeaponDrawSprite = "weapon draw sprite";
constexpr std::string_view kWeaponAimSprite = "weapon aim sprite";
constexpr std::string_view kMeleeDrawSprite = "melee draw sprite";
constexpr std::string_view kMeleeAimSprite = "melee aim sprite";
constexpr std::string_view kAnimalSelectedPose = "animal selected pose";
constexpr std::string_view kStrikeSelectedPose = "strike selected pose";
constexpr std::string_view kTorchDrawSprite = "Torch draw sprite";
constexpr std::string_view kToolAimingSprite = "terrain-tool aiming sprite";
constexpr std::string_view kTeleportSelectedPose = "Teleport selected pose135";
constexpr std::string_view kUtilityDrawSprite = "utility draw sprite";
constexpr std::string_view kUtilitySelectedSprite = "utility selected sprite";
constexpr std::string_view kNuclearSelectedPose = "Nuclear selected pose100";

constexpr std::int32_t kAimCentre = 32768;

// The weapon intake over the configuration's weapons, with the controls' intake when the match has
// one: without controls nothing is released.
class MatchWeaponIntake final : public engine::WeaponIntakeServices {
 public:
  // The span and the controls pointer are borrowed, not owned. The configuration's weapon list has
  // to stay in place and unchanged in size while this object is in use; step_match_idle_weapon
  // keeps it on the stack for one call.
  MatchWeaponIntake(std::span<const weapons::ConfiguredWeapon> weapons,
                    ControlsWeaponIntake* controls) noexcept
      : weapons_(weapons), controls_(controls) {}

  std::expected<engine::WeaponIntake, engine::MovementSessionError> take_weapon_intake(
      engine::EngineInventory& inventory, std::uint64_t slot, const sim::MatchActorSlot& record,
      sim::EngineRandomSet& random) override {
    if (controls_ == nullptr) return engine::WeaponIntake{};
    return controls_->take_weapon_intake(inventory, slot, record, random);
  }

  // The argument is a position in the weapon list, not a weapon's id. Only the retreat times of
  // the parts a weapon has are copied, the others keep the profile's defaults, and fire_retreat_ms
  // is filled in for every weapon found.
  std::optional<engine::WeaponUseProfile> weapon_use_profile(std::uint64_t weapon_index) override {
    // With five weapons, index 4 yields a profile and index 5 yields nullopt before the list is
    // read.
    if (weapon_index >= weapons_.size()) return std::nullopt;
    const weapons::ConfiguredWeapon& weapon = weapons_[weapon_index];
    engine::WeaponUseProfile profile;
    profile.id = weapon.id;
    if (weapon.has_firearm()) profile.retreat.firearm_retreat_ms = weapon.firearm.retreat_ms;
    if (weapon.has_melee()) profile.retreat.melee_retreat_ms = weapon.melee_retreat_ms;
    if (weapon.has_terrain_tool()) profile.retreat.terrain_tool_retreat = weapon.terrain_tool.retreat;
    profile.retreat.fire_retreat_ms = weapon.retreat_ms;
    return profile;
  }

  // The slot's selected weapon index as its inventory word, and that weapon's number (0 when the
  // index lies beyond the list).
  engine::FiredWeapon fired_weapon(const engine::EngineInventory& inventory, std::uint64_t slot) override {
    // The slot indexes the controls directly, so the caller must pass one inside the table. The
    // index goes back unchanged even when no weapon matches: with five weapons, a selected index
    // of 7 gives {7, 0}.
    const std::uint32_t index = inventory.actor_controls[slot].selected_weapon;
    const std::uint8_t id = index < weapons_.size() ? weapons_[index].id : std::uint8_t{0};
    return engine::FiredWeapon{index, id};
  }

 private:
  std::span<const weapons::ConfiguredWeapon> weapons_;
  ControlsWeaponIntake* controls_;
};

}  // namespace

std::expected<void, engine::MovementSessionError> select_match_idle_weapon(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot, engine::TickWorld& tick,
    const MatchStepResources& resources) {
  ZK_CHECK(tick.configuration != nullptr && world.inventory != nullptr && resources.sprites != nullptr,
           "idle weapon selection holds the configuration, the inventory and the sprites");
  engine::SlotTable& slots = *actors.slots;
  // Occupancy is tested before the slot is used to reach the controls, so an empty slot fails with
  // the actor slot error.
  if (!engine::slot_holds_actor(slots, slot)) return std::unexpected(engine::actor_slot_error());
  engine::ActorControls& controls = world.inventory->actor_controls[slot];
  const std::vector<weapons::ConfiguredWeapon>& weapons = tick.configuration->weapons;
  // From here on the weapon goes by its id, not its list position: with ids {9, 4}, selected index
  // 1 gives code 4, and index 2 fails.
  if (controls.selected_weapon >= weapons.size())
    return std::unexpected(engine::MovementSessionError::invalid(kIdleWeaponSelectionLabel));
  const std::uint8_t code = weapons[controls.selected_weapon].id;
  // The weapon's selected pose, drawn first (the controls' pose table).
  controls::ControlTables tables;
  // Only the sprites are supplied; the other control tables keep their defaults, since this call
  // lends nothing else.
  tables.sprites = resources.sprites;
  // On a failure ZK_TRY returns from here with the lookup's error, so the write to the charge
  // below is not reached.
  ZK_TRY(controls::set_selected_pose(slots, slot, tables, code, true));
  // The Teleport's charge is cleared once the pose is taken, so that a refused pose changes nothing.
  if (code == engine::kTeleportWeaponId) controls.shooting.charge = 0;
  return {};
}

std::expected<void, engine::MovementSessionError> step_match_idle_weapon(
    engine::ActorStepWorld& world, std::uint64_t slot, sim::MatchActorSlot& record,
    const sim::MoverCollisionView& view, sim::EngineRandomSet& random, engine::TickWorld& tick,
    ControlsWeaponIntake* controls) {
  ZK_CHECK(tick.configuration != nullptr && world.inventory != nullptr && world.death_scenes != nullptr &&
               world.death_scenes->journal != nullptr,
           "idle weapon step holds the configuration, the inventory and the journal");
  MatchWeaponIntake intake(tick.configuration->weapons, controls);
  // All three borrows are held until the function returns, because intake_world keeps plain
  // pointers into them. A caller must not hold the turn, the settlement or the attack list when it
  // calls this.
  auto turn = tick.turn.borrow_mut();
  auto settlement = tick.settlement.borrow_mut();
  auto attacks = tick.weapon_attacks.borrow_mut();

  // The view arrives const and may carry another position, so a copy is moved to the record's own
  // coordinates. The copy has to outlive the engine call, which receives its address.
  sim::MoverCollisionView moving = view;
  moving.x = record.movement.x;
  moving.y = record.movement.y;
  engine::WeaponIntakeWorld intake_world;
  intake_world.services = &intake;
  intake_world.inventory = world.inventory;
  intake_world.journal = world.death_scenes->journal;
  // The turn and its control words live in the same cell, so both pointers rest on the one borrow
  // above; a second borrow for the control words would clash with it.
  intake_world.turn = &turn->turn;
  intake_world.turn_words = &turn->control;
  intake_world.attacks = &*attacks;
  // This points at the settlement's own flag, not a copy, so what the step writes there stays in
  // the tick after the call.
  intake_world.weapon_fired = &settlement->weapon_fired;
  intake_world.movement = engine::MovementTickWorld{&moving, &random};
  return engine::tick_slot_with_weapon_intake(slot, record, {}, intake_world);
}

}  // namespace zk::factory
