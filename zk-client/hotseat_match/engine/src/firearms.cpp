// Hand-held firearms in the engine. See the header for the rules.
#include "zk/engine/firearms.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/control_records.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/firearm_shots.h"
#include "zk/sim/movement.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::TextError;
using sim::MatchActorSlot;
using sim::MovementMode;

namespace {

constexpr std::int32_t fa_kFullAim = 65536;
constexpr std::int32_t fa_kMaxShots = 255;
// Delays between shots are in milliseconds and drop by this much per step. A delay of 250 ms is
// still at 10 after twelve steps and runs out on the thirteenth.
constexpr std::int32_t fa_kTickMs = 20;
constexpr std::int32_t fa_kShotgun = 9;
constexpr std::uint32_t fa_kShotgunRaiseSprite = 396;
constexpr std::int32_t fa_kShotgunRaiseTicks = 20;
constexpr std::uint32_t fa_kShotgunAimSprite = 393;
constexpr std::int32_t fa_kShotgunAimTicks = 24;
constexpr std::uint32_t fa_kHurtCueInterval = 24;
constexpr std::uint32_t fa_kHurtCueBase = 38;
constexpr std::int32_t fa_kContactFactorOne = 65536;
// The actor categories an impact hits, and the categories of the projectile table's bodies.
constexpr std::array<std::uint32_t, 5> fa_kHitCategories{9, 10, 13, 14, 23};

// Keeps the low 32 bits, so a result past the range wraps instead of being undefined: 2^31 becomes
// -2^31. Callers do their arithmetic in 64 bits and wrap once at the end.
std::int32_t fa_wrap(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

TextError fa_slot_text() {
  return session_text(actor_slot_error());
}

auto fa_session_text() {
  return [](const MovementSessionError& e) { return session_text(e); };
}

bool fa_hit_category(std::uint32_t category) noexcept {
  return std::ranges::find(fa_kHitCategories, category) != fa_kHitCategories.end();
}

// The category of projectile table entry `index` as firearms see it: present, not removed, and a
// weapon body only when it carries a mine.
std::optional<std::uint32_t> fa_entry_category(const ProjectileRecord& record) noexcept {
  if (record.vacant() || record.removed() != 0) return std::nullopt;
  // Sparks, debris and flames are stored with the world kind kNone, so shots pass over them unless
  // the record carries a mine.
  if (record.world.present == static_cast<std::int32_t>(WorldKind::kNone) &&
      record.mine.present == kAbsentPartTag)
    return std::nullopt;
  return sim::registry_body_category(record.world.present);
}

bool fa_current_actor(const sim::TurnRecord& turn, std::uint64_t slot) noexcept {
  if (turn.owner_present != 1 || turn.phase != sim::TurnPhase::Active) return false;
  // Owner numbers count from 1. A zero must be refused before the subtraction below, which would
  // otherwise give a meaningless slot.
  if (turn.owner_team == 0 || turn.owner_member == 0) return false;
  return static_cast<std::uint64_t>(turn.owner_team - 1) * 8 + (turn.owner_member - 1u) == slot;
}

bool fa_alive(const MatchActorSlot& s) noexcept {
  // An actor with no bound health record counts as not alive, whatever number the record holds.
  return s.health.bound == 1 && s.health.record.health > 0;
}

// The turn of the active actor ends when a contact interrupts it while it plays or retreats.
void fa_end_interrupted_turn(ActorContactContext& c, std::uint64_t slot) {
  sim::TurnRecord& turn = *c.turn;
  if (turn.owner_present != 1 || turn.owner_team == 0 || turn.owner_member == 0) return;
  // Someone else being hit does not end the turn; only a contact on the actor whose turn it is
  // goes further.
  if (static_cast<std::uint64_t>(turn.owner_team - 1) * 8 + (turn.owner_member - 1u) != slot) return;
  if (turn.phase != sim::TurnPhase::Active && turn.phase != sim::TurnPhase::Retreat) return;
  turn.phase = sim::TurnPhase::TurnOver;
  c.turn_words->shooting_acknowledgement = 0;
  c.turn_words->controls_ended = 0;
  // The retreat is cleared along with the phase, so an actor hit while retreating leaves no
  // remaining time behind.
  turn.retreat_ended = 0;
  turn.retreat_left_ms = 0;
}

// What apply_actor_contact changes outside the slot table and the journal, kept to be put back when
// the contact fails.
struct FaContactUndo {
  // apply_actor_contact fills this struct by position, so the order of the fields here must match
  // the list there.
  ActorBlastWords words{};
  ActorControls controls{};
  std::array<std::array<std::int32_t, kInventoryTeams>, kInventoryWeapons> ammo{};
  sim::TurnRecord turn{};
  TurnControlWords turn_words{};
  // Only the number of sparks is kept, not the records. That is enough because undoing a contact
  // cuts the list back to this length.
  std::size_t sparks = 0;
  sim::EngineRandomSet random{};
};

std::expected<bool, TextError> fa_contact(ActorContactContext& c, std::uint64_t slot,
                                          const ActorContact& contact) {
  SlotTable& slots = *c.actors->slots;
  ActorBlastWords& words = (*c.contact)[slot];
  // Each actor takes one contact until clear_contact_marks runs. The mark is set before the mode
  // is checked, so an actor whose mode rules out a contact is used up for this round too.
  if (words.contact_mark != 0) return false;
  words.contact_mark = 1;
  // Read before the hurt mode is entered, because the decision about the loop further down depends
  // on what the actor was doing when it was hit.
  const MovementMode mode_at_start = slots[slot].movement.mode;
  if (mode_at_start == MovementMode::kToolBodyHeld || mode_at_start == MovementMode::kDeath ||
      mode_at_start == MovementMode::kDrowning || mode_at_start == MovementMode::kDrowningPose)
    return false;

  // The push.
  {
    sim::MovementRecord& m = slots.edit(slot).movement;
    if (m.body_held == 0) {
      // The scale is a 16.16 factor: a push of 131072 at scale 32768, one half, adds 65536. The
      // product is formed in 64 bits, as it does not fit in 32.
      m.vx = fa_wrap(std::int64_t{m.vx} + ((std::int64_t{contact.push_x} * m.motion_scale) >> 16));
      m.vy = fa_wrap(std::int64_t{m.vy} + ((std::int64_t{contact.push_y} * m.motion_scale) >> 16));
    }
  }

  // The damage by contact kind.
  std::int32_t damage = contact.damage;
  switch (contact.kind) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 8:
      words.contact_stamp = c.tick_byte;
      break;
    case 2:
    case 7: {
      // Repeated contacts wear off, as the damage is divided by their number: 30 hurts for 30,
      // then 15, then 10. The test below keeps out the two divisions with no result, by zero and
      // the lowest integer by -1.
      const std::int32_t count = fa_wrap(std::int64_t{words.repeat_contacts} + 1);
      if (count == 0 || (damage == std::numeric_limits<std::int32_t>::min() && count == -1))
        return std::unexpected(TextError(kRepeatedContactDivisor));
      words.repeat_contacts = count;
      damage /= count;
      break;
    }
    case 1:
      words.contact_factor = fa_kContactFactorOne;
      break;
    default:
      break;
  }

  // The hurt cue, at most every 24 ticks.
  if (c.tick_counter - words.hurt_cue_tick > fa_kHurtCueInterval) {
    // A word is drawn only when a cue is due, and it picks one of the values 38, 39 and 40. It
    // comes from the play generator, so moving this draw shifts every later play draw.
    const std::uint32_t r = c.random->play.draw();
    ZK_TRY_WITH(append_slot_request(slots, slot, (r & 255u) % 3 + fa_kHurtCueBase), fa_session_text());
    words.hurt_cue_tick = c.tick_counter;
  }

  // Adds the damage as it arrived, before the division for repeats and before halving. A third
  // contact of 30 adds 30 here although health loses only 10.
  words.damage_total += static_cast<std::uint32_t>(contact.damage);

  // An actor with halved damage is not knocked out of what it is doing: it keeps its mode, its
  // weapon state and its turn, and only the damage below applies.
  if (words.damage_halving == 0) {
    // The current mode is closed before the hurt mode starts, since that step replaces the mode it
    // has to clean up after.
    ZK_TRY(finish_slot_exit_mode(*c.exit, slot));
    const MovementMode hurt = contact.kind == 1 ? MovementMode::kLandedSliding : MovementMode::kFastFall;
    ZK_TRY_WITH(advance_slot_movement(*c.actors, slot, c.view, hurt), fa_session_text());
    // A shot already fired is settled against the stock here. The weapon states are closed right
    // below, and fa_step does nothing for a finished firearm, so it would not get round to it
    // later.
    consume_pending_ammo(*c.inventory, slot);
    ActorControls& controls = c.inventory->actor_controls[slot];
    controls.shooting.remaining = 0;
    controls.shooting.phase = 0;
    controls.firearm.phase = kFirearmFinished;
    controls.firearm.remaining = 0;
    controls.firearm.repeat_remaining_ms = 0;
    controls.melee.phase = 5;
    controls.melee.remaining = 0;
    controls.terrain_tool.phase = 5;
    controls.terrain_tool.working = 0;
    // Measured before the hurt mode replaced it: a tool in use or leaving its tunnel keeps its loop.
    if (mode_at_start != MovementMode::kToolExit && mode_at_start != MovementMode::kToolInUse)
      controls.loop = 0;
    fa_end_interrupted_turn(c, slot);
  }

  if (damage != 0) {
    // Halving rounds so that a hit always costs something: 10 becomes 6 and 1 stays 1. The outer
    // test keeps a contact without damage from being raised to 1.
    if (words.damage_halving != 0) damage = damage / 2 + 1;
    if (!slot_holds_actor(slots, slot)) return std::unexpected(fa_slot_text());
    const sim::MovementRecord& m = slots[slot].movement;
    // The sparks follow the damage left after division and halving, not the figure the contact
    // came with.
    ZK_TRY(emit_blast_sparks(*c.sparks, *c.random, c.gravity, c.spark_option, m.x, m.y, contact.x, contact.y,
                             damage));
    ZK_TRY_WITH(damage_actor_health(slots, slot, damage, false), fa_session_text());
  }
  return true;
}

// The sim firearm's host over the engine. The marks are the caller's: firearm_world_step runs the
// shot in a transaction of the journal and the actor table, so the host's own marks are empty.
class FaShotHost final : public sim::FirearmHost {
 public:
  explicit FaShotHost(FirearmContext& context) : c_(context) {}
  std::uint64_t mark() override { return 0; }
  void rollback(std::uint64_t) override {}
  std::expected<void, TextError> rerun_prepared_movement(std::uint32_t slot) override {
    // Without a movement service there is nothing to run again, and the shot carries on as if it
    // had succeeded.
    if (c_.movement == nullptr) return {};
    return c_.movement->rerun_prepared_movement(slot);
  }
  std::optional<sim::FirearmBody> actor_body(std::uint32_t slot) const override {
    const MatchActorSlot& s = (*c_.contact.actors->slots)[slot];
    if (!s.occupied()) return std::nullopt;
    return sim::FirearmBody{s.movement.x, s.movement.y, s.movement.category};
  }
  std::uint32_t registry_entries() const override {
    // Counts every record, vacant ones included, so entry numbers stay equal to table indexes.
    // registry_body answers none for the gaps.
    return static_cast<std::uint32_t>(c_.projectiles->size());
  }
  std::optional<RegistryBody> registry_body(std::uint32_t entry) const override {
    // The shot only reads the bodies: through the const table the tick's undo copies none of them.
    const ProjectileTable& table = *c_.projectiles;
    if (entry >= table.size()) return std::nullopt;
    const ProjectileRecord& record = table[entry];
    if (!fa_entry_category(record)) return std::nullopt;
    return RegistryBody{record.body.x, record.body.y, record.world.present};
  }
  std::expected<bool, TextError> terrain_pixel(std::int32_t x, std::int32_t y) override {
    ZK_CHECK(c_.terrain != nullptr, "firearm context holds the current terrain copy");
    return sim::plane_bit_at(*c_.terrain, x, y);
  }
  std::expected<void, TextError> queue_falling_sprite(const sim::EffectSpriteRequest& request) override {
    ZK_CHECK(c_.sprites != nullptr, "firearm context holds the falling sprites");
    ZK_TRY_WITH(queue_fall_sprite(*c_.contact.journal, *c_.contact.actors, *c_.sprites, request),
                fa_session_text());
    return {};
  }
  std::expected<void, TextError> apply_firearm_shot(const sim::FirearmShotRecord& shot) override {
    // The way back from the simulation into this file: fire_firearm reports the shot here, and the
    // impact reaches actors through apply_actor_contact, all inside the transaction that
    // firearm_world_step opened.
    return apply_firearm_impact(c_, shot);
  }

