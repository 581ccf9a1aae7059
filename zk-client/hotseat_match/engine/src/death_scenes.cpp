#include "zk/engine/death_scenes.h"

#include <span>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/health.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_entry.h"
#include "zk/sim/movement_tick.h"
#include "zk/sim/passive_movement.h"
#include "zk/sim/random.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

namespace {

using base::Fixed;
using base::operator""_fx;
using sim::MatchActorSlot;
using sim::MovementMode;
using sim::PreparedMovementError;

// The damage display: 917 per tick reaches one full phase in 72 ticks.
constexpr std::uint32_t kDamageDisplayStep = 917;
constexpr std::uint32_t kDamageDisplayEnd = 65536;

// A drowning actor gives off a bubble every fourth tick, 3 pixels ahead and 5 above its position.
constexpr std::int32_t kBubbleStep = (0.25_fx).raw();
constexpr std::int32_t kBubbleWhole = (1.0_fx).raw();
constexpr Fixed kBubbleAhead = 3.0_fx;
constexpr Fixed kBubbleAbove = 5.0_fx;

// An idle actor fidgets only near the end of its idle animation's cycle.
constexpr std::int32_t kFidgetPhase = (0.9_fx).raw();  // 58982
constexpr std::uint32_t kFidgetOverrideBound = 26;
constexpr std::uint32_t kFidgetOverrideLow = 78;
constexpr std::uint32_t kFidgetOverrideHigh = 63;
constexpr std::uint32_t kFidgetCountdownBase = 200;
constexpr std::uint32_t kFidgetCountdownSpread = 100;

// The draw's bits 8 to 23 choose the fidget by the first bound they are below.
struct FidgetBound {
  std::uint32_t below = 0;
  std::uint32_t sprite = 0;
};
constexpr std::array<FidgetBound, 12> kFidgetBounds{{{10082, 48},
                                                     {14115, 51},
                                                     {24197, 54},
                                                     {28230, 57},
                                                     {32263, 60},
                                                     {38313, 66},
                                                     {48395, 69},
                                                     {52428, 72},
                                                     {58478, 75},
                                                     {62511, 81},
                                                     {63519, 84},
                                                     {64527, 87}}};
constexpr std::uint32_t kFidgetLast = 90;

// The settle-first flag: a tumbet in the air falling at 8 pixels per tick or more.
constexpr std::int32_t kSettleFirstSpeed = (8.0_fx).raw();

// The ordinary death: its start cue (6 or 33, by bit 16 of a draw), the five cues of the animation
// with the phases that reach them, and the phase past which it has finished.
constexpr std::uint32_t kDeathStartCueSet = 6;
constexpr std::uint32_t kDeathStartCueClear = 33;
constexpr std::uint32_t kDeathStartCueBit = 1u << 16;
constexpr std::int32_t kDeathFinishedAbove = 65535;

struct DeathCue {
  std::int32_t phase = 0;
  bool inclusive = false;  // reached at the phase itself, or only above it
  std::uint32_t cue = 0;
};
constexpr std::array<DeathCue, kDeathCueStages> kDeathCues{
    {{5397, true, 6}, {19274, false, 7}, {27755, false, 8}, {47801, false, 9}, {59367, true, 10}}};

constexpr std::uint8_t kNoIdleWeaponClassFirst = 45;  // Skip Go, Surrender and Nuclear Bomb
constexpr std::uint8_t kNoIdleWeaponClassLast = 47;
constexpr std::uint8_t kIdleWeaponByte = 2;

constexpr std::uint32_t kDeathFirstTeam = 1;
constexpr std::uint32_t kDeathLastTeam = 6;

[[nodiscard]] std::uint32_t death_mode_number(MovementMode mode) noexcept {
  return sim::mode_code(mode);
}

[[nodiscard]] bool death_mode_between(MovementMode mode, MovementMode first, MovementMode last) noexcept {
  return death_mode_number(mode) >= death_mode_number(first) &&
         death_mode_number(mode) <= death_mode_number(last);
}

[[nodiscard]] bool death_slot_usable(const ActorTable& actors, std::uint64_t slot) noexcept {
  ZK_CHECK(actors.slots != nullptr, "death scenes hold the actor table");
  return slot_holds_actor(*actors.slots, slot);
}

// The mark a scene opens on the actor table before it works on its actor's slot in place: taken
// back unless the scene keeps it, so that a failed scene leaves the table as it found it. In place
// rather than on a copy written back: a slot is large, and the mark copies it once where a copy and
// its write-back copy it twice. Inside the actor step, whose own mark takes a failed scene back with
// the failed step, no mark is opened and the slot is not copied at all.
class DeathSceneSlotMark {
 public:
  DeathSceneSlotMark(SlotTable& table, const DeathStepContext& context)
      : table_(table), open_(!context.slot_undo_by_step) {
    if (open_) mark_ = table.mark();
  }
  DeathSceneSlotMark(const DeathSceneSlotMark&) = delete;
  DeathSceneSlotMark& operator=(const DeathSceneSlotMark&) = delete;
  ~DeathSceneSlotMark() {
    if (open_) table_.rollback(mark_);
  }
  void keep() {
    if (open_) table_.keep(mark_);
    open_ = false;
  }

