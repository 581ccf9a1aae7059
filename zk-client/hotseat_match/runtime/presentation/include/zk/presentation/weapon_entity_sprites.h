// The sprite, phase and position of the weapon entities whose picture depends on their state: strike
// payloads, the two special visuals (weapon codes "&" and "0"), animals, and objects drawn with their
// weapon's body art. The rules keep the earlier game's picture: fixed sprite numbers, an underwater
// variant of each sprite, phases from the direction of flight or from a spin that speeds up with the
// velocity, and a per-object memory so that an object that stops moving keeps the phase it last
// showed.
//
// The entity and its weapon descriptor come in as the named values the rules read
// (WeaponEntityFacts, WeaponSpriteDescriptor); the two per-object memories live in the match
// presentation (ObjectSpriteMemories) and are pruned each frame by prune_object_caches.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "zk/base/text_error.h"
#include "zk/presentation/presentation_helpers.h"
#include "zk/presentation/presentation_utilities.h"
#include "zk/presentation/world_packets.h"

namespace zk::presentation {

// The weapon codes of the two special visuals.
inline constexpr std::uint8_t kVaseWeaponCode = 38;  // "&"
inline constexpr std::uint8_t kBeamWeaponCode = 48;  // "0"
inline constexpr std::uint8_t kWalkingAnimalKind = 6;

// What every rule here chooses: a sprite word (id in the low 16 bits, kSpriteMirrored), its phase (a
// 16-bit angle or clock phase) and the 16.16 position it is drawn at.
struct SpriteChoice {
  std::uint32_t sprite_word = 0;
  std::int32_t phase = 0;
  WorldPoint position{};
  friend bool operator==(const SpriteChoice&, const SpriteChoice&) = default;
};

// The two per-object memories, in the entry form prune_object_caches works on; the match
// presentation keeps the caches and hands them over together. A phase entry keeps the phase in the
// low 32 bits of its value; a spin entry keeps its last tick in the high 32 bits and its phase (16
// bits used) in the low 32 bits. An entry is updated in place when its identity is there, else
// appended.
struct ObjectSpriteMemories {
  ObjectCache& phases;
  ObjectCache& spins;
};

struct SpinMemory {
  std::int32_t last_tick = 0;
  std::int32_t phase = 0;
  friend bool operator==(const SpinMemory&, const SpinMemory&) = default;
};

[[nodiscard]] std::optional<std::int32_t> remembered_phase(const ObjectCache& phases, std::uint64_t identity);
void remember_phase(ObjectCache& phases, std::uint64_t identity, std::int32_t phase);
[[nodiscard]] std::optional<SpinMemory> remembered_spin(const ObjectCache& spins, std::uint64_t identity);
void remember_spin(ObjectCache& spins, std::uint64_t identity, SpinMemory spin);

// The presentation profile of a strike weapon: its state, own sprite and phase kind, the alternative
// sprite and the variant flag.
struct StrikePresentationProfile {
  std::uint8_t state = 0;
  std::uint32_t own_sprite = 0;
  std::uint8_t phase_kind = 0;
  std::uint32_t alternative_sprite = 0;
  std::uint8_t variant = 0;
  friend bool operator==(const StrikePresentationProfile&, const StrikePresentationProfile&) = default;
};

// An animal weapon's sprites: the main one, the two flight sprites, the animation kind (6 walking)
// and how far below the animal's position the walking sprite is drawn, in whole pixels.
struct AnimalResource {
  std::uint32_t main_sprite = 0;
  std::array<std::uint32_t, 2> flight_sprites{};
  std::uint8_t kind = 0;
  std::int32_t vertical_offset = 0;
  friend bool operator==(const AnimalResource&, const AnimalResource&) = default;
};

struct ChildSpritePair {
  std::uint32_t dry = 0;
  std::uint32_t underwater = 0;
  friend bool operator==(const ChildSpritePair&, const ChildSpritePair&) = default;
};

// What the entity sprites read of one weapon descriptor of the match.
struct WeaponSpriteDescriptor {
  std::uint8_t weapon_code = 0;
  std::optional<StrikePresentationProfile> profile{};
  std::uint32_t carrier_sprite = 0;
  std::optional<ChildSpritePair> child_sprites{};
  std::optional<AnimalResource> animal{};
  friend bool operator==(const WeaponSpriteDescriptor&, const WeaponSpriteDescriptor&) = default;
};

// An animal's own state: whether it flies, the phase it keeps and its direction word (negative:
// facing left).
struct AnimalSpriteState {
  bool flying = false;
  std::int32_t stored_phase = 0;
  std::int32_t direction = 0;
  friend bool operator==(const AnimalSpriteState&, const AnimalSpriteState&) = default;
};

// What the rules read of one weapon entity.
struct WeaponEntityFacts {
  std::uint64_t identity = 0;
  WorldPoint position{};
  WorldPoint velocity{};  // 16.16 per tick
  bool variant = false;   // the special visual variant bit
  std::uint32_t child_count = 0;
  // Either flag non-zero means underwater; the second alone also picks an animal's swimming sprite.
  std::array<std::int32_t, 2> underwater{};
  std::optional<std::int32_t> retained_phase{};  // the retained sprite state, when there is one
  std::int32_t own_phase = 0;
  std::int32_t fuse_duration = 0;
  std::int32_t second_fuse = 0;
  std::int32_t fuse_progress = 0;
  std::array<std::int32_t, 4> phase_words{};  // p1 to p4
  std::optional<AnimalSpriteState> animal{};

