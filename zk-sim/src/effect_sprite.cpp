// The effect sprite list, its advance and draw hand-over, and the projectile trail emitter. Every
// word wraps at 32 bits like the positions of the bodies around it.
#include "zk/sim/effect_sprite.h"

#include <limits>

#include "zk/base/crash.h"

namespace zk::sim {

namespace {

constexpr std::int64_t kItem = 65536;  // one trail item in the accumulator
constexpr std::int64_t kPuffDivisor = 200;
constexpr std::int64_t kParticleDivisor = 25;
constexpr std::int64_t kParticleLifetimeScale = 5242;
constexpr std::int32_t kParticleSpeedCentre = 32768;
constexpr std::uint32_t kPuffVariants = 3;

constexpr const char* kUnsupportedDrawWord = "The common sprite packet has an unsupported draw word.";
constexpr const char* kUnboundedTrailLifetime =
    "The animal trail lifetime has no admitted nonnegative bounded packet.";

void check_count(const EffectSpriteList& sprites) {
  ZK_CHECK(sprites.count <= kEffectSpriteLimit, "effect sprite list holds at most 64 sprites");
}

// A centred random speed of at most half a pixel per tick either way, from the low half of a draw.
Fixed centred_speed(std::uint32_t draw) noexcept {
  return Fixed::from_raw(static_cast<std::int32_t>(draw & 0xFFFFu) - kParticleSpeedCentre);
}

}  // namespace

bool EffectSpriteList::push(const EffectSprite& sprite) noexcept {
  check_count(*this);
  if (full()) return false;
  records[count] = sprite;
  ++count;
  return true;
}

std::uint64_t advance_effect_sprites(EffectSpriteList& sprites) {
  check_count(sprites);
  for (std::uint64_t n = 0; n < sprites.count; ++n) {
    EffectSprite& s = sprites.records[n];
    s.age += s.age_step;
    s.x += s.vx;
    s.y += s.vy;
    s.vx += s.ax;
    s.vy += s.ay;
  }
  // The last record fills the place of a removed one, and that place is tested again.
  std::uint64_t removed = 0;
  std::uint64_t n = 0;
  while (n < sprites.count) {
    if (sprites.records[n].age >= sprites.records[n].lifetime) {
      --sprites.count;
      sprites.records[n] = sprites.records[sprites.count];
      sprites.records[sprites.count] = EffectSprite{};
      ++removed;
    } else {
      ++n;
    }
  }
  return removed;
}

std::expected<void, base::TextError> emit_effect_sprite_draws(const EffectSpriteList& sprites,
                                                              PresentationDrawList& draw_list) {
  check_count(sprites);
  for (std::uint64_t n = 0; n < sprites.count; ++n) {
    if (sprites.records[n].draw_word != 0) return std::unexpected(base::TextError(kUnsupportedDrawWord));
  }
  draw_list.records.reserve(draw_list.records.size() + sprites.count);
  for (std::uint64_t n = 0; n < sprites.count; ++n) {
    const EffectSprite& s = sprites.records[n];
    draw_list.records.push_back(
        EffectDrawRecord{kDrawNoPalette, kDrawKindEffectSprite, s.sprite, s.age, s.x, s.y, s.display});
  }
  return {};
}

std::expected<std::int32_t, base::TextError> emit_projectile_trail(EngineRandomSet& random,
                                                                   const ProjectileTrail& trail,
                                                                   EffectSpriteList& particles,
                                                                   NormalSceneEmitter& scene) {
  check_count(particles);
  const bool puff = !trail.particles;
  const std::int64_t rate = puff ? trail.puff_rate : trail.particle_rate;
  const std::int64_t earned = rate * kItem / (puff ? kPuffDivisor : kParticleDivisor);
  auto acc = static_cast<std::int32_t>(static_cast<std::uint32_t>(trail.accumulator) +
                                       static_cast<std::uint32_t>(earned));
  if (acc < kItem) return acc;

  // Work on copies, so that a refusal stores neither the generator nor the particles.
  EngineRandom effects = random.effects;
  EffectSpriteList list = particles;
  std::int32_t age_step = 0;
  if (!puff) {
    const std::int64_t scaled = std::int64_t{trail.lifetime} * kParticleLifetimeScale;
    if (scaled < 0 || scaled > std::numeric_limits<std::int32_t>::max())
      return std::unexpected(base::TextError(kUnboundedTrailLifetime));
    age_step = static_cast<std::int32_t>(scaled / 100);
  }
  while (acc >= kItem) {
    if (puff) {
      const std::uint32_t state = effects.draw();
      const std::uint32_t variant = (state >> 16) % kPuffVariants + 1;
      const auto emitted =
          scene.emit_normal_scene_effect(NormalSceneEffect{trail.x, trail.y, std::nullopt, variant});
      if (!emitted) return std::unexpected(emitted.error());
    } else {
      const std::uint32_t first = effects.state * kRandomMultiplier + kRandomIncrement;
      const std::uint32_t second = effects.draw_many(2);
      // The draws are taken even when the list is full.
      list.push(EffectSprite{kEffectSpriteDisplay, trail.x, trail.y, 0, centred_speed(second),
                             centred_speed(first), Fixed{}, Fixed{}, Fixed{}, kFixedOne,
                             Fixed::from_raw(age_step), trail.sprite});
    }
    acc -= static_cast<std::int32_t>(kItem);
  }
  random.effects = effects;
  particles = list;
  return acc;
}

}  // namespace zk::sim