 private:
  FirearmContext& c_;
};

// The shot of the volley's current number through the simulation core's firearm.
std::expected<void, TextError> fa_fire(FirearmContext& c, std::uint64_t slot,
                                       const weapons::FirearmGroup& profile, std::int32_t aim) {
  const FirearmState& state = c.contact.inventory->actor_controls[slot].firearm;
  const MatchActorSlot& shooter = (*c.contact.actors->slots)[slot];
  const std::int32_t facing = shooter.movement.facing;
  // A negative aim is outside the domain as well: the shot's angle takes the aim as unsigned.
  if (aim < 0 || aim > fa_kFullAim || (facing != 1 && facing != -1) || state.shots < 1 ||
      state.shots > static_cast<std::uint32_t>(fa_kMaxShots) || state.shot < 1 || state.shot > state.shots)
    return std::unexpected(TextError(kFirearmShotOutsideDomain));

  sim::FirearmConfig config;
  config.jitter_degrees = profile.trigger_spread;
  config.shots = profile.rays;
  config.spread_degrees = profile.ray_spread;
  config.hit_mask = profile.collision_mask;
  config.power = profile.impulse;
  config.damage = profile.damage;
  config.variation = profile.damage_variation;
  config.record_word = profile.effect;
  config.range = profile.range;

  sim::FirearmShotState shot;
  shot.actor = static_cast<std::uint32_t>(slot);
  shot.aim = static_cast<std::uint32_t>(aim);
  shot.facing = facing;
  shot.muzzle_x = shooter.movement.x;
  shot.muzzle_y = shooter.movement.y;
  // Shot 2 of a volley of 4 passes a scale of 2 and a divisor of 4, so the knock can depend on the
  // shot's place in the volley.
  shot.knock_scale = static_cast<std::int32_t>(state.shot);
  shot.knock_divisor = static_cast<std::int32_t>(state.shots);

  ActorControls& controls = c.contact.inventory->actor_controls[slot];
  FaShotHost host(c);
  sim::FirearmEngine engine;
  // The core gets the whole slot table to write to, not just the shooter's entry.
  engine.slots = &c.contact.actors->slots->edit_all();
  engine.random = c.contact.random;
  engine.host = &host;
  // This pointer and the two after it lead into the turn and the shooter's controls, so what the
  // core writes there takes effect at once, with no copying back afterwards.
  engine.after_shot_timer_ms = &c.contact.turn->retreat_ms;
  engine.fired_flag = &controls.shooting.ammo_pending;
  engine.use_flag = &controls.loop;
  engine.weapon_after_shot_ms = profile.retreat_ms;
  engine.after_shot_seconds = c.contact.turn->retreat_seconds;
  engine.gravity = c.contact.gravity;
  ZK_TRY_WITH(sim::fire_firearm(config, shot, engine, profile.id),
              [](const sim::FirearmError& e) { return TextError(e.message()); });
  return {};
}

std::expected<void, TextError> fa_enter(FirearmContext& c, std::uint64_t slot, MovementMode mode,
                                        bool reset_queue, std::span<const sim::ProviderEntry> items) {
  ZK_TRY_WITH(
      start_slot_movement_provider(*c.contact.actors->slots, slot, ProviderRequest{mode, reset_queue, items}),
      fa_session_text());
  return {};
}

std::expected<bool, TextError> fa_step(FirearmContext& c, std::uint64_t slot,
                                       const weapons::FirearmGroup& profile, std::int32_t aim,
                                       const FirearmSprites& sprites) {
  SlotTable& slots = *c.contact.actors->slots;
  ActorControls& controls = c.contact.inventory->actor_controls[slot];
  FirearmState& state = controls.firearm;

  // Requests left from earlier in the tick enter the journal before this step adds its own.
  ZK_TRY(flush_actor_requests_text(*c.contact.journal, *c.contact.actors));
  const bool current = fa_current_actor(*c.contact.turn, slot);

  // True on a single step of each raise: the countdown starts at 20 and is lowered further down,
  // so the next step already sees 19. That keeps the request from being sent twice.
  if (profile.id == fa_kShotgun && state.phase == kFirearmFiring &&
      slots[slot].movement.provider.current.sprite == fa_kShotgunRaiseSprite &&
      state.remaining == fa_kShotgunRaiseTicks) {
    MatchActorSlot& s = slots.edit(slot);
    if (!s.append_request(sim::kFirearmRequestKind, s.movement.team, kShotgunRaiseValue, 0))
      return std::unexpected(TextError(sim::FirearmError::request_capacity(slot).message()));
  }

  switch (state.phase) {
    case kFirearmFiring: {
      if (profile.id == fa_kShotgun &&
          slots[slot].movement.provider.current.sprite == fa_kShotgunRaiseSprite) {
        // The raise takes 20 steps of counting and one more to change the pose. The new sprite no
        // longer matches the test above, so later steps go on to the ordinary countdown, now
        // starting at 24.
        if (state.remaining == 0) {
          state.remaining = fa_kShotgunAimTicks;
          ZK_TRY(set_firearm_pose(c, slot, MovementMode::kToolFirstStage, fa_kShotgunAimSprite, aim));
        } else {
          --state.remaining;
        }
        return false;
      }
      // The value from before the decrement decides, so a countdown of 1 fires on the second step
      // and one of 24 on the twenty-fifth.
      const std::int32_t was = state.remaining;
      state.remaining = fa_wrap(std::int64_t{was} - 1);
      if (was != 0) return false;
      ZK_TRY(fa_fire(c, slot, profile, aim));
      if (!slot_holds_actor(slots, slot)) return std::unexpected(fa_slot_text());
      // The shot may have struck the shooter too. If its mode changed, the volley ends here, and
      // the hurt pose is not overwritten with a recoil pose.
      if (slots[slot].movement.mode == MovementMode::kToolFirstStage) {
        state.phase = kFirearmRecoil;
        state.remaining = sprites.recoil_ticks;
        ZK_TRY(set_firearm_pose(c, slot, MovementMode::kToolSecondStage, sprites.after_shot, aim));
      } else {
        state.phase = kFirearmFinished;
        state.remaining = 0;
        state.repeat_remaining_ms = 0;
      }
      return false;
    }
    case kFirearmRecoil: {
      // Counts like the firing phase: 2 recoil ticks last three steps, and 0 ends the recoil on
      // the first.
      const std::int32_t was = state.remaining;
      state.remaining = fa_wrap(std::int64_t{was} - 1);
      if (was != 0) return false;
      state.phase = kFirearmBetweenShots;
      const sim::ProviderEntry& pose = slots[slot].movement.provider.current;
      // If the closing sprite is already showing, only the mode changes and the queue is kept, so
      // the animation does not start over. Otherwise the sprite is set with the phase of the pose
      // on show.
      if (pose.sprite == sprites.recoil_end) {
        ZK_TRY(fa_enter(c, slot, MovementMode::kToolLastStage, false, {}));
      } else {
        ZK_TRY(set_firearm_pose(c, slot, MovementMode::kToolLastStage, sprites.recoil_end, pose.phase));
      }
      return false;
    }
    case kFirearmBetweenShots: {
      if (state.shot < state.shots) {
        state.repeat_remaining_ms = fa_wrap(std::int64_t{state.repeat_remaining_ms} - fa_kTickMs);
        if (state.repeat_remaining_ms > 0) return false;
        state.shot += 1;
        state.phase = kFirearmFiring;
        state.remaining = firearm_first_countdown(profile.id);
        // The delay is refilled as the shot starts, ready for the gap after it; the countdown
        // above has just brought it to zero or below.
        state.repeat_remaining_ms = profile.repeat_delay;
        ZK_TRY(set_firearm_pose(c, slot, MovementMode::kToolFirstStage, sprites.next_shot, aim));
        return false;
      }
      // Another volley is possible only while the actor's turn is still active and it has actions
      // left. The ready phase has no case in this switch, so this function then waits until
      // something else starts the volley.
      if (current && std::int64_t{state.actions_used} < profile.actions) {
        state.phase = kFirearmReady;
        ZK_TRY(set_firearm_pose(c, slot, MovementMode::kAiming, sprites.ready_again, aim));
        return false;
      }
      // The phase is closed before the idle pose is looked up and entered. This is the only path
      // that returns true, which tells the caller that the volley ran out and the actor went back
      // to idle.
      state.phase = kFirearmFinished;
      ZK_CHECK(c.modes != nullptr && c.modes->services != nullptr, "firearm context holds the actor modes");
      const IdlePose pose = ZK_TRY(c.modes->services->actor_idle_pose(slots[slot], slot));
      ZK_TRY(fa_enter(c, slot, MovementMode::kIdle, pose.reset_queue, pose.items));
      consume_pending_ammo(*c.contact.inventory, slot);
      return true;
    }
    default:
      return false;
  }
}

// Checked once at each public entry that takes a contact context, so the helpers behind them can
// follow these pointers without tests of their own.
void fa_check_contact_context(const ActorContactContext& c) {
  ZK_CHECK(c.actors != nullptr && c.actors->slots != nullptr && c.journal != nullptr &&
               c.inventory != nullptr && c.turn != nullptr && c.turn_words != nullptr &&
               c.contact != nullptr && c.exit != nullptr && c.sparks != nullptr && c.random != nullptr,
           "actor contact context holds its records");
}

}  // namespace

