// The user's sound bank library as the editor pages hold it: the saved and the working bank lists,
// each bank with its samples, its sound map and the original references its samples were copied
// from. Sound bytes and the retained names text sit in shared buffers, so that copies of a bank and
// the undo snapshots of the library share them instead of copying them.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zk::bank_editor {

// Where a sample's sound comes from in the game data: two texts, the first of which is stored in
// the library file.
struct OriginalSoundRef {
  std::string first;
  std::string second;
  friend bool operator==(const OriginalSoundRef&, const OriginalSoundRef&) = default;
};

// The key of a sample's sound: its kind byte and its sound name with ASCII letters lower-cased.
struct BankSoundKey {
  std::uint8_t kind = 0;
  std::string name;
  friend auto operator<=>(const BankSoundKey&, const BankSoundKey&) = default;
  friend bool operator==(const BankSoundKey&, const BankSoundKey&) = default;
};

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A sample's sound: none, a game-data file, or the user's own WAV bytes.
using BankSoundState = std::variant<std::monostate, OriginalSoundRef, SharedBytes>;

struct BankSample {
  std::string display_name;
  std::string sound_name;  // the WAV file name; the key of the sample's sound
  std::string description;
  std::uint8_t kind = 0;
};

struct UserBank {
  std::uint64_t id = 0;
  std::string name;
  std::shared_ptr<const std::string> retained_names;  // never null in a stored bank
  std::vector<BankSample> samples;
  std::map<BankSoundKey, BankSoundState> sounds;
  std::map<BankSoundKey, OriginalSoundRef> original_refs;
};

struct BankList {
  std::vector<UserBank> banks;
  std::uint64_t next_id = 1;
};

struct BankLibrary {
  BankList saved;
  BankList working;
  bool loaded = false;
};

// The sound key of a sample.
[[nodiscard]] BankSoundKey bank_sound_key(const BankSample& sample);

// The one name of a user bank outside the library: "ZKB-" and the identity as sixteen upper-case
// hexadecimal digits, zero-padded. Team records store it and the cue caches name folders by it.
[[nodiscard]] std::string user_bank_token(std::uint64_t id);

// The identity a user bank token names, or nothing when the text is not a token.
[[nodiscard]] std::optional<std::uint64_t> parse_user_bank_token(std::string_view token);

// The keys of the saved user banks in the speech bank choice list, in library order.
[[nodiscard]] std::vector<std::string> bank_choice_keys(const BankLibrary& library);

// The saved user bank a choice key names, if it is still in the library.
[[nodiscard]] const UserBank* find_user_bank_by_key(const BankLibrary& library, std::string_view key);

// The sentence of a bank name that cannot name a bank.
inline constexpr std::string_view kBankNameRefusal =
    "Enter a bank name of Windows-1252 characters that forms one folder name.";

// A bank name is Windows-1252 text that forms exactly one safe folder name component.
[[nodiscard]] std::expected<void, std::string> validate_bank_name(std::string_view name);

}  // namespace zk::bank_editor
