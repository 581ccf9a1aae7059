// The bank name, phrase file name and phrase text rules, each a table of texts and the sentence
// each one gives.
#include "zk/bank_library/bank_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_library/bank_library.h"

namespace zk::bank_library {
namespace {

// Feeds literal texts to the name and text checks and compares the returned error with the
// expected sentence. The name, file name and phrase text tests put their rows through one shared
// loop, which takes the check as a callable. Where the refusal comes from the asset path rules,
// the expected sentence is computed by running those rules on the same text. The bank entry test
// adds a list of existing banks, because its answer also depends on which names are in use.
struct NameCase {
  std::string label;
  std::string text;
  std::string error;  // empty: accepted
};

// Only for texts that the path rules refuse: it reads error() without a test, and an accepted path
// holds no error to read.
std::string asset_error_of(std::string_view path) {
  return assets::display_asset_error(assets::normalize_asset_path(path).error());
}

// An empty expected error means the text must pass. An unexpected refusal is reported and the loop
// goes on, but an unexpected success ends the loop, because error() may not be read from a
// success.
void expect_cases(const std::vector<NameCase>& cases, auto check) {
  for (const NameCase& c : cases) {
    const std::expected<void, std::string> result = check(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.label << ": " << (result ? "" : result.error());
    } else {
      ASSERT_FALSE(result.has_value()) << c.label;
      EXPECT_EQ(result.error(), c.error) << c.label;
    }
  }
}

TEST(BankName, EachNameGivesItsSentence) {
  std::string latin;  // 32 characters of é, each one Windows-1252 byte
  for (int i = 0; i < 32; ++i) latin += "\xc3\xa9";
  const std::string bytes(kBankNameBytes);
  // The length limit counts Windows-1252 bytes, so 32 é pass although they take 64 bytes in UTF-8.
  // The path rules speak before the one-folder rule: "a/b" is a valid path and gets the bank
  // sentence, while "a/.." gets the path sentence. The NUL row gives its length, since a plain
  // literal would end at "a".
  const std::vector<NameCase> cases = {
      {"32 Latin-1 letters", latin, ""},
      {"33 ASCII letters", std::string(33, 'a'), bytes},
      {"32 ASCII letters", std::string(32, 'a'), ""},
      {"empty", "", bytes},
      {"euro sign", "Bank \xe2\x82\xac", ""},
      {"Greek letter", "ab\xce\xbb",
       "Character '\xce\xbb' at 2 cannot be represented in Windows-1252; previous text retained."},
      {"slash", "a/b", std::string(kOneBankName)},
      {"backslash", "a\\b", std::string(kOneBankName)},
      {"device name", "con", asset_error_of("con")},
      {"traversal", "..", asset_error_of("..")},
      {"one dot", ".", asset_error_of(".")},
      {"NUL", std::string("a\0b", 3), asset_error_of(std::string("a\0b", 3))},
      {"slash and traversal", "a/..", asset_error_of("a/..")},
      {"question mark", "a?", asset_error_of("a?")},
      {"Default is a bank name", "Default", ""},
      {"My voices", "My voices", ""},
  };
  expect_cases(cases, [](std::string_view name) { return validate_bank_name(name); });
  EXPECT_EQ(kBankNameBytes,
            "A bank name needs 1\u201332 Windows-1252 bytes in one safe directory component.");
}

// Callers that word the rule themselves go by the fault, which follows the order of the checks.
TEST(BankName, EachRefusalNamesItsFault) {
  struct FaultCase {
    std::string text;
    std::optional<BankNameFault> fault;
  };
  // Texts that break two rules show the order. A Greek letter with "/.." is an Encoding fault, and
  // 33 slashes are a Length fault, not NotOneFolder. "." and ".." count as NotOneFolder here
  // although their sentence comes from the path rules, so the fault can't be worked out from the
  // message.
  const std::vector<FaultCase> cases = {
      {"My voices", std::nullopt},
      {std::string(32, 'b'), std::nullopt},
      {"ab\xce\xbb", BankNameFault::Encoding},
      {"\xce\xbb/..", BankNameFault::Encoding},
      {"", BankNameFault::Length},
      {std::string(33, 'b'), BankNameFault::Length},
      {std::string(33, '/'), BankNameFault::Length},
      {"a/b", BankNameFault::NotOneFolder},
      {"a\\b", BankNameFault::NotOneFolder},
      {std::string("a\0b", 3), BankNameFault::NotOneFolder},
      {".", BankNameFault::NotOneFolder},
      {"..", BankNameFault::NotOneFolder},
      {"con", BankNameFault::Path},
      {"a?", BankNameFault::Path},
  };
  for (const FaultCase& c : cases) {
    const std::optional<BankNameRefusal> refusal = bank_name_refusal(c.text);
    // Once presence agrees and the accepted names are skipped, both optionals hold a value and can
    // be read.
    ASSERT_EQ(refusal.has_value(), c.fault.has_value()) << c.text;
    if (!refusal) continue;
    EXPECT_EQ(refusal->fault, *c.fault) << c.text;
    EXPECT_EQ(refusal->message, validate_bank_name(c.text).error()) << c.text;
  }
}

TEST(PhraseFileName, OneSafeWavName) {
  const std::string refused(kOneWavFileName);
  // The limit is 255 bytes with the extension: 251 + 4 passes and 252 + 4 does not. The empty name
  // also lacks ".wav" but gets the path sentence, so the path rules come first here too.
  const std::vector<NameCase> cases = {
      {"upper case", "HELLO.WAV", ""},
      {"lower case", "hello.wav", ""},
      {"longest", std::string(251, 'a') + ".wav", ""},
      {"256 bytes", std::string(252, 'a') + ".wav", refused},
      {"wave", "hello.wave", refused},
      {"no extension", "hello", refused},
      {"only the extension", ".wav", ""},
      {"sub folder", "sub/hello.wav", refused},
      {"backslash", "sub\\hello.wav", refused},
      {"device name", "con.wav", asset_error_of("con.wav")},
      {"empty", "", asset_error_of("")},
  };
  expect_cases(cases, [](std::string_view name) { return validate_phrase_file_name(name); });
}

TEST(PhraseText, BoundedWithoutControlCharacters) {
  const std::string refused(kPhraseTextRefused);
  // U+0085 lies in the C1 control range and is refused, while U+00A0, the first character after
  // that range, passes. The byte 0xFF occurs in no UTF-8 text.
  const std::vector<NameCase> cases = {
      {"empty", "", ""},
      {"255 bytes", std::string(255, 'x'), ""},
      {"256 bytes", std::string(256, 'x'), refused},
      {"tab", "a\tb", refused},
      {"line break", "a\nb", refused},
      {"delete", "a\x7f", refused},
      {"C1 control", "a\xc2\x85", refused},
      {"no-break space", "a\xc2\xa0", ""},
      {"not UTF-8", "a\xff", refused},
  };
  expect_cases(cases, [](std::string_view text) { return check_phrase_text(text, kMaxDisplayNameBytes); });
  EXPECT_TRUE(check_phrase_text(std::string(4096, 'x'), kMaxDescriptionBytes));
  EXPECT_FALSE(check_phrase_text(std::string(4097, 'x'), kMaxDescriptionBytes));
}

TEST(BankEntry, DefaultAndTakenNamesInAnyCase) {
  std::vector<SoundBank> banks(3);
  banks[0].identity = 1;
  banks[0].name = "My voices";
  banks[1].identity = 2;
  banks[1].name = "Other";
  banks[2].identity = 3;
  banks[2].name = "\xc3\x89t\xc3\xa9";  // Été
  struct Case {
    std::string name;
    bool existing;
    std::uint64_t identity;
    std::string error;
  };
  // With existing set, the bank of that identity is left out of the comparison: "MY VOICES" is
  // taken for bank 2 but allowed for bank 1, which already has it. The "été" row needs É folded to
  // é, which ASCII lower casing would not do.
  const std::vector<Case> cases = {
      {"default", false, 0, std::string(kDefaultBankNameReserved)},
      {"DEFAULT", false, 0, std::string(kDefaultBankNameReserved)},
      {"MY VOICES", false, 0, std::string(kBankNameTaken)},
      {"MY VOICES", true, 2, std::string(kBankNameTaken)},
      {"MY VOICES", true, 1, ""},
      {"\xc3\xa9t\xc3\xa9", false, 0, std::string(kBankNameTaken)},  // full Unicode lower case
      {"New", false, 0, ""},
      {"a/b", false, 0, std::string(kOneBankName)},
  };
  for (const Case& c : cases) {
    const auto result = validate_bank_entry(banks, c.name, c.existing, c.identity);
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace zk::bank_library