// Only the ids 9 to 12 have sprites. An empty answer is how firearm_world_step recognises a weapon
// it has no business pacing.
std::optional<FirearmSprites> firearm_sprites(std::int32_t id) noexcept {
  switch (id) {
    case 9:
      return FirearmSprites{396, 393, 399, 10, 393};
    case 10:
      return FirearmSprites{408, 408, 411, 2, 408};
    case 11:
      return FirearmSprites{381, 381, 384, 2, 381};
    case 12:
      return FirearmSprites{420, 420, 423, 0, 420};
    default:
      return std::nullopt;
  }
}

std::int32_t firearm_first_countdown(std::int32_t id) noexcept {
  // The shotgun's value covers its raise and has to equal the number fa_step compares against for
  // the raise request. The others fire on their second step.
  return id == fa_kShotgun ? fa_kShotgunRaiseTicks : 1;
}

void clear_contact_marks(ActorBlastWordTable& words) noexcept {
  // Opens every actor to a new contact. Until it runs, fa_contact turns away any actor it has
  // already marked.
  for (ActorBlastWords& w : words) w.contact_mark = 0;
}

std::expected<bool, TextError> apply_actor_contact(ActorContactContext& context, std::uint64_t slot,
                                                   const ActorContact& contact) {
  fa_check_contact_context(context);
  if (!slot_holds_actor(*context.actors->slots, slot)) return std::unexpected(fa_slot_text());
  // Taken before the transaction starts, because the transaction covers only the journal and the
  // actor table; everything listed here is put back by hand.
  FaContactUndo undo{(*context.contact)[slot], context.inventory->actor_controls[slot],
                     context.inventory->ammo,  *context.turn,
                     *context.turn_words,      context.sparks->records.size(),
                     *context.random};
  auto result = run_actor_transaction(*context.journal, *context.actors,
                                      [&]() { return fa_contact(context, slot, contact); });
  // Tests for an error, not for the answer. A contact that returned false is a success, so its
  // mark stays set.
  if (!result) {
    (*context.contact)[slot] = undo.words;
    context.inventory->actor_controls[slot] = undo.controls;
    context.inventory->ammo = undo.ammo;
    *context.turn = undo.turn;
    *context.turn_words = undo.turn_words;
    context.sparks->records.resize(undo.sparks);
    *context.random = undo.random;
  }
  return result;
}

