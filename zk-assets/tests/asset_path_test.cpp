/*
 * Checks the rules by which normalize_asset_path accepts or refuses a relative path, and the
 * helpers that shorten paths for messages. No disk is used. An accepted path comes back in two
 * forms, one with forward slashes in the caller's letter case and one in lower case that serves as
 * the lookup key. A refused path comes back as an InvalidPath error holding the broken rule and an
 * excerpt of what the caller wrote.
 */
#include "zk/assets/asset_path.h"

#include <gtest/gtest.h>

#include "asset_test_print.h"

#include <string>
#include <vector>

#include "zk/assets/asset_error.h"

namespace zk::assets {
namespace {

using P = AssetPathProblem;

// Joins count copies with slashes: components(3) is "a/a/a", and a count of 0 gives the empty
// string.
std::string components(std::size_t count, std::string_view component = "a") {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += '/';
    out += component;
  }
  return out;
}

struct RefusalCase {
  std::string path;
  P problem;
};

TEST(AssetPath, RefusesEachRuleWithItsProblem) {
  // Several rows break more than one rule and so fix the order of the checks. "a/.../b", for
  // example, counts as a trailing dot and not as traversal, which is kept for "." and "..".
  // TooLong covers two limits: 4097 bytes for a whole path and 256 for one component are each one
  // too many.
  const std::vector<RefusalCase> cases = {
      {"", P::Empty},
      {std::string(4097, 'a'), P::TooLong},
      {"\\Data\\x.img", P::Absolute},
      {"/Data/x.img", P::Absolute},
      {"\\\\server\\share", P::Absolute},
      {"C:/x", P::InvalidWindowsCharacter},
      {components(33), P::TooDeep},
      {components(32) + "/", P::TooDeep},  // the counter is tested before the empty component
      {"a//b", P::EmptyComponent},
      {"a/", P::EmptyComponent},
      {"./a", P::Traversal},
      {"a/../b", P::Traversal},
      {"a/.../b", P::TrailingWindowsAlias},
      {std::string(256, 'b'), P::TooLong},
      {"a/b\tc", P::InvalidWindowsCharacter},
      {"a/b\x7F"
       "c",
       P::InvalidWindowsCharacter},
      {"a/\xC2\x85", P::UnsupportedEncoding},  // U+0085: rule 3 comes before the control check
      {"data/\xE6\x97\xA5\xE6\x9C\xAC/x", P::UnsupportedEncoding},
      {"a/b\xFF", P::UnsupportedEncoding},  // not UTF-8 at all
      {"a<b", P::InvalidWindowsCharacter},
      {"a>b", P::InvalidWindowsCharacter},
      {"a\"b", P::InvalidWindowsCharacter},
      {"a|b", P::InvalidWindowsCharacter},
      {"a?b", P::InvalidWindowsCharacter},
      {"a*b", P::InvalidWindowsCharacter},
      {"name.", P::TrailingWindowsAlias},
      {"name ", P::TrailingWindowsAlias},
      {"CON", P::ReservedWindowsName},
      {"con.txt", P::ReservedWindowsName},
      {"Con .log", P::ReservedWindowsName},
      {"NUL", P::ReservedWindowsName},
      {"aux.dir/x", P::ReservedWindowsName},
      {"prn", P::ReservedWindowsName},
      {"COM1", P::ReservedWindowsName},
      {"lpt9.txt", P::ReservedWindowsName},
      {"COM\xC2\xB9", P::ReservedWindowsName},    // COM¹
      {"LPT\xC2\xB3.x", P::ReservedWindowsName},  // LPT³.x
      {"com\xC2\xB2", P::ReservedWindowsName},
  };
  for (const auto& c : cases) {
    const auto result = normalize_asset_path(c.path);
    ASSERT_FALSE(result) << c.path;
    EXPECT_EQ(result.error().cause, AssetError::Cause::InvalidPath) << c.path;
    EXPECT_EQ(result.error().problem, c.problem)
        << c.path << " gave " << asset_path_problem_name(result.error().problem);
  }
}

TEST(AssetPath, AcceptsTheBoundariesAndOrdinaryNames) {
  // These sit just inside the rules. The long path is 17 * 240 + 16 slashes = 4096 bytes. Reserved
  // names match a whole base name, so "console" and "com10" pass, and so do "com0" and "lpt0.txt",
  // as 0 is not a reserved device number.
  const std::vector<std::string> accepted = {
      components(32),
      std::string(255, 'b'),
      components(17, std::string(240, 'c')),  // exactly 4,096 bytes
      "caf\xC3\xA9/na\xC3\xAFve.txt",
      " leading space",
      "console",
      "nul1",
      "com0",
      "com10",
      "lpt0.txt",
      "COM\xC2\xB9x",
      "...a",
  };
  for (const auto& path : accepted) {
    const auto result = normalize_asset_path(path);
    ASSERT_TRUE(result) << path << ": " << result.error().debug_string();
    // Normalising swaps single bytes, a backslash for a slash, so the length must not change.
    EXPECT_EQ(result->normalised.size(), path.size());
  }
}

TEST(AssetPath, ReplacesBackslashesAndLowerCasesTheKey) {
  const auto result = normalize_asset_path("Data\\Gfx\\Gfx.dir");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->normalised, "Data/Gfx/Gfx.dir");
  EXPECT_EQ(result->key, "data/gfx/gfx.dir");
}