 private:
  SlotTable& table_;
  SlotTable::Mark mark_{};
  bool open_ = true;
};

[[nodiscard]] MovementSessionError death_request_capacity_error(std::uint64_t slot) {
  return MovementSessionError::actor_slot(
      slot, PreparedMovementError::walking_service(sim::PreparedServiceError::request_capacity()));
}

[[nodiscard]] auto death_slot_failure(std::uint64_t slot) {
  return [slot](PreparedMovementError e) { return MovementSessionError::actor_slot(slot, std::move(e)); };
}

[[nodiscard]] bool team_surrendered(const DeathStepContext& context, std::uint32_t team) {
  ZK_CHECK(context.inventory != nullptr, "death scenes hold the inventory");
  return context.inventory->surrendered[team - 1] != 0;
}

[[nodiscard]] bool death_team_valid(std::uint32_t team) noexcept {
  return team >= kDeathFirstTeam && team <= kDeathLastTeam;
}

// The damage display phase of a bound tumbet whose damage is being shown.
void advance_damage_display(MatchActorSlot& s) noexcept {
  if (s.health.bound != 1 || s.health.record.acknowledged == 0) return;
  sim::TumbetHealth& h = s.health.record;
  h.acknowledge_progress += kDamageDisplayStep;
  if (h.acknowledge_progress >= kDamageDisplayEnd) {
    h.acknowledge_progress = 0;
    h.acknowledged = 0;
  }
}

// The bubbles of a drowning actor; `accumulator` is the actor's fraction of the next bubble.
std::expected<void, MovementSessionError> emit_drowning_bubbles(DeathStepContext& context,
                                                                const MatchActorSlot& s,
                                                                sim::EngineRandomSet& random,
                                                                std::int32_t& accumulator) {
  accumulator += kBubbleStep;
  while (accumulator >= kBubbleWhole) {
    const std::uint32_t draw = random.effects.draw();
    const Fixed ahead = kBubbleAhead * s.movement.facing;
    sim::NormalSceneEffect bubble;
    bubble.x = Fixed::from_raw(s.movement.x) + ahead;
    bubble.y = Fixed::from_raw(s.movement.y) - kBubbleAbove;
    bubble.velocity = std::pair{ahead, Fixed{}};
    bubble.kind = (draw & 3u) + 1;
    auto emitted = context.services->emit_normal_scene_effect(context.world_height, bubble);
    if (!emitted) {
      ZK_CHECK(context.last_failure != nullptr, "death scenes hold the last failure text");
      *context.last_failure = std::move(emitted).error().message();
      return std::unexpected(MovementSessionError::invalid(kDrowningEmissionText));
    }
    accumulator -= kBubbleWhole;
  }
  return {};
}

// The return pose after a fidget.
[[nodiscard]] std::uint32_t fidget_return_sprite(const MatchActorSlot& s, bool surrendered) noexcept {
  if (surrendered) return kSpriteIdleSurrendered;
  if (s.health.bound != 1 || s.health.record.health < sim::kWeakHealth) return sim::kSpriteIdleWeak;
  return sim::kSpriteIdle;
}

// Queues the sprite as provider metadata of the slot copy.
std::expected<void, MovementSessionError> append_fidget_sprite(DeathStepContext& context, MatchActorSlot& s,
                                                               std::uint64_t slot, std::uint32_t sprite) {
  auto entry = context.services->lookup_match_sprite(sprite, 0);
  if (!entry) return std::unexpected(MovementSessionError::invalid(kFidgetResourceText));
  ZK_TRY_WITH(sim::append_provider_metadata(s, *entry), death_slot_failure(slot));
  return {};
}

// What the idle fidget changes besides the slot copy and the random words.
struct FidgetWords {
  std::uint32_t countdown = 0;
  std::uint32_t override_word = 0;
};

// One tick of the idle fidget, then `then` (the rest of the caller's step, which returns a
// std::expected<bool, MovementSessionError>), whose result is the result. The retirement of the
// actor's identity goes into the journal and is taken back when `then` fails: the journal mark is
// opened just before the retirement, the only part of the fidget that changes the journal, so that
// it holds the journal as the fidget found it, and a fidget that retires nothing (most ticks) opens
// no mark at all.
template <typename Then>
std::expected<bool, MovementSessionError> step_idle_fidget_then(DeathStepContext& context, MatchActorSlot& s,
                                                                std::uint64_t slot,
                                                                sim::EngineRandomSet& random,
                                                                bool surrendered, FidgetWords& words,
                                                                Then&& then) {
  const sim::MovementRecord& m = s.movement;
  if (m.provider.current.sprite != sim::kSpriteIdle || m.fall_block != 0 || s.context.activation_word != 0 ||
      m.mode != MovementMode::kIdle) {
    return then();
  }
  if (words.countdown > 0) {
    --words.countdown;
    return then();
  }
  if (m.provider.current.phase <= kFidgetPhase) return then();
  // The fidget and its return pose wait behind the playing pose. A pose whose last tenth outlasts
  // the countdown fidgets again before the first fidget has played, and the queue would fill up
  // until the tick failed and stopped the match: without room for both entries the fidget waits
  // (the countdown stays at 0) until the queue has played on.
  const std::size_t waiting =
      (std::size_t{m.provider.queue_write} + sim::kProviderQueueSlots - m.provider.queue_read) %
      sim::kProviderQueueSlots;
  if (waiting + 2 >= sim::kProviderQueueSlots) return then();

  const std::uint32_t first = random.play.draw();
  std::uint32_t sprite = 0;
  if (words.override_word != 0) {
    sprite = words.override_word < kFidgetOverrideBound ? kFidgetOverrideLow : kFidgetOverrideHigh;
    words.override_word = 0;
  } else {
    sprite = fidget_sprite_for(random.play.draw());
  }
  const std::uint32_t back = fidget_return_sprite(s, surrendered);
  ZK_TRY(append_fidget_sprite(context, s, slot, sprite));
  ZK_TRY(append_fidget_sprite(context, s, slot, back));

  ZK_CHECK(context.journal != nullptr && context.retirement != nullptr,
           "death scenes hold the journal and the identity retirement");
  std::uint64_t position = 0;
  const auto found =
      find_actor_identity(position, static_cast<std::uint8_t>(slot), context.journal->registry);
  if (!found) return std::unexpected(MovementSessionError::invalid(kFidgetRankText));
  RequestJournal::Mark journal_mark = context.journal->mark();
  if (!context.retirement->retire_physical_identity(*context.journal, found->entry)) {
    context.journal->rollback(std::move(journal_mark));
    return std::unexpected(MovementSessionError::invalid(kFidgetRankText));
  }
  words.countdown = (first & 0xFFFFu) % kFidgetCountdownSpread + kFidgetCountdownBase;
  auto result = then();
  if (result) {
    context.journal->keep(journal_mark);
  } else {
    context.journal->rollback(std::move(journal_mark));
  }
  return result;
}

// The movement of the prefix: with normal mobility, the animation and health effects of a tumbet in
// a walking mode (the mobility entry comes later); otherwise the passive movement step. Returns the
// settle-first flag.
std::expected<bool, MovementSessionError> prefix_movement(const DeathStepContext& context, MatchActorSlot& s,
                                                          std::uint64_t slot) {
  const MovementMode mode = s.movement.mode;
  if (context.normal_mobility && death_mode_number(mode) < death_mode_number(MovementMode::kReserved127)) {
    sim::MovementRecord m = s.movement;
    if (!death_mode_between(mode, MovementMode::kIdle, MovementMode::kFlyingAfterImpact)) {
      sim::WalkingMovementError walking;
      walking.cause = sim::WalkingMovementError::Cause::UnsupportedMode;
      walking.value = death_mode_number(mode);
      return std::unexpected(MovementSessionError::actor_slot(
          slot, PreparedMovementError::with(PreparedMovementError::Cause::Walking, walking)));
    }
    ZK_TRY_WITH(sim::advance_provider_phase(m.provider, sim::kProviderTickStep),
                [slot](const sim::ProviderError& e) {
                  return MovementSessionError::actor_slot(slot, PreparedMovementError::of_provider(e));
                });
    if (s.health.bound == 1) {
      ZK_TRY_WITH(sim::step_health_effects(m, s.health.record, s, false),
                  [slot](const sim::PreparedServiceError& e) {
                    return MovementSessionError::actor_slot(slot, PreparedMovementError::walking_service(e));
                  });
    }
    const bool airborne = mode == MovementMode::kToolFlagCleared || mode == MovementMode::kJumpInAir ||
                          mode == MovementMode::kFalling || mode == MovementMode::kLandedSliding;
    if (airborne) m.context_flag = static_cast<std::int32_t>(s.context_byte);
    s.movement = m;
    return airborne && m.vy >= kSettleFirstSpeed;
  }
  ZK_CHECK(context.view != nullptr, "death scenes hold the movement context");
  sim::MovementContext movement;
  movement.slot = &s;
  movement.view = *context.view;
  movement.capture(s.movement);
  ZK_TRY_WITH(sim::passive_movement_step(s, movement, &sim::tick_tumbet_movement), death_slot_failure(slot));
  return false;
}

void check_death_context(const DeathStepContext& context) {
  ZK_CHECK(context.services != nullptr && context.death != nullptr && context.random != nullptr &&
               context.view != nullptr,
           "death scenes hold their services, death record, random words and movement context");
}

// Queues one death cue on the slot copy; a full request list fails as the movement operations' do.
std::expected<void, MovementSessionError> queue_death_cue(MatchActorSlot& s, std::uint64_t slot,
                                                          std::uint32_t cue, std::uint32_t value) {
  if (!s.append_request(kDeathCueKind, cue, kDeathCueChannel, value)) {
    return std::unexpected(death_request_capacity_error(slot));
  }
  return {};
}

}  // namespace

