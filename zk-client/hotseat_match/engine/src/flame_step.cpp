// One tick of a flame, and its answer to a blast. The step works on a copy of the flame's words and
// writes it back only when the tick succeeded.
#include "zk/engine/flame_step.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "zk/base/try.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/sim/random.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {

using base::TextError;

namespace {

constexpr std::int32_t fs_kPixel = 0x10000;
constexpr std::int32_t fs_kHalfRandom = 0x8000;
constexpr std::int32_t fs_kSmokeBase = 1310;  // 0.02 of a smoke per tick at full size
constexpr std::int32_t fs_kTickMs = 20;
constexpr std::int32_t fs_kFlickerOffset = 0x18000;  // 1.5
constexpr std::int32_t fs_kContactLift = 8 * fs_kPixel;
constexpr std::int32_t fs_kSmokeAgeBase = 524;
// The kind words of the creatures a flame burns (a world object's own kind does not count; oil
// drums answer as kind 23).
constexpr std::array<std::uint32_t, 3> fs_kBurnedKinds{9, 10, 23};
constexpr std::uint32_t fs_kOilDrumContactKind = 23;

std::int32_t fs_wrap(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

std::int32_t fs_low16(sim::EngineRandom& random) noexcept {
  return static_cast<std::int32_t>(random.draw() & 0xFFFFu);
}

// The pixel at (px, py) of the receiver plane (the staged copy when the tick has one).
std::expected<bool, TextError> fs_solid(const FireContext& context, std::int32_t px, std::int32_t py) {
  const terrain_source::TerrainSource& source = *context.terrain;
  const std::span<const std::uint8_t> plane =
      context.staged != nullptr && context.staged->has_value() ? (*context.staged)->plane : source.plane();
  return terrain_source::terrain_pixel_in_copy(source, plane, px, py);
}

// A spark of the flame's form: random velocity around zero and a random age step, from three
// EffectRandom draws.
void fs_spark(FireContext& context, const FlamePart::Live& live, std::uint32_t kind) {
  sim::EngineRandom& effects = context.random->effects;
  const std::int32_t r1 = fs_low16(effects);
  const std::int32_t r2 = fs_low16(effects);
  const std::int32_t r3 = fs_low16(effects);
  SparkRequest spark;
  spark.first_word = kFireSparkFirstWord;
  spark.x = live.x;
  spark.y = live.y;
  spark.vx = r1 - fs_kHalfRandom;
  spark.vy = r2 - fs_kHalfRandom;
  spark.kind = kind;
  spark.jitter = static_cast<std::int32_t>(((std::int64_t{r3 >> 3} * 5243) >> 17) + fs_kSmokeAgeBase);
  spawn_live_spark(context, spark, true);
}

// The first entity the flame reaches: its id and position.
struct FsTarget {
  std::uint64_t entity = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

bool fs_within(std::int64_t reach, std::int32_t fx, std::int32_t fy, std::int32_t ex,
               std::int32_t ey) noexcept {
  return std::llabs(std::int64_t{ex} - fx) < reach && std::llabs(std::int64_t{ey} - fy) < reach;
}

std::optional<FsTarget> fs_find_target(const FireContext& context, const FlamePart::Live& live) {
  const std::int64_t reach = std::int64_t{live.size} * 15 + 5 * std::int64_t{fs_kPixel};
  const SlotTable& slots = *context.actors->slots;
  for (std::uint64_t s = 0; s < static_cast<std::uint64_t>(kFlameContactSlots); ++s) {
    const sim::MatchActorSlot& slot = slots[s];
    if (!slot.occupied()) continue;
    const std::uint32_t category = slot.movement.category;
    bool burns = false;
    for (std::uint32_t kind : fs_kBurnedKinds) burns = burns || category == kind;
    if (!burns || !fs_within(reach, live.x, live.y, slot.movement.x, slot.movement.y)) continue;
    return FsTarget{s, slot.movement.x, slot.movement.y};
  }
  // World objects in id order, which is table order; the graves between them never match.
  const ProjectileTable& table = *context.projectiles;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ProjectileRecord& record = table[i];
    if (record.vacant() || record.world.present != static_cast<std::int32_t>(WorldKind::kOilDrum)) continue;
    static_assert(fs_kOilDrumContactKind == 23);
    if (!fs_within(reach, live.x, live.y, record.body.x, record.body.y)) continue;
    return FsTarget{projectile_entity_id(i), record.body.x, record.body.y};
  }
  return std::nullopt;
}

void fs_put_word(std::array<std::uint8_t, 16>& bytes, std::size_t at, std::int32_t word) noexcept {
  const auto w = static_cast<std::uint32_t>(word);
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
}

// Burns the target: the push points away from the flame, lifted by 0.3 in the direction it already
// has vertically.
std::expected<void, TextError> fs_burn(FireContext& context, const FlamePart::Live& live,
                                       const FsTarget& target) {
  const std::optional<sim::FixedDirection> d = sim::fixed_direction(
      fs_wrap(std::int64_t{target.x} - live.x), fs_wrap(std::int64_t{target.y} - live.y - fs_kContactLift));
  const std::int32_t dx = d ? d->unit_x : 0;
  const std::int32_t dy = d ? d->unit_y : 0;
  const std::int32_t push_y = dy >= 0 ? dy + kFlamePushLift : dy - kFlamePushLift;
  ContactRecord contact;
  fs_put_word(contact.data, 0, live.x);
  fs_put_word(contact.data, 4, live.y);
  fs_put_word(contact.data, 8, dx);
  fs_put_word(contact.data, 12, push_y);
  contact.value = context.flame_source_word;
  return deliver_fire_contact(*context.contacts, target.entity, contact);
}

std::uint32_t fs_scorch_class(std::int32_t size) noexcept {
  if (size > 0xBFFF) return 0;
  if (size > 0x7FFF) return 1;
  if (size >= 0x4000) return 2;
  return 3;
}

}  // namespace

std::expected<bool, TextError> step_flame(FireContext& context, std::size_t index, FlamePart& flame) {
  static_cast<void>(index);
  FlamePart next = flame;
  FlamePart::Live& live = next.live;
  const FlameRequest& request = next.request;
  sim::EngineRandom& play = context.random->play;

  // 1-2. A flame on solid ground rests; otherwise it falls, swept in nine points.
  const bool resting = ZK_TRY(fs_solid(context, live.x >> 16, (live.y >> 16) + 1));
  bool moved = false;
  if (!resting) {
    const std::int32_t e1 = fs_low16(play);
    const std::int32_t e2 = fs_low16(play);
    const std::int64_t ax = fs_wrap(std::int64_t{live.vx} + context.wind + (e1 - fs_kHalfRandom));
    const std::int64_t ay =
        fs_wrap(std::int64_t{live.vy} + 2 * std::int64_t{context.gravity} + (e2 - fs_kHalfRandom));
    live.vx = fs_wrap((ax * kFlameDamping) >> 16);
    live.vy = fs_wrap((ay * kFlameDamping) >> 16);
    const std::int32_t x0 = live.x;
    const std::int32_t y0 = live.y;
    std::int32_t px = x0;
    std::int32_t py = y0;
    for (const std::int32_t f : kFlameSweepFractions) {
      const std::int32_t sx = fs_wrap(x0 + ((std::int64_t{live.vx} * f) >> 16));
      const std::int32_t sy = fs_wrap(y0 + ((std::int64_t{live.vy} * f) >> 16));
      if (ZK_TRY(fs_solid(context, sx >> 16, sy >> 16))) {
        live.vx = 0;
        live.vy = 0;
        break;
      }
      px = sx;
      py = sy;
    }
    live.x = px;
    live.y = py;
    moved = px != x0 || py != y0;
  }

  // 3. Smoke: the smaller the flame, the more it smokes.
  {
    const std::int64_t owed = std::int64_t{static_cast<std::int32_t>(live.smoke_accumulator)} +
                              (fs_kPixel - std::int64_t{live.size}) / 24 + fs_kSmokeBase;
    for (std::int64_t k = 0; k < (owed >> 16); ++k) fs_spark(context, live, kSmokeSparkKind);
    live.smoke_accumulator = static_cast<std::uint32_t>(owed) & 0xFFFFu;
  }

  // 4. Contact, after the cooldown and on fifteen ticks in sixteen.
  bool contact_due = true;
  if (live.contact_cooldown != 0) {
    const std::int32_t reduced = live.contact_cooldown - fs_kTickMs;
    if (reduced <= 0) {
      live.contact_cooldown = 0;
    } else {
      live.contact_cooldown = reduced;
      contact_due = false;
    }
  }
  if (contact_due && ((static_cast<std::uint32_t>(request.generation) + context.tick_word) & 15u) != 0) {
    if (const std::optional<FsTarget> target = fs_find_target(context, live)) {
      ZK_TRY(fs_burn(context, live, *target));
      live.contact_cooldown = static_cast<std::int32_t>(play.draw() & 0x7Fu) + 100;
      fs_spark(context, live, kContactSparkKind);
    }
  }

  // 5. Split once, after the child delay, into one or two smaller flames.
  if (live.size > kFlameSplitSize && live.split_timer >= 0 && request.generation > 0) {
    live.split_timer += fs_kTickMs;
    if (live.split_timer >= request.child_delay) {
      FlameRequest child = request;
      child.x = live.x;
      child.y = live.y;
      child.vx = static_cast<std::int32_t>(std::int64_t{live.vx} * 3 / 4);
      child.vy = static_cast<std::int32_t>(std::int64_t{live.vy} * 3 / 4);
      child.generation = request.generation - 1;
      ContextFireHost host(context);
      const auto place = [&](std::int32_t direction) -> std::expected<void, TextError> {
        FlameRequest sided = child;
        sided.direction = direction;
        const FireChildPlacement placement{*context.terrain, play, context.owner->live_flames, host};
        ZK_TRY(place_fire_child(sided, placement));
        return {};
      };
      if (request.direction == 0) {
        ZK_TRY(place(-1));
        ZK_TRY(place(1));
      } else {
        ZK_TRY(place(request.direction));
      }
      live.split_timer = -1;
    }
  }

  // 6. A resting flame burns down.
  if (!moved) live.size = fs_wrap(std::int64_t{live.size} - live.decay);

  // 7. Life.
  if (live.size <= 0) {
    flame = next;
    return false;
  }
  if ((live.y >> 16) < context.water_level) {
    live.anim_phase = static_cast<std::uint16_t>(live.anim_phase + kFlameAnimationStep);
    live.flicker_x = fs_low16(play) * 3 - fs_kFlickerOffset;
    live.flicker_y = fs_low16(play) * 3 - fs_kFlickerOffset;
    ZK_TRY(flame_scorch(next, context));
    flame = next;
    return true;
  }
  // In the water: a hiss of sparks and a last burst.
  const std::int64_t sparks = std::int64_t{request.generation} * 4 + 4;
  for (std::int64_t k = 0; k < sparks; ++k) fs_spark(context, live, kDrowningSparkKind);
  queue_fire_burst(context, FireBurst{live.x, live.y, kDrowningBurstSprite, 1});
  flame = next;
  return false;
}

std::expected<void, TextError> flame_scorch(FlamePart& flame, FireContext& context) {
  FlamePart::Live& live = flame.live;
  const std::int64_t owed = std::int64_t{static_cast<std::int32_t>(live.scorch_accumulator)} + live.size / 40;
  if (owed < 0x10000) {
    live.scorch_accumulator = static_cast<std::uint32_t>(owed);
    return {};
  }
  // The accumulator gives up its whole mark only once the mark is queued.
  ZK_TRY(queue_terrain_stamp(context, fs_scorch_class(live.size), live.x >> 16, live.y >> 16));
  live.scorch_accumulator = static_cast<std::uint32_t>(owed) & 0xFFFFu;
  return {};
}

std::expected<void, TextError> FlamePartBlastReceiver::flame_blast_response(ProjectileRecord& record,
                                                                            std::size_t index,
                                                                            const BlastNotice& notice) {
  static_cast<void>(index);
  const auto power = static_cast<std::uint32_t>(notice.power);
  if (power > 255) return std::unexpected(TextError(BlastArithmeticError{power}.debug_string()));
  FlamePart::Live& live = record.flame.live;
  const std::int64_t dx = std::int64_t{live.x} - notice.x;
  const std::int64_t dy = std::int64_t{live.y} - notice.y;
  const std::int64_t distance = std::llabs(dx) + std::llabs(dy);
  const std::int64_t reach = std::int64_t{power} * 10 * fs_kPixel;
  if (distance == 0 || distance >= reach) return {};
  const std::int64_t share = ((reach - distance) * fs_kPixel / reach) * power >> 16;
  live.size = static_cast<std::int32_t>(std::min<std::int64_t>(live.size + share * fs_kPixel / 100, 0xFFFF));
  const std::optional<sim::FixedDirection> d = sim::fixed_direction(fs_wrap(dx), fs_wrap(dy));
  if (d) {
    live.vx = fs_wrap(live.vx + share * d->unit_x / 2);
    live.vy = fs_wrap(live.vy + share * d->unit_y / 2);
  }
  return {};
}

}  // namespace zk::engine