  [[nodiscard]] bool is_underwater() const noexcept { return underwater[0] != 0 || underwater[1] != 0; }
  friend bool operator==(const WeaponEntityFacts&, const WeaponEntityFacts&) = default;
};

// The sprite number and phase kind a strike payload's profile gives: states 0 and 1 its own sprite
// and kind, state 2 the alternative sprite with kind 1, any other state 507 with kind 5 for the
// variant profile, else 473 with kind 2.
struct StrikeSpriteKind {
  std::uint32_t sprite = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const StrikeSpriteKind&, const StrikeSpriteKind&) = default;
};
[[nodiscard]] StrikeSpriteKind strike_payload_sprite_kind(const StrikePresentationProfile& profile) noexcept;

// A strike payload's sprite at `phase` followed by the phase kind, remembered for the object, and
// replaced by its underwater sprite (phase 0) under water.
[[nodiscard]] std::expected<SpriteChoice, base::TextError> choose_strike_payload_sprite(
    ObjectCache& phases, std::uint64_t identity, std::uint32_t sprite, std::uint8_t kind, std::int32_t phase,
    const WeaponEntityFacts& object);

// The sprite of a special visual: the vase ("&") with its burning fuse or its pieces, or the "0"
// visual in either variant.
[[nodiscard]] std::expected<SpriteChoice, base::TextError> choose_special_visual_sprite(
    ObjectCache& phases, std::uint8_t weapon_code, const WeaponEntityFacts& object);

// An animal's choice: a plain sprite, or a static resource number that
// convert_animal_static_resource turns into its sprite. The flag byte goes into bits 18 and above of
// the sprite word (bit 18 mirrors).
struct AnimalSpriteChoice {
  bool static_resource = false;
  std::uint32_t sprite = 0;
  std::uint8_t flags = 0;
  std::int32_t phase = 0;
  WorldPoint position{};
  friend bool operator==(const AnimalSpriteChoice&, const AnimalSpriteChoice&) = default;
};

[[nodiscard]] std::expected<AnimalSpriteChoice, base::TextError> choose_animal_sprite(
    const AnimalResource& resource, const AnimalSpriteState& animal, const WeaponEntityFacts& object,
    std::int32_t tick_count);

// A plain choice as its sprite word; a static resource through the animal conversion table.
[[nodiscard]] std::expected<SpriteChoice, base::TextError> convert_animal_static_resource(
    const AnimalSpriteChoice& choice);

// The weapon codes without body art are drawn as a small filled circle at the object's position.
struct BodyArtMarker {
  friend bool operator==(const BodyArtMarker&, const BodyArtMarker&) = default;
};
using BodyArtChoice = std::variant<SpriteChoice, BodyArtMarker>;

// The body art of weapon code `weapon_code`: its sprite (or its child sprite for an object with
// children), the phase of its phase kind (a spin for kind 3, kept in the spin memory), mapped through
// the common static resources.
[[nodiscard]] std::expected<BodyArtChoice, base::TextError> choose_body_art_sprite(
    ObjectSpriteMemories memories, std::uint8_t weapon_code, const WeaponEntityFacts& object,
    std::int32_t tick_count, const CommonResourceFacts& resources);

}  // namespace zk::presentation
