// The weapon configuration of a match: reading GAME weapon settings by key, the required-setting
// readers with their refusal sentences, the per-slot dispatch to the family builders, the utilities,
// the Nuclear Bomb rule, the rope and mobility tools, the build orders of the hotseat and mission
// lists, and the flattening of the engine's configuration words for the state projection.
//
// Every builder is a pure function of the 359 GAME words (the converted values of the weapon scheme
// map, in map order) and the initial inventory; it returns a complete profile or one sentence, and a
// refusal leaves nothing behind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::weapons {

class GameWordSource;

// Setting codes read by more than one builder.
inline constexpr std::uint16_t kSelectionCode = 0x48;
inline constexpr std::uint16_t kActionLimitCode = 0x50;
inline constexpr std::uint16_t kRetirementCode = 0x58;
inline constexpr std::uint16_t kDescriptorModeCode = 0x6c;
inline constexpr std::uint16_t kFixedPowerCode = 0x74;

// Lower-case hexadecimal with the prefix 0x, as every refusal prints a setting code (136 -> "0x88").
[[nodiscard]] std::string setting_code_text(std::uint16_t code);

// The required-setting readers: the value, or the caller's refusal sentence. The readers of the
// cluster, strike and Petrol Bomb settings live with their builders.
// "{short name} is missing a required projectile setting."
[[nodiscard]] std::expected<std::int32_t, base::TextError> require_projectile_setting(
    const GameWordSource& words, std::uint8_t slot, std::uint16_t code);
// Setting 0x58; "{short name} is missing an action or retirement setting."
[[nodiscard]] std::expected<std::int32_t, base::TextError> require_retirement_setting(
    const GameWordSource& words, std::uint8_t slot);
// A setting of the Mortar (slot 3); "Mortar is missing a required child setting."
[[nodiscard]] std::expected<std::int32_t, base::TextError> require_mortar_child_setting(
    const GameWordSource& words, std::uint16_t code);

// A profile with `id` = slot, the six ammo bytes of the slot's inventory column and every group
// absent: the start of every builder.
[[nodiscard]] ConfiguredWeapon blank_profile(std::uint8_t slot, const InitialInventory& inventory);

// The profile of `slot` 1 ..= 48 (slot 0 or a slot above 48 ends the program). Slots 29 to 32 belong
// to `build_mobility_weapon` and are refused here as an unsupported projectile profile. Each builder
// reads a match's words through `MatchGameWords`; the `GameWordSource` forms serve the tests of
// refusals that the constant map cannot produce.
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_configured_weapon(
    std::uint8_t slot, const GameWords& words, const InitialInventory& inventory);
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_configured_weapon(
    std::uint8_t slot, const GameWordSource& words, const InitialInventory& inventory);

// The rope (29) and the mobility tools Bungee (30), Parachute (31) and Teleport (32).
// `rope_repeat` is the rope repeat byte of the match options.
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_mobility_weapon(
    std::uint8_t slot, const GameWords& words, const InitialInventory& inventory, std::uint8_t rope_repeat);
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_mobility_weapon(
    std::uint8_t slot, const GameWordSource& words, const InitialInventory& inventory,
    std::uint8_t rope_repeat);

// Appends the profiles of `results` in order; the first error stops the walk and is returned. More than
// 48 profiles, or a slot twice, is a broken invariant.
[[nodiscard]] std::expected<std::vector<ConfiguredWeapon>, base::TextError> collect_configured_weapons(
    std::span<const std::expected<ConfiguredWeapon, base::TextError>> results);

// The Nuclear Bomb rule of the configuration: mode 64, actions 1, retirement -1 when slot 47 has its
// full descriptor. Any other slot is a broken invariant.
[[nodiscard]] std::expected<NuclearRule, base::TextError> require_nuclear_descriptor(const GameWords& words,
                                                                                     std::uint8_t slot);
[[nodiscard]] std::expected<NuclearRule, base::TextError> require_nuclear_descriptor(
    const GameWordSource& words, std::uint8_t slot);

// The slots a hotseat match visits after its leading Bazooka (1) and Grenade (5). Slots 35, 36, 39,
// 40, 43 and 44 are never configured in a hotseat match.
inline constexpr std::array<std::uint8_t, 40> kHotseatVisitOrder = {
    2,  3,  4,  6,  7,  8,  33, 9,  10, 11, 12, 13, 14, 15, 16, 28, 37, 19, 20, 41,
    42, 21, 22, 23, 24, 17, 18, 34, 38, 48, 29, 30, 31, 32, 25, 26, 27, 45, 46, 47};

// The hotseat list: Bazooka and Grenade always, then each slot of the visit order that some team
// position starts with a nonzero count of. The first error refuses the list.
[[nodiscard]] std::expected<std::vector<ConfiguredWeapon>, base::TextError> build_hotseat_weapons(
    const GameWords& words, const InitialInventory& inventory, std::uint8_t rope_repeat);
// The mission list: slots 1 ..= 48 ascending, each one that `enabled[slot]` marks.
[[nodiscard]] std::expected<std::vector<ConfiguredWeapon>, base::TextError> build_mission_weapons(
    const GameWords& words, const InitialInventory& inventory, std::uint8_t rope_repeat,
    const std::array<bool, kGameSlotCount>& enabled);

// The GAME descriptor words of slots 0 ..= 48 (147 words, slot-major).
[[nodiscard]] std::array<GameWeaponDescriptor, kGameSlotCount> game_descriptor_words(const GameWords& words);

inline constexpr std::size_t kSchemeWordCount = 449;

// The engine's configuration words flattened for the state projection ("world.configuration[{}]"):
// the eight leading bytes in the order 4, 5, 6, 0, 2, 1, 3, 7, the 147 descriptor words, then the 294
// inventory bytes row 0 first, every byte zero-extended.
[[nodiscard]] std::array<std::uint32_t, kSchemeWordCount> weapon_scheme_words(
    const std::array<std::uint8_t, 8>& lead,
    const std::array<GameWeaponDescriptor, kGameSlotCount>& descriptor, const InitialInventory& inventory);

}  // namespace zk::weapons
