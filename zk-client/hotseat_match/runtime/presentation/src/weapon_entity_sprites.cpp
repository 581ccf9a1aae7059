// The weapon entity sprite rules. Every phase follows one of a few phase kinds: the object's own
// phase (kind 1), the direction of flight with the remembered phase while the object stands still
// (kind 2), a spin that speeds up with the horizontal velocity (kind 3, body art only), or the phase
// as it was given (kinds 4 to 6). Under water every sprite has a still variant of its own.
#include "zk/presentation/weapon_entity_sprites.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "zk/base/try.h"
#include "zk/sim/trig.h"

namespace zk::presentation {

namespace {

constexpr std::string_view kWesUnsupportedKind = "The selected strike sprite kind is unsupported.";

// The full turn of a 16-bit phase.
constexpr std::int64_t kWesTurn = 0x10000;

// Strike payload sprites and their underwater variants.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 7> kWesStrikeUnderwater{{
    {473, 547},
    {478, 550},
    {479, 551},
    {480, 552},
    {507, 571},
    {509, 574},
    {512, 573},
}};
// The two sprites strike_payload_sprite_kind falls back on. Both need a row in
// kWesStrikeUnderwater, or the choice fails under water.
constexpr std::uint32_t kWesVariantStrikeSprite = 507;
constexpr std::uint32_t kWesPlainStrikeSprite = 473;

// The special visuals and their underwater variants.
constexpr std::uint32_t kWesVaseSprite = 495;
// The first of three consecutive piece sprites, 496 to 498, each with a row in the table below.
constexpr std::uint32_t kWesVasePieceSprite = 496;
constexpr std::uint32_t kWesBeamSprite = 472;
// The order matters: the whole vase takes its variant from row 1 by index, not by lookup.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 5> kWesSpecialUnderwater{{
    {472, 546},
    {495, 567},
    {496, 568},
    {497, 569},
    {498, 570},
}};

// The animals' static resources, turned into their sprites.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 5> kWesAnimalStatic{{
    {456, 534},
    {458, 535},
    {459, 536},
    {460, 537},
    {461, 538},
}};
// A swimming animal's phase runs one cycle every 50 ticks; flight sprites alternate every 5.
constexpr std::int32_t kWesSwimTicks = 50;
constexpr std::int32_t kWesFlightTicks = 5;

// One row per weapon code. The kind picks the phase rule, and the child sprite replaces the main
// one when the object's child count is not zero.
struct WesBodyArt {
  std::uint8_t code = 0;
  std::uint32_t sprite = 0;
  std::uint8_t kind = 0;
  std::uint32_t child = 0;  // 0: none
};
// Code 4 is the one row of kind 3, and its sprite is the first of four: the speed class is added
// to 462, up to 465.
constexpr std::array<WesBodyArt, 10> kWesBodyArt{{
    {1, 471, 2, 0},
    {2, 477, 1, 0},
    {3, 486, 2, 488},
    {4, 462, 3, 0},
    {5, 482, 1, 0},
    {6, 487, 1, 488},
    {7, 491, 1, 491},
    {8, 489, 1, 490},
    {33, 491, 1, 491},
    {37, 493, 1, 0},
}};
// A spin advances by at most this many ticks at once, so that a long pause does not race the phase.
constexpr std::uint32_t kWesSpinCatchUp = 64;
// The step of a spin without horizontal speed: 65536 / 3276 is a full turn in about 20 ticks.
constexpr std::int64_t kWesSpinBaseStep = 3276;
constexpr std::int64_t kWesMaxSpeedClass = 3;

template <std::size_t N>
[[nodiscard]] std::optional<std::uint32_t> wes_lookup(
    const std::array<std::pair<std::uint32_t, std::uint32_t>, N>& table, std::uint32_t key) noexcept {
  for (const auto& [from, to] : table) {
    if (from == key) return to;
  }
  return std::nullopt;
}