TEST(AssetPath, KeyUsesFullUnicodeLowerCase) {
  const auto result = normalize_asset_path("CAF\xC3\x89/\xC3\x80\xC3\x9E");  // CAFÉ/ÀÞ
  ASSERT_TRUE(result);
  EXPECT_EQ(result->key, "caf\xC3\xA9/\xC3\xA0\xC3\xBE");
  // Final sigma and the expansion of dotted capital I, outside Windows-1252 but used for names.
  EXPECT_EQ(asset_key_lower_case("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");
  // One character of two bytes becomes an "i" and a combining dot, three bytes in all, so a key
  // can be longer than the path it came from.
  EXPECT_EQ(asset_key_lower_case("\xC4\xB0"), "i\xCC\x87");
}

TEST(AssetPath, MessageQuotesTheCallersTextWithBackslashesDoubled) {
  // The error quotes the text as it was passed in, before backslashes are turned into slashes; the
  // same path written with slashes is quoted with slashes.
  const auto result = normalize_asset_path("data\\..\\x.img");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "Invalid asset path \"data\\\\..\\\\x.img\": Traversal");
  EXPECT_EQ(normalize_asset_path("data/../x.img").error().message(),
            "Invalid asset path \"data/../x.img\": Traversal");
}

TEST(AssetPath, RefusedLongPathIsQuotedWithItsFirst160Characters) {
  // At 200 bytes the component is within the 255 limit, so the colon at the end is what gets it
  // refused. The excerpt stops before that colon.
  const std::string path = std::string(199, 'a') + ":";
  const auto result = normalize_asset_path(path);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().path, std::string(160, 'a'));
}

TEST(AssetPath, ExcerptsCutAtCharacterBoundaries) {
  std::string text;
  // Each character takes two bytes, so the cut to 160 characters leaves 320 bytes and splits none
  // of them.
  for (int i = 0; i < 200; ++i) text += "\xC3\xA9";
  const std::string excerpt = asset_path_excerpt(text);
  EXPECT_EQ(excerpt.size(), 320u);
  EXPECT_EQ(asset_path_excerpt("short"), "short");
  // The count is in characters: three of them are kept although they take 5 bytes. The literal is
  // split because "c" and "d" would otherwise be read as part of the hex escape.
  EXPECT_EQ(truncate_to_chars("ab\xE2\x82\xAC"
                              "cd",
                              3),
            "ab\xE2\x82\xAC");
  EXPECT_EQ(lossy_path_excerpt(std::string_view("a\xFF"
                                                "b")),
            "a\xEF\xBF\xBD"
            "b");
  // Each bad byte turns into a three-byte replacement character, and the cut to 160 applies to the
  // characters after that replacement.
  EXPECT_EQ(lossy_path_excerpt(std::string(300, '\xFF')).size(), 160u * 3);
}

}  // namespace
}  // namespace zk::assets
