// Placed weapons: the timed use of a standing actor, the deployment callbacks of the simulation
// core's deployment routine, and the drops and the throw from the ninja rope.
#include "zk/engine/placed_weapons.h"

#include <algorithm>
#include <array>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/actor_slot.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::TextError;
using sim::MovementMode;
using sim::ProviderEntry;

namespace {

// The weapon numbers do two jobs: they are written as the exit word of a use, and
// pw_check_deployment compares them with the id of the selected weapon.
constexpr std::uint32_t pw_kDynamiteWeapon = 17;
constexpr std::uint32_t pw_kMineWeapon = 18;
constexpr std::uint32_t pw_kHolyGrenadeWeapon = 34;
constexpr std::uint32_t pw_kMingVaseWeapon = 38;
// Sprites of the kinds that are set down by a standing actor. The Holy Grenade has none, since it
// takes no part in the timed use.
constexpr std::uint32_t pw_kDynamiteSprite = 217;
constexpr std::uint32_t pw_kMineSprite = 229;
constexpr std::uint32_t pw_kMingVaseSprite = 223;

// The action phases of a use (AimControl.phase).
constexpr std::uint8_t pw_kPhaseNone = 0;
constexpr std::uint8_t pw_kPhaseAiming = 2;
constexpr std::uint8_t pw_kPhaseLighting = 3;
constexpr std::uint8_t pw_kPhaseLettingGo = 4;

// The mode class separates the thrown Holy Grenade from the dropped kinds. The deployment routines
// go on with the drop class and return quietly for the other.
constexpr std::uint32_t pw_kThrowModeClass = 1;
constexpr std::uint32_t pw_kDropModeClass = 2;
constexpr std::int32_t pw_kHighBounce = 60;
constexpr std::int32_t pw_kLowBounce = 30;
// Fuse settings 0 to 4 stand for 1000 to 5000 ms; a setting of 5 or more gives a fuse of 0.
constexpr std::uint8_t pw_kFuseSettings = 5;
constexpr std::uint32_t pw_kFuseSecondMs = 1000;

TextError pw_slot_text() {
  return session_text(actor_slot_error());
}

// A missing actor table is a broken invariant, but a slot beyond the table is just not held.
// Callers can therefore test any slot number here before they read its movement record.
bool pw_holds(const PlacedContext& c, std::uint64_t slot) {
  ZK_CHECK(c.actors != nullptr && c.actors->slots != nullptr, "placed context holds the actor table");
  return slot < sim::kActorSlots && slot_holds_actor(*c.actors->slots, slot);
}

// Returns a reference into the shared inventory, so writes through it are seen by every copy of
// the context.
ActorControls& pw_controls(PlacedContext& c, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "placed actor slot");
  return c.inventory->actor_controls[slot];
}

const ActorControls& pw_controls(const PlacedContext& c, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "placed actor slot");
  return c.inventory->actor_controls[slot];
}

// The actor's selected descriptor, or none when its index is beyond the list.
const weapons::ConfiguredWeapon* pw_selected(const PlacedContext& c, std::uint64_t slot) {
  const std::uint32_t index = pw_controls(c, slot).selected_weapon;
  return index < c.weapons.size() ? &c.weapons[index] : nullptr;
}

// The selected descriptor when it has a placed profile.
const weapons::ConfiguredWeapon* pw_placed(const PlacedContext& c, std::uint64_t slot) {
  const weapons::ConfiguredWeapon* w = pw_selected(c, slot);
  return w != nullptr && w->has_placed() ? w : nullptr;
}

std::uint8_t pw_kind(const weapons::ConfiguredWeapon& w) {
  return static_cast<std::uint8_t>(w.placed.id);
}

// The counts run parallel to the weapon list and are indexed by the same selection; a shorter
// count list reads as 0.
std::int32_t pw_placed_count(const PlacedContext& c, std::uint64_t slot) {
  const std::uint32_t index = pw_controls(c, slot).selected_weapon;
  return index < c.placed_counts.size() ? c.placed_counts[index] : 0;
}

// The count word of the packet: placed_count for a percentage profile, else 0.
std::int32_t pw_count_word(const PlacedContext& c, std::uint64_t slot, const weapons::ConfiguredWeapon& w) {
  return w.placed.fixed_tag == kPlacedPercentCharge ? pw_placed_count(c, slot) : 0;
}

