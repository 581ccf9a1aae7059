// Descriptors of the weapons that are placed or thrown and then act on their own: the placed
// explosives (Dynamite, Mine, Vare Vade-Zerorid, Ming Vase) and the Petrol Bomb's fire profile, built
// from the GAME weapon words of a match. Both builders are pure and refuse unsupported settings with
// a sentence; the weapon configuration copies their results into the slot's `ConfiguredWeapon`.
#pragma once

#include <cstdint>
#include <expected>

#include "zk/base/text_error.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::weapons {

class GameWordSource;

inline constexpr std::uint8_t kDynamiteSlot = 17;
inline constexpr std::uint8_t kMineSlot = 18;
inline constexpr std::uint8_t kVareVadeZeroridSlot = 34;
inline constexpr std::uint8_t kPetrolBombSlot = 37;
inline constexpr std::uint8_t kMingVaseSlot = 38;

// A fixed explosive (`tag` 1: Dynamite, Vare Vade-Zerorid, Ming Vase) fills every field but `mine`;
// the Mine (`tag` 0) fills `mine`, `ballistic.friction` (0), `ballistic.secondary_fuse` (a copy of
// `mine.radius`), `body_kind`, `actions`, `retirement` and `id`, and leaves the others 0.
struct PlacedExplosiveDispatch {
  std::int32_t tag = 0;    // the fixed tag
  std::int32_t fixed = 0;  // also the profile's fixed power
  std::int32_t body_mode = 0;
  std::int32_t blast = 0;
  std::int32_t variation = 0;
  std::int32_t impulse = 0;
  std::int32_t y_offset = 0;
  std::int32_t secondary_stop = 0;
  BallisticGroup ballistic{};
  MineRecord mine{};
  std::uint8_t body_kind = 0;  // 1 fixed explosive, 2 mine
  std::int32_t actions = 0;
  std::int32_t retirement = 0;
  std::uint8_t id = 0;  // 0 Dynamite, 1 Mine, 2 Vare Vade-Zerorid, 3 Ming Vase
  friend bool operator==(const PlacedExplosiveDispatch&, const PlacedExplosiveDispatch&) = default;
};

struct PetrolFireProfile {
  std::int32_t retreat_ms = 0;
  std::int32_t body_mode = 0;
  std::int32_t blast = 0;
  std::int32_t variation = 0;
  std::int32_t impulse = 0;
  std::int32_t y_offset = 0;
  FireGroup fire{};  // present 1
  BallisticGroup ballistic{};
  std::int32_t selection = 0;  // at most 255
  friend bool operator==(const PetrolFireProfile&, const PetrolFireProfile&) = default;
};

// A required Petrol Bomb setting, searched among the Petrol Bomb's map entries: the word, or "Petrol
// Bomb is missing checked setting {}." with the code as 0x and lower-case hexadecimal. The form over
// `GameWords` (weapon_configuration.h) is this reader over `MatchGameWords`.
[[nodiscard]] std::expected<std::int32_t, base::TextError> require_petrol_setting(const GameWordSource& words,
                                                                                  std::uint16_t code);
// "Petrol Bomb selection exceeds its original byte profile."
[[nodiscard]] base::TextError petrol_selection_error();

// Slot 17, 18, 34 or 38; any other slot is refused with a sentence.
[[nodiscard]] std::expected<PlacedExplosiveDispatch, base::TextError> configure_placed_explosive(
    const GameWords& words, std::uint8_t slot);
[[nodiscard]] std::expected<PlacedExplosiveDispatch, base::TextError> configure_placed_explosive(
    const GameWordSource& words, std::uint8_t slot);

// Slot 37; any other slot is refused with a sentence.
[[nodiscard]] std::expected<PetrolFireProfile, base::TextError> configure_petrol_fire_profile(
    const GameWords& words, std::uint8_t slot);
[[nodiscard]] std::expected<PetrolFireProfile, base::TextError> configure_petrol_fire_profile(
    const GameWordSource& words, std::uint8_t slot);

}  // namespace zk::weapons
