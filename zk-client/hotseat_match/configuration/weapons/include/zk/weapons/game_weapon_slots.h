// The GAME weapon slot table: the earlier game's 49 weapon slots (slot 0 is no weapon) with their
// short and long names, the default kind, subkind and mode of each slot, the Sheep variants' base slot
// and the weapon scheme row that feeds a slot. The rows themselves are the format library's constant
// table; this header adds the lookups the weapon builders and the pages use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/weapons/configured_weapon.h"

namespace zk::weapons {

inline constexpr std::size_t kSchemeRowCount = 38;

// One row of the table.
struct GameWeaponSlot {
  std::string_view short_name;  // used in messages and lists; empty for slot 0
  std::string_view long_name;
  std::int32_t kind = 0;
  std::int32_t subkind = 0;
  std::int32_t mode = 0;
  std::uint8_t slot = 0;
  std::optional<std::uint8_t> base_slot;  // 19 for the animals that are variants of Sheep
  bool has_scheme_row = false;
  std::uint8_t scheme_row = 0;  // meaningful only with has_scheme_row
  [[nodiscard]] GameWeaponDescriptor descriptor() const noexcept { return {kind, subkind, mode}; }
};

// The row of `slot` 0 ..= 48; a slot above 48 ends the program.
[[nodiscard]] GameWeaponSlot game_weapon_slot(std::size_t slot);
// The short name of `slot` 1 ..= 48; slot 0 or a slot above 48 ends the program.
[[nodiscard]] std::string_view game_slot_short_name(std::size_t slot);
// The slot fed by weapon scheme row `row` 0 ..= 37; a row above 37 ends the program.
[[nodiscard]] std::uint8_t game_slot_of_scheme_row(std::size_t row);

}  // namespace zk::weapons
