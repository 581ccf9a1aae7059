// The user's sound bank library as the editor pages hold it: the saved library (as last loaded or
// saved) and the working library the editor changes, with the speech bank choice keys of the saved
// user banks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_library/bank_library.h"

namespace zk::bank_editor {

struct BankLibrary {
  bank_library::BankLibrary saved;
  bank_library::BankLibrary working;
  bool loaded = false;
};

// The keys of the saved user banks in the speech bank choice list (their tokens), in library order.
[[nodiscard]] std::vector<std::string> bank_choice_keys(const BankLibrary& library);

// The saved user bank a choice key names, if it is still in the library.
[[nodiscard]] const bank_library::SoundBank* find_user_bank_by_key(const BankLibrary& library,
                                                                   std::string_view key);

// The same over the saved library alone.
[[nodiscard]] std::vector<std::string> bank_choice_keys(const bank_library::BankLibrary& saved);
[[nodiscard]] const bank_library::SoundBank* find_user_bank_by_key(const bank_library::BankLibrary& saved,
                                                                   std::string_view key);

}  // namespace zk::bank_editor