// Negates through unsigned arithmetic, since negating the smallest 32-bit value directly would
// overflow. That value comes back unchanged.
[[nodiscard]] std::int32_t wes_negate(std::int32_t v) noexcept {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

// Kind 2: the direction of flight; standing still, the remembered phase, else the previous one.
[[nodiscard]] std::int32_t wes_flight_phase(const ObjectCache& phases, const WeaponEntityFacts& object,
                                            std::int32_t previous) {
  // At rest there is no direction to take, so an object keeps facing the way it was last drawn.
  if (object.velocity.x == 0 && object.velocity.y == 0) {
    return remembered_phase(phases, object.identity).value_or(previous);
  }
  return sim::direction_angle(object.velocity.x, wes_negate(object.velocity.y)).value_or(previous);
}

// Kinds 1 and 2 set the phase; the kinds in `kept` leave it as it came; any other kind is refused.
[[nodiscard]] std::expected<std::int32_t, base::TextError> wes_follow_kind(
    const ObjectCache& phases, const WeaponEntityFacts& object, std::uint8_t kind, std::int32_t phase,
    std::uint8_t kept_low, std::uint8_t kept_high) {
  // The caller says which kinds may keep their phase: 4 to 6 for strikes and body art, 5 alone for
  // the special visuals. Kind 3 is in neither range and is refused.
  if (kind == 1) return object.own_phase;
  if (kind == 2) return wes_flight_phase(phases, object, phase);
  if (kind >= kept_low && kind <= kept_high) return phase;
  return std::unexpected(base::TextError(kWesUnsupportedKind));
}

[[nodiscard]] std::uint32_t wes_word(std::uint32_t sprite, bool mirrored) noexcept {
  return mirrored ? sprite | kSpriteMirrored : sprite;
}

// The common static resource form of a sprite at a phase, at the object's position.
[[nodiscard]] std::expected<SpriteChoice, base::TextError> wes_common_choice(
    std::uint32_t sprite, std::int32_t phase, const WeaponEntityFacts& object,
    const CommonResourceFacts& resources) {
  const StaticResourceReference reference = ZK_TRY(map_common_static_resource(sprite, resources, phase, 0));
  return SpriteChoice{reference.identifier, reference.value, object.position};
}

}  // namespace

// Empty for an identity that has not been remembered. The low 32 bits are read back as signed, so
// a stored -1 returns as -1.
std::optional<std::int32_t> remembered_phase(const ObjectCache& phases, std::uint64_t identity) {
  for (const ObjectCacheEntry& entry : phases) {
    if (entry.identity == identity) return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.value));
  }
  return std::nullopt;
}

void remember_phase(ObjectCache& phases, std::uint64_t identity, std::int32_t phase) {
  // Going through the unsigned 32-bit type keeps a negative phase from filling the upper half with
  // its sign.
  const std::uint64_t value = static_cast<std::uint32_t>(phase);
  // An identity that is already known is overwritten in place, so calls through here keep one
  // entry for each object.
  for (ObjectCacheEntry& entry : phases) {
    if (entry.identity == identity) {
      entry.value = value;
      return;
    }
  }
  phases.push_back({identity, value});
}

// Undoes the packing of remember_spin: the tick from the upper half, the phase from the lower.
// Spins and plain phases use different layouts, so the two caches must not be mixed.
std::optional<SpinMemory> remembered_spin(const ObjectCache& spins, std::uint64_t identity) {
  for (const ObjectCacheEntry& entry : spins) {
    if (entry.identity == identity) {
      return SpinMemory{static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.value >> 32)),
                        static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.value))};
    }
  }
  return std::nullopt;
}

void remember_spin(ObjectCache& spins, std::uint64_t identity, SpinMemory spin) {
  // Tick 5 with phase 3 is stored as 0x0000000500000003. Without the unsigned casts a negative
  // phase would overwrite the tick with its sign bits.
  const std::uint64_t value = (std::uint64_t{static_cast<std::uint32_t>(spin.last_tick)} << 32) |
                              static_cast<std::uint32_t>(spin.phase);
  for (ObjectCacheEntry& entry : spins) {
    if (entry.identity == identity) {
      entry.value = value;
      return;
    }
  }
  spins.push_back({identity, value});
}

