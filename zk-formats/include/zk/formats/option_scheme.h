// Option schemes ("OPTFILE" followed by 31 or 32 little-endian words of match rules): the checked
// owned scheme and its borrowed view, the per-word ranges of the earlier game's options dialog, the
// default scheme, the projection into the rule fields a setup carries and the setup rule effects
// (starting health and starting inventories). Also the signature and length error that option and
// weapon schemes share.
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
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/base/try.h"

namespace zk::formats {

inline constexpr std::string_view kOptionSignature = "OPTFILE";
inline constexpr std::size_t kOptionSignatureBytes = 7;
inline constexpr std::size_t kOptionWordCount = 32;
inline constexpr std::size_t kOptionShortBytes = 131;  // words 0 to 30
inline constexpr std::size_t kOptionFullBytes = 135;   // words 0 to 31
inline constexpr std::size_t kMaxOptionImportBytes = 4096;

inline constexpr std::size_t kSetupTeams = 6;
inline constexpr std::size_t kSetupTumbetsPerTeam = 8;
inline constexpr std::size_t kSetupActorSlots = kSetupTeams * kSetupTumbetsPerTeam;
inline constexpr std::size_t kGameWeaponSlotCount = 49;
inline constexpr std::uint8_t kUnlimitedAmmunition = 255;

// The signature and length error of option and weapon scheme images.
struct SchemeBytesError {
  enum class Kind : std::uint8_t { Truncated, WrongSignature, UnsupportedLength };
  Kind kind = Kind::WrongSignature;
  base::Truncated truncated;  // Truncated
  std::uint64_t actual = 0;   // UnsupportedLength

  [[nodiscard]] static SchemeBytesError truncated_read(base::Truncated record) {
    return {Kind::Truncated, record, 0};
  }
  [[nodiscard]] static SchemeBytesError wrong_signature() { return {Kind::WrongSignature, {}, 0}; }
  [[nodiscard]] static SchemeBytesError unsupported_length(std::uint64_t length) {
    return {Kind::UnsupportedLength, {}, length};
  }

  // "invalid or unsupported opaque scheme: {debug form}"
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const SchemeBytesError&, const SchemeBytesError&) = default;
};

struct OptionSchemeError {
  enum class Kind : std::uint8_t { Bytes, ImportTooLarge, RetainFailed, WordOutOfRange };
  Kind kind = Kind::Bytes;
  SchemeBytesError bytes;     // Bytes
  std::uint64_t count = 0;    // ImportTooLarge
  std::uint64_t limit = 0;    // ImportTooLarge
  std::uint32_t word = 0;     // WordOutOfRange
  std::int32_t value = 0;     // WordOutOfRange
  std::int32_t minimum = 0;   // WordOutOfRange
  std::int32_t maximum = 0;   // WordOutOfRange
  std::uint16_t control = 0;  // WordOutOfRange

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const OptionSchemeError&, const OptionSchemeError&) = default;
};

// One row of the options dialog's range table: the word, its inclusive range and the control that
// edits it (shown in messages).
struct OptionWordRange {
  std::uint32_t word = 0;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::uint16_t control = 0;
};

// The 32 rows in word order.
[[nodiscard]] std::span<const OptionWordRange, kOptionWordCount> option_word_range_table() noexcept;
// The label the scheme editor shows for word `word` (below 32).
[[nodiscard]] std::string_view option_word_label(std::size_t word) noexcept;
// The default scheme's value of word `word` (below 32).
[[nodiscard]] std::int32_t option_word_default(std::size_t word) noexcept;

// A borrowed option image whose signature and length (131 or 135) have been checked.
class OptionSchemeView {
 public:
  [[nodiscard]] base::Bytes bytes() const noexcept { return bytes_; }
  [[nodiscard]] bool has_word31() const noexcept { return bytes_.size() == kOptionFullBytes; }

 private:
  explicit OptionSchemeView(base::Bytes bytes) noexcept : bytes_(bytes) {}
  friend std::expected<OptionSchemeView, SchemeBytesError> check_option_scheme_bytes(base::Bytes bytes);
  base::Bytes bytes_;
};

// Owned bytes of an option file. Only made by `read_option_scheme` and `default_option_scheme`, so it
// always carries the signature and at least 131 bytes; an imported file keeps its own length (up to
// 4,096 bytes) until a check refuses it, and its words are not range-checked.
class OptionScheme {
 public:
  [[nodiscard]] base::Bytes bytes() const noexcept { return bytes_; }
  // The scheme as a length-checked view (for the word accessors and the projection), or
  // `UnsupportedLength` for an imported file of any length other than 131 or 135 bytes.
  [[nodiscard]] std::expected<OptionSchemeView, SchemeBytesError> view() const;

 private:
  explicit OptionScheme(std::vector<std::uint8_t> bytes) noexcept : bytes_(std::move(bytes)) {}
  friend std::expected<OptionScheme, OptionSchemeError> read_option_scheme(base::Bytes bytes);
  friend OptionScheme default_option_scheme();
  std::vector<std::uint8_t> bytes_;
};

