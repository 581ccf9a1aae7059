// The turn-start reset of the use records and the per-tick step of a charged launch.
#include "zk/controls/control_lifecycle.h"

#include <array>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/idle_poses.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/errors.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_resources.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::controls {

// Named rather than anonymous: the library is compiled in unity batches.
namespace control_lifecycle_detail {

using engine::MovementSessionError;
using sim::MovementMode;

// Slots are numbered eight to a team, so slot / 8 is the team and slot % 8 the place in it: slot
// 13 is place 5 of team 1.
constexpr std::uint64_t kLifecycleTeamSlots = 8;
constexpr std::uint32_t kNuclearBomb = 47;
// The launch requests of a class-1 weapon: the launch sound (41 for the thrown sub-kind, 43 for the
// launcher sub-kinds), played as an effect sound with argument 3, and the request of kind 26 that
// follows it.
constexpr std::int32_t kLaunchedClass = 1;
constexpr std::int32_t kThrownSubKind = 2;
constexpr std::uint32_t kThrowSound = 41;
constexpr std::uint32_t kLauncherSound = 43;
constexpr std::uint32_t kLaunchSoundArgument = 3;
constexpr std::uint32_t kLaunchFollowKind = 26;

MovementSessionError cl_invalid(std::string_view text) {
  return MovementSessionError::invalid(text);
}

// Appends one request to the slot's list, which holds at most 64.
std::expected<void, MovementSessionError> append_request(engine::SlotTable& slots, std::uint64_t slot,
                                                         std::uint32_t kind, std::uint32_t a, std::uint32_t b,
                                                         std::uint32_t value) {
  // An empty slot is refused before the append is tried, so a missing actor and a full list reach
  // the caller as different errors.
  if (!engine::slot_holds_actor(slots, slot)) return std::unexpected(engine::actor_slot_error());
  if (!slots.edit(slot).append_request(kind, a, b, value)) {
    return std::unexpected(MovementSessionError::actor_slot(
        slot, sim::PreparedMovementError::walking_service(sim::PreparedServiceError::request_capacity())));
  }
  return {};
}

// In this file a true flag comes with one sprite entry and a false flag with an empty span, which
// changes the mode without naming a sprite. The idle return is the exception and takes both from
// the pose it chose.
std::expected<void, MovementSessionError> enter_mode(engine::SlotTable& slots, std::uint64_t slot,
                                                     MovementMode mode, bool flag,
                                                     std::span<const sim::ProviderEntry> items) {
  return engine::start_slot_movement_provider(slots, slot, engine::ProviderRequest{mode, flag, items});
}

// The lookup's own error is dropped and the caller's text put in its place, so each call has to
// pass the text that fits its sprite.
std::expected<sim::ProviderEntry, MovementSessionError> lookup(const LaunchStepContext& c, std::uint32_t id,
                                                               std::int32_t phase, std::string_view text) {
  auto entry = c.tables->sprites->lookup_match_sprite(id, phase);
  if (!entry) return std::unexpected(cl_invalid(text));
  return *entry;
}

// Mode 101 with the tumbet's idle pose, chosen with its team's surrender flags.
std::expected<void, MovementSessionError> return_to_idle(LaunchStepContext& c, std::uint64_t slot) {
  auto pose =
      engine::idle_pose_for_mode_switch((*c.slots)[slot], c.inventory->surrendered, *c.tables->sprites);
  if (!pose) return std::unexpected(cl_invalid(engine::kIdleBaseResourceLabel));
  return enter_mode(*c.slots, slot, MovementMode::kIdle, pose->reset_queue, pose->items);
}

// Mode 105 with the weapon's prefire sprite at the aim angle; when that sprite already plays only the
// mode changes, and the pose phase takes the angle unless its frame plays on its own.
std::expected<void, MovementSessionError> enter_prefire(LaunchStepContext& c, std::uint64_t slot,
                                                        std::uint32_t code, std::int32_t aim) {
  const std::uint32_t id = prefire_sprite(code);
  if ((*c.slots)[slot].movement.provider.current.sprite == id) {
    sim::MatchActorSlot& a = c.slots->edit(slot);
    // No provider request is made on this path, so nothing is looked up, the sprite is not started
    // afresh and the step cannot fail.
    a.movement.mode = MovementMode::kToolFirstStage;
    if (a.movement.provider.current.rate == 0) a.movement.provider.current.phase = aim;
    return {};
  }
  const sim::ProviderEntry entry = ZK_TRY(lookup(c, id, aim, kPrefireSpriteText));
  return enter_mode(*c.slots, slot, MovementMode::kToolFirstStage, true, std::span(&entry, 1));
}

// The pose of the shot phase the charge step moved to.
std::expected<void, MovementSessionError> enter_phase_pose(LaunchStepContext& c, std::uint64_t slot,
                                                           std::uint32_t code, std::uint8_t phase,
                                                           std::int32_t aim) {
  // Only phase 2 and a thrown weapon's phase 3 may look up a sprite, and so only they can fail on
  // a missing one. Phase 0 and any value above 4 fall through to the aiming pose.
  switch (phase) {
    case 1:
      return enter_mode(*c.slots, slot, MovementMode::kToolHolding, false, {});
    case 2:
      return enter_prefire(c, slot, code, aim);
    case 3: {
      if (!thrown_weapon(code)) return enter_mode(*c.slots, slot, MovementMode::kToolSecondStage, false, {});
      // The throw sprite takes over the phase of the sprite now playing, not the aim: a pose
      // standing at phase 20000 goes on at 20000 in the new sprite.
      const std::int32_t pose_phase = (*c.slots)[slot].movement.provider.current.phase;
      const sim::ProviderEntry entry =
          ZK_TRY(lookup(c, kGrenadeThrowSprite, pose_phase, kGrenadeThrowSpriteText));
      return enter_mode(*c.slots, slot, MovementMode::kToolSecondStage, true, std::span(&entry, 1));
    }
    case 4:
      return enter_mode(*c.slots, slot, MovementMode::kToolLastStage, false, {});
    default:
      return enter_mode(*c.slots, slot, MovementMode::kAiming, false, {});
  }
}

// The test goes by the numeric values of the modes, both ends included, so a renumbered mode would
// silently enter or leave the range. Idle, 101, lies outside it: a tumbet sent back to idle is not
// stepped again until something puts it into one of these modes.
bool in_launch_modes(const sim::MatchActorSlot& slot) noexcept {
  const auto m = static_cast<std::uint32_t>(slot.movement.mode);
  return m >= 103 && m <= 107;
}

}  // namespace control_lifecycle_detail