// `placed_count` percent of 1.0 in 16.16, kept inside the 32-bit range.
std::int32_t pw_percent_charge(std::int32_t count) {
  // 50 percent gives 32768 and 100 percent 65536. The product is formed in 64 bits, and a count of
  // 3276800, which would give 2147483648, is clamped to 2147483647.
  const std::int64_t charge = static_cast<std::int64_t>(count) * 65536 / 100;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(charge, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

bool pw_airborne(MovementMode mode) {
  return mode == MovementMode::kJumpWindUp || mode == MovementMode::kJumpInAir ||
         mode == MovementMode::kJumpLanding || mode == MovementMode::kFalling;
}

// Aiming counts as standing, so the next use can start from the aiming mode that placed_actor_step
// returns to while uses remain.
bool pw_standing(MovementMode mode) {
  return mode == MovementMode::kIdle || mode == MovementMode::kWalking || mode == MovementMode::kAiming;
}

// The parachute is accepted along with the two rope poses, so deploy_placed_explosive serves an
// actor under a parachute too.
bool pw_on_rope(MovementMode mode) {
  return mode == MovementMode::kMobilityPose || mode == MovementMode::kMobilityPoseAlternate ||
         mode == MovementMode::kParachute;
}

// The three tool stages are the modes that a timed use passes through: aiming, lighting and
// letting go.
bool pw_use_mode(MovementMode mode) {
  return mode == MovementMode::kToolFirstStage || mode == MovementMode::kToolSecondStage ||
         mode == MovementMode::kToolLastStage;
}

// The slot must hold an actor; callers test that with pw_holds first.
const ProviderEntry& pw_pose(const PlacedContext& c, std::uint64_t slot) {
  return (*c.actors->slots)[slot].movement.provider.current;
}

// A pose whose sprite has a rate of its own drives its phase: the lock of the pose.
bool pw_pose_locked(const PlacedContext& c, std::uint64_t slot) {
  return pw_pose(c, slot).rate != 0;
}

// Has no effect on a locked pose, whose phase is driven by the rate of its sprite.
void pw_set_pose_phase(PlacedContext& c, std::uint64_t slot, std::int32_t phase) {
  if (!pw_pose_locked(c, slot)) c.actors->slots->edit(slot).movement.provider.current.phase = phase;
}

std::expected<void, TextError> pw_detach(PlacedContext& c, std::uint64_t slot) {
  return detach_actor_slot(*c.modes, *c.actors, slot, true);
}

std::uint32_t pw_rope_word3(const PlacedContext& c, std::uint64_t slot) {
  return read_inventory_rope_record(c.inventory->rope[slot]).active;
}

// The zero pair stands both for a slot without an aim record and for an aim without a target.
sim::FixedPair pw_target(const PlacedContext& c, std::uint64_t slot) {
  if (slot >= c.aims.size() || c.aims[slot].target_present == 0) return {};
  return {c.aims[slot].target_x, c.aims[slot].target_y};
}

// The packet of the occupied slot with the count word.
PlacedDeploymentPacket pw_packet(const PlacedContext& c, std::uint64_t slot, std::int32_t count,
                                 std::uint8_t kind) {
  // The caller has checked that the slot is held. The count is passed in because one caller
  // derives it from the weapon profile and another is handed it by the deployment.
  const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
  const AimControl& aim = pw_controls(c, slot).shooting;
  PlacedDeploymentPacket p;
  p.position = {m.x, m.y};
  p.facing = m.facing;
  p.team_identity = m.team;
  p.member_identity = m.member;
  p.target = pw_target(c, slot);
  p.count = count;
  p.fuse = aim.fuse;
  p.bounce = aim.bounce;
  p.deployment_kind = kind;
  return p;
}

// A snapshot of the use of an actor on the rope. The values are copies, so a caller that changes
// the controls afterwards still computes from the state before the change.
std::expected<AttachedDeploymentState, TextError> pw_attached_state(const PlacedContext& c,
                                                                    std::uint64_t slot) {
  if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
  const weapons::ConfiguredWeapon* w = pw_placed(c, slot);
  if (w == nullptr) return std::unexpected(TextError(kNoPlacedProfile));
  const ActorControls& a = pw_controls(c, slot);
  AttachedDeploymentState s;
  s.exit_word = a.exit.exit_word;
  s.exit_flag = a.exit.exit_flag;
  // This choice decides the route in deploy_placed_explosive: the Holy Grenade is thrown with the
  // swing, the other kinds are dropped by the deployment.
  s.attachment = pw_kind(*w) == kPlacedHolyGrenade ? RopeAttachment::kThrow : RopeAttachment::kDeploy;
  s.exit_count = a.exit.exit_count;
  s.rope_word3 = pw_rope_word3(c, slot);
  s.charge = a.shooting.charge;
  s.closing_count = a.exit.closing_count;
  s.closing_limit = a.exit.closing_limit;
  return s;
}

// The common entry for immediate drops. With the flag set it goes straight to the deployment;
// without it the exit state is examined first and a use that is not allowed ends quietly.
// Unavailable weapons, missing profiles and mismatched ids are errors in both cases.
std::expected<void, TextError> pw_check_deployment(PlacedContext& c, std::uint64_t slot, bool flag) {
  ZK_CHECK(slot < sim::kActorSlots, "placed deployment actor slot");
  const weapons::ConfiguredWeapon* selected = pw_selected(c, slot);
  if (selected == nullptr) return std::unexpected(TextError(kPlacedDeploymentUnavailable));
  if (!selected->has_placed()) return std::unexpected(TextError(kNoPlacedProfile));
  const std::uint8_t kind = pw_kind(*selected);
  ActorControls& a = pw_controls(c, slot);
  const std::uint32_t weapon = placed_weapon_number(kind);
  // Written before the id is compared, because the state read below reports this word. A mismatch
  // error therefore leaves the new word in place.
  a.exit.exit_word = weapon;
  if (selected->id != weapon) return std::unexpected(TextError(kPlacedProfileMismatch));
  // The thrown kind is not deployed through this path; returning success lets a caller pass any
  // placed weapon.
  if (kind == kPlacedHolyGrenade) return {};
  if (!flag) {
    const PlacedDeploymentState state = ZK_TRY(placed_deployment_state(c, slot));
    if (a.exit.exit_word == 0 || a.exit.exit_flag == 0 || state.mode_class != pw_kDropModeClass) return {};
    a.loop = 0;
  }
  ZK_CHECK(c.deployment != nullptr, "placed context holds the deployment");
  // The copy carries the requested slot, so code that reads the context's own slot agrees with the
  // slot argument. The actors and the inventory are reached through pointers, so changes still
  // land in the shared state.
  PlacedContext at = c;
  at.slot = slot;
  return c.deployment->deploy_placed_weapon(at, slot, pw_count_word(c, slot, *selected), kind);
}

std::expected<void, TextError> pw_switch_idle(PlacedContext& c, std::uint64_t slot) {
  return switch_placed_mode(c, slot, MovementMode::kIdle, false, {});
}

}  // namespace

// Any kind other than the first three maps to the Ming Vase number, including a kind that is
// unknown here.
std::uint32_t placed_weapon_number(std::uint8_t deployment_kind) noexcept {
  switch (deployment_kind) {
    case kPlacedDynamite:
      return pw_kDynamiteWeapon;
    case kPlacedMine:
      return pw_kMineWeapon;
    case kPlacedHolyGrenade:
      return pw_kHolyGrenadeWeapon;
    default:
      return pw_kMingVaseWeapon;
  }
}

// No sprite means the kind has no timed use; enter_placed_aim and enter_placed_release turn that
// into an error.
std::optional<std::uint32_t> placed_phase_sprite(std::uint8_t deployment_kind) noexcept {
  switch (deployment_kind) {
    case kPlacedDynamite:
      return pw_kDynamiteSprite;
    case kPlacedMine:
      return pw_kMineSprite;
    case kPlacedMingVase:
      return pw_kMingVaseSprite;
    default:
      return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------
// The use of a standing actor.

std::expected<bool, TextError> run_placed_actor(PlacedContext& c, std::uint64_t slot) {
  // True means an airborne drop was tried or a standing use was started. False is returned before
  // any control is written, so the actor's state is unchanged.
  if (slot >= sim::kActorSlots) return std::unexpected(pw_slot_text());
  const weapons::ConfiguredWeapon* w = pw_placed(c, slot);
  if (w == nullptr) return std::unexpected(TextError(kNoPlacedProfile));
  const std::uint8_t kind = pw_kind(*w);
  if (kind == kPlacedHolyGrenade) return false;
  const MovementMode mode = ZK_TRY(actor_slot_mode(*c.actors->slots, slot));
  // An airborne actor skips the timed stages and drops at once. The answer is true even when the
  // exit flag is 0 and nothing was dropped.
  if (pw_airborne(mode)) {
    ZK_TRY(pw_check_deployment(c, slot, false));
    return true;
  }
  ActorControls& a = pw_controls(c, slot);
  // A phase other than none means a use is already running, and this test keeps a second one from
  // restarting it.
  if (!pw_standing(mode) || a.shooting.phase != pw_kPhaseNone || a.exit.exit_flag == 0) return false;
  // The exit word follows the kind's weapon; any kind but Dynamite and the Mine uses the Vase's.
  a.exit.exit_word = kind == kPlacedDynamite ? pw_kDynamiteWeapon
                     : kind == kPlacedMine   ? pw_kMineWeapon
                                             : pw_kMingVaseWeapon;
  a.exit.exit_count += 1;
  // The Mine's fixed charge wins over a percentage profile. A Dynamite with a percentage profile
  // and a count of 50 gets 32768; without such a profile it gets 0.
  a.shooting.charge = kind == kPlacedMine ? kPlacedMineCharge
                      : w->placed.fixed_tag == kPlacedPercentCharge
                          ? pw_percent_charge(pw_placed_count(c, slot))
                          : 0;
  // Count equal to limit means one placement per use: the last stage in placed_actor_step goes
  // back to aiming while the count is below the limit.
  a.exit.closing_count = 1;
  a.exit.closing_limit = 1;
  a.loop = 0;
  // This starts the first stage; from here placed_actor_step carries the use through lighting and
  // letting go.
  ZK_TRY(enter_placed_aim(c, slot));
  return true;
}

// The single point through which the stages here change mode. A true flag goes with a new pose
// entry in the items, and false with an empty list.
std::expected<void, TextError> switch_placed_mode(PlacedContext& c, std::uint64_t slot, MovementMode mode,
                                                  bool flag, std::span<const ProviderEntry> items) {
  ZK_CHECK(c.modes != nullptr, "placed context holds the mode context");
  return start_actor_provider(*c.modes, *c.actors, slot, mode, flag, items);
}

std::expected<void, TextError> enter_placed_aim(PlacedContext& c, std::uint64_t slot) {
  const weapons::ConfiguredWeapon* w = pw_placed(c, slot);
  if (w == nullptr) return std::unexpected(TextError(kNoPlacedProfile));
  const std::optional<std::uint32_t> sprite = placed_phase_sprite(pw_kind(*w));
  if (!sprite) return std::unexpected(TextError(kPlacedAdapterKind));
  AimControl& aim = pw_controls(c, slot).shooting;
  aim.phase = pw_kPhaseAiming;
  // The step tests the counter before lowering it, so a value of 1 waits for one step and the
  // explosive is emitted on the second.
  aim.remaining = 1;
  if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
  // With the right sprite already shown no lookup is needed: the mode changes and the phase is set
  // from the aim value, unless the pose is locked.
  if (pw_pose(c, slot).sprite == *sprite) {
    ZK_TRY(switch_placed_mode(c, slot, MovementMode::kToolFirstStage, false, {}));
    // Checked again because the mode switch ran in between and the pose write needs an actor in
    // the slot.
    if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
    pw_set_pose_phase(c, slot, aim.aim);
    return {};
  }
  const ProviderEntry entry = ZK_TRY(c.modes->services->lookup_match_sprite(*sprite, aim.aim));
  const std::array<ProviderEntry, 1> items{entry};
  return switch_placed_mode(c, slot, MovementMode::kToolFirstStage, true, items);
}

std::expected<void, TextError> enter_placed_lighting(PlacedContext& c, std::uint64_t slot) {
  AimControl& aim = pw_controls(c, slot).shooting;
  aim.phase = pw_kPhaseLighting;
  // The counter stays at 0 until the lookup and the switch have succeeded, so an error leaves no
  // lighting wait behind. The full wait set afterwards makes that many steps pass before the
  // release.
  aim.remaining = 0;
  const ProviderEntry entry =
      ZK_TRY(c.modes->services->lookup_match_sprite(kPlacedLightingSprite, kPlacedLightingPhase));
  const std::array<ProviderEntry, 1> items{entry};
  ZK_TRY(switch_placed_mode(c, slot, MovementMode::kToolSecondStage, true, items));
  aim.remaining = kPlacedLightingTicks;
  return {};
}

// Starts the last stage. When this was the final placement of the final use, the current pose is
// kept; otherwise the weapon's own sprite is brought back after the lighting sprite.
std::expected<void, TextError> enter_placed_release(PlacedContext& c, std::uint64_t slot) {
  ActorControls& a = pw_controls(c, slot);
  const bool closed = a.exit.closing_count == a.exit.closing_limit && a.exit.exit_count == a.exit.exit_limit;
  std::optional<ProviderEntry> entry;
  if (!closed) {
    const weapons::ConfiguredWeapon* w = pw_placed(c, slot);
    if (w == nullptr) return std::unexpected(TextError(kNoPlacedProfile));
    const std::optional<std::uint32_t> sprite = placed_phase_sprite(pw_kind(*w));
    if (!sprite) return std::unexpected(TextError(kPlacedAdapterKind));
    if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
    const ProviderEntry& pose = pw_pose(c, slot);
    // The new sprite takes over the phase of the present pose. Nothing is looked up when the
    // sprite already matches.
    if (pose.sprite != *sprite) entry = ZK_TRY(c.modes->services->lookup_match_sprite(*sprite, pose.phase));
  }
  // Set after the checks and the lookup, so an error there leaves the use in its lighting phase.
  a.shooting.phase = pw_kPhaseLettingGo;
  if (entry) {
    const std::array<ProviderEntry, 1> items{*entry};
    return switch_placed_mode(c, slot, MovementMode::kToolLastStage, true, items);
  }
  return switch_placed_mode(c, slot, MovementMode::kToolLastStage, false, {});
}

// Advances a running use by one step. The first result is true when the use has ended, the second
// is false when the slot holds no actor. The step first compares phase and mode to decide whether
// the actor must be detached, and then runs the stage that belongs to the mode.
std::expected<PlacedStep, TextError> placed_actor_step(PlacedContext& c, std::uint64_t slot) {
  if (!pw_holds(c, slot)) return PlacedStep{false, false};
  const MovementMode mode = ZK_TRY(actor_slot_mode(*c.actors->slots, slot));
  ActorControls& a = pw_controls(c, slot);
  const std::uint8_t phase = a.shooting.phase;
  const bool placing = phase == pw_kPhaseAiming || phase == pw_kPhaseLighting || phase == pw_kPhaseLettingGo;
  // The mode that the phase calls for. With no phase running this falls to the last stage, which
  // does no harm because off_target also requires a placing phase.
  const MovementMode target = phase == pw_kPhaseAiming     ? MovementMode::kToolFirstStage
                              : phase == pw_kPhaseLighting ? MovementMode::kToolSecondStage
                                                           : MovementMode::kToolLastStage;
  // No exit word or no counted use means that there is nothing in progress to wait for or to break
  // off.
  const bool idle_use = a.exit.exit_word == 0 || a.exit.exit_count == 0;
  const bool off_target = placing && mode != target;
  const std::uint32_t hold = c.inventory->slot_words[slot].utility_exit_word;

  bool detach = false;
  // Pending ammo permits two waits between stages. An actor aiming with uses left may pause: with
  // phase none, exit count 1 of 2 and the exit flag set, the step changes nothing. The other wait
  // is an idle actor with a hold word.
  if (a.shooting.ammo_pending != 0) {
    if (a.exit.exit_count < a.exit.exit_limit && mode == MovementMode::kAiming && a.exit.exit_flag != 0) {
      if (!idle_use && !placing) return PlacedStep{false, true};
      detach = off_target;
    } else if (!idle_use && !placing && !pw_use_mode(mode)) {
      // The hold word keeps an idle actor attached; this is the state the lighting stage leaves
      // behind when it finds a hold.
      if (mode == MovementMode::kIdle && hold != 0) return PlacedStep{false, true};
      detach = true;
    } else {
      detach = off_target;
    }
  } else {
    // Without pending ammo there is no waiting: a mode that disagrees with the phase, or a counted
    // use outside the tool stages, ends in a detach.
    detach = off_target || (!placing && !idle_use && !pw_use_mode(mode));
  }
  if (detach) {
    ZK_TRY(pw_detach(c, slot));
    return PlacedStep{true, true};
  }

  switch (mode) {
    case MovementMode::kToolFirstStage: {
      a.shooting.phase = pw_kPhaseAiming;
      // Tested before the decrement, so the stage goes on at the step that finds 0.
      if (a.shooting.remaining-- != 0) return PlacedStep{false, true};
      // The packet and the root are built from the context's own slot, so a copy is pointed at the
      // slot being stepped.
      PlacedContext at = c;
      at.slot = slot;
      const PlacedDeploymentPacket packet = ZK_TRY(placed_deployment_packet(at));
      ZK_TRY(emit_placed_root(at, packet));
      // The explosive may have removed the actor that set it. The controls lie in the inventory
      // and outlive the actor, so they are cleared here and the step reports an empty slot.
      if (!pw_holds(c, slot)) {
        reset_placed_use(*c.inventory, slot);
        return PlacedStep{true, false};
      }
      // The mode is read again after the emission. If it is no longer the first stage, something
      // else has taken over the actor, and lighting must not start over it.
      if ((*c.actors->slots)[slot].movement.mode == MovementMode::kToolFirstStage) {
        ZK_TRY(enter_placed_lighting(c, slot));
        return PlacedStep{false, true};
      }
      ZK_TRY(pw_detach(c, slot));
      return PlacedStep{true, true};
    }
    case MovementMode::kToolSecondStage:
      a.shooting.phase = pw_kPhaseLighting;
      if (a.shooting.remaining-- != 0) return PlacedStep{false, true};
      // A hold sends the actor to idle without the release stage; later steps then wait on that
      // word as long as ammo is pending.
      if (hold != 0) {
        a.shooting.phase = pw_kPhaseNone;
        ZK_TRY(pw_switch_idle(c, slot));
      } else {
        ZK_TRY(enter_placed_release(c, slot));
      }
      return PlacedStep{false, true};
    case MovementMode::kToolLastStage:
      // Placements left in this use lead back to the aiming stage, which emits one more explosive.
      if (a.exit.closing_count < a.exit.closing_limit) {
        a.exit.closing_count += 1;
        ZK_TRY(enter_placed_aim(c, slot));
      } else if (a.exit.exit_flag == 0 || a.exit.exit_count >= a.exit.exit_limit) {
        // No further use is allowed, so the pose returns to idle before the actor is detached.
        ZK_TRY(pw_switch_idle(c, slot));
        ZK_TRY(pw_detach(c, slot));
        return PlacedStep{true, true};
      } else {
        // Uses remain: clearing the phase and returning to aiming is what lets run_placed_actor
        // accept the next one.
        a.shooting.phase = pw_kPhaseNone;
        ZK_TRY(switch_placed_mode(c, slot, MovementMode::kAiming, false, {}));
      }
      return PlacedStep{false, true};
    default:
      return PlacedStep{false, true};
  }
}

// Ends a use by settling its pending ammo and clearing its phase, counter, exit word and exit
// counts. It touches the inventory alone, so it also works for a slot whose actor is gone. The
// exit flag and the closing counts keep their values.
void reset_placed_use(EngineInventory& inventory, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "placed actor slot");
  consume_pending_ammo(inventory, slot);
  ActorControls& a = inventory.actor_controls[slot];
  a.shooting.phase = pw_kPhaseNone;
  a.shooting.remaining = 0;
  a.exit.exit_word = 0;
  a.exit.exit_count = 0;
  a.exit.exit_limit = 0;
}

std::expected<void, TextError> check_placed_deployment(PlacedContext& c, bool flag) {
  return pw_check_deployment(c, c.slot, flag);
}

// The forced form of check_placed_deployment: the exit state is left for the deployment to judge.
std::expected<void, TextError> deploy_installed_placed_actor(PlacedContext& c) {
  return pw_check_deployment(c, c.slot, true);
}

// Works on the context's own slot and takes the count word from the weapon profile, unlike
// placed_deployment_packet_for, where the caller supplies both.
std::expected<PlacedDeploymentPacket, TextError> placed_deployment_packet(const PlacedContext& c) {
  if (!pw_holds(c, c.slot)) return std::unexpected(pw_slot_text());
  const weapons::ConfiguredWeapon* w = pw_placed(c, c.slot);
  if (w == nullptr) return std::unexpected(TextError(kNoPlacedProfile));
  return pw_packet(c, c.slot, pw_count_word(c, c.slot, *w), pw_kind(*w));
}

// Asks the deployment where and how the explosive goes, then emits it. An empty placement is an
// error. Unlike emit_placed_deployment_root, this does not flush the request journal itself.
std::expected<void, TextError> emit_placed_root(PlacedContext& c, const PlacedDeploymentPacket& packet) {
  ZK_CHECK(c.deployment != nullptr && c.roots != nullptr, "placed context holds its deployment and roots");
  const std::optional<PlacedRootParameters> placement = c.deployment->placed_deployment_placement(packet);
  if (!placement) return std::unexpected(TextError(kPlacedPacketUnavailable));
  return emit_placed_explosive_root(*c.roots, *c.actors, c.slot, *placement);
}

// ---------------------------------------------------------------------------------------------
// The deployment callbacks.

std::expected<PlacedDeploymentState, TextError> placed_deployment_state(const PlacedContext& c,
                                                                        std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "placed deployment actor slot");
  if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
  const weapons::ConfiguredWeapon* w = pw_placed(c, slot);
  // The same condition as in the timed use, but reported with the text for a drop.
  if (w == nullptr) return std::unexpected(TextError(kPlacedDropWithoutProfile));
  const bool thrown = pw_kind(*w) == kPlacedHolyGrenade;
  const ActorControls& a = pw_controls(c, slot);
  PlacedDeploymentState s;
  s.exit_word = a.exit.exit_word;
  s.exit_flag = a.exit.exit_flag;
  // The throw class belongs to the Holy Grenade alone. Its mirror word then holds the drop class,
  // and for the dropped kinds the mirror is 0.
  s.mode_class = thrown ? pw_kThrowModeClass : pw_kDropModeClass;
  s.mode_mirror = thrown ? pw_kDropModeClass : 0;
  s.exit_word1 = a.exit.word1;
  s.rope_word3 = pw_rope_word3(c, slot);
  s.charge = a.shooting.charge;
  s.exit_count = a.exit.exit_count;
  s.closing_count = a.exit.closing_count;
  s.closing_limit = a.exit.closing_limit;
  return s;
}

std::expected<PlacedDeploymentPacket, TextError> placed_deployment_packet_for(const PlacedContext& c,
                                                                              std::uint64_t slot,
                                                                              std::int32_t value) {
  ZK_CHECK(slot < sim::kActorSlots, "placed deployment actor slot");
  if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
  const weapons::ConfiguredWeapon* w = pw_placed(c, slot);
  if (w == nullptr) return std::unexpected(TextError(kPlacedDropWithoutProfile));
  return pw_packet(c, slot, value, pw_kind(*w));
}

std::expected<void, TextError> emit_placed_deployment_root(PlacedContext& c, std::uint64_t slot,
                                                           const PlacedRootParameters& root) {
  ZK_CHECK(slot < sim::kActorSlots, "placed deployment actor slot");
  ZK_CHECK(c.roots != nullptr && c.journal != nullptr, "placed context holds its roots and journal");
  if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
  // Requests already in the journal are flushed before the explosive is emitted, and those the
  // emission adds are flushed after it. When this returns, the caller can test whether the actor
  // survived.
  ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
  ZK_TRY(emit_placed_explosive_root(*c.roots, *c.actors, slot, root));
  return flush_actor_requests_text(*c.journal, *c.actors);
}

// Marks the slot as having deployed: the value goes into the exit record beside two fixed words,
// and the hold goes into the word that placed_actor_step reads as its reason to wait.
std::expected<void, TextError> arm_placed_deployment(PlacedContext& c, std::uint64_t slot,
                                                     std::uint32_t value, std::uint32_t hold) {
  ZK_CHECK(slot < sim::kActorSlots, "placed deployment actor slot");
  if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
  ExitRecord& exit = pw_controls(c, slot).exit;
  exit.word7 = value;
  exit.word2 = kPlacedArmedWord2;
  exit.word6 = kPlacedArmedWord6;
  c.inventory->slot_words[slot].utility_exit_word = hold;
  return {};
}

// ---------------------------------------------------------------------------------------------
// The production deployment.

std::optional<PlacedRootParameters> ActorPlacedDeployment::placed_deployment_placement(
    const PlacedDeploymentPacket& packet) {
  // The velocity is left at its default, since a placed explosive is set down and not thrown. This
  // version has a result for every packet.
  PlacedRootParameters root;
  root.position = packet.position;
  root.target = packet.target;
  root.team_identity = packet.team_identity;
  root.member_identity = packet.member_identity;
  root.bounce = static_cast<std::uint32_t>(packet.bounce != 0 ? pw_kHighBounce : pw_kLowBounce);
  // Setting 0 gives 1000 ms and setting 4 gives 5000 ms; from 5 on the fuse is 0.
  root.fuse = packet.fuse < pw_kFuseSettings ? (packet.fuse + 1u) * pw_kFuseSecondMs : 0;
  return root;
}

// Drops the weapon at once: check the state, build the packet and its root, count the use, emit,
// then arm and detach. The kind argument is not used, because the packet takes the kind from the
// selected weapon.
std::expected<void, TextError> ActorPlacedDeployment::deploy_placed_weapon(PlacedContext& c,
                                                                           std::uint64_t slot,
                                                                           std::int32_t count_word,
                                                                           std::uint8_t) {
  const PlacedDeploymentState state = ZK_TRY(placed_deployment_state(c, slot));
  // Repeated here because the forced path in pw_check_deployment does not look at the exit state.
  // A use that is not allowed succeeds without doing anything.
  if (state.exit_word == 0 || state.exit_flag == 0 || state.mode_class != pw_kDropModeClass) return {};
  const PlacedDeploymentPacket packet = ZK_TRY(placed_deployment_packet_for(c, slot, count_word));
  const std::optional<PlacedRootParameters> root = placed_deployment_placement(packet);
  if (!root) return std::unexpected(TextError(kPlacedPacketUnavailable));
  // The use is counted before the emission, so the count stands even when the explosion removes
  // the actor and the function returns early.
  ExitRecord& exit = pw_controls(c, slot).exit;
  exit.exit_count = state.exit_count + 1;
  exit.closing_count = 1;
  exit.closing_limit = 1;
  ZK_TRY(emit_placed_deployment_root(c, slot, *root));
  // An actor killed by its own explosive has nothing left to arm or detach.
  if (!pw_holds(c, slot)) return {};
  // The hold is 0, so no wait is left behind for the detached actor.
  ZK_TRY(arm_placed_deployment(c, slot, static_cast<std::uint32_t>(count_word), 0));
  return pw_detach(c, slot);
}

// ---------------------------------------------------------------------------------------------
// From the rope.

std::expected<bool, TextError> deploy_placed_explosive(PlacedContext& c, std::uint64_t slot) {
  // False means the actor is in none of the rope or parachute modes. True means this path has
  // dealt with the request, even if the exit flag forbade the drop.
  const MovementMode mode = ZK_TRY(actor_slot_mode(*c.actors->slots, slot));
  if (!pw_on_rope(mode)) return false;
  const weapons::ConfiguredWeapon* w = pw_placed(c, slot);
  if (w == nullptr) return std::unexpected(TextError(kNoPlacedProfile));
  ActorControls& a = pw_controls(c, slot);
  // Set before the state is read, because the state copies this word and a zero there would stop
  // the deployment.
  a.exit.exit_word = placed_weapon_number(pw_kind(*w));
  PlacedContext at = c;
  at.slot = slot;
  const AttachedDeploymentState state = ZK_TRY(attached_deployment_state(at));
  if (state.exit_word == 0 || state.exit_flag == 0) return true;
  a.loop = 0;
  if (state.attachment == RopeAttachment::kDeploy) {
    // Forced, since the exit state was tested just above and the loop word is already cleared.
    ZK_TRY(pw_check_deployment(at, slot, true));
  } else {
    ZK_TRY(throw_from_rope(at));
  }
  return true;
}

std::expected<AttachedDeploymentState, TextError> attached_deployment_state(const PlacedContext& c) {
  return pw_attached_state(c, c.slot);
}

// Releases the rope and throws the Holy Grenade along the actor's own motion. It tests the state
// itself, so a direct call with another kind or without the exit flag does nothing.
std::expected<void, TextError> throw_from_rope(PlacedContext& c) {
  const std::uint64_t slot = c.slot;
  const AttachedDeploymentState state = ZK_TRY(pw_attached_state(c, slot));
  if (state.attachment != RopeAttachment::kThrow || state.exit_word == 0 || state.exit_flag == 0) return {};
  // The record is read, changed and written back whole, so its other fields keep their values.
  InventoryRopeRecord rope = read_inventory_rope_record(c.inventory->rope[slot]);
  rope.active = 0;
  write_inventory_rope_record(c.inventory->rope[slot], rope);
  ActorControls& a = pw_controls(c, slot);
  a.exit.closing_count = 1;
  a.exit.exit_count = state.exit_count + 1;
  a.exit.closing_limit = 1;

  const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
  const std::optional<sim::FixedDirection> swing = sim::fixed_direction(m.vx, m.vy);
  const std::int32_t length = swing ? swing->length : 0;
  // Integer division drops the part of the swing below one scale unit: with a length of ten scales
  // and a bit more, the charge is 10. launch_from_rope multiplies the scale back in.
  a.shooting.charge = length / kRopeThrowScale;
  // A swing too slow to aim with drops the grenade straight down; only the zero vector has no
  // direction, and its length is below the bound.
  sim::FixedPair direction{0, 65536};
  if (length >= kRopeThrowMinimumLength) {
    // The length is 0 when there is no direction, so passing the bound implies a vector; the check
    // guards the dereference that follows.
    ZK_CHECK(swing.has_value(), kRopeThrowWithoutVector);
    direction = {swing->unit_x, swing->unit_y};
  }
  // Launched before the detach, since the launch refuses a slot without an actor and reads the
  // identity from its movement record.
  ZK_TRY(launch_from_rope(c, m.x, m.y, direction.x, direction.y));
  return detach_actor_slot(*c.modes, *c.actors, slot, true);
}

std::expected<void, TextError> launch_from_rope(PlacedContext& c, std::int32_t x, std::int32_t y,
                                                std::int32_t direction_x, std::int32_t direction_y) {
  const std::uint64_t slot = c.slot;
  const AttachedDeploymentState state = ZK_TRY(pw_attached_state(c, slot));
  if (!pw_holds(c, slot)) return std::unexpected(pw_slot_text());
  const AimControl& aim = pw_controls(c, slot).shooting;
  const auto scaled = [&](std::int32_t unit) {
    // The direction is 16.16, so a unit of 65536 with charge 10 gives 10 and 32768 gives 5, before
    // the scale is applied. The shift rounds towards minus infinity: a unit of -1 gives -1, not 0.
    const std::int64_t step = (static_cast<std::int64_t>(unit) * aim.charge) >> 16;
    return static_cast<std::int32_t>(step * kRopeThrowScale);
  };
  const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
  PlacedRootParameters root;
  root.position = {x, y};
  // Without the throw attachment the velocity stays at its default and the explosive leaves from
  // the given position.
  if (state.attachment == RopeAttachment::kThrow) root.velocity = {scaled(direction_x), scaled(direction_y)};
  root.target = pw_target(c, slot);
  root.team_identity = m.team;
  root.member_identity = m.member;
  root.bounce = static_cast<std::uint32_t>(aim.bounce != 0 ? pw_kHighBounce : pw_kLowBounce);
  // The same fuse and bounce rules as in placed_deployment_placement; a change to one must be made
  // in the other to keep rope throws and drops alike.
  root.fuse = aim.fuse < pw_kFuseSettings ? (aim.fuse + 1u) * pw_kFuseSecondMs : 0;
  ZK_CHECK(c.roots != nullptr, "placed context holds its roots");
  return emit_placed_explosive_root(*c.roots, *c.actors, slot, root);
}

}  // namespace zk::engine