bool passes_idle_weapon_test(const IdleWeaponEntry& entry) noexcept {
  if (entry.weapon_class >= kNoIdleWeaponClassFirst && entry.weapon_class <= kNoIdleWeaponClassLast)
    return false;
  for (const std::uint32_t link : entry.links) {
    if (link != 0) return false;
  }
  return entry.release == kIdleWeaponByte &&
         (entry.firing[0] == kIdleWeaponByte || entry.firing[1] == kIdleWeaponByte);
}

std::optional<std::uint32_t> death_cue_due(std::uint64_t stage, std::int32_t phase) noexcept {
  if (stage >= kDeathCueStages) return std::nullopt;
  const DeathCue& cue = kDeathCues[stage];
  const bool reached = cue.inclusive ? phase >= cue.phase : phase > cue.phase;
  if (!reached) return std::nullopt;
  return cue.cue;
}

std::uint32_t fidget_sprite_for(std::uint32_t selector) noexcept {
  const std::uint32_t x = (selector >> 8) & 0xFFFFu;
  for (const FidgetBound& bound : kFidgetBounds) {
    if (x < bound.below) return bound.sprite;
  }
  return kFidgetLast;
}

std::expected<void, MovementSessionError> actor_prefix_step(ActorTable& actors, std::uint64_t slot,
                                                            DeathStepContext& context) {
  if (!death_slot_usable(actors, slot)) return std::unexpected(actor_slot_error());
  check_death_context(context);
  DeathSceneSlotMark slot_mark(*actors.slots, context);
  MatchActorSlot& s = actors.slots->edit(slot);
  sim::EngineRandomSet random = *context.random;

  // 1. Team identity.
  const std::uint32_t team = s.movement.team;
  if (!death_team_valid(team)) return std::unexpected(MovementSessionError::invalid(kTeamIdentityText));
  const bool surrendered = team_surrendered(context, team);

  // 2. Damage display.
  advance_damage_display(s);

  // 3. Drowning bubbles.
  std::int32_t accumulator = context.death->bubble_accumulators[slot];
  if (s.movement.mode == MovementMode::kDrowning || s.movement.mode == MovementMode::kDrowningPose) {
    ZK_TRY(emit_drowning_bubbles(context, s, random, accumulator));
  }

  // 4. Pending camera region. It is recorded with the actor as it is now, but only once the step
  // has succeeded: the steps below never reach the camera record, so recording it at the write-back
  // from the words kept here leaves the record as recording it now would.
  ZK_CHECK(context.camera_regions != nullptr && context.camera_bounds != nullptr,
           "death scenes hold the camera region record");
  const std::uint64_t pending = std::uint64_t{1} << slot;
  const bool camera_pending = (context.camera_regions->pending_mask & pending) != 0;
  const CameraMotion camera_motion_now = camera_motion(s.movement);

  // 5. Idle fidget, and 6. movement pre-check. The fidget's identity retirement is journaled under a
  // mark, taken back if step 6 fails.
  ZK_CHECK(context.fidget != nullptr, "death scenes hold the fidget words");
  FidgetWords fidget{context.fidget->countdown[slot], context.fidget->override_word[slot]};
  const auto pre_check = [&] { return prefix_movement(context, s, slot); };
  std::expected<bool, MovementSessionError> settle = false;
  if (context.services->fidget_sprites_prepared()) {
    ZK_CHECK(context.journal != nullptr, "death scenes hold the journal");
    settle = step_idle_fidget_then(context, s, slot, random, surrendered, fidget, pre_check);
  } else {
    settle = pre_check();
  }
  if (!settle) return std::unexpected(std::move(settle).error());

  // 7. Surrender hold.
  ZK_CHECK(context.surrender_hold != nullptr, "death scenes hold the surrender-hold marks");
  const MovementMode mode = s.movement.mode;
  const bool holding = death_mode_between(mode, MovementMode::kToolHolding, MovementMode::kToolExit) ||
                       mode == MovementMode::kToolPose;
  if (!holding) (*context.surrender_hold)[slot] = 0;

  // 8. Write back.
  slot_mark.keep();
  *context.random = random;
  context.death->bubble_accumulators[slot] = accumulator;
  if (camera_pending) {
    context.camera_regions->pending_mask &= ~pending;
    record_camera_region(*context.camera_regions, context.team_count, context.team_table, camera_motion_now,
                         *context.camera_bounds);
  }
  context.fidget->countdown[slot] = fidget.countdown;
  context.fidget->override_word[slot] = fidget.override_word;
  context.settle_first = *settle;
  return {};
}