// States 0 and 1 use the profile's own sprite and kind, state 2 the alternative one with the
// object's own phase. In any other state variant 1 keeps the phase it is given and the rest turn
// with the flight.
StrikeSpriteKind strike_payload_sprite_kind(const StrikePresentationProfile& profile) noexcept {
  if (profile.state == 0 || profile.state == 1) return {profile.own_sprite, profile.phase_kind};
  if (profile.state == 2) return {profile.alternative_sprite, 1};
  if (profile.variant == 1) return {kWesVariantStrikeSprite, 5};
  return {kWesPlainStrikeSprite, 2};
}

std::expected<SpriteChoice, base::TextError> choose_strike_payload_sprite(
    ObjectCache& phases, std::uint64_t identity, std::uint32_t sprite, std::uint8_t kind, std::int32_t phase,
    const WeaponEntityFacts& object) {
  // The memory is searched under the identity passed in, not the one the object carries, so that
  // reading and remembering below use the same entry.
  WeaponEntityFacts named = object;
  named.identity = identity;
  const std::int32_t shown = ZK_TRY(wes_follow_kind(phases, named, kind, phase, 4, 6));
  SpriteChoice choice{sprite, shown, object.position};
  if (object.is_underwater()) {
    const std::optional<std::uint32_t> still = wes_lookup(kWesStrikeUnderwater, sprite);
    if (!still)
      return std::unexpected(base::TextError(fmt::format("Unsupported strike static resource {}.", sprite)));
    choice.sprite_word = *still;
    choice.phase = 0;
  }
  // The phase before the underwater reset is remembered, so an object that comes to rest keeps its
  // last direction and not the still variant's 0. The errors above return first and leave the
  // memory as it was.
  remember_phase(phases, identity, shown);
  return choice;
}

std::expected<SpriteChoice, base::TextError> choose_special_visual_sprite(ObjectCache& phases,
                                                                          std::uint8_t weapon_code,
                                                                          const WeaponEntityFacts& object) {
  std::uint32_t sprite = 0;
  std::uint8_t kind = 0;
  if (weapon_code == kVaseWeaponCode) {
    if (object.child_count == 0) {
      sprite = kWesVaseSprite;
    } else {
      // Children 1, 2, 3 and 4 get 496, 497, 498 and 496 again. The count is at least 1 here, so
      // the subtraction cannot wrap.
      sprite = kWesVasePieceSprite + (object.child_count - 1) % 3;
      kind = 5;
    }
  } else if (weapon_code == kBeamWeaponCode) {
    sprite = kWesBeamSprite;
    kind = object.variant ? 2 : 1;
  } else {
    return std::unexpected(base::TextError("The committed special visual has no physical profile."));
  }
  // Asked of each special, also of the whole vase, which does not use the phase. The dereference
  // further down relies on it.
  if (!object.retained_phase) {
    return std::unexpected(base::TextError("The committed special has no retained sprite state."));
  }

  if (weapon_code == kVaseWeaponCode && object.child_count == 0) {
    // The whole vase shows how much of its fuse is left.
    const std::int32_t d = object.fuse_duration != 0 ? object.fuse_duration : object.second_fuse;
    // Scaled in wrapping unsigned arithmetic, as the signed product could overflow.
    const auto e = static_cast<std::int32_t>(static_cast<std::uint32_t>(object.fuse_progress) * 65536u);
    // The two divisions C++ leaves undefined: by zero, and the smallest 32-bit value by -1.
    if (d == 0 || (d == -1 && e == std::numeric_limits<std::int32_t>::min())) {
      return std::unexpected(base::TextError("Ming Vase progress has an unavailable signed fuse division."));
    }
    // A duration of 100 with progress 25 gives 65536 - 16384 = 49152. At progress 0 the result is
    // a full turn, which does not fit a 16-bit phase and is clamped to 65535.
    const std::int64_t phase = std::clamp<std::int64_t>(kWesTurn - e / d, 0, kWesTurn - 1);
    // The whole vase returns on either path without touching the phase memory, since its phase
    // comes from the fuse alone.
    if (object.is_underwater()) return SpriteChoice{kWesSpecialUnderwater[1].second, 0, object.position};
    return SpriteChoice{kWesVaseSprite, static_cast<std::int32_t>(phase), object.position};
  }

  const std::int32_t shown = ZK_TRY(wes_follow_kind(phases, object, kind, *object.retained_phase, 5, 5));
  SpriteChoice choice{sprite, shown, object.position};
  if (object.is_underwater()) {
    const std::optional<std::uint32_t> still = wes_lookup(kWesSpecialUnderwater, sprite);
    if (!still) {
      return std::unexpected(
          base::TextError(fmt::format("The special static resource {} is unsupported.", sprite)));
    }
    choice.sprite_word = *still;
    choice.phase = 0;
  }
  // As with the strikes, what is remembered is the phase from before the underwater reset.
  remember_phase(phases, object.identity, shown);
  return choice;
}