// Takes a weapon's id, not its row in the weapon table. It decides only the pose of shot phase 3
// here; the launch sound goes by the catalogue's sub-kind, so a new thrown weapon has to be
// entered in both places.
bool thrown_weapon(std::uint32_t code) noexcept {
  return (code >= 5 && code <= 8) || code == 33 || code == 34 || code == 37;
}

std::expected<ChargedLaunchStep, engine::MovementSessionError> step_charged_launch(LaunchStepContext& c,
                                                                                   std::uint64_t slot) {
  using namespace control_lifecycle_detail;
  ZK_CHECK(c.slots != nullptr && c.inventory != nullptr && c.tables != nullptr &&
               c.tables->sprites != nullptr && c.random != nullptr,
           "charged launch step holds its records");
  if (!engine::slot_holds_actor(*c.slots, slot)) return std::unexpected(cl_invalid(kActorSlotText));
  engine::ActorControls& controls = c.inventory->actor_controls[slot];
  const sim::MatchActorSlot& actor = (*c.slots)[slot];
  // None of these cases is an error: with no selection, a row past the end of the table or a mode
  // outside the launch range, the caller gets a step whose stepped flag was not set here.
  if (controls.selection_present == 0 || controls.selected_weapon >= c.weapons.size() ||
      !in_launch_modes(actor))
    return ChargedLaunchStep{};
  const weapons::ConfiguredWeapon& weapon = c.weapons[controls.selected_weapon];
  if (!is_charged_launch(weapon)) return ChargedLaunchStep{};

  ChargedLaunchStep result;
  result.stepped = true;
  result.row = controls.selected_weapon;
  result.team = actor.movement.team;
  result.member = actor.movement.member;
  // The aims may be fewer than the slots, or none; the target then keeps its default value.
  if (slot < c.aims.size() && c.aims[slot].target_present != 0) {
    result.target = sim::FixedPair{c.aims[slot].target_x, c.aims[slot].target_y};
  }

  // 1. The charge step on the shot record.
  engine::AimControl& shot = controls.shooting;
  // The old phase is kept because the record is overwritten below. Comparing the two enters a pose
  // only on the tick the phase changes, so a charge that stays in phase 1 does not enter its pose
  // again every tick.
  const std::uint8_t before = shot.phase;
  sim::LaunchState state{shot.aim, shot.phase, shot.remaining, shot.charge, shot.fuse, shot.bounce != 0};
  const sim::LaunchStep step = sim::charge_and_launch_step(state, weapon.id, static_cast<std::uint32_t>(slot),
                                                           sim::FixedPair{actor.movement.x, actor.movement.y},
                                                           actor.movement.facing, 0, *c.random);
  // The charge step worked on a copy, and these three fields are all that comes back from it; aim,
  // fuse and bounce are inputs only. They are stored before the pose is chosen, since that choice
  // reads shot.phase.
  shot.phase = state.state;
  shot.remaining = state.countdown;
  shot.charge = state.charge;

  // 2. The pose of the new phase.
  if (shot.phase != before) {
    // A finished shot goes to idle whatever its new phase is; the phase switch would put it in one
    // of the weapon's own poses instead.
    if (step.kind == sim::LaunchStepKind::Finished) {
      ZK_TRY(return_to_idle(c, slot));
    } else {
      ZK_TRY(enter_phase_pose(c, slot, weapon.id, shot.phase, shot.aim));
    }
  }

  // 3. The launch: its requests, and the unit of ammunition the shot takes when it finishes.
  if (step.kind == sim::LaunchStepKind::Launched) {
    // An id beyond the catalogue, another class or another sub-kind only skips the two requests;
    // the launch is still reported. Sub-kind 2 asks for sound 41, sub-kinds 3 and 7 for sound 43.
    if (weapon.id < c.tables->catalogue.size() && c.tables->catalogue[weapon.id].kind == kLaunchedClass) {
      const std::int32_t sub = c.tables->catalogue[weapon.id].subkind;
      if (sub == kThrownSubKind || sub == 3 || sub == 7) {
        const std::uint32_t team = actor.movement.team;
        const std::uint32_t sound = sub == kThrownSubKind ? kThrowSound : kLauncherSound;
        // Both requests must fit. With 63 already listed, the sound becomes the 64th and the next
        // append fails, which ends the step with an error before the launch is reported.
        ZK_TRY(append_request(*c.slots, slot, sim::kRequestEffectSound, team, sound, kLaunchSoundArgument));
        ZK_TRY(append_request(*c.slots, slot, kLaunchFollowKind, team, 0, 0));
      }
    }
    // The unit is only marked here. This function takes it on the later tick that reports
    // Finished, so the team's count still includes it while the shot plays out.
    shot.ammo_pending = 1;
    result.outcome = ChargedLaunchOutcome::kLaunch;
    result.launch = step.launch;
    return result;
  }
  // 4. The shot has finished.
  if (step.kind == sim::LaunchStepKind::Finished) {
    engine::consume_pending_ammo(*c.inventory, slot);
    result.outcome = ChargedLaunchOutcome::kFinished;
  }
  return result;
}

