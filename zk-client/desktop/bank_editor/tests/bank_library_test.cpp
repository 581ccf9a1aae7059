#include "zk/bank_editor/bank_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace zk::bank_editor {
namespace {

UserBank bank_with_id(std::uint64_t id, std::string name) {
  UserBank bank;
  bank.id = id;
  bank.name = std::move(name);
  bank.retained_names = std::make_shared<const std::string>();
  return bank;
}

TEST(UserBankToken, IsSixteenZeroPaddedUpperCaseDigits) {
  EXPECT_EQ(user_bank_token(255), "ZKB-00000000000000FF");
  EXPECT_EQ(user_bank_token(0), "ZKB-0000000000000000");
  EXPECT_EQ(user_bank_token(UINT64_MAX), "ZKB-FFFFFFFFFFFFFFFF");
}

TEST(UserBankToken, ParsesOnlyItsOwnForm) {
  EXPECT_EQ(parse_user_bank_token("ZKB-00000000000000FF"), 255u);
  EXPECT_EQ(parse_user_bank_token("ZKB-FFFFFFFFFFFFFFFF"), UINT64_MAX);
  for (std::string_view bad : {"ZKB-FF", "ZKB-00000000000000ff", "zkb-00000000000000FF",
                               "ZKB-000000000000000FF", "ZKB-00000000000000G0", ""}) {
    EXPECT_FALSE(parse_user_bank_token(bad)) << bad;
  }
}

TEST(BankChoiceKeys, OneTokenPerSavedBankInLibraryOrder) {
  BankLibrary library;
  EXPECT_TRUE(bank_choice_keys(library).empty());
  library.saved.banks = {bank_with_id(255, "Mine"), bank_with_id(0, "Zero")};
  const auto keys = bank_choice_keys(library);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], "ZKB-00000000000000FF");
  EXPECT_EQ(keys[1], "ZKB-0000000000000000");
}

TEST(BankChoiceKeys, AKeyFromTheListFindsItsBankAgain) {
  BankLibrary library;
  library.saved.banks = {bank_with_id(7, "Seven"), bank_with_id(255, "Mine")};
  for (const std::string& key : bank_choice_keys(library)) {
    const UserBank* found = find_user_bank_by_key(library, key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(user_bank_token(found->id), key);
  }
  EXPECT_EQ(find_user_bank_by_key(library, "ZKB-FF"), nullptr);
  EXPECT_EQ(find_user_bank_by_key(library, user_bank_token(8)), nullptr);
}

TEST(BankSoundKey, LowerCasesAsciiOnly) {
  const BankSample sample{"Hello", "HeLLo.WAV", "", 3};
  EXPECT_EQ(bank_sound_key(sample), (BankSoundKey{3, "hello.wav"}));
}

TEST(ValidateBankName, OneSafeComponentOfWindows1252) {
  struct Case {
    std::string_view name;
    bool ok;
  };
  const Case cases[] = {{"My voices", true}, {"Caf\xc3\xa9", true}, {"", false},    {"a/b", false},
                        {"a\\b", false},     {"..", false},         {"CON", false}, {"\xe4\xb8\xad", false}};
  for (const Case& c : cases) {
    const auto result = validate_bank_name(c.name);
    EXPECT_EQ(result.has_value(), c.ok) << c.name;
    if (!result) EXPECT_EQ(result.error(), kBankNameRefusal);
  }
}

}  // namespace
}  // namespace zk::bank_editor
