// The speech bank choice keys of the saved user banks.
#include "zk/bank_editor/bank_library.h"

namespace zk::bank_editor {

// Turns saved user banks into choice keys and finds a bank from such a key. Keys follow the order
// of the saved banks and come from each bank's identity, not its name; the `BankLibrary` overloads
// pass on `library.saved`, so unsaved edits are not offered.
std::vector<std::string> bank_choice_keys(const bank_library::BankLibrary& saved) {
  std::vector<std::string> keys;
  keys.reserve(saved.banks.size());
  for (const bank_library::SoundBank& bank : saved.banks)
    keys.push_back(bank_library::user_bank_token(bank.identity));
  return keys;
}

const bank_library::SoundBank* find_user_bank_by_key(const bank_library::BankLibrary& saved,
                                                     std::string_view key) {
  return bank_library::find_bank_by_token(saved, key);
}

std::vector<std::string> bank_choice_keys(const BankLibrary& library) {
  return bank_choice_keys(library.saved);
}

const bank_library::SoundBank* find_user_bank_by_key(const BankLibrary& library, std::string_view key) {
  return find_user_bank_by_key(library.saved, key);
}

}  // namespace zk::bank_editor
