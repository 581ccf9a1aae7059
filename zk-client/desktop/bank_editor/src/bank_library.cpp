// The bank library's keys and tokens and its name rule.
#include "zk/bank_editor/bank_library.h"

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/windows_1252.h"

namespace zk::bank_editor {

namespace {

constexpr std::string_view kTokenPrefix = "ZKB-";
constexpr std::size_t kTokenDigits = 16;

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

BankSoundKey bank_sound_key(const BankSample& sample) {
  BankSoundKey key{sample.kind, sample.sound_name};
  for (char& c : key.name) c = ascii_lower(c);
  return key;
}

std::string user_bank_token(std::uint64_t id) {
  return fmt::format("ZKB-{:016X}", id);
}

std::optional<std::uint64_t> parse_user_bank_token(std::string_view token) {
  if (token.size() != kTokenPrefix.size() + kTokenDigits || !token.starts_with(kTokenPrefix)) {
    return std::nullopt;
  }
  std::uint64_t id = 0;
  for (char c : token.substr(kTokenPrefix.size())) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint64_t>(c - 'A' + 10);
    } else {
      return std::nullopt;  // lower-case digits are not the token's form
    }
    id = (id << 4) | digit;
  }
  return id;
}

std::vector<std::string> bank_choice_keys(const BankLibrary& library) {
  std::vector<std::string> keys;
  keys.reserve(library.saved.banks.size());
  for (const UserBank& bank : library.saved.banks) keys.push_back(user_bank_token(bank.id));
  return keys;
}

const UserBank* find_user_bank_by_key(const BankLibrary& library, std::string_view key) {
  const std::optional<std::uint64_t> id = parse_user_bank_token(key);
  if (!id) return nullptr;
  for (const UserBank& bank : library.saved.banks) {
    if (bank.id == *id) return &bank;
  }
  return nullptr;
}

std::expected<void, std::string> validate_bank_name(std::string_view name) {
  if (name.empty() || !base::encode_windows_1252(name)) {
    return std::unexpected(std::string(kBankNameRefusal));
  }
  // One component: no separator of either kind, and nothing the game-data path rules refuse
  // (traversal, reserved device names, characters a folder name cannot hold).
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      !assets::normalize_asset_path(name)) {
    return std::unexpected(std::string(kBankNameRefusal));
  }
  return {};
}

}  // namespace zk::bank_editor
