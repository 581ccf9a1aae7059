// How the family builders read the GAME weapon words of a match. A word is found by its map key (entry
// kind, GAME slot, setting code; see `setting_key`), the first matching entry of the slot-to-word map
// winning; a slot's descriptor (kind, subkind, mode) comes from its map entries or the slot table's
// defaults. The builders read through `GameWordSource` so that their refusals for absent words and
// unexpected descriptors, which the constant map never produces for the shipped slots, stay
// checkable; a match always reads through `MatchGameWords`.
#pragma once

#include <cstdint>
#include <optional>

#include "zk/weapons/configured_weapon.h"

namespace zk::weapons {

// Entry kinds of the slot-to-word map.
enum class SettingKind : std::uint8_t { Ordinary = 0, InitialDelay = 1, CrateWeight = 2, CrateQuantity = 3 };

// The map's look-up key: byte 0 the entry kind, byte 1 the GAME slot, bytes 2 and 3 the setting code
// (compared for ordinary settings only).
[[nodiscard]] constexpr std::uint32_t setting_key(SettingKind kind, std::uint8_t slot,
                                                  std::uint16_t code) noexcept {
  return static_cast<std::uint32_t>(kind) | (static_cast<std::uint32_t>(slot) << 8) |
         (static_cast<std::uint32_t>(code) << 16);
}

// The key of a slot's initial inventory delay (its kind 1 entry).
[[nodiscard]] constexpr std::uint32_t initial_delay_key(std::uint8_t slot) noexcept {
  return setting_key(SettingKind::InitialDelay, slot, 0);
}

class GameWordSource {
 public:
  virtual ~GameWordSource() = default;
  // The word of the first map entry matching `key` (as `setting_key` builds it), or nothing.
  [[nodiscard]] virtual std::optional<std::int32_t> word(std::uint32_t key) const = 0;
  // The descriptor of `slot` 0 ..= 48.
  [[nodiscard]] virtual GameWeaponDescriptor descriptor(std::uint8_t slot) const = 0;

  // The ordinary setting `code` of `slot`.
  [[nodiscard]] std::optional<std::int32_t> setting(std::uint8_t slot, std::uint16_t code) const;
  [[nodiscard]] std::int32_t setting_or(std::uint8_t slot, std::uint16_t code, std::int32_t fallback) const {
    return setting(slot, code).value_or(fallback);
  }
  // Whether the map holds the slot's initial inventory delay (its kind 1 entry).
  [[nodiscard]] bool has_initial_delay(std::uint8_t slot) const;

 protected:
  GameWordSource() = default;
  GameWordSource(const GameWordSource&) = default;
  GameWordSource& operator=(const GameWordSource&) = default;
};

// The words of a match read through the constant slot-to-word map. Holds a pointer: `words` must
// outlive it.
class MatchGameWords final : public GameWordSource {
 public:
  explicit MatchGameWords(const GameWords& words) noexcept : words_(&words) {}
  [[nodiscard]] std::optional<std::int32_t> word(std::uint32_t key) const override;
  [[nodiscard]] GameWeaponDescriptor descriptor(std::uint8_t slot) const override;

 private:
  const GameWords* words_;
};

}  // namespace zk::weapons
