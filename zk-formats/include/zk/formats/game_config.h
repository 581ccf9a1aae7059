// GAME configuration blocks (the 3,284-byte setup hand-over of the earlier game's front end), the
// 49 GAME weapon slots with their names and class defaults, the mapping from weapon-scheme rows to
// slots, and the GAME weapon view: the 359 typed values the game reads back from the weapon bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zk/base/bytes.h"
#include "zk/formats/weapon_scheme.h"

namespace zk::formats {

inline constexpr std::size_t kGameBlockBytes = 3284;
inline constexpr std::uint32_t kGameLayoutVersion = 1280;
inline constexpr std::size_t kGameWeaponEntryCount = 359;

struct GameConfigError {
  enum class Kind : std::uint8_t {
    Truncated,
    WrongSignature,
    UnsupportedLength,
    UnsupportedLayout,
    TrailingBytes
  };
  Kind kind = Kind::WrongSignature;
  base::Truncated truncated;  // Truncated
  std::uint64_t value = 0;    // declared length, version or trailing count

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const GameConfigError&, const GameConfigError&) = default;
};

// A checked 3,284-byte block.
class GameConfigView {
 public:
  [[nodiscard]] base::Bytes bytes() const noexcept { return bytes_; }

 private:
  explicit GameConfigView(base::Bytes bytes) noexcept : bytes_(bytes) {}
  friend std::expected<std::pair<GameConfigView, base::Bytes>, GameConfigError> parse_game_configuration(
      base::Bytes bytes);
  base::Bytes bytes_;
};

[[nodiscard]] std::expected<std::pair<GameConfigView, base::Bytes>, GameConfigError> parse_game_configuration(
    base::Bytes bytes);
[[nodiscard]] std::expected<GameConfigView, GameConfigError> read_game_configuration(base::Bytes bytes);
// The checked block and the input length.
[[nodiscard]] std::expected<std::pair<GameConfigView, std::size_t>, GameConfigError>
read_game_configuration_sized(base::Bytes bytes);

struct GameWeaponSlot {
  std::string_view short_name;
  std::string_view full_name;
  std::int32_t weapon_class = 0;
  std::int32_t variant = 0;
  std::int32_t parameter = 0;
  std::optional<std::uint8_t> row;  // the weapon-scheme row that feeds the slot
};

[[nodiscard]] std::span<const GameWeaponSlot, kGameWeaponSlotCount> game_weapon_slots() noexcept;

// One entry of the GAME weapon view.
struct GameWeaponEntry {
  enum class Conversion : std::uint8_t {
    Plain,
    TwoBytes,
    SignedThousands,
    UnsignedThousands,
    Fifties,
    TenThousandOver
  };
  std::uint8_t slot = 0;
  std::uint8_t special = 0;  // 1..3 for S1..S3, 0 when the entry has a field code
  std::uint16_t field = 0;
  std::uint16_t offset = 0;
  Conversion conversion = Conversion::Plain;
};

[[nodiscard]] std::span<const GameWeaponEntry, kGameWeaponEntryCount> game_weapon_view_table() noexcept;

using GameWeaponValues = std::array<std::int32_t, kGameWeaponEntryCount>;

// The values of the view decoded from the stores; a division by zero gives its GAME byte offset.
[[nodiscard]] std::expected<GameWeaponValues, std::uint16_t> decode_game_weapon_values(
    const FrontendWordTable& table);

struct GameWeaponSetting {
  std::int32_t weapon_class = 0;
  std::int32_t variant = 0;
  std::int32_t parameter = 0;
  friend bool operator==(const GameWeaponSetting&, const GameWeaponSetting&) = default;
};

// `slot` must be at most 48.
[[nodiscard]] GameWeaponSetting game_weapon_setting(const GameWeaponValues& values, std::size_t slot);
[[nodiscard]] std::optional<std::int32_t> lookup_weapon_word(const GameWeaponValues& values,
                                                             std::uint32_t code);
[[nodiscard]] std::array<std::pair<GameWeaponEntry, std::int32_t>, kGameWeaponEntryCount>
game_weapon_value_pairs(const GameWeaponValues& values);

// `row` must be at most 37.
[[nodiscard]] std::uint8_t game_slot_of_frontend_slot(std::size_t row);
[[nodiscard]] std::string_view game_weapon_name_for_frontend_slot(std::size_t row);

// An entry of a weapon list: a name and what selecting it yields.
struct NamedWeaponItem {
  std::string_view name;
  std::uint32_t payload = 0;
};

[[nodiscard]] std::optional<std::uint32_t> first_stocked_weapon_item(std::span<const NamedWeaponItem> items,
                                                                     WeaponSchemeView scheme);

struct GameWeaponIdError {
  std::uint32_t raw = 0;
  [[nodiscard]] std::string message() const;
  friend bool operator==(const GameWeaponIdError&, const GameWeaponIdError&) = default;
};

[[nodiscard]] std::expected<std::uint8_t, GameWeaponIdError> check_game_weapon_id(std::uint32_t raw);

}  // namespace zk::formats
