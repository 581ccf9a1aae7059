// Firearm shots and the airborne deployment of a placed explosive. See the header for the rules.
#include "zk/sim/firearm_shots.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/random.h"

namespace zk::sim {

namespace {

// Two's-complement wrapping of a wide intermediate back into a 32-bit word.
constexpr std::int32_t firearm_wrap(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// (a * b) >> 16 on the exact 64-bit product.
constexpr std::int32_t firearm_mul_shift(std::int64_t a, std::int64_t b) noexcept {
  return firearm_wrap((a * b) >> 16);
}

// The division by 360 by its reciprocal, as the melee angles convert degrees: the high half of the
// 64-bit product is added back, shifted by 8 and corrected toward zero by the sign.
std::int32_t firearm_divide_360(std::int32_t x) noexcept {
  const std::int64_t product = static_cast<std::int64_t>(x) * -1240768329LL;
  const auto high = static_cast<std::int32_t>(product >> 32);
  const std::int32_t e = firearm_wrap(std::int64_t{x} + high);
  return (e >> 8) + (e < 0 ? 1 : 0);
}

// Advances a generator word by k draws in O(log k) steps (a missed shot may skip many).
void firearm_skip_draws(EngineRandom& random, std::uint64_t k) noexcept {
  std::uint32_t mul = 1, add = 0;                                           // the composed step so far
  std::uint32_t step_mul = kRandomMultiplier, step_add = kRandomIncrement;  // 2^i draws
  while (k != 0) {
    if ((k & 1u) != 0) {
      mul = mul * step_mul;
      add = add * step_mul + step_add;
    }
    step_add = step_add * step_mul + step_add;
    step_mul = step_mul * step_mul;
    k >>= 1;
  }
  random.state = random.state * mul + add;
}

bool firearm_category_admitted(std::uint32_t mask, std::uint32_t category) noexcept {
  if (category >= 32 || category == kFirearmTerrainBit || category == 21 || category == 22) return false;
  return ((mask >> category) & 1u) != 0;
}

struct FirearmKindWords {
  std::uint32_t code = 0;
  std::int32_t casing = 0;
  bool once_per_use = false;
};

FirearmKindWords firearm_kind_words(std::int32_t kind) noexcept {
  switch (kind) {
    case 9:
      return {48, 662, false};
    case 10:
      return {50, 658, false};
    case 11:
      return {65582, 658, true};
    case 12:
      return {65583, 658, true};
    default:
      base::crash("firearm kind is 9..12");
  }
}

// The nearest admitted body on the shot's line, as (distance in whole pixels) or none.
struct FirearmLineCast {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t am = 0;
  std::int32_t an = 0;
  std::uint32_t mask = 0;
  std::uint32_t shooter = 0;
  std::int32_t best = 0;
  bool hit = false;

  void consider(std::uint32_t id, const FirearmBody& body) noexcept {
    if (id == shooter || !firearm_category_admitted(mask, body.category)) return;
    const std::int64_t dx = std::int64_t{body.x} - x0;
    const std::int64_t dy = std::int64_t{body.y} - y0;
    const std::int32_t along =
        firearm_wrap(std::int64_t{firearm_mul_shift(dx, am)} + firearm_mul_shift(dy, an));
    if (along <= (kFirearmMinimumReach << 16)) return;
    const std::int32_t whole = along >> 16;
    if (whole >= best) return;
    const std::int64_t across =
        std::llabs(std::int64_t{firearm_mul_shift(dy, am)} - firearm_mul_shift(dx, an));
    const std::int32_t band = body.category == kNarrowBandCategory ? kFirearmNarrowBand : kFirearmWideBand;
    if (across >= (std::int64_t{band} << 16)) return;
    best = whole;
    hit = true;
  }
};

// What a firearm writes outside its host, kept to be put back on failure.
struct FirearmSnapshot {
  EngineRandomSet random;
  std::int32_t timer = 0;
  std::uint8_t fired = 0;
  std::uint8_t use = 0;
  MatchActorSlot shooter;
};

std::expected<FirearmShotResult, FirearmError> firearm_unchecked(const FirearmConfig& config,
                                                                 const FirearmShotState& shot,
                                                                 FirearmEngine& engine,
                                                                 const FirearmKindWords& words) {
  FirearmHost& host = *engine.host;
  EngineRandomSet& random = *engine.random;
  ActorSlotArray& slots = *engine.slots;
  const auto text = [](base::TextError e) { return std::unexpected(FirearmError::of_text(std::move(e))); };

  // 1. The aim with its jitter, halved into a binary angle; the shot direction is (s, c).
  const std::uint32_t aim_draw = random.play.draw();
  const std::int32_t jitter =
      firearm_divide_360(firearm_wrap((std::int64_t{aim_draw & 0xFFFF} - 32768) * config.jitter_degrees));
  const std::int64_t mirrored = shot.facing >= 0 ? std::int64_t{shot.aim} : 131072 - std::int64_t{shot.aim};
  const std::int32_t v = firearm_wrap(mirrored + jitter);
  const FixedPair aim_dir =
      angle_direction(static_cast<BinaryAngle>(static_cast<std::uint32_t>(v / 2) & 0xFFFF));
  const std::int32_t s0 = aim_dir.x;
  const std::int32_t c0 = firearm_wrap(-std::int64_t{aim_dir.y});

  // 2. The shooter settles against the staged terrain first.
  if (auto r = host.rerun_prepared_movement(shot.actor); !r) return text(std::move(r.error()));

  // 3. The after-shot timer and the fired flag.
  MatchActorSlot& shooter = slots[shot.actor];
  std::int32_t& timer = *engine.after_shot_timer_ms;
  timer = engine.weapon_after_shot_ms < 0 ? 0 : std::max(timer, engine.weapon_after_shot_ms);
  if (shooter.health.bound == 1 && shooter.health.record.health > 0)
    timer = std::max(timer, firearm_wrap(std::int64_t{engine.after_shot_seconds} * 1000));
  *engine.fired_flag = 1;

  // 4. The weapon's request, once per use for the kinds that say so.
  if (!shooter.occupied()) return std::unexpected(FirearmError::vacant_slot(shot.actor));
  if (!words.once_per_use || *engine.use_flag == 0) {
    if (!shooter.append_request(kFirearmRequestKind, shooter.movement.team, words.code, 0))
      return std::unexpected(FirearmError::request_capacity(shot.actor));
    if (words.once_per_use) *engine.use_flag = 1;
  }

  // 5. The casing flies back and up from the muzzle.
  const std::uint32_t d1 = random.effects.draw();
  const std::uint32_t d2 = random.effects.draw();
  EffectSpriteRequest casing{};
  casing.display = kEffectSpriteDisplay;
  casing.x = Fixed::from_raw(shot.muzzle_x);
  casing.y = Fixed::from_raw(shot.muzzle_y);
  casing.vx =
      Fixed::from_raw(firearm_wrap(std::int64_t{shot.facing} * (std::int64_t{d2 & 0xFFFF} - 0x18000)));
  casing.vy = Fixed::from_raw(firearm_wrap(std::int64_t{d1 & 0xFFFF} - 0x18000));
  casing.ay = Fixed::from_raw(engine.gravity);
  casing.sprite = words.casing | (shot.facing > 0 ? kEffectSpriteMirrored : 0);
  casing.lifetime = 10.0_fx;
  casing.age_step = Fixed::from_raw(6553);
  if (auto r = host.queue_falling_sprite(casing); !r) return text(std::move(r.error()));

  // 6. The shots.
  FirearmShotResult result{};
  const std::int32_t shots = std::max(config.shots, 0);
  const std::int32_t x0 = shot.muzzle_x & ~0xFFFF;
  const std::int32_t y0 = shot.muzzle_y & ~0xFFFF;
  const std::uint32_t registry_count = host.registry_entries();
  const std::uint32_t last_id =
      registry_count <= kLowRegistryEntries ? kFirstFurtherId - 2 : registry_count + 96;
  for (std::int32_t n = 0; n < shots; ++n) {
    // a. The spread turns the aim direction by a drawn angle.
    const std::uint32_t spread_draw = random.play.draw();
    const auto alpha = static_cast<std::uint32_t>(
        firearm_wrap((std::int64_t{spread_draw & 0xFFFF} - 32768) * config.spread_degrees / 360));
    const FixedPair spread_dir = angle_direction(static_cast<BinaryAngle>(alpha & 0xFFFF));
    const std::int32_t sa = spread_dir.x;
    const std::int32_t ca = firearm_wrap(-std::int64_t{spread_dir.y});
    const std::int32_t am = firearm_wrap(std::int64_t{firearm_mul_shift(sa, c0)} + firearm_mul_shift(ca, s0));
    const std::int32_t an =
        firearm_wrap(std::int64_t{firearm_mul_shift(-std::int64_t{sa}, s0)} + firearm_mul_shift(ca, c0));

    // b. The damage varies downwards by up to the variation.
    const std::uint32_t damage_draw = random.play.draw();
    const std::int64_t r = std::int64_t{config.damage} * config.variation / 100;
    const std::int32_t damage =
        firearm_wrap(std::int64_t{damage_draw & 0xFF} * r / 255 + (config.damage - r));

    // c. The nearest admitted body on the line.
    FirearmLineCast cast{x0, y0, am, an, config.hit_mask, shot.actor, config.range, false};
    for (std::uint32_t id = 0; id < kActorSlots; ++id)
      if (auto body = host.actor_body(id)) cast.consider(id, *body);
    for (std::uint32_t id = kFirstRegistryId; id <= last_id; ++id) {
      if (id >= kFirstUnnamedId && id < kFirstFurtherId) continue;
      const std::uint32_t entry =
          id < kFirstUnnamedId ? id - kFirstRegistryId : id - (kFirstFurtherId - kLowRegistryEntries);
      const auto body = host.registry_body(entry);
      if (!body) continue;
      const auto category = registry_body_category(body->kind);
      if (!category) continue;
      cast.consider(id, FirearmBody{body->x, body->y, *category});
    }

    // d. The march through the terrain, when the weapon stops there.
    const bool marched = config.range > 0 && ((config.hit_mask >> kFirearmTerrainBit) & 1u) != 0;
    std::int32_t distance = cast.best;
    if (marched) {
      // A step moves first and then tests the pixel it reached; the distance is the number of steps
      // that reached a free pixel before the first set one.
      std::int32_t x = x0, y = y0, free_steps = 0;
      for (std::int32_t step = 0; step < config.range; ++step) {
        x = firearm_wrap(std::int64_t{x} + am);
        y = firearm_wrap(std::int64_t{y} + an);
        auto pixel = host.terrain_pixel(x >> 16, y >> 16);
        if (!pixel) return text(std::move(pixel.error()));
        if (*pixel) break;
        ++free_steps;
      }
      distance = cast.hit ? std::min(free_steps, cast.best) : free_steps;
    }

    if (marched || cast.hit) {
      // e. The hit goes to the engine's firearm world.
      const auto knock = [&](std::int32_t component) {
        const std::int64_t powered = std::int64_t{component} * config.power / 30;
        return firearm_wrap(std::int64_t{firearm_wrap(powered)} * shot.knock_scale / shot.knock_divisor);
      };
      FirearmShotRecord record{};
      record.shooter = shot.actor;
      record.impact = {firearm_wrap(std::int64_t{am} * distance + shot.muzzle_x),
                       firearm_wrap(std::int64_t{an} * distance + shot.muzzle_y)};
      record.knock_back = {knock(am), knock(an)};
      record.radius = firearm_wrap(std::int64_t{std::max(config.damage, 16)} << 16);
      record.damage = damage;
      record.record_word = config.record_word;
      record.power = config.power;
      if (auto applied = host.apply_firearm_shot(record); !applied) return text(std::move(applied.error()));
      result.applied = true;
      result.distance = distance;
      ++result.applied_count;
    } else {
      // f. A missed shot still consumes the draws its trail would have taken.
      firearm_skip_draws(random.play, 2);
      if (damage >= -29)
        firearm_skip_draws(random.effects, 2 * (static_cast<std::uint64_t>(damage / 10 + 3)));
    }
  }
  result.fired = shots;
  return result;
}

}  // namespace

FirearmError FirearmError::vacant_slot(std::uint64_t slot) noexcept {
  FirearmError e;
  e.cause = Cause::VacantSlot;
  e.slot = slot;
  return e;
}

FirearmError FirearmError::request_capacity(std::uint64_t slot) noexcept {
  FirearmError e;
  e.cause = Cause::RequestCapacity;
  e.slot = slot;
  return e;
}

FirearmError FirearmError::of_text(base::TextError text) noexcept {
  FirearmError e;
  e.cause = Cause::Text;
  e.text = std::move(text);
  return e;
}

PreparedMovementError FirearmError::capacity_failure() noexcept {
  return PreparedMovementError::walking_service(PreparedServiceError::request_capacity());
}

std::string FirearmError::message() const {
  switch (cause) {
    case Cause::VacantSlot:
      return fmt::format("movement session: invalid {}", kFirearmVacantSlot);
    case Cause::RequestCapacity:
      return fmt::format("movement actor slot {}: {}", slot, capacity_failure().message());
    case Cause::Text:
      return text ? text->message() : std::string();
  }
  return {};
}

std::optional<std::uint32_t> registry_body_category(std::int32_t kind) noexcept {
  switch (kind) {
    case -1:
    case 0:
      return 13;
    case 1:
      return 20;
    case 2:
      return 14;
    case 3:
      return 23;
    default:
      return std::nullopt;
  }
}

std::expected<FirearmShotResult, FirearmError> fire_firearm(const FirearmConfig& config,
                                                            const FirearmShotState& shot,
                                                            FirearmEngine& engine, std::int32_t kind) {
  ZK_CHECK(kind >= kFirearmKindFirst && kind <= kFirearmKindLast, "firearm kind is 9..12");
  ZK_CHECK(shot.knock_divisor != 0, "firearm knock-back divisor is not 0");
  ZK_CHECK(shot.actor < kActorSlots, "match actor slot");
  ZK_CHECK(engine.slots && engine.random && engine.host && engine.after_shot_timer_ms && engine.fired_flag &&
               engine.use_flag,
           "firearm engine parts are bound");
  const FirearmKindWords words = firearm_kind_words(kind);

  // Every record this step writes itself is kept, and the host marks its own, so that a refused
  // shot is taken back whole.
  const FirearmSnapshot saved{*engine.random, *engine.after_shot_timer_ms, *engine.fired_flag,
                              *engine.use_flag, (*engine.slots)[shot.actor]};
  const std::uint64_t mark = engine.host->mark();
  auto result = firearm_unchecked(config, shot, engine, words);
  if (!result) {
    engine.host->rollback(mark);
    *engine.random = saved.random;
    *engine.after_shot_timer_ms = saved.timer;
    *engine.fired_flag = saved.fired;
    *engine.use_flag = saved.use;
    (*engine.slots)[shot.actor] = saved.shooter;
  }
  return result;
}

namespace {

std::int32_t placed_deployment_speed(std::uint32_t mode, std::int32_t power) noexcept {
  return mode == 1 ? kSlowDeploymentSpeed : firearm_wrap(std::int64_t{power} * 65536 / 100);
}

std::expected<bool, base::TextError> airborne_unchecked(PlacedActorHost& host, std::uint32_t slot,
                                                        std::int32_t power, std::uint32_t mode,
                                                        PlacedActorState state) {
  // 2. The per-slot words of the release.
  state.first_record_word = 0;
  state.speed = placed_deployment_speed(mode, power);
  state.step = state.step + 1;
  state.launched = 1;
  state.target_word = state.targeted != 0 ? state.target_word : 1;
  host.store_placed_words(slot, state);

  // 3. and 4. The throw: up and to the side the tumbet faces.
  auto record = host.placed_deployment_record(slot, mode);
  if (!record) return std::unexpected(std::move(record.error()));
  ZK_CHECK(record->mode != 2, "admitted class2 deployment");
  const std::int32_t w = placed_deployment_speed(record->mode, power);
  const FixedPair d = angle_direction(record->sign >= 0 ? kDeployRightAngle : kDeployLeftAngle);
  const std::int32_t s = d.x;
  const std::int32_t c = firearm_wrap(-std::int64_t{d.y});

  // 5. The countdown and the fuse of the placed entry.
  PlacedLaunchRecord launch{};
  launch.velocity = {firearm_wrap(std::int64_t{firearm_mul_shift(w, s)} * kDeploymentVelocityScale),
                     firearm_wrap(std::int64_t{firearm_mul_shift(w, c)} * kDeploymentVelocityScale)};
  launch.position = record->position;
  launch.owners = record->owners;
  launch.target = record->target;
  launch.context = record->context;
  launch.countdown = record->countdown_kind == 0 ? 30 : record->countdown_kind == 1 ? 60 : 0;
  launch.fuse_ms = record->fuse_index <= 4 ? 1000 * (record->fuse_index + 1) : 0;

  // 6. The release.
  if (auto r = host.launch_placed_explosive(slot, launch); !r) return std::unexpected(std::move(r.error()));

  // 7. The state after the release.
  auto after = host.placed_actor_state(slot);
  if (!after) return std::unexpected(std::move(after.error()));
  // A deployment the release left pending is ended here, in the tick of its release, rather than
  // left for the next tick: a pending state would be released a second time by the next call, so
  // every release finishes in the tick it was thrown (and the result is then always true).
  if (after->pending()) {
    if (auto r = host.finish_placed_deployment(slot, after->first_active, after->target_word); !r)
      return std::unexpected(std::move(r.error()));
  }
  if (after->target_word == 1) {
    if (auto r = host.detach_actor_slot(slot, 1); !r) return std::unexpected(std::move(r.error()));
  }
  return true;
}

}  // namespace

std::expected<bool, base::TextError> airborne_deployment(PlacedActorHost& host, std::uint32_t slot,
                                                         std::int32_t power, std::uint32_t mode) {
  auto state = host.placed_actor_state(slot);
  if (!state) return std::unexpected(std::move(state.error()));
  if (!state->pending()) return false;
  const std::uint64_t mark = host.mark();
  auto result = airborne_unchecked(host, slot, power, mode, *state);
  if (!result) host.rollback(mark);
  return result;
}

}  // namespace zk::sim
