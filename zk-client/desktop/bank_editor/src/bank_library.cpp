// The speech bank choice keys of the saved user banks.
#include "zk/bank_editor/bank_library.h"

namespace zk::bank_editor {

std::vector<std::string> bank_choice_keys(const BankLibrary& library) {
  std::vector<std::string> keys;
  keys.reserve(library.saved.banks.size());
  for (const bank_library::SoundBank& bank : library.saved.banks)
    keys.push_back(bank_library::user_bank_token(bank.identity));
  return keys;
}

const bank_library::SoundBank* find_user_bank_by_key(const BankLibrary& library, std::string_view key) {
  return bank_library::find_bank_by_token(library.saved, key);
}

}  // namespace zk::bank_editor