// The records of the whole team are reset whichever of its slots is given, but only the given
// slot's armed entry can change.
void reset_team_use_records(engine::EngineInventory& inventory, std::uint64_t slot,
                            std::span<const weapons::ConfiguredWeapon> weapons, bool full_start,
                            ArmedWeaponTable* armed) {
  using namespace control_lifecycle_detail;
  ZK_CHECK(slot < sim::kActorSlots, "use record reset actor slot");
  // Integer division rounds down to the team's first slot: slot 13 gives 13 / 8 * 8 = 8, and the
  // loop covers 8 to 15.
  const std::uint64_t first = slot / kLifecycleTeamSlots * kLifecycleTeamSlots;
  for (std::uint64_t n = first; n < first + kLifecycleTeamSlots; ++n) {
    engine::ActorControls& c = inventory.actor_controls[n];
    c.firearm = engine::FirearmState{};
    c.loop = 0;
    c.melee = engine::MeleeState{};
    c.terrain_tool = engine::TerrainToolState{};
    // The tool records are reset on a full start only. The shooting record and the weapon
    // selection are left alone in both cases.
    if (full_start) {
      engine::ToolRecord& mobility = inventory.tools[n];
      mobility.saved_phase = 0;  // the mobility phase
      mobility.second = 1;       // the countdown before a delayed launch
      mobility.kind = 0;         // the uses made
    }
  }
  if (!full_start || armed == nullptr) return;
  const engine::ActorControls& c = inventory.actor_controls[slot];
  // Without a usable selection the armed entry keeps its old code; it is not cleared to 0.
  if (c.selection_present == 0 || c.selected_weapon >= weapons.size()) return;
  const weapons::ConfiguredWeapon& weapon = weapons[c.selected_weapon];
  // These weapons also keep the armed code already in the table, whatever the team's ammunition.
  if (weapon.has_terrain_tool() || weapon.id == kNuclearBomb) return;
  const std::uint64_t team = slot / kLifecycleTeamSlots;
  // The counts are indexed by weapon row, then team, and the bounds are tested first to keep the
  // read inside the array. Any count but 0 is held, so an unlimited -1 arms the weapon's id, while
  // an empty count writes code 0.
  const bool held = c.selected_weapon < engine::kInventoryWeapons && team < engine::kInventoryTeams &&
                    inventory.ammo[c.selected_weapon][team] != 0;
  (*armed)[slot].code = held ? weapon.id : 0;
}

}  // namespace zk::controls
