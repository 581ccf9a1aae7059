/*
 * Advances one actor's melee attack by a single tick. The step checks the selected weapon and the
 * mode that the current phase demands, then works on a local copy of the attack state and stores
 * it at the end. A wind-up leads to the strike, a fire punch or kamikaze then moves over several
 * ticks, and recovery leads to a decision between another action and the end. Requests are flushed
 * before and after the phase's work, so the journal keeps them in the order in which they arose.
 */
#include "zk/engine/melee_attack.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <optional>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/melee_strike.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::TextError;
using sim::FixedPair;
using sim::MovementMode;

namespace {

constexpr std::int32_t kMaOne = 0x10000;
constexpr std::int32_t kMaHalf = 0x8000;
constexpr std::int32_t kMaDiagonalMinimum = 6553;  // 0.1
constexpr std::int32_t kMaFlightStep = 16;         // pixels per tick along the flight
constexpr std::int32_t kMaDigTick = 20;            // milliseconds
constexpr std::int32_t kMaRulesPower = 100;
constexpr std::uint8_t kMaRulesKamikazeBit = 0x02;
constexpr std::uint32_t kMaKamikazeWindUpPose = 123;
constexpr std::uint32_t kMaKamikazeWindUpSprite = 126;
constexpr std::uint32_t kMaFirePunchRiseSprite = 338;
constexpr std::uint32_t kMaFirePunchLandSprite = 339;
constexpr std::uint32_t kMaStraightMask = 1;
constexpr std::uint32_t kMaDiagonalMask = 2;

// The pose held in phase 0, by kind.
std::uint32_t ma_held_pose(std::int32_t kind) noexcept {
  switch (kind) {
    case kMeleeProd:
      return 265;
    case kMeleeBaseballBat:
      return 154;
    default:
      return 321;
  }
}

// The mode a phase requires of the actor; none for phases 0 and 5, and for a phase 2 of a kind that
// never moves (which then fails the check).
std::optional<MovementMode> ma_phase_mode(std::uint8_t phase, std::int32_t kind) noexcept {
  switch (phase) {
    case kMeleeWindingUp:
      return MovementMode::kToolFirstStage;
    case kMeleeInMotion:
      if (kind == kMeleeFirePunch) return MovementMode::kToolFlagCleared;
      if (kind == kMeleeKamikaze) return MovementMode::kToolBodyHeld;
      return static_cast<MovementMode>(0);
    case kMeleeRecovering:
      return MovementMode::kToolSecondStage;
    case kMeleeDeciding:
      return MovementMode::kToolLastStage;
    default:
      return std::nullopt;
  }
}

// Team and member count from 1 and a team has eight slots, so team 2, member 3 is slot 1 * 8 + 2 =
// 10. The tests for at least 1 come first because the subtraction would otherwise wrap. Only the
// Active phase counts, so an actor whose turn is already in retreat gets no further action.
bool ma_turn_tumbet(const sim::TurnRecord& turn, std::uint64_t slot) noexcept {
  return turn.phase == sim::TurnPhase::Active && turn.owner_present == 1 && turn.owner_team >= 1 &&
         turn.owner_member >= 1 && slot == std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
}

// A component of the flight direction as -1, 0 or +1 (16.16), by its sign beyond one half.
std::int32_t ma_quantise(std::int32_t c) noexcept {
  // The comparison is strict: a component of exactly one half becomes 0. With a unit vector at 45
  // degrees both components are about 46341, above 32768, and both become a full step.
  if (c > kMaHalf) return kMaOne;
  if (c < -kMaHalf) return -kMaOne;
  return 0;
}

// The shift rounds towards minus infinity, so -0.5 (-32768) gives pixel -1, not 0.
std::int32_t ma_pixels(std::int32_t fixed) noexcept { return fixed >> 16; }

std::expected<void, TextError> ma_flush(MeleeWorld& w) { return flush_actor_requests_text(*w.journal, *w.actors); }

// Whether the tunnel mask at the actor's pixel touches the terrain as changed so far.
std::expected<bool, TextError> ma_mask_overlaps(MeleeWorld& w, std::uint32_t mask_index, std::int32_t x,
                                                std::int32_t y) {
  if (w.masks == nullptr) return std::unexpected(TextError(kMeleeMasksUnavailable));
  const sim::BodyMask& mask = (*w.masks)[mask_index];
  sim::BitPlane plane = terrain_source::terrain_layout_view(*w.terrain).plane;
  // With an empty log the plane of the base terrain is already current, and no changed view has to
  // be built.
  if (w.changes->empty()) return sim::mask_overlaps_plane(plane, mask, x, y);
  const ChangedTerrainView view = ZK_TRY(terrain_with_changes(*w.changes, *w.terrain, w.girders));
  const std::span<const std::uint8_t> bytes = view.plane();
  // The plane only borrows these bytes, so the view must stay alive until the overlap test has
  // returned.
  plane.data = bytes.data();
  plane.data_len = bytes.size();
  return sim::mask_overlaps_plane(plane, mask, x, y);
}

// The outcome of one tick of the motion of phase 2.
enum class MaMotion : std::uint8_t { Continues, Landed, Ended };

std::expected<MaMotion, TextError> ma_fire_punch_rise(MeleeWorld& w, std::uint64_t slot,
                                                      const weapons::MeleeGroup& melee) {
  const MeleeActorView view = ZK_TRY(melee_actor_view(w, slot));
  // y grows downwards, so vy >= 0 means the actor no longer moves up. The sprite test keeps the
  // pose from being started anew on each later tick.
  if (view.vy >= 0 && view.pose_sprite != kMaFirePunchRiseSprite) {
    ZK_TRY(set_melee_actor_mode(w, slot, MovementMode::kToolFlagCleared, kMaFirePunchRiseSprite, true));
  }
  MaMotion outcome = MaMotion::Continues;
  if (view.moving) {
    // Sparks and contact belong to the upward part alone; on the way down the actor hits nothing
    // through this path.
    if (view.vy < 0) {
      ZK_TRY(emit_melee_spark(w, slot, FixedPair{view.x, view.y}, true));
      const std::optional<MeleeContactQuery> query = fire_punch_contact_query(melee, view.x, view.y, view.facing);
      ZK_CHECK(query.has_value(), "melee actor faces left or right");
      (void)ZK_TRY(run_melee_contact(w, slot, *query));
    }
  } else {
    // An actor with no motion left has landed. The mode set here is the one the recovering phase
    // requires on the next tick, so mode and phase must change together.
    ZK_TRY(set_melee_actor_mode(w, slot, MovementMode::kToolSecondStage, kMaFirePunchLandSprite, true));
    outcome = MaMotion::Landed;
  }
  // The stamp reads the actor afresh, after the contact and the mode change, and adds nothing
  // unless the actor is still moving up.
  ZK_TRY(stamp_fire_punch_tunnel(w, slot));
  return outcome;
}

std::expected<MaMotion, TextError> ma_kamikaze_flight(MeleeWorld& w, std::uint64_t slot,
                                                      const weapons::MeleeGroup& melee, MeleeState& state) {
  const MeleeActorView view = ZK_TRY(melee_actor_view(w, slot));
  const auto direction = sim::melee_direction(static_cast<std::uint32_t>(kMeleeKamikaze),
                                              static_cast<std::uint32_t>(view.aim), view.facing);
  if (!direction) {
    const std::string_view name = direction.error().cause == sim::MeleeDirectionError::Cause::Aim ? "Aim" : "Facing";
    return std::unexpected(TextError(std::string(kMeleeFiringDirectionPrefix) + std::string(name)));
  }
  std::int32_t qx = ma_quantise(direction->x);
  std::int32_t qy = ma_quantise(direction->y);
  // Diagonal steps are shortened on both axes: 65536 * 3 / 5 = 39321, which at 16 pixels per tick
  // is about 9.6 pixels per axis, or 13.6 along the diagonal, against 16 for a straight flight.
  if (qx != 0 && qy != 0) {
    qx = qx * 3 / 5;
    qy = qy * 3 / 5;
  }
  // After the snapping a component is 0, 39321 or 65536 in size, so the threshold merely tells
  // zero from non-zero.
  const bool diagonal = std::abs(qx) >= kMaDiagonalMinimum && std::abs(qy) >= kMaDiagonalMinimum;
  const std::uint32_t mask = diagonal ? kMaDiagonalMask : kMaStraightMask;

  const std::int32_t px = ma_pixels(view.x);
  const std::int32_t py = ma_pixels(view.y);
  // The budget is reduced before it is tested, so the tick that uses it up leaves no stamp: 60 ms
  // gives stamps at 40 and 20 and none at 0.
  if (state.remaining_dig_ms != 0) {
    state.remaining_dig_ms = std::max(state.remaining_dig_ms - kMaDigTick, 0);
    if (state.remaining_dig_ms > 0) ZK_TRY(append_melee_stamp(*w.changes, mask, px, py));
  }
  // The test follows the stamp so that it sees the terrain with this tick's stamp included. It
  // looks at the position before the move.
  const bool overlapped = ZK_TRY(ma_mask_overlaps(w, mask, px, py));

  // The step starts from the whole pixel, dropping any fraction. The 64-bit sums are kept for the
  // bounds test below, where a value narrowed to 32 bits could have wrapped.
  const std::int64_t nx64 = (std::int64_t{px} << 16) + std::int64_t{kMaFlightStep} * qx;
  const std::int64_t ny64 = (std::int64_t{py} << 16) + std::int64_t{kMaFlightStep} * qy;
  const auto nx = static_cast<std::int32_t>(nx64);
  const auto ny = static_cast<std::int32_t>(ny64);
  {
    sim::MovementRecord& m = w.actors->slots->edit(slot).movement;
    m.x = nx;
    m.y = ny;
  }

  // With this bit set the flight skips contact and ends on this very tick, with the fixed power of
  // 100 in place of the weapon's own, unless the water takes the actor first.
  const bool rules = (w.rules_flags & kMaRulesKamikazeBit) != 0;
  if (!rules) {
    const std::optional<MeleeContactQuery> query = kamikaze_contact_query(melee, nx, ny, view.facing);
    ZK_CHECK(query.has_value(), "melee actor faces left or right");
    (void)ZK_TRY(run_melee_contact(w, slot, *query));
  }
  ZK_TRY(emit_melee_spark(w, slot, FixedPair{nx, ny}, false));

  // Water is tested before the explosion, so an actor that reaches it drowns without exploding.
  // The flight wrote positions directly, so the velocity is set here to match its last step before
  // the mode changes.
  if (ma_pixels(ny) >= w.water_level) {
    ZK_TRY(set_actor_velocity(w, slot, FixedPair{kMaFlightStep * qx, kMaFlightStep * qy}));
    ZK_TRY(switch_melee_actor_mode(w, slot, MovementMode::kDrowningPose));
    return MaMotion::Ended;
  }
  // No lower bound is tested, as the water level above already ends a flight that goes down. A
  // position exactly on a bound is still inside.
  const bool outside = nx64 > (std::int64_t{kKamikazeRightBound} << 16) ||
                       nx64 < (std::int64_t{kKamikazeOuterBound} << 16) ||
                       ny64 < (std::int64_t{kKamikazeOuterBound} << 16);
  // The pending damage comes from the view taken at the start of the tick, so whatever this tick's
  // contact adds is not in it.
  if (outside || overlapped || view.pending_damage != 0 || rules) {
    // The explosion must come before the termination, which empties the slot.
    ZK_TRY(explode_melee_at(w, FixedPair{nx, ny}, rules ? kMaRulesPower : melee.words[1]));
    ZK_TRY(terminate_melee_actor(w, slot));
    return MaMotion::Ended;
  }
  return MaMotion::Continues;
}

}  // namespace

