// The rules of the texts a user bank holds: the bank name, which must also work as a folder name in
// the earlier game's layout and be writable in Windows-1252; the phrase file name, one WAV file; and
// the free phrase texts. The library-wide rule (not "Default", unique ignoring case) comes on top in
// `validate_bank_entry`. Each check gives nothing or the one sentence its caller shows unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk::bank_library {

struct SoundBank;

inline constexpr std::size_t kMaxBankNameBytes = 32;
// Characters a bank name field takes before the name rule is asked, so that a name too long stays
// visible and is refused with the rule's sentence rather than cut while typing.
inline constexpr std::size_t kBankNameFieldChars = 64;
inline constexpr std::size_t kMaxPhraseFileNameBytes = 255;
inline constexpr std::size_t kMaxDisplayNameBytes = 255;
inline constexpr std::size_t kMaxDescriptionBytes = 4096;

inline constexpr std::string_view kBankNameBytes =
    "A bank name needs 1\u201332 Windows-1252 bytes in one safe directory component.";
inline constexpr std::string_view kOneBankName = "Choose one bank name, without separators.";
inline constexpr std::string_view kOneWavFileName = "A phrase needs one safe WAV filename.";
inline constexpr std::string_view kPhraseTextRefused =
    "Phrase text exceeds its bound or contains control characters.";
inline constexpr std::string_view kDefaultBankNameReserved =
    "Default is reserved for the supplied fallback bank. Choose a distinct user bank name.";
inline constexpr std::string_view kBankNameTaken =
    "A saved or working bank already uses that name (case-insensitive).";

// What breaks the bank name rule, the first in check order: the name cannot be written in
// Windows-1252; it is empty or longer than 32 bytes there; it holds a NUL, "/" or "\\", or is "." or
// "..", so that it cannot name one folder; or it is not a safe game-data path component otherwise
// (a reserved device name, a character Windows refuses, …).
enum class BankNameFault { Encoding, Length, NotOneFolder, Path };

struct BankNameRefusal {
  BankNameFault fault = BankNameFault::Path;
  // The rule's own sentence for the fault: the encoder's sentence for Encoding, `kBankNameBytes` for
  // Length, the path rule's sentence (or `kOneBankName` for a separator) otherwise. Callers that
  // give a fault their own wording use `fault` alone.
  std::string message;
};

// The bank name rule: nothing when `name` is 1 to 32 Windows-1252 bytes forming one safe game-data
// path component, else the first fault.
[[nodiscard]] std::optional<BankNameRefusal> bank_name_refusal(std::string_view name);

// The bank name rule with its own sentences.
[[nodiscard]] std::expected<void, std::string> validate_bank_name(std::string_view name);

// One safe game-data path component of at most 255 bytes ending in ".wav" (ASCII case ignored).
[[nodiscard]] std::expected<void, std::string> validate_phrase_file_name(std::string_view name);

// UTF-8 of at most `limit` bytes without a control character (below U+0020, or U+007F to U+009F).
[[nodiscard]] std::expected<void, std::string> check_phrase_text(std::string_view text, std::size_t limit);

// The bank name rules, then not "Default" and not another bank's name, both in full Unicode lower
// case; with `existing_bank` the bank of `identity` is not compared with itself.
[[nodiscard]] std::expected<void, std::string> validate_bank_entry(std::span<const SoundBank> banks,
                                                                   std::string_view name, bool existing_bank,
                                                                   std::uint64_t identity);

}  // namespace zk::bank_library