std::int32_t firearm_impact_damage(std::int32_t reach, std::int32_t power, std::int32_t dx,
                                   std::int32_t dy) noexcept {
  // Twice the reach in whole pixels: 8 pixels are 524288 in 16.16, which gives 16. A reach below
  // 32768 would give 0 and a division by zero, hence the check.
  const auto twice_pixels = static_cast<std::int16_t>(static_cast<std::uint16_t>(reach >> 15));
  ZK_CHECK(twice_pixels != 0, "firearm impact reach of at least half a pixel");
  const std::int64_t distance = (std::int64_t{dx} + dy) >> 16;
  // Distance is the sum of both axes in pixels. Closer than 8 the damage is full, then it drops in
  // a step: with reach 8 and power 40, distance 7 gives 40, distance 8 gives 30 and distance 12
  // gives 20.
  const std::int64_t reduction = distance < 8 ? 0 : distance - 4;
  return fa_wrap((std::int64_t{twice_pixels} - reduction) * power / twice_pixels);
}

std::expected<void, TextError> apply_firearm_impact(FirearmContext& context,
                                                    const sim::FirearmShotRecord& impact) {
  ActorContactContext& c = context.contact;
  fa_check_contact_context(c);
  ZK_CHECK(context.fire != nullptr && context.projectiles != nullptr,
           "firearm context holds fire and bodies");

  // 1. The impact's fire.
  BlastNotice notice;
  notice.x = impact.impact.x;
  notice.y = impact.impact.y;
  // The shot's damage becomes the power of the blast and its power becomes the knock; the names
  // cross over here.
  notice.power = impact.damage;
  notice.knock = impact.power;
  ZK_TRY(construct_fire_children(
      *context.fire, FireChildRequest{FireChildRequest::ExplosionFire{impact.record_word, notice}}));

  const auto within = [&](std::int32_t x,
                          std::int32_t y) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
    // Widened to 64 bits first, since the difference of two 32-bit coordinates can overflow.
    const std::int64_t dx = std::llabs(std::int64_t{impact.impact.x} - x);
    const std::int64_t dy = std::llabs(std::int64_t{impact.impact.y} - y);
    // The reach is a square, tested on each axis, and its edge is outside. A radius of 0 reaches
    // nothing, so the damage formula is not called with it.
    if (dx >= impact.radius || dy >= impact.radius) return std::nullopt;
    return std::pair{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)};
  };
  const auto contact_of = [&](std::pair<std::int32_t, std::int32_t> d) {
    return ActorContact{
        impact.impact.x,     impact.impact.y,
        impact.knock_back.x, impact.knock_back.y,
        kFirearmContactKind, firearm_impact_damage(impact.radius, impact.damage, d.first, d.second)};
  };

  // 2.-6. The actors, then the projectile table in entity order (which is index order).
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    const MatchActorSlot& slot = (*c.actors->slots)[s];
    // Category and distance alone decide; the shooter is not left out, so it can be hit by its own
    // impact.
    if (!slot.occupied() || !fa_hit_category(slot.movement.category)) continue;
    const auto d = within(slot.movement.x, slot.movement.y);
    if (!d) continue;
    // Flushing before and after keeps the requests in order: what was waiting comes first, then
    // this contact's own, before the next body is touched.
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
    ZK_TRY(apply_actor_contact(c, s, contact_of(*d)));
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
  }
  // The records out of the impact's reach are only looked at, through the const table, so that the
  // tick's undo copies only the records the impact reaches.
  const ProjectileTable& records = *context.projectiles;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ProjectileRecord& record = records[i];
    const std::optional<std::uint32_t> category = fa_entry_category(record);
    if (!category || !fa_hit_category(*category)) continue;
    const auto d = within(record.body.x, record.body.y);
    if (!d) continue;
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
    ZK_CHECK(context.mines != nullptr, "firearm context holds the mine contact receiver");
    // Only now is the record opened for writing. The index is the same one the read-only pass
    // used, and the receiver is given it along with the record.
    ProjectileRecord& target = (*context.projectiles)[i];
    if (target.vacant()) return std::unexpected(TextError(kContactedMineUnregistered));
    ZK_TRY(context.mines->mine_contact_receiver(target, i, contact_of(*d)));
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
  }
  return {};
}

