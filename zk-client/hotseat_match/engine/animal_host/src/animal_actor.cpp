// The animal actor's phases, its release pacing and the construction of one animal.
#include "zk/animal_host/animal_actor.h"

#include <algorithm>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/session_error.h"
#include "zk/sim/trig.h"

namespace zk::animal_host {

namespace {

using sim::MovementMode;

// Carries one actor through taking out, holding and releasing an animal weapon, and paces the
// further animals of a herd. begin_release starts the first tool mode, animal_actor_step then
// moves through the modes tick by tick, and step_physical_animal_actor or step_normal_animal_actor
// sends the paced animals that follow. These paths meet in construct_on, which makes the world
// calls for one animal in a fixed order. The stepping and launching methods work on a copy of the
// slot's state and store it after success, so an error leaves the table entry as it was, while
// world calls already made are not undone.
constexpr std::string_view kMatchActorSlot = "match actor slot";

// The session's own wording for an invalid slot, shared by the out-of-range and the vacant case,
// so a caller cannot tell the two apart by the text.
base::TextError vacant_slot_text() {
  return engine::session_text(engine::MovementSessionError::invalid(kMatchActorSlot));
}

// The mode a phase above 1 belongs to: phase + 103.
constexpr std::uint32_t phase_mode(AnimalPhase phase) noexcept {
  // step_on compares this with the actor's real mode to notice that the release was interrupted. A
  // phase of 2 gives 105.
  return static_cast<std::uint32_t>(phase) + 103;
}

// Modes in which the settle flag stays: the tool modes 104..113 and 115.
constexpr bool keeps_settle_flag(MovementMode mode) noexcept {
  // Mode 114 is left out on purpose of the range test: 113 and 115 keep the flag, 114 lets it be
  // cleared.
  const auto code = static_cast<std::uint32_t>(mode);
  return (code >= 104 && code <= 113) || code == 115;
}

// A launch power percentage in 16.16, rounded toward zero.
std::int32_t power_from_percent(std::int32_t percent) noexcept {
  // 50 percent gives 32768, half of the 65536 that stands for full power.
  return base::Fixed::from_percent(percent).raw();
}

}  // namespace

// Setting 0 gives 30 and setting 1 gives 60; a larger setting falls through to 0 and is not
// refused.
std::uint32_t launch_bounce_word(std::uint8_t bounce) noexcept {
  if (bounce == 0) return 30;
  if (bounce == 1) return 60;
  return 0;
}

// Settings 0 to 4 mean 1 to 5 seconds: 0 gives 1000 and 4 gives 5000. From 5 upwards the result is
// 0, not a longer fuse.
std::uint32_t launch_fuse_ms(std::uint8_t fuse) noexcept {
  return fuse <= 4 ? 1000u + 1000u * fuse : 0u;
}

// An empty result means that no finishing sprite can be given for the class, and step_on turns it
// into an error. It differs from an unknown class, which gets the default sprite 241.
std::optional<std::uint32_t> release_sprite(std::uint8_t animation_class) noexcept {
  switch (animation_class) {
    case 2:
      return 259;
    case 3:
      return std::nullopt;
    case 4:
      return 235;
    case 5:
      return 253;
    case 6:
      return 247;
    default:
      return 241;
  }
}

// ---------------------------------------------------------------------------------------------

const AnimalActorState& AnimalActors::state(std::uint64_t slot) const {
  // The slot indexes a fixed table, so a bad one is treated as a broken invariant here, while the
  // launching methods return an error for it.
  ZK_CHECK(slot < kAnimalActorSlots, "animal actor slot below 48");
  return (*table_)[slot];
}

// Null covers both an index past the end and a weapon whose entry is not marked present. Callers
// test it before they use the weapon, since the index in the state may be unset or stale.
const AnimalProfile* AnimalActors::profile(std::uint64_t weapon) const noexcept {
  if (weapon >= profiles_.size() || !profiles_[weapon].present) return nullptr;
  return &profiles_[weapon];
}

// Turns the stored power and the actor's present facing into a starting position and velocity. It
// changes nothing, so build_animal_launch can use it for a question and construct_on for a real
// launch. The position is read when the request is made, not when the release began.
std::expected<AnimalLaunchRequest, base::TextError> AnimalActors::launch_for(
    const AnimalActorState& s, std::uint64_t slot, std::int32_t launch_class) const {
  if (profile(s.weapon) == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
  if (launch_class == kStrikeCarrierClass) return std::unexpected(base::TextError(kStrikeCarrierNoPacket));
  const std::optional<AnimalActorView> view = world_->actor(slot);
  if (!view) return std::unexpected(vacant_slot_text());
  // A facing of zero counts as right, because the test is for negative values.
  const sim::FixedPair direction =
      sim::angle_direction(view->facing < 0 ? kLaunchAngleLeft : kLaunchAngleRight);
  // Power is widened to 64 bits because it is multiplied by a 16.16 direction before the shift.
  // With power 32768 and a direction component of 65536 the product is 2147483648, one more than
  // 32 bits can hold signed; the shift brings it back to 32768.
  const std::int64_t power = s.launch_power;
  AnimalLaunchRequest request;
  request.x = view->x;
  request.y = view->y;
  request.vx = static_cast<std::int32_t>(((power * direction.x) >> 16) * kLaunchSpeedFactor);
  // World y grows downward, so the direction's y is negated. It is widened first so that the
  // negation cannot overflow. The speed factor is applied after the shift, so the fraction the
  // shift drops is lost before scaling.
  request.vy = static_cast<std::int32_t>(((power * -std::int64_t{direction.y}) >> 16) * kLaunchSpeedFactor);
  request.bounce = launch_bounce_word(view->bounce);
  request.fuse_ms = launch_fuse_ms(view->fuse);
  return request;
}

std::expected<AnimalLaunchRequest, base::TextError> AnimalActors::build_animal_launch(
    std::uint64_t slot, std::int32_t launch_class) const {
  if (slot >= kAnimalActorSlots) return std::unexpected(vacant_slot_text());
  return launch_for((*table_)[slot], slot, launch_class);
}

// Builds one animal from the state given and leaves that state alone: the callers set the
// counters, power and class beforehand and store them afterwards. The order of the world calls
// matters, and the first failure stops the rest. The profile is looked up first so that a weapon
// without one fails before anything in the world is touched.
std::expected<void, base::TextError> AnimalActors::construct_on(const AnimalActorState& s,
                                                                std::uint64_t slot) {
  // The local variable hides the method of the same name even in its own initializer, so the call
  // needs this.
  const AnimalProfile* profile = this->profile(s.weapon);
  if (profile == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
  ZK_TRY(world_->stage_current_terrain());
  ZK_TRY(world_->flush_and_mark_used(slot));
  // The view is taken after the flush, so the team and member in the request are those the slot
  // holds once pending requests have been applied.
  const std::optional<AnimalActorView> view = world_->actor(slot);
  if (!view) return std::unexpected(vacant_slot_text());
  ZK_TRY(
      world_->push_detached_request(slot, {kWeaponUseRequest, view->team, view->member, profile->selector}));
  // The turn's retreat time is read here, before set_retreat_ms overwrites it below.
  const AnimalTurnFacts turn = world_->turn_facts(slot);
  // Just later animals of a paced herd are charged to the team here. The timed animals leave the
  // counter as it is, so they stay uncharged while it is 1; a command in step_normal_animal_actor
  // raises it to 2, and from then on the timed ones are charged as well.
  const bool later_animal = s.pending_animal != 0 && s.launch_counter > 1;
  if (later_animal) world_->consume_team_ammo(slot);
  ZK_TRY(world_->recover_actor(slot, engine::root_recovery_marker(profile->selector)));
  // A negative profile time asks for no retreat and drops the turn's time to 0; otherwise the
  // longer of the two stands. With 3000 in the turn, 5000 in the profile and a bonus of 7 seconds
  // the result is first 5000, then 7000. The bonus also lifts a time that a negative profile set
  // to 0.
  std::int32_t retreat = profile->retreat_ms < 0 ? 0 : std::max(turn.retreat_ms, profile->retreat_ms);
  if (turn.bonus) retreat = std::max(retreat, std::int32_t{turn.retreat_seconds} * 1000);
  world_->set_retreat_ms(retreat);
  // This goes out for a release that is not paced, and for a paced one while its launch counter is
  // still 1.
  if (s.pending_animal == 0 || s.launch_counter == 1) {
    ZK_TRY(world_->push_detached_request(slot, kAnimalReleaseRequest));
  }
  // The request is built from the state as it stands after the counters of this release.
  const AnimalLaunchRequest request = ZK_TRY(launch_for(s, slot, s.launch_class));
  return world_->construct_animal_root(slot, s.weapon, request);
}

std::expected<void, base::TextError> AnimalActors::construct_animal(std::uint64_t slot) {
  if (slot >= kAnimalActorSlots) return std::unexpected(vacant_slot_text());
  return construct_on((*table_)[slot], slot);
}

// Sets the counters for a new launch and builds its first animal. It works on the caller's copy,
// which is to be stored only if this succeeds. The class and profile tests come before the first
// change to the state.
std::expected<void, base::TextError> AnimalActors::launch_on(AnimalActorState& s, std::uint64_t slot,
                                                             std::int32_t percent,
                                                             std::int32_t launch_class) {
  if (launch_class == kStrikeCarrierClass)
    return std::unexpected(base::TextError(kStrikeCarrierDirectLaunch));
  const AnimalProfile* profile = this->profile(s.weapon);
  if (profile == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
  std::int32_t quantity = 1;
  if (releases_quantity(launch_class)) {
    // The quantity is tested just for classes that release several; for the others it is ignored
    // and one animal is launched.
    if (profile->quantity < 1) return std::unexpected(base::TextError(kAnimalQuantityNotPositive));
    quantity = profile->quantity;
  }
  s.launch_counter += 1;
  // The animal built below is already counted as released, so a quantity of 3 leaves two more to
  // come.
  s.released = 1;
  s.quantity = quantity;
  s.to_release = quantity;
  // Zero means that no pacing is wanted. A quantity of 1 gives zero as well, and step_on then
  // takes the path of a single animal.
  s.pending_count = releases_quantity(launch_class) && quantity > 1 ? quantity : 0;
  s.launch_class = launch_class;
  s.launch_power = power_from_percent(percent);
  return construct_on(s, slot);
}

// Puts the actor into the first tool mode; the launch itself happens in a later animal_actor_step.
// Occupancy is tested here because the mode change needs an actor.
std::expected<void, base::TextError> AnimalActors::begin_release(std::uint64_t slot, std::uint64_t weapon) {
  if (slot >= kAnimalActorSlots || !world_->actor(slot)) return std::unexpected(vacant_slot_text());
  if (profile(weapon) == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
  AnimalActorState s = (*table_)[slot];
  s.weapon = weapon;
  // The idle phase keeps step_on from taking the new mode for an interruption before it has set a
  // phase of its own.
  s.phase = AnimalPhase::kIdle;
  // With the countdown at zero the first step in this mode launches without waiting.
  s.hold_countdown = 0;
  // A new use counts its launches from the first; a paced release still running keeps its count.
  if (s.pending_animal == 0) s.launch_counter = 0;
  // The mode is started before the state is stored, so a refused start leaves the earlier
  // release's state in place.
  ZK_TRY(world_->start_mode(slot, MovementMode::kToolFirstStage, std::nullopt, 0));
  (*table_)[slot] = s;
  return {};
}

// Launches at once, without the tool modes and with the power and class the caller chose. The
// launch counter is raised but not reset, unlike in begin_release. A vacant slot is noticed inside
// construct_on.
std::expected<void, base::TextError> AnimalActors::launch_animal_weapon(std::uint64_t slot,
                                                                        std::uint64_t weapon,
                                                                        std::int32_t power_percent,
                                                                        std::int32_t launch_class) {
  if (slot >= kAnimalActorSlots) return std::unexpected(vacant_slot_text());
  AnimalActorState s = (*table_)[slot];
  s.weapon = weapon;
  ZK_TRY(launch_on(s, slot, power_percent, launch_class));
  (*table_)[slot] = s;
  return {};
}

// Advances the state by one tick according to the actor's mode as seen at the start of the tick.
// The view is a snapshot, so a branch that needs the mode after a launch reads the actor again.
std::expected<AnimalStepOutcome, base::TextError> AnimalActors::step_on(AnimalActorState& s,
                                                                        std::uint64_t slot,
                                                                        const AnimalActorView& view) {
  const auto mode = static_cast<std::uint32_t>(view.mode);
  if (static_cast<std::uint8_t>(s.phase) > 1 && mode != phase_mode(s.phase)) {
    // Another part of the engine took the actor out of its release: it lets go of the weapon, and
    // the phase is cleared so that the release is not detached again on every later tick.
    ZK_TRY(world_->detach(slot));
    // The idle phase is below the limit of the test above, so the next tick passes it whatever the
    // mode is.
    s.phase = AnimalPhase::kIdle;
    s.hold_countdown = 0;
    return AnimalStepOutcome::kDetached;
  }
  const AnimalProfile* profile = this->profile(s.weapon);
  switch (view.mode) {
    case MovementMode::kToolFirstStage: {
      s.phase = AnimalPhase::kTakingOut;
      // The decrement also runs on the tick that passes, leaving -1, which is why the countdown is
      // set back to 0 on the next line.
      if (s.hold_countdown-- > 0) return AnimalStepOutcome::kContinuing;
      s.hold_countdown = 0;
      if (profile == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
      ZK_TRY(launch_on(s, slot, profile->launch_percent, profile->launch_class));
      // Building the animal can change the actor's mode or empty the slot, so the old view no
      // longer holds.
      const std::optional<AnimalActorView> after = world_->actor(slot);
      if (!after) {
        // With the actor gone, the pending shot is still used up. Clearing the pending count and
        // phase leaves nothing for a later step to continue.
        world_->consume_pending_ammo(slot);
        s.phase = AnimalPhase::kIdle;
        s.hold_countdown = 0;
        s.pending_count = 0;
        return AnimalStepOutcome::kIdle;
      }
      // Starts the pacing of a herd whose first animal has just been built. launches_begun holds
      // the number of the next animal, hence 2: with a quantity of 3, steps at 2 and 3 build one
      // each, and at 4 the pacing ends with three animals in all.
      if (s.pending_count != 0 && releases_quantity(profile->launch_class)) {
        s.pending_animal = static_cast<std::uint32_t>(s.quantity);
        s.launches_begun = 2;
        s.release_countdown = kReleaseCountdown;
        s.pacing_state = kPacingReady;
      }
      // The hold pose starts only if the launch left the actor in the first stage; a mode set
      // meanwhile is not overwritten.
      if (after->mode == MovementMode::kToolFirstStage) {
        ZK_TRY(world_->start_mode(slot, MovementMode::kToolSecondStage, kHoldSprite, kHoldSpritePhase));
        s.phase = AnimalPhase::kHolding;
        s.hold_countdown = kHoldTicks;
      }
      return AnimalStepOutcome::kContinuing;
    }
    case MovementMode::kToolSecondStage: {
      s.phase = AnimalPhase::kHolding;
      // A countdown of 2 keeps the actor here for two ticks (2, then 1) and lets the third go on.
      if (s.hold_countdown-- > 0) return AnimalStepOutcome::kContinuing;
      s.hold_countdown = 0;
      // Without pacing the actor goes through the finishing pose. With a herd still coming it
      // returns to idle and is not detached: step_physical_animal_actor does that once the herd is
      // complete.
      if (s.pending_animal == 0) {
        if (profile == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
        const std::optional<std::uint32_t> sprite = release_sprite(profile->animation_class);
        if (!sprite) return std::unexpected(base::TextError(kFinishingProviderUnavailable));
        // If the actor already shows the wanted sprite, none is passed and the mode starts without
        // a provider item.
        const std::optional<std::uint32_t> selection =
            view.sprite == *sprite ? std::nullopt : std::optional<std::uint32_t>(*sprite);
        ZK_TRY(world_->start_mode(slot, MovementMode::kToolLastStage, selection, 0));
        s.phase = AnimalPhase::kReleasing;
        return AnimalStepOutcome::kContinuing;
      }
      s.phase = AnimalPhase::kIdle;
      ZK_TRY(world_->return_to_idle(slot, kReleaseIdlePose));
      return AnimalStepOutcome::kIdle;
    }
    case MovementMode::kToolLastStage: {
      // Each tick in this stage builds one animal until the wanted number is reached. With 1 of 3
      // released, two ticks build and the third returns to idle and detaches.
      if (s.released >= s.to_release) {
        ZK_TRY(world_->return_to_idle(slot, kReleaseIdlePose));
        ZK_TRY(world_->detach(slot));
        s.phase = AnimalPhase::kIdle;
        return AnimalStepOutcome::kDetached;
      }
      s.released += 1;
      ZK_TRY(construct_on(s, slot));
      return AnimalStepOutcome::kContinuing;
    }
    default:
      return AnimalStepOutcome::kIdle;
  }
}

// A slot that is out of range or vacant is an ordinary idle answer here, not an error, so a caller
// can run over slots without testing them first.
std::expected<AnimalStepOutcome, base::TextError> AnimalActors::animal_actor_step(std::uint64_t slot) {
  if (slot >= kAnimalActorSlots) return AnimalStepOutcome::kIdle;
  const std::optional<AnimalActorView> view = world_->actor(slot);
  if (!view) return AnimalStepOutcome::kIdle;
  AnimalActorState s = (*table_)[slot];
  const AnimalStepOutcome outcome = ZK_TRY(step_on(s, slot, *view));
  (*table_)[slot] = s;
  return outcome;
}

// Runs the timer of a paced herd and then looks at the settle flag. The result tells whether that
// flag was cleared, not whether an animal was built. Without a paced release it returns at once
// and leaves the flag alone.
std::expected<bool, base::TextError> AnimalActors::step_physical_animal_actor(std::uint64_t slot) {
  if (slot >= kAnimalActorSlots) return std::unexpected(vacant_slot_text());
  AnimalActorState s = (*table_)[slot];
  if (s.pending_animal == 0) return false;
  // The timer fires when one step or less remains. A countdown of three steps waits on two calls
  // and fires on the third.
  if (s.release_countdown > kReleaseCountdownStep) {
    s.release_countdown -= kReleaseCountdownStep;
  } else if (s.pending_count < s.launches_begun) {
    // The number of the next animal has passed the wanted count, so the herd is complete and the
    // actor lets go of the weapon.
    s.pending_animal = 0;
    s.launches_begun = 0;
    s.release_countdown = kReleaseCountdown;
    ZK_TRY(world_->detach(slot));
  } else {
    const AnimalProfile* profile = this->profile(s.weapon);
    if (profile == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
    // The paced animals belong to the use that began the release: the launch counter stays.
    s.release_countdown = kReleaseCountdown;
    // One animal is built here and counted as done, so the last tool stage would find nothing left
    // to release.
    s.released = 1;
    s.to_release = 1;
    s.launch_power = power_from_percent(profile->paced_percent);
    s.launch_class = profile->launch_class;
    // If this fails, the stored state keeps the old countdown and count, so the next call tries
    // the same animal again.
    ZK_TRY(construct_on(s, slot));
    s.launches_begun += 1;
  }
  bool cleared = false;
  // The flag goes only when nothing holds the actor: no animal lock, no mode that keeps it and no
  // lock word set. A slot left vacant by the step above keeps its flag.
  if (s.animal_lock == 0 && s.settle_flag != 0) {
    const std::optional<AnimalActorView> view = world_->actor(slot);
    if (view && !keeps_settle_flag(view->mode) && view->lock_words[0] == 0 && view->lock_words[1] == 0) {
      s.settle_flag = 0;
      cleared = true;
    }
  }
  (*table_)[slot] = s;
  return cleared;
}

// Lets a player's command send the next animal of a paced herd ahead of the timer. False tells the
// caller that the command is still unused, and deploy_animal then begins a new release.
std::expected<bool, base::TextError> AnimalActors::step_normal_animal_actor(std::uint64_t slot) {
  if (slot >= kAnimalActorSlots || !world_->actor(slot)) return std::unexpected(vacant_slot_text());
  AnimalActorState s = (*table_)[slot];
  s.release_marker = 0;
  const auto ready = [](const AnimalActorState& st) {
    return st.pending_animal != 0 && st.quantity != 0 && st.pacing_state == kPacingReady;
  };
  // A command that finds no paced release ready is not this step's and changes nothing.
  if (!ready(s)) return false;
  const AnimalProfile* profile = this->profile(s.weapon);
  if (profile == nullptr) return std::unexpected(base::TextError(kNoAnimalProfile));
  // The animal this command sends is one of the paced herd: it counts as a launch begun, so the
  // pacing still stops at the wanted number.
  s.released = 0;
  s.to_release = 1;
  s.launch_counter += 1;
  // Type 2 uses the paced power, type 1 a fixed gentle one, and other types start with no speed,
  // since launch_for multiplies by the power.
  if (profile->launch_type == 2) {
    s.launch_power = power_from_percent(profile->paced_percent);
  } else if (profile->launch_type == 1) {
    s.launch_power = kGentleLaunchPower;
  } else {
    s.launch_power = 0;
  }
  s.launch_class = profile->launch_class;
  ZK_TRY(construct_on(s, slot));
  s.launches_begun += 1;
  if (ready(s)) {
    // A nonzero lock keeps step_physical_animal_actor from clearing the settle flag. The countdown
    // starts afresh so that the timer does not send another animal right behind this one.
    s.animal_lock = s.pending_animal;
    s.pacing_state = kPacingReady;
    s.release_countdown = kReleaseCountdown;
  }
  if (s.detach_word == 1) ZK_TRY(world_->detach(slot));
  (*table_)[slot] = s;
  return true;
}

// The slot must be in range, occupied and hold a weapon with a profile; otherwise a check fails,
// as there is no error result. The launch class comes from the profile, so it can differ from one
// passed to launch_animal_weapon.
CurrentAnimalActor AnimalActors::current_animal_actor(std::uint64_t slot) const {
  ZK_CHECK(slot < kAnimalActorSlots, "animal actor slot below 48");
  const std::optional<AnimalActorView> view = world_->actor(slot);
  ZK_CHECK(view.has_value(), "animal actor of an occupied slot");
  const AnimalActorState& s = (*table_)[slot];
  const AnimalProfile* profile = this->profile(s.weapon);
  ZK_CHECK(profile != nullptr, "animal actor with a checked animal profile");
  return CurrentAnimalActor{view->x,
                            view->y,
                            view->facing,
                            s.launch_power,
                            profile->animation_class,
                            s.phase,
                            profile->launch_class};
}

}  // namespace zk::animal_host
