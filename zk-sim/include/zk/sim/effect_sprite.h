// Effect sprites: the small, purely visual sprites (cartridge casings, trail particles, falling
// sprites) that move ballistically until they age out, kept in a bounded list; their per-tick
// advance; their hand-over to the presentation as draw records; and the projectile trail emitter
// that turns a projectile's trail rate into puffs of the scene or particles of its own list.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/random.h"

namespace zk::sim {

inline constexpr std::size_t kEffectSpriteLimit = 64;

// The display word of casings, trail particles and puffs, and that of the sprites that fall.
inline constexpr Fixed kEffectSpriteDisplay = 6.0_fx;
inline constexpr Fixed kFallSpriteDisplay = 12.0_fx;

// The flag of the sprite word that mirrors a casing.
inline constexpr std::int32_t kEffectSpriteMirrored = 0x40000;

// One live effect sprite, twelve signed 32-bit words in this order.
struct EffectSprite {
  Fixed display{};  // handed to the draw record
  Fixed x{};        // position
  Fixed y{};
  std::int32_t draw_word = 0;  // only a sprite whose word is 0 can be drawn
  Fixed vx{};                  // velocity per tick
  Fixed vy{};
  Fixed ax{};  // acceleration per tick; gravity for casings
  Fixed ay{};
  Fixed age{};       // grows by age_step each tick
  Fixed lifetime{};  // the sprite is removed when age reaches it
  Fixed age_step{};
  std::int32_t sprite = 0;  // the sprite resource, with kEffectSpriteMirrored for a mirrored casing
  friend bool operator==(const EffectSprite&, const EffectSprite&) = default;
};

// A request to queue an effect sprite: the same twelve words, with the sprite word moved ahead of
// the three age words.
struct EffectSpriteRequest {
  Fixed display{};
  Fixed x{};
  Fixed y{};
  std::int32_t draw_word = 0;
  Fixed vx{};
  Fixed vy{};
  Fixed ax{};
  Fixed ay{};
  std::int32_t sprite = 0;
  Fixed age{};
  Fixed lifetime{};
  Fixed age_step{};

  // The request in record order.
  [[nodiscard]] EffectSprite record() const noexcept {
    return EffectSprite{display, x, y, draw_word, vx, vy, ax, ay, age, lifetime, age_step, sprite};
  }
  friend bool operator==(const EffectSpriteRequest&, const EffectSpriteRequest&) = default;
};

// At most 64 sprites; the first `count` records are live. A count above 64 is a broken invariant.
struct EffectSpriteList {
  std::array<EffectSprite, kEffectSpriteLimit> records{};
  std::uint64_t count = 0;

  [[nodiscard]] bool full() const noexcept { return count >= kEffectSpriteLimit; }
  // Appends the sprite when there is room; false (and nothing changed) when the list is full.
  bool push(const EffectSprite& sprite) noexcept;
  friend bool operator==(const EffectSpriteList&, const EffectSpriteList&) = default;
};

// Moves every live sprite one tick and removes those that aged out; returns how many were removed.
std::uint64_t advance_effect_sprites(EffectSpriteList& sprites);

inline constexpr std::uint8_t kDrawNoPalette = 255;
inline constexpr std::uint8_t kDrawKindEffectSprite = 6;

// One draw record of the presentation's draw list.
struct EffectDrawRecord {
  std::uint8_t palette = kDrawNoPalette;
  std::uint8_t draw_kind = kDrawKindEffectSprite;
  std::int32_t sprite = 0;
  Fixed age{};
  Fixed x{};
  Fixed y{};
  Fixed display{};
  friend bool operator==(const EffectDrawRecord&, const EffectDrawRecord&) = default;
};

// The draw list that the presentation owns and draws after the tick.
struct PresentationDrawList {
  std::vector<EffectDrawRecord> records{};
};

// Appends one draw record per live sprite. A sprite whose draw word is not 0 refuses the whole
// hand-over before anything is appended.
[[nodiscard]] std::expected<void, base::TextError> emit_effect_sprite_draws(const EffectSpriteList& sprites,
                                                                            PresentationDrawList& draw_list);

// One scene effect for the scene's emitter: a position, a velocity or none, and its kind (for
// trail puffs the variant 1 to 3).
struct NormalSceneEffect {
  Fixed x{};
  Fixed y{};
  std::optional<std::pair<Fixed, Fixed>> velocity{};
  std::uint32_t kind = 0;
  friend bool operator==(const NormalSceneEffect&, const NormalSceneEffect&) = default;
};

// Where trail puffs go: the scene's emission buffer or task tree, which refuses with its own text.
class NormalSceneEmitter {
 public:
  virtual ~NormalSceneEmitter() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> emit_normal_scene_effect(
      const NormalSceneEffect& effect) = 0;
};

// What one projectile's trail needs for one tick: its trail words, its position and its
// accumulator. The particle list and the scene emitter belong to the projectile and the scene.
struct ProjectileTrail {
  Fixed x{};
  Fixed y{};
  bool particles = false;          // the trail flag: particles when set, puffs when clear
  std::int32_t particle_rate = 0;  // the first trail word
  std::int32_t puff_rate = 0;      // the second trail word
  std::int32_t lifetime = 0;       // the trail lifetime word of the particles
  std::int32_t sprite = 0;         // the trail sprite of the particles
  std::int32_t accumulator = 0;    // carried from tick to tick; 65,536 is one item
};

// One tick of one projectile's trail: emits the items the accumulated rate has earned and returns
// the accumulator for the next tick. Only the effects generator advances. A refusal stores nothing
// (the generator and the particle list stay as they were; puffs already emitted stay in the scene).
[[nodiscard]] std::expected<std::int32_t, base::TextError> emit_projectile_trail(EngineRandomSet& random,
                                                                                 const ProjectileTrail& trail,
                                                                                 EffectSpriteList& particles,
                                                                                 NormalSceneEmitter& scene);

}  // namespace zk::sim
