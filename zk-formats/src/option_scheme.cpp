// Option scheme checks, the word table, the projection into rule fields and the setup rule effects.
#include "zk/formats/option_scheme.h"
#include "zk/formats/option_words.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"

namespace zk::formats {
namespace {

// Joins a word's label, its default and its allowed range, so that the three are edited together.
struct OptionWordRow {
  std::string_view label;
  std::int32_t fallback;
  OptionWordRange range;
};

// A row's position must equal the word number in its range: labels, defaults and the default
// scheme go by position, while the range check goes by the number. Turn time, for example, is word
// 1 with default 60 and limits 15 to 90.
constexpr std::array<OptionWordRow, kOptionWordCount> kOptionWords = {{
    {"Round time", 10, {0, 0, 30, 0x898}},
    {"Turn time", 60, {1, 15, 90, 0x89a}},
    {"Tumbet retreat", 4, {2, 0, 5, 0x89c}},
    {"Rope retreat", 3, {3, 0, 5, 0x89e}},
    {"Mine count", 8, {4, 0, 8, 0x8a0}},
    {"Mine delay", -1, {5, -1, 3, 0x8a2}},
    {"Dud mines", 1, {6, 0, 1, 0x800}},
    {"Wind strength", 50, {7, 0, 100, 0x8a4}},
    {"Friction selection", 0, {8, 0, 5, 0x808}},
    {"Replay threshold (word9)", 3, {9, 1, 10, 0x8a6}},
    {"Replay threshold (word10)", 250, {10, 10, 999, 0x8a8}},
    {"Auto replay", 1, {11, 0, 1, 0x80e}},
    {"Fall damage", 20, {12, 0, 100, 0x8ac}},
    {"Additional shots", 3, {13, 0, 9, 0x8aa}},
    {"Hide time", 0, {14, 0, 1, 0x80b}},
    {"Water rise per request", 16, {15, 0, 32, 0x8ae}},
    {"Energy reduction", 1, {16, 0, 1, 0x80c}},
    {"Border", 0, {17, 0, 1, 0x819}},
    {"Girder restrict", 0, {18, 0, 1, 0x818}},
    {"Tumbet selection index", 2, {19, 0, 2, 0x816}},
    {"Disable extended editing in Chat box", 0, {20, 0, 1, 0x822}},
    {"Between-turn pause", 10, {21, 0, 15, 0x8b0}},
    {"Stockpiling", 0, {22, 0, 1, 0x827}},
    {"Crate setting (word23)", 15, {23, 0, 100, 0x8b2}},
    {"First-aid setting (word24)", 25, {24, 0, 100, 0x8b4}},
    {"First-aid setting (word25)", 25, {25, 10, 100, 0x8b6}},
    {"Booby traps", 1, {26, 0, 1, 0x831}},
    {"Secret weapons", 1, {27, 0, 1, 0x84b}},
    {"Initial tumbet health", 100, {28, 1, 200, 0x8b8}},
    {"Artillery", 0, {29, 0, 1, 0x824}},
    {"Turn off user selection", 0, {30, 0, 1, 0x8c6}},
    {"Initial hazards (0 Mines,1 OilDrums)", 0, {31, 0, 1, 0x801}},
}};

// Built from the table at compile time, so the ranges handed out cannot drift from the rows above.
constexpr std::array<OptionWordRange, kOptionWordCount> kRanges = [] {
  std::array<OptionWordRange, kOptionWordCount> out{};
  for (std::size_t i = 0; i < kOptionWordCount; ++i) out[i] = kOptionWords[i].range;
  return out;
}();

// The casts matter where char is signed: a signature byte above 127 would otherwise compare as
// negative and never match.
bool has_signature(base::Bytes bytes) {
  return bytes.size() >= kOptionSignatureBytes &&
         std::equal(kOptionSignature.begin(), kOptionSignature.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Signature first, then the length, the order every scheme check reports in.
std::expected<void, SchemeBytesError> check_signature(base::Bytes bytes) {
  // A file shorter than the signature is Truncated, whatever bytes it holds.
  if (bytes.size() < kOptionSignatureBytes)
    return std::unexpected(SchemeBytesError::truncated_read({0, kOptionSignatureBytes, bytes.size()}));
  if (!has_signature(bytes)) return std::unexpected(SchemeBytesError::wrong_signature());
  return {};
}

// Words are little-endian and follow the signature directly, four bytes each. They are read as
// signed, so FF FF FF FF gives -1. The caller must have proved that the word is present.
std::int32_t option_word_at(base::Bytes bytes, std::size_t i) {
  return static_cast<std::int32_t>(base::read_u32_le(bytes, kOptionSignatureBytes + 4 * i));
}

// The accessors' precondition: the checked view reaches the word.
std::int32_t required_word(OptionSchemeView scheme, std::size_t i) {
  ZK_CHECK(kOptionSignatureBytes + 4 * i + 4 <= scheme.bytes().size(),
           "option scheme is too short for its word");
  return option_word_at(scheme.bytes(), i);
}

// Wraps a byte-level failure for the functions that return the wider error type.
OptionSchemeError bytes_error(SchemeBytesError inner) {
  OptionSchemeError error;
  error.kind = OptionSchemeError::Kind::Bytes;
  error.bytes = inner;
  return error;
}

// Keeps the low eight bits, so -1 becomes 255 and 300 becomes 44. Going through the unsigned type
// makes this plain modular arithmetic.
std::uint8_t low_byte(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}
std::uint16_t low_16(std::int32_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

std::string SchemeBytesError::debug_string() const {
  switch (kind) {
    case Kind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case Kind::WrongSignature:
      return "WrongSignature";
    case Kind::UnsupportedLength:
      return fmt::format("UnsupportedLength {{ actual: {} }}", actual);
  }
  return {};
}

std::string SchemeBytesError::message() const {
  return fmt::format("invalid or unsupported opaque scheme: {}", debug_string());
}

std::string OptionSchemeError::debug_string() const {
  switch (kind) {
    case Kind::Bytes:
      return fmt::format("Bytes({})", bytes.debug_string());
    case Kind::ImportTooLarge:
      return fmt::format("ImportTooLarge {{ count: {}, limit: {} }}", count, limit);
    case Kind::RetainFailed:
      return "RetainFailed";
    case Kind::WordOutOfRange:
      return fmt::format("WordOutOfRange {{ word: {}, value: {}, minimum: {}, maximum: {}, control: {} }}",
                         word, value, minimum, maximum, control);
  }
  return {};
}

// For the Bytes kind the inner message is passed through as it is, without the wrapper that
// debug_string adds.
std::string OptionSchemeError::message() const {
  switch (kind) {
    case Kind::Bytes:
      return bytes.message();
    case Kind::ImportTooLarge:
      return fmt::format("Option import has {} bytes; limit is {}", count, limit);
    case Kind::RetainFailed:
      return "Could not retain option bytes";
    case Kind::WordOutOfRange:
      return fmt::format("Option word {} (control {:#x}) is {}; supported frontend range is {}..={}", word,
                         control, value, minimum, maximum);
  }
  return {};
}

std::span<const OptionWordRange, kOptionWordCount> option_word_range_table() noexcept {
  return kRanges;
}

std::string_view option_word_label(std::size_t word) noexcept {
  return word < kOptionWordCount ? kOptionWords[word].label : std::string_view{};
}

// An unknown word gives 0, which is also a real default for many words, so callers cannot use it
// to detect a bad index.
std::int32_t option_word_default(std::size_t word) noexcept {
  return word < kOptionWordCount ? kOptionWords[word].fallback : 0;
}

// Checks the held bytes anew on each call. The view refers to them and must not outlive this
// scheme.
std::expected<OptionSchemeView, SchemeBytesError> OptionScheme::view() const {
  return check_option_scheme_bytes(bytes_);
}

// Builds the full form with all 32 words, so word 31 is really present and not implied.
OptionScheme default_option_scheme() {
  std::vector<std::uint8_t> bytes(kOptionFullBytes, 0);
  std::copy(kOptionSignature.begin(), kOptionSignature.end(), bytes.begin());
  for (std::size_t i = 0; i < kOptionWordCount; ++i)
    base::put_u32_le(bytes, kOptionSignatureBytes + 4 * i,
                     static_cast<std::uint32_t>(kOptionWords[i].fallback));
  return OptionScheme(std::move(bytes));
}

// Copies the input once it is small enough, has the signature and reaches word 30. Word ranges are
// not looked at, so an imported scheme can still fail check_option_scheme_ranges.
std::expected<OptionScheme, OptionSchemeError> read_option_scheme(base::Bytes bytes) {
  // Tested first, so an oversized input is refused before any memory is taken for it.
  if (bytes.size() > kMaxOptionImportBytes) {
    OptionSchemeError error;
    error.kind = OptionSchemeError::Kind::ImportTooLarge;
    error.count = bytes.size();
    error.limit = kMaxOptionImportBytes;
    return std::unexpected(error);
  }
  ZK_TRY_WITH(check_signature(bytes), bytes_error);
  // The accessors read up to word 30 without a check of their own, so a file too short to hold it
  // is refused here; a longer file of the wrong length is still imported and refused by the check.
  if (bytes.size() < kOptionShortBytes)
    return std::unexpected(bytes_error(SchemeBytesError::unsupported_length(bytes.size())));
  // The copy is the allocation here; running out of memory becomes an error value instead of an
  // exception.
  try {
    return OptionScheme(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  } catch (const std::bad_alloc&) {
    OptionSchemeError error;
    error.kind = OptionSchemeError::Kind::RetainFailed;
    return std::unexpected(error);
  }
}

// Accepts exactly two lengths, the short form without word 31 and the full form with it.
std::expected<OptionSchemeView, SchemeBytesError> check_option_scheme_bytes(base::Bytes bytes) {
  ZK_TRY(check_signature(bytes));
  if (bytes.size() != kOptionShortBytes && bytes.size() != kOptionFullBytes)
    return std::unexpected(SchemeBytesError::unsupported_length(bytes.size()));
  return OptionSchemeView(bytes);
}

std::expected<OptionSchemeView, OptionSchemeError> check_option_scheme_ranges(base::Bytes bytes) {
  const OptionSchemeView view = ZK_TRY_WITH(check_option_scheme_bytes(bytes), bytes_error);
  for (const OptionWordRange& row : kRanges) {
    // The short form ends after word 30, so reading word 31 would run past its bytes.
    if (row.word == 31 && !view.has_word31()) continue;
    const std::int32_t value = option_word_at(bytes, row.word);
    // Both limits are inclusive and the first bad word in table order is reported. A turn time of
    // 10 gives word 1, value 10, minimum 15 and maximum 90.
    if (value < row.minimum || value > row.maximum) {
      OptionSchemeError error;
      error.kind = OptionSchemeError::Kind::WordOutOfRange;
      error.word = row.word;
      error.value = value;
      error.minimum = row.minimum;
      error.maximum = row.maximum;
      error.control = row.control;
      return std::unexpected(error);
    }
  }
  return view;
}

std::expected<std::array<std::uint8_t, kOptionFullBytes>, SchemeBytesError> fixed_option_scheme(
    base::Bytes bytes) {
  ZK_TRY(check_option_scheme_bytes(bytes));
  // The array starts zeroed, so a short scheme comes out with word 31 equal to 0.
  std::array<std::uint8_t, kOptionFullBytes> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// Treats word 31 of a short image as 0, in line with fixed_option_scheme. Use option_word_held to
// learn whether the word is really stored.
std::optional<std::int32_t> option_word(base::Bytes image, std::size_t i) noexcept {
  if (i >= kOptionWordCount) return std::nullopt;
  if (kOptionSignatureBytes + 4 * i + 4 <= image.size()) return option_word_at(image, i);
  // Only the exact short length earns the implied 0; an image cut off at another place has no
  // value for this word.
  if (i == 31 && image.size() == kOptionShortBytes) return 0;
  return std::nullopt;
}

// Unlike option_word, gives nothing for word 31 of a short image, the same images for which
// put_option_word returns false.
std::optional<std::int32_t> option_word_held(base::Bytes image, std::size_t i) noexcept {
  if (i >= kOptionWordCount || kOptionSignatureBytes + 4 * i + 4 > image.size()) return std::nullopt;
  return option_word_at(image, i);
}

// Checks that the word fits in the image, not that the value is within its range. On false the
// image is untouched, and it is never made longer.
bool put_option_word(std::span<std::uint8_t> image, std::size_t i, std::int32_t value) noexcept {
  if (i >= kOptionWordCount || kOptionSignatureBytes + 4 * i + 4 > image.size()) return false;
  base::put_u32_le(image, kOptionSignatureBytes + 4 * i, static_cast<std::uint32_t>(value));
  return true;
}

// The flag tells a value read from the image apart from the fallback. Word 31 of a short image
// counts as read and gives true with 0.
std::pair<bool, std::int32_t> option_word_or(base::Bytes image, std::size_t i,
                                             std::int32_t fallback) noexcept {
  if (auto value = option_word(image, i)) return {true, *value};
  return {false, fallback};
}

std::uint16_t option_round_time_seconds(OptionSchemeView scheme) {
  // The word is in minutes: 10 gives 600. The product is cut to 16 bits, so a word above 1092
  // wraps; the range check limits it to 30.
  return static_cast<std::uint16_t>(low_16(required_word(scheme, 0)) * 60u);
}
std::uint16_t option_turn_time(OptionSchemeView scheme) {
  return low_16(required_word(scheme, 1));
}
std::int32_t option_tumbet_retreat(OptionSchemeView scheme) {
  return required_word(scheme, 2);
}
std::int32_t option_rope_retreat(OptionSchemeView scheme) {
  return required_word(scheme, 3);
}
std::int32_t option_wind_strength(OptionSchemeView scheme) {
  return required_word(scheme, 7);
}
std::int32_t option_friction_raw(OptionSchemeView scheme) {
  return required_word(scheme, 8);
}
// Selection 0 leaves the current friction alone. The others count down in steps of two: 1 gives 99
// and 5 gives 91.
std::uint8_t option_friction(OptionSchemeView scheme, std::uint8_t current) {
  const std::int32_t selection = required_word(scheme, 8);
  if (selection == 0) return current;
  return static_cast<std::uint8_t>(101u - 2u * static_cast<std::uint32_t>(selection));
}
std::int32_t option_fall_damage(OptionSchemeView scheme) {
  return required_word(scheme, 12);
}

// Narrows the words into the rule fields without testing their ranges, so a value too large for
// its field loses its upper bits. Run check_option_scheme_ranges first if that matters.
OptionRuleFields project_option_scheme(OptionSchemeView view, std::uint8_t current_friction) {
  // The reader below has no bounds check of its own; this length covers words 0 to 30.
  ZK_CHECK(view.bytes().size() >= kOptionShortBytes, "option projection needs a checked scheme");
  const base::Bytes b = view.bytes();
  auto w = [&](std::size_t i) { return option_word_at(b, i); };
  OptionRuleFields f;
  f.has_word31 = view.has_word31();
  f.wind_strength = low_byte(w(7));
  f.friction = option_friction(view, current_friction);
  f.extended_chat_editing = w(20) == 0;
  f.tumbet_selection = low_byte(w(19));
  f.fall_damage = low_byte(w(12));
  f.additional_shots = low_byte(w(13));
  f.hide_time = low_byte(w(14));
  f.dud_mines = low_byte(w(6));
  f.auto_replay = low_byte(w(11));
  // Allowed up to 999, so it needs 16 bits, while word 9 stops at 10 and fits a byte.
  f.replay_threshold_long = low_16(w(10));
  f.replay_threshold_short = low_byte(w(9));
  f.tumbet_retreat = low_byte(w(2));
  f.rope_retreat = low_byte(w(3));
  f.round_time_seconds = option_round_time_seconds(view);
  f.turn_time = low_16(w(1));
  // The default of -1 is stored as 255 in the byte.
  f.mine_delay = low_byte(w(5));
  f.mine_count = low_byte(w(4));
  // Word 31 is read only in the full form; the short form means 0.
  f.initial_hazards = view.has_word31() ? low_byte(w(31)) : 0;
  f.crate_setting = low_byte(w(23));
  // Turns the switch into a chance: 0 stays 0 and 1 becomes 20.
  f.booby_trap_chance = static_cast<std::uint8_t>(low_byte(w(26)) * 20u);
  f.first_aid_setting_25 = low_byte(w(25));
  f.first_aid_setting_24 = low_byte(w(24));
  f.secret_weapons = low_byte(w(27));
  f.water_rise = low_byte(w(15));
  f.energy_reduction = low_byte(w(16));
  f.user_selection_off = low_byte(w(30));
  f.border = low_byte(w(17));
  f.between_turn_pause = low_byte(w(21));
  f.artillery = low_byte(w(29));
  // Any value other than 0 selects the lower limit.
  f.girder_limit = w(18) != 0 ? 400 : 4000;
  return f;
}

// Works out the starting health and weapon stocks for a round. Nothing passed in is changed, so
// the caller has to store the result itself.
SetupRuleEffects apply_setup_rule_effects(OptionSchemeView view,
                                          const std::array<WeaponInventory, kSetupTeams>& carried,
                                          const WeaponInventory& base) {
  SetupRuleEffects effects;
  const std::uint16_t health = low_16(required_word(view, 28));
  // Every health entry gets the same word 28, cut to 16 bits.
  effects.health.fill(health);
  const bool stockpiling = required_word(view, 22) != 0;
  for (std::size_t team = 0; team < kSetupTeams; ++team) {
    for (std::size_t slot = 0; slot < kGameWeaponSlotCount; ++slot) {
      // Without stockpiling each team starts from the base stock and whatever it carried over is
      // dropped.
      if (!stockpiling) {
        effects.inventory[team][slot] = base[slot];
        continue;
      }
      const std::uint8_t kept = carried[team][slot];
      // Unlimited on either side wins and is tested before adding, because the marker is not a
      // quantity.
      if (kept == kUnlimitedAmmunition || base[slot] == kUnlimitedAmmunition) {
        effects.inventory[team][slot] = kUnlimitedAmmunition;
      } else {
        // Added in a wider type and then capped, so 200 and 100 give 254; in a byte the sum would
        // wrap to 44.
        const unsigned sum = unsigned{kept} + unsigned{base[slot]};
        effects.inventory[team][slot] = static_cast<std::uint8_t>(std::min(sum, 254u));
      }
    }
  }
  return effects;
}

}  // namespace zk::formats