std::expected<bool, MovementSessionError> actor_ordinary_death(ActorTable& actors, std::uint64_t slot,
                                                               DeathStepContext& context) {
  if (!death_slot_usable(actors, slot)) return std::unexpected(actor_slot_error());
  check_death_context(context);
  DeathSceneSlotMark slot_mark(*actors.slots, context);
  MatchActorSlot& s = actors.slots->edit(slot);
  sim::EngineRandomSet random = *context.random;
  TickDeath& death = *context.death;
  const MovementMode mode = s.movement.mode;

  // 1. A requested death starts once the actor is idle.
  if (death.requested == slot && mode == MovementMode::kIdle) {
    auto entry = context.services->lookup_match_sprite(kSpriteOrdinaryDeath, 0);
    if (!entry) return std::unexpected(MovementSessionError::invalid(kDeathSpriteText));
    // The queue is emptied so that the death animation is the next to play: the animation step
    // below expects sprite 14 as soon as it plays.
    ZK_TRY_WITH(sim::start_movement_provider(s, MovementMode::kDeath, true, std::span(&*entry, 1)),
                death_slot_failure(slot));
    const std::uint32_t draw = random.play.draw();
    const std::uint32_t cue = (draw & kDeathStartCueBit) != 0 ? kDeathStartCueSet : kDeathStartCueClear;
    ZK_TRY(queue_death_cue(s, slot, cue, 1));
    slot_mark.keep();
    *context.random = random;
    death.requested.reset();
    death.animation = DeathAnimation{static_cast<std::uint8_t>(slot), 0};
    return false;
  }

  // The death animation: its cues by the phase reached, then its end.
  if (mode == MovementMode::kDeath) {
    if (!death.animation || death.animation->slot != slot) {
      return std::unexpected(MovementSessionError::invalid(kDeathOwnerText));
    }
    if (s.movement.provider.current.sprite != kSpriteOrdinaryDeath) {
      return std::unexpected(MovementSessionError::invalid(kDeathProviderText));
    }
    const std::int32_t phase = s.movement.provider.current.phase;
    std::uint64_t stage = death.animation->cue_state;
    while (const auto cue = death_cue_due(stage, phase)) {
      ZK_TRY(queue_death_cue(s, slot, *cue, 0));
      ++stage;
    }
    slot_mark.keep();
    *context.random = random;
    death.animation->cue_state = static_cast<std::uint32_t>(stage);
    if (phase > kDeathFinishedAbove) death.finished = static_cast<std::uint8_t>(slot);
    return false;
  }

  // 2. An idle actor of a surrendered team.
  const std::uint32_t team = s.movement.team;
  bool lives_on = false;
  if (mode == MovementMode::kIdle && death_team_valid(team) && team_surrendered(context, team)) {
    if (context.normal_mobility) {
      ZK_TRY(enter_normal_mobility_on_copy(slot, s, *context.view, context.settle_first));
    }
    if (s.movement.mode == MovementMode::kIdle) ZK_TRY(context.services->resolve_idle_pose(s, slot));
    ZK_TRY(tick_movement_with_candidate(context, slot, s, random));
  } else {
    // 3. Every other actor: its idle pose, then its weapon step or its movement tick.
    ZK_TRY(context.services->resolve_idle_pose(s, slot));
    ZK_CHECK(context.weapon_use_mark != nullptr, "death scenes hold the weapon-use marks");
    if ((*context.weapon_use_mark)[slot] != 0) {
      if (!context.normal_mobility && context.selected_weapon != nullptr &&
          passes_idle_weapon_test(*context.selected_weapon)) {
        ZK_TRY(context.services->step_idle_weapon(slot, s, *context.view, random));
      }
      lives_on = true;
    } else {
      if (context.normal_mobility) {
        ZK_TRY(enter_normal_mobility_on_copy(slot, s, *context.view, context.settle_first));
      }
      ZK_TRY(tick_movement_with_candidate(context, slot, s, random));
    }
  }

  // 4. Write back.
  slot_mark.keep();
  *context.random = random;
  return lives_on;
}