std::expected<MeleeStepResult, TextError> step_melee_attack(MeleeWorld& world, std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kMeleeSlotUnavailable));
  ActorControls& controls = world.inventory->actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= world.weapons.size()) {
    return std::unexpected(TextError(kMeleeSelectionUnavailable));
  }
  const std::uint64_t weapon_index = controls.selected_weapon;
  const weapons::ConfiguredWeapon& weapon = world.weapons[weapon_index];
  const std::int32_t kind = weapon.melee.kind;
  if (kind == weapons::kNoMelee) return std::unexpected(TextError(kMeleeNoProfile));
  ZK_CHECK(kind >= kMeleeFirePunch && kind <= kMeleeBaseballBat, "melee kind is one of 0..4");
  if (!slot_holds_actor(*world.actors->slots, slot)) return std::unexpected(session_text(actor_slot_error()));

  const MovementMode mode = (*world.actors->slots)[slot].movement.mode;
  // The phases work on this copy. A failure that returns early leaves the stored state as it was,
  // though changes already made to the actor or the terrain remain.
  MeleeState state = controls.melee;
  const std::optional<MovementMode> required = ma_phase_mode(state.phase, kind);
  // Something other than this sequence has changed the actor's mode. The attack is closed without
  // touching that new mode, and ammunition still pending is consumed so that it does not stay
  // open.
  if (required && *required != mode) {
    state.phase = kMeleeFinished;
    state.remaining = 0;
    world.inventory->actor_controls[slot].melee = state;
    if (world.inventory->actor_controls[slot].shooting.ammo_pending != 0) {
      consume_pending_ammo(*world.inventory, slot);
    }
    return MeleeStepResult{false, true};
  }

  ZK_TRY(ma_flush(world));
  MeleeStepResult result{false, true};
  const sim::ProviderEntry pose = (*world.actors->slots)[slot].movement.provider.current;
  const bool animating = pose.phase < kMaOne;
  switch (state.phase) {
    case kMeleeWindingUp: {
      // The bat alone does not wait for its pose to finish before counting down.
      if (kind != kMeleeBaseballBat && animating) break;
      // The kamikaze wind-up has two poses: when 123 has finished, 126 starts, and the strike
      // waits for that one as well.
      if (kind == kMeleeKamikaze && pose.sprite == kMaKamikazeWindUpPose) {
        ZK_TRY(set_melee_actor_mode(world, slot, MovementMode::kToolFirstStage, kMaKamikazeWindUpSprite, true));
        break;
      }
      // The count starts only after the pose: a remaining value of 2 uses two more ticks, and the
      // strike falls on the third.
      if (state.remaining > 0) {
        --state.remaining;
        break;
      }
      ZK_TRY(strike_melee(world, slot, weapon_index, state));
      break;
    }
    case kMeleeInMotion: {
      const MaMotion motion = kind == kMeleeFirePunch ? ZK_TRY(ma_fire_punch_rise(world, slot, weapon.melee))
                                                      : ZK_TRY(ma_kamikaze_flight(world, slot, weapon.melee, state));
      if (motion == MaMotion::Landed) {
        state.phase = kMeleeRecovering;
        state.remaining = 0;
      } else if (motion == MaMotion::Ended) {
        // The termination has written its own melee phase to the controls, but the store at the
        // end of this function replaces it, so the copy must say finished too.
        state.phase = kMeleeFinished;
        state.remaining = 0;
        consume_pending_ammo(*world.inventory, slot);
        result = MeleeStepResult{true, false};
      }
      break;
    }
    case kMeleeRecovering: {
      // These two kinds hold until the pose has played out; the others recover by the count alone.
      if ((kind == kMeleeFirePunch || kind == kMeleeZorudiVado) && animating) break;
      if (state.remaining > 0) {
        --state.remaining;
        break;
      }
      state.phase = kMeleeDeciding;
      ZK_TRY(set_melee_actor_mode(world, slot, MovementMode::kToolLastStage, 0, false));
      break;
    }
    case kMeleeDeciding: {
      // With two melee actions allowed, one used leads back to aiming and two used end the
      // sequence. Losing the turn ends it whatever the count.
      if (ma_turn_tumbet(*world.turn, slot) &&
          static_cast<std::int64_t>(state.actions_used) < weapon.melee_actions) {
        state.phase = kMeleeReady;
        ZK_TRY(set_melee_actor_mode(world, slot, MovementMode::kAiming, ma_held_pose(kind), true));
      } else {
        state.phase = kMeleeFinished;
        ZK_TRY(set_melee_actor_mode(world, slot, MovementMode::kIdle, 0, false));
        consume_pending_ammo(*world.inventory, slot);
        result.sequence_ended = true;
      }
      break;
    }
    default:
      break;
  }

  // Stored before the last flush, so the new phase is kept even when that flush fails.
  world.inventory->actor_controls[slot].melee = state;
  ZK_TRY(ma_flush(world));
  return result;
}

}  // namespace zk::engine
