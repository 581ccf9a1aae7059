// Dispatch descriptors of the eight strikes (Air Strike, Homing Strike, Napalm Strike, Mail Strike,
// MB Bomb, Sheep Strike, Carpet Bomb, Donkey), built from the GAME weapon words of a match. The
// builder is pure and refuses unsupported settings with a sentence; its result is the `strike` group
// of the slot's `ConfiguredWeapon`, and the strike setup page builds it to show which strikes a
// landscape allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::weapons {

class GameWordSource;

inline constexpr std::size_t kStrikeCount = 8;

// The strike's GAME slot (21, 22, 23, 24, 36, 39, 40, 44) by its index 0 ..= 7 (`physical`).
[[nodiscard]] std::uint8_t strike_slot(std::uint8_t physical);
// The strike index of a GAME slot, or nothing for a slot that is not a strike.
[[nodiscard]] std::optional<std::uint8_t> strike_index(std::uint8_t slot) noexcept;

// A required strike word: the word, or "Strike {} is missing checked GAME word {}." with the slot in
// decimal and the code as 0x and lower-case hexadecimal. The form over `GameWords`
// (weapon_configuration.h) is this reader over `MatchGameWords`.
[[nodiscard]] std::expected<std::int32_t, base::TextError> require_strike_word(const GameWordSource& words,
                                                                               std::uint8_t slot,
                                                                               std::uint16_t code);

// The `strike` group of one strike slot. Payload words that the strike's layout leaves without a
// value are 0.
using StrikeDispatch = StrikeGroup;

[[nodiscard]] std::expected<StrikeDispatch, base::TextError> configure_strike_dispatch(const GameWords& words,
                                                                                       std::uint8_t slot);
[[nodiscard]] std::expected<StrikeDispatch, base::TextError> configure_strike_dispatch(
    const GameWordSource& words, std::uint8_t slot);

}  // namespace zk::weapons