// Swimming is tested first, then flying, then walking, so a flying animal in deep water swims. A
// choice marked as a static resource still has to go through convert_animal_static_resource to
// become a sprite.
std::expected<AnimalSpriteChoice, base::TextError> choose_animal_sprite(const AnimalResource& resource,
                                                                        const AnimalSpriteState& animal,
                                                                        const WeaponEntityFacts& object,
                                                                        std::int32_t tick_count) {
  AnimalSpriteChoice choice;
  choice.position = object.position;
  if (object.underwater[1] != 0) {
    choice.static_resource = true;
    choice.sprite = resource.main_sprite;
    const auto clock = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick_count) * 65536u);
    // Tick 25 gives 32768, half a turn. The phase is not cut to one turn: tick 75 gives 98304.
    choice.phase = clock / kWesSwimTicks;
    return choice;
  }
  if (animal.flying) {
    // Ticks 0 to 4 take the second flight sprite, ticks 5 to 9 the first, and so on.
    const bool even = (tick_count / kWesFlightTicks) % 2 == 0;
    choice.sprite = resource.flight_sprites[even ? 1 : 0];
    // A sprite of 0 marks a resource without that flight image.
    if (choice.sprite == 0) {
      return std::unexpected(base::TextError("The committed flying animal has no checked flight sprite."));
    }
    const bool still = object.velocity.x == 0 && object.velocity.y == 0;
    choice.phase = still ? animal.stored_phase
                         : sim::direction_angle(object.velocity.x, wes_negate(object.velocity.y))
                               .value_or(animal.stored_phase);
    return choice;
  }
  // Only the walking branch depends on the kind; swimming and flying animals have returned before
  // this.
  if (resource.kind != kWalkingAnimalKind) {
    return std::unexpected(base::TextError("The animal animation kind is unsupported."));
  }
  choice.sprite = resource.main_sprite;
  // Here the animal stands in water without swimming, so it gets the still resource at phase 0.
  if (object.underwater[0] != 0) {
    choice.static_resource = true;
    choice.phase = 0;
  } else {
    choice.phase = animal.stored_phase;
  }
  // The offset is in whole pixels and the position in 16.16 words, so an offset of 2 adds 131072.
  // The sum is unsigned so that it wraps instead of overflowing.
  choice.position.y =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(object.position.y) +
                                static_cast<std::uint32_t>(resource.vertical_offset) * 65536u);
  choice.flags = static_cast<std::uint8_t>(animal.direction < 0 ? 1 : 0);
  return choice;
}

std::expected<SpriteChoice, base::TextError> convert_animal_static_resource(
    const AnimalSpriteChoice& choice) {
  // Flag 1, set for an animal with a negative direction, becomes bit 18 of the sprite word,
  // 262144. Both returns below carry it.
  const std::uint32_t flags = std::uint32_t{choice.flags} << 18;
  if (!choice.static_resource) return SpriteChoice{choice.sprite | flags, choice.phase, choice.position};
  // A static resource without a row in the table is an error; it is not drawn under its own
  // number.
  const std::optional<std::uint32_t> sprite = wes_lookup(kWesAnimalStatic, choice.sprite);
  if (!sprite) {
    return std::unexpected(base::TextError(
        fmt::format("The animal static resource conversion {} is unsupported.", choice.sprite)));
  }
  return SpriteChoice{*sprite | flags, choice.phase, choice.position};
}