std::expected<void, TextError> set_firearm_pose(FirearmContext& context, std::uint64_t slot,
                                                MovementMode mode, std::uint32_t sprite, std::int32_t phase) {
  ZK_CHECK(context.modes != nullptr && context.modes->services != nullptr,
           "firearm context holds the actor modes");
  // The sprite is looked up before the slot is touched, so an unknown sprite leaves the actor's
  // pose as it was.
  const sim::ProviderEntry entry = ZK_TRY(context.modes->services->lookup_match_sprite(sprite, phase));
  SlotTable& slots = *context.contact.actors->slots;
  if (!slot_holds_actor(slots, slot)) return std::unexpected(fa_slot_text());
  // Replaces the queue with this single entry, so whatever animation was lined up is dropped.
  ZK_TRY_WITH(sim::start_movement_provider(slots.edit(slot), mode, true, std::span(&entry, 1)),
              [slot](sim::PreparedMovementError e) {
                return session_text(MovementSessionError::actor_slot(slot, std::move(e)));
              });
  return {};
}

std::expected<bool, TextError> firearm_world_step(FirearmContext& context, std::uint64_t slot,
                                                  const weapons::FirearmGroup& profile, std::int32_t aim) {
  ActorContactContext& c = context.contact;
  fa_check_contact_context(c);
  if (!slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(fa_slot_text());
  const std::optional<FirearmSprites> sprites = firearm_sprites(profile.id);
  if (!sprites) return false;  // no firearm profile: nothing to pace

  const MatchActorSlot& s = (*c.actors->slots)[slot];
  ActorControls& controls = c.inventory->actor_controls[slot];
  FirearmState& state = controls.firearm;
  const MovementMode mode = s.movement.mode;
  // Relies on the order of the mode values: everything from aiming to the last tool stage must lie
  // together, with no other mode between. An actor outside that range, or dead, cannot go on
  // firing.
  if (mode < MovementMode::kAiming || mode > MovementMode::kToolLastStage || !fa_alive(s)) {
    // Only a volley under way is broken off. A ready or finished firearm is left as it is, so its
    // ammunition is not settled again on each later step.
    if (state.phase == kFirearmFiring || state.phase == kFirearmRecoil ||
        state.phase == kFirearmBetweenShots) {
      consume_pending_ammo(*c.inventory, slot);
      state.phase = kFirearmFinished;
      state.remaining = 0;
      state.repeat_remaining_ms = 0;
      controls.loop = 0;
    }
    return false;
  }
  // The whole step is one transaction, so an error in the middle of a shot takes back its journal
  // entries and actor changes together.
  return run_actor_transaction(*c.journal, *c.actors,
                               [&]() { return fa_step(context, slot, profile, aim, *sprites); });
}

}  // namespace zk::engine
