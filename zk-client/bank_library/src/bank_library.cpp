// The bank model's lookups, equality and user bank tokens.
#include "zk/bank_library/bank_library.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/ascii.h"

namespace zk::bank_library {
namespace {

// Finds banks, phrases and sounds in the bank model, and turns a bank's identity into a text token
// and back. Sound lookups go through a key of kind and folded file name, so whoever fills a bank's
// maps has to fold names with the same function. Banks are found by scanning for their identity,
// and the pointers given back lead into the library's own list, so they hold only until that list
// changes.
constexpr std::string_view kTokenPrefix = "ZKB-";
constexpr std::size_t kTokenDigits = 16;

// The same buffer is equal without reading its bytes, which keeps comparing copied banks cheap. A
// null buffer equals only another null one, not an empty one.
bool same_bytes(const SharedBytes& a, const SharedBytes& b) noexcept {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

template <typename Bank>
Bank* find_in(std::span<Bank> banks, std::uint64_t identity) noexcept {
  const auto it =
      std::find_if(banks.begin(), banks.end(), [&](const Bank& b) { return b.identity == identity; });
  return it == banks.end() ? nullptr : &*it;
}

}  // namespace

// The name also serves as a folder name when `restore_default_phrase_sound` builds its path, so
// changing it changes which file is played.
std::string_view sound_kind_name(SoundKind kind) noexcept {
  return kind == SoundKind::Effects ? "Effects" : "Speech";
}

bool operator==(const UserAudio& a, const UserAudio& b) noexcept {
  return same_bytes(a.bytes, b.bytes);
}

// Buffers are compared by content, not by address. A field added to the bank must be added here
// too, or banks differing only in it count as equal.
bool operator==(const SoundBank& a, const SoundBank& b) noexcept {
  return a.identity == b.identity && a.name == b.name && a.phrases == b.phrases && a.sources == b.sources &&
         a.originals == b.originals && same_bytes(a.catalogue, b.catalogue);
}

std::string fold_sound_name(std::string_view name) {
  return base::ascii_lowered(name);
}

SoundKey phrase_sound_key(const BankPhrase& phrase) {
  return SoundKey{phrase.kind, fold_sound_name(phrase.file_name)};
}

// Nothing means that the bank has no entry for the name; a phrase whose sound was taken away still
// gives a source, `Removed`.
std::optional<SoundSource> lookup_bank_sound(const SoundBank& bank, SoundKind kind, std::string_view name) {
  const auto it = bank.sources.find(SoundKey{kind, fold_sound_name(name)});
  if (it == bank.sources.end()) return std::nullopt;
  return it->second;
}

std::optional<assets::AssetPath> find_original_sound(const SoundBank& bank, SoundKind kind,
                                                     std::string_view name) {
  const auto it = bank.originals.find(SoundKey{kind, fold_sound_name(name)});
  if (it == bank.originals.end()) return std::nullopt;
  return it->second;
}

// Compares without regard to ASCII case, as the map keys do, and gives the first match.
std::optional<std::size_t> find_phrase_index(std::optional<PhraseKey> key,
                                             std::span<const BankPhrase> phrases) {
  if (!key) return std::nullopt;
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    if (phrases[i].kind == key->kind && base::ascii_equal_ignoring_case(phrases[i].file_name, key->file_name))
      return i;
  }
  return std::nullopt;
}

const SoundBank* find_bank(const BankLibrary& library, std::uint64_t identity) noexcept {
  return find_in(std::span<const SoundBank>(library.banks), identity);
}

SoundBank* find_bank(BankLibrary& library, std::uint64_t identity) noexcept {
  return find_in(std::span<SoundBank>(library.banks), identity);
}

// Identity 26 gives "ZKB-000000000000001A". The prefix and the width must match the constants that
// the parser checks.
std::string user_bank_token(std::uint64_t identity) {
  return fmt::format("ZKB-{:016X}", identity);
}

std::optional<std::uint64_t> parse_user_bank_token(std::string_view token) {
  // Exactly 16 digits of 4 bits fill the 64-bit identity, so the shifts below cannot push a digit
  // out.
  if (token.size() != kTokenPrefix.size() + kTokenDigits || !token.starts_with(kTokenPrefix))
    return std::nullopt;
  std::uint64_t identity = 0;
  for (char c : token.substr(kTokenPrefix.size())) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint64_t>(c - 'A' + 10);
    } else {
      return std::nullopt;  // lower-case digits are not the token's form
    }
    // The digits come highest first: "1A" at the end gives 1, then 1 * 16 + 10 = 26.
    identity = (identity << 4) | digit;
  }
  return identity;
}

const SoundBank* find_bank_by_token(const BankLibrary& library, std::string_view token) {
  const std::optional<std::uint64_t> identity = parse_user_bank_token(token);
  return identity ? find_bank(library, *identity) : nullptr;
}

}  // namespace zk::bank_library
