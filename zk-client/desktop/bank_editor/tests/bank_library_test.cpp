/*
 * Checks that the keys offered as bank choices come from the saved library alone, in its order,
 * and that each key leads back to the bank with its identity. The tests fill a library by hand,
 * take the keys from `bank_choice_keys` and look them up again with `find_user_bank_by_key`.
 */
#include "zk/bank_editor/bank_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace zk::bank_editor {
namespace {

using bank_library::SoundBank;
using bank_library::user_bank_token;

SoundBank bank_with_id(std::uint64_t id, std::string name) {
  SoundBank bank;
  bank.identity = id;
  bank.name = std::move(name);
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  return bank;
}

TEST(BankChoiceKeys, OneTokenPerSavedBankInLibraryOrder) {
  BankLibrary library;
  EXPECT_TRUE(bank_choice_keys(library).empty());
  library.saved.banks = {bank_with_id(255, "Mine"), bank_with_id(0, "Zero")};
  const auto keys = bank_choice_keys(library);
  ASSERT_EQ(keys.size(), 2u);
  // Identity 255 is FF, padded to sixteen upper-case hexadecimal digits. Identity 0 is a bank like
  // the others and gets a key too.
  EXPECT_EQ(keys[0], "ZKB-00000000000000FF");
  EXPECT_EQ(keys[1], "ZKB-0000000000000000");
}

TEST(BankChoiceKeys, AKeyFromTheListFindsItsBankAgain) {
  BankLibrary library;
  library.saved.banks = {bank_with_id(7, "Seven"), bank_with_id(255, "Mine")};
  for (const std::string& key : bank_choice_keys(library)) {
    const SoundBank* found = find_user_bank_by_key(library, key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(user_bank_token(found->identity), key);
  }
  // The short form of 255 is not accepted: a key has to match in full.
  EXPECT_EQ(find_user_bank_by_key(library, "ZKB-FF"), nullptr);
  EXPECT_EQ(find_user_bank_by_key(library, user_bank_token(8)), nullptr);
  // The working library's banks are not choices until they are saved.
  library.working.banks = {bank_with_id(8, "Unsaved")};
  EXPECT_EQ(find_user_bank_by_key(library, user_bank_token(8)), nullptr);
}

}  // namespace
}  // namespace zk::bank_editor