std::expected<void, MovementSessionError> enter_normal_mobility_on_copy(std::uint64_t slot_number,
                                                                        MatchActorSlot& slot,
                                                                        const sim::MoverCollisionView& view,
                                                                        bool settle_first) {
  // The slot is the caller's working slot: a failure leaves it as the entry left it, for the caller
  // to drop or take back.
  const bool released =
      ZK_TRY_WITH(sim::enter_normal_mobility(slot, view, settle_first), death_slot_failure(slot_number));
  // A tumbet with an entry tail cannot walk off (the fall's entry refuses it), so the handle and
  // its motion latch are all a release has to clear.
  if (released) {
    slot.movement.entry_word = 0;
    slot.movement.entry_value = 0;
  }
  return {};
}

std::expected<void, MovementSessionError> enter_slot_normal_mobility(ActorTable& actors, std::uint64_t slot,
                                                                     const sim::MoverCollisionView& view,
                                                                     bool settle_first) {
  if (!death_slot_usable(actors, slot)) return std::unexpected(actor_slot_error());
  MatchActorSlot s = (*actors.slots)[slot];
  ZK_TRY(enter_normal_mobility_on_copy(slot, s, view, settle_first));
  actors.slots->store(slot, s);
  return {};
}

std::expected<void, MovementSessionError> tick_movement_with_candidate(DeathStepContext& context,
                                                                       std::uint64_t slot_number,
                                                                       MatchActorSlot& slot,
                                                                       sim::EngineRandomSet& random) {
  ZK_CHECK(context.camera_candidates != nullptr && slot_number < sim::kActorSlots,
           "death scenes hold the camera candidates");
  // The slot and the random words are the caller's working records: a failure leaves them as the
  // movement tick left them, for the caller to drop or take back.
  ZK_TRY_WITH(context.services->tick_tumbet_movement(slot_number, slot, *context.view, random),
              death_slot_failure(slot_number));
  context.camera_candidates->set(slot_number, slot);
  return {};
}

std::expected<void, MovementSessionError> run_slot_idle_weapon_step(ActorTable& actors, std::uint64_t slot,
                                                                    DeathStepContext& context) {
  if (!death_slot_usable(actors, slot)) return std::unexpected(actor_slot_error());
  check_death_context(context);
  MatchActorSlot s = (*actors.slots)[slot];
  sim::EngineRandomSet random = *context.random;
  ZK_TRY(context.services->step_idle_weapon(slot, s, *context.view, random));
  actors.slots->store(slot, s);
  *context.random = random;
  return {};
}

}  // namespace zk::engine