[[nodiscard]] OptionScheme default_option_scheme();

// Import copy of any option file from 131 to 4,096 bytes that begins with the signature. A file above
// 4,096 bytes is `ImportTooLarge`; a short or wrong signature is `Bytes` holding its `Truncated` or
// `WrongSignature`; a file shorter than 131 bytes (too short for the word accessors, which read up to
// word 30) is `Bytes` holding `UnsupportedLength`. Lengths other than 131 and 135 are imported as they
// are: only the length check of `check_option_scheme_bytes` refuses them. A failed copy is `RetainFailed`.
[[nodiscard]] std::expected<OptionScheme, OptionSchemeError> read_option_scheme(base::Bytes bytes);

[[nodiscard]] std::expected<OptionSchemeView, SchemeBytesError> check_option_scheme_bytes(base::Bytes bytes);
[[nodiscard]] std::expected<OptionSchemeView, OptionSchemeError> check_option_scheme_ranges(
    base::Bytes bytes);
[[nodiscard]] std::expected<std::array<std::uint8_t, kOptionFullBytes>, SchemeBytesError> fixed_option_scheme(
    base::Bytes bytes);

// Word `i` of any image that holds it; word 31 of a 131-byte image reads as 0.
[[nodiscard]] std::optional<std::int32_t> option_word(base::Bytes image, std::size_t i) noexcept;
[[nodiscard]] std::pair<bool, std::int32_t> option_word_or(base::Bytes image, std::size_t i,
                                                           std::int32_t fallback) noexcept;

[[nodiscard]] std::uint16_t option_round_time_seconds(OptionSchemeView scheme);
[[nodiscard]] std::uint16_t option_turn_time(OptionSchemeView scheme);
[[nodiscard]] std::int32_t option_tumbet_retreat(OptionSchemeView scheme);
[[nodiscard]] std::int32_t option_rope_retreat(OptionSchemeView scheme);
[[nodiscard]] std::int32_t option_wind_strength(OptionSchemeView scheme);
[[nodiscard]] std::int32_t option_friction_raw(OptionSchemeView scheme);
[[nodiscard]] std::uint8_t option_friction(OptionSchemeView scheme, std::uint8_t current);
[[nodiscard]] std::int32_t option_fall_damage(OptionSchemeView scheme);

struct OptionRuleFields {
  bool has_word31 = false;
  std::uint8_t wind_strength = 0;
  std::uint8_t friction = 0;
  bool extended_chat_editing = false;
  std::uint8_t tumbet_selection = 0;
  std::uint8_t fall_damage = 0;
  std::uint8_t additional_shots = 0;
  std::uint8_t hide_time = 0;
  std::uint8_t dud_mines = 0;
  std::uint8_t auto_replay = 0;
  std::uint16_t replay_threshold_long = 0;
  std::uint8_t replay_threshold_short = 0;
  std::uint8_t tumbet_retreat = 0;
  std::uint8_t rope_retreat = 0;
  std::uint16_t round_time_seconds = 0;
  std::uint16_t turn_time = 0;
  std::uint8_t mine_delay = 0;
  std::uint8_t mine_count = 0;
  std::uint8_t initial_hazards = 0;
  std::uint8_t crate_setting = 0;
  std::uint8_t booby_trap_chance = 0;
  std::uint8_t first_aid_setting_25 = 0;
  std::uint8_t first_aid_setting_24 = 0;
  std::uint8_t secret_weapons = 0;
  std::uint8_t water_rise = 0;
  std::uint8_t energy_reduction = 0;
  std::uint8_t user_selection_off = 0;
  std::uint8_t border = 0;
  std::uint8_t between_turn_pause = 0;
  std::uint8_t artillery = 0;
  std::uint16_t girder_limit = 0;

  friend bool operator==(const OptionRuleFields&, const OptionRuleFields&) = default;
};

[[nodiscard]] OptionRuleFields project_option_scheme(OptionSchemeView view, std::uint8_t current_friction);

using WeaponInventory = std::array<std::uint8_t, kGameWeaponSlotCount>;

struct SetupRuleEffects {
  std::array<std::uint16_t, kSetupActorSlots> health{};
  std::array<WeaponInventory, kSetupTeams> inventory{};
};

// Starting health and inventories. A stockpiled sum of two finite counts above 254 is held at 254, so
// that stockpiling never turns a finite count into "unlimited".
[[nodiscard]] SetupRuleEffects apply_setup_rule_effects(
    OptionSchemeView view, const std::array<WeaponInventory, kSetupTeams>& carried,
    const WeaponInventory& base);

template <typename T>
[[nodiscard]] std::expected<T, base::TextError> scheme_bytes_error_text(
    std::expected<T, SchemeBytesError> result) {
  return ZK_TRY_WITH(std::move(result),
                     [](const SchemeBytesError& e) { return base::TextError(e.message()); });
}

}  // namespace zk::formats