std::expected<BodyArtChoice, base::TextError> choose_body_art_sprite(ObjectSpriteMemories memories,
                                                                     std::uint8_t weapon_code,
                                                                     const WeaponEntityFacts& object,
                                                                     std::int32_t tick_count,
                                                                     const CommonResourceFacts& resources) {
  const auto row = std::find_if(kWesBodyArt.begin(), kWesBodyArt.end(),
                                [&](const WesBodyArt& art) { return art.code == weapon_code; });
  // A weapon without body art is no error: the caller gets a marker in place of a sprite.
  if (row == kWesBodyArt.end()) return BodyArtMarker{};
  std::uint32_t sprite = row->sprite;
  if (object.child_count != 0) {
    // Zero in the table means no child sprite, so it must not reach the resource mapping as a
    // sprite number.
    if (row->child == 0) {
      return std::unexpected(base::TextError(fmt::format("Weapon {} has no child body art.", weapon_code)));
    }
    sprite = row->child;
  }

  const std::array<std::int32_t, 4>& p = object.phase_words;
  const auto wrapping = [](std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  };
  const std::int32_t sum12 = wrapping(std::int64_t{p[0]} + p[1]);
  // The sums wrap to 32 bits, the division drops the remainder, and the result is cut to one turn.
  // The words 50, 25, 65530 and 10 give 65540 + 75 / 25 = 65543, which leaves 7.
  const std::int32_t base_phase = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(wrapping(std::int64_t{p[2]} + p[3] + sum12 / 25)) & 0xFFFFu);

  // The spin is kept out of wes_follow_kind, which would refuse kind 3.
  if (row->kind != 3) {
    const std::int32_t shown = ZK_TRY(wes_follow_kind(memories.phases, object, row->kind, base_phase, 4, 6));
    const SpriteChoice choice = ZK_TRY(wes_common_choice(sprite, shown, object, resources));
    // What is remembered is the phase the resource mapping returned, which is also the phase
    // handed back to the caller.
    remember_phase(memories.phases, object.identity, choice.phase);
    return choice;
  }

  // The spin: faster with the horizontal speed, caught up tick by tick from the last frame it was
  // drawn in, and drawn with one of four sprites by speed class.
  const std::int64_t speed = std::llabs(std::int64_t{object.velocity.x});
  // At one pixel a tick, 65536, the step is 655 + 3276 = 3931.
  const std::int64_t step = (speed / 100 + kWesSpinBaseStep) & 0xFFFF;
  std::int32_t phase = 0;
  if (std::optional<SpinMemory> spin = remembered_spin(memories.spins, object.identity)) {
    // The unsigned difference stays right when the tick count wraps. A count that has gone
    // backwards gives a huge difference, which the cap cuts to 64.
    const std::uint32_t elapsed =
        std::min(static_cast<std::uint32_t>(tick_count) - static_cast<std::uint32_t>(spin->last_tick),
                 kWesSpinCatchUp);
    // Drawing again in the same tick leaves the phase where it is, so the spin does not depend on
    // the redraw rate.
    if (elapsed > 0)
      spin->phase = static_cast<std::int32_t>((spin->phase + std::int64_t{elapsed} * step) & 0xFFFF);
    // Set to the present tick even when the cap cut the advance short; the ticks left out are
    // dropped and not made up later.
    spin->last_tick = tick_count;
    remember_spin(memories.spins, object.identity, *spin);
    phase = spin->phase;
  } else {
    // An object seen for the first time starts one step past its base phase, and this is stored as
    // the start of its spin.
    phase = static_cast<std::int32_t>((base_phase + step) & 0xFFFF);
    remember_spin(memories.spins, object.identity, {tick_count, phase});
  }
  // The class rises every two pixels a tick: below 2 is class 0, from 2 class 1, from 4 class 2,
  // and from 6 on class 3.
  const std::int64_t speed_class = std::clamp<std::int64_t>((speed / 2) >> 16, 0, kWesMaxSpeedClass);
  SpriteChoice choice =
      ZK_TRY(wes_common_choice(sprite + static_cast<std::uint32_t>(speed_class), phase, object, resources));
  // The mirror bit goes on after the mapping, which takes the plain sprite number. An object
  // without horizontal speed is not mirrored.
  choice.sprite_word = wes_word(choice.sprite_word, object.velocity.x < 0);
  return choice;
}

}  // namespace zk::presentation
