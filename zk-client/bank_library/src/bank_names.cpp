// The bank name, phrase file name and phrase text rules, each check in its fixed order.
#include "zk/bank_library/bank_names.h"

#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_library/bank_library.h"
#include "zk/base/ascii.h"
#include "zk/base/debug_text.h"
#include "zk/base/unicode_class.h"
#include "zk/base/utf8.h"
#include "zk/base/windows_1252.h"

namespace zk::bank_library {

// Decides whether a text may become a bank name, a phrase file name or a phrase text, and words
// the refusal. For bank names the checks build on each other: this function finds the first fault,
// `validate_bank_name` keeps only its sentence, and `validate_bank_entry` then compares the name
// with the reserved one and the other banks. Length is measured on the encoded bytes, so 32
// letters "é" pass it although they take 64 bytes in UTF-8. The path rule runs before the
// separator test because its own sentence, when it has one, is preferred there.
std::optional<BankNameRefusal> bank_name_refusal(std::string_view name) {
  auto encoded = base::encode_windows_1252(name);
  if (!encoded) return BankNameRefusal{BankNameFault::Encoding, encoded.error().message()};
  if (encoded->empty() || encoded->size() > kMaxBankNameBytes)
    return BankNameRefusal{BankNameFault::Length, std::string(kBankNameBytes)};
  auto path = assets::normalize_asset_path(name);
  const bool one_folder = name.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos &&
                          name != "." && name != "..";
  if (!one_folder) {
    return BankNameRefusal{BankNameFault::NotOneFolder,
                           path ? std::string(kOneBankName) : assets::display_asset_error(path.error())};
  }
  if (!path) return BankNameRefusal{BankNameFault::Path, assets::display_asset_error(path.error())};
  return std::nullopt;
}

std::expected<void, std::string> validate_bank_name(std::string_view name) {
  if (auto refused = bank_name_refusal(name)) return std::unexpected(std::move(refused->message));
  return {};
}

std::expected<void, std::string> validate_phrase_file_name(std::string_view name) {
  // A name over 255 bytes is refused as a phrase name before the path rules see it, whose own
  // component limit would otherwise name it an invalid path.
  if (name.size() > kMaxPhraseFileNameBytes) return std::unexpected(std::string(kOneWavFileName));
  auto path = assets::normalize_asset_path(name);
  if (!path) return std::unexpected(assets::display_asset_error(path.error()));
  // The size test comes before the suffix is cut: for a name of three bytes `size() - 4` would
  // wrap around and `substr` would throw.
  if (path->normalised.find('/') != std::string::npos || name.size() < 4 ||
      !base::ascii_equal_ignoring_case(name.substr(name.size() - 4), ".wav"))
    return std::unexpected(std::string(kOneWavFileName));
  return {};
}

std::expected<void, std::string> check_phrase_text(std::string_view text, std::size_t limit) {
  // The limit counts bytes, not characters, and an empty text passes. UTF-8 is checked first
  // because the loop below decodes the text and relies on the decoder to move `pos`.
  if (text.size() > limit || !base::is_utf8(text)) return std::unexpected(std::string(kPhraseTextRefused));
  for (std::size_t pos = 0; pos < text.size();) {
    if (base::is_control_character(base::next_utf8(text, pos)))
      return std::unexpected(std::string(kPhraseTextRefused));
  }
  return {};
}

std::expected<void, std::string> validate_bank_entry(std::span<const SoundBank> banks, std::string_view name,
                                                     bool existing_bank, std::uint64_t identity) {
  if (auto valid = validate_bank_name(name); !valid) return valid;
  // Both sides are lowered by the same function, so "DEFAULT" is refused like "default".
  const std::string lower = assets::asset_key_lower_case(name);
  if (lower == "default") return std::unexpected(std::string(kDefaultBankNameReserved));
  for (const SoundBank& bank : banks) {
    // Without this skip a bank could not keep its own name or change only its case. For a new bank
    // `identity` is ignored.
    if (existing_bank && bank.identity == identity) continue;
    if (assets::asset_key_lower_case(bank.name) == lower) return std::unexpected(std::string(kBankNameTaken));
  }
  return {};
}

}  // namespace zk::bank_library
