// The string tables of the front-end executable: blocks of 16 counted strings loaded for one
// language, every language listed, each bound and fault refused with its sentence.
#include "zk/frontend_menu/string_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/testkit/frontend_writer.h"

namespace zk::frontend_menu {
namespace {

using testkit::ResourceLeafSpec;
using testkit::ResourceSpec;
using testkit::ResourceTreeSpec;
using testkit::ResourceTypeSpec;
using testkit::utf16;
using testkit::write_numbered_string_block;
using testkit::write_string_block;

using Blocks = std::vector<ResourceSpec>;

// Puts the blocks under resource type 6, the only type in the tree, and returns the bytes of a
// finished executable, so each test goes through the loader's whole path from image to strings.
std::vector<std::uint8_t> executable(Blocks blocks) {
  testkit::FrontendExeSpec spec;
  spec.resources.types = {ResourceTypeSpec{std::uint32_t{6}, std::move(blocks)}};
  return testkit::write_frontend_exe(spec).file.bytes;
}

// Block numbers count from 1: block n holds string ids (n - 1) × 16 to n × 16 - 1, so block 3
// covers 32 to 47.
ResourceSpec block(std::uint32_t number, std::vector<ResourceLeafSpec> languages) {
  return ResourceSpec{number, std::move(languages)};
}

ResourceLeafSpec in(std::uint32_t language, std::vector<std::uint8_t> payload) {
  return ResourceLeafSpec{language, std::move(payload), 0};
}

// Folds both outcomes into one text, so a single comparison can expect either "loaded" or the
// exact sentence of a refusal.
std::string refusal(const std::vector<std::uint8_t>& exe, std::uint16_t language) {
  const auto loaded = load_frontend_string_tables(exe, language);
  return loaded ? std::string("loaded") : loaded.error().message();
}

// Only string 0 is set; the other fifteen stay empty but still take their place in the block.
std::array<std::u16string, 16> sixteen(std::u16string first = u"") {
  std::array<std::u16string, 16> strings;
  strings[0] = std::move(first);
  return strings;
}

TEST(FrontendStringTables, LoadsTheSelectedLanguageAndListsEveryLanguage) {
  // Blocks and languages are given out of ascending order on purpose: the sorted results below
  // cannot come from file order.
  const auto exe = executable({block(1, {in(2057, write_numbered_string_block(1, "uk")),
                                         in(1033, write_numbered_string_block(1, "us"))}),
                               block(4096, {in(2057, write_numbered_string_block(4096, "uk"))}),
                               block(3, {in(1031, write_numbered_string_block(3, "de"))})});
  const auto uk = load_frontend_string_tables(exe, 2057);
  ASSERT_TRUE(uk) << uk.error().message();
  EXPECT_EQ(uk->languages, (std::vector<std::uint16_t>{1031, 1033, 2057}));
  EXPECT_EQ(uk->default_language, 2057);
  // Two blocks hold language 2057, so 2 × 16 = 32 strings. Block 4096 starts at 4095 × 16 = 65520
  // and ends at 65535, the largest 16-bit id.
  ASSERT_EQ(uk->strings.size(), 32u);
  EXPECT_EQ(uk->strings.at(0), "uk 0");
  EXPECT_EQ(uk->strings.at(15), "uk 15");
  EXPECT_EQ(uk->strings.begin()->first, 0);
  EXPECT_EQ(uk->strings.at(65520), "uk 65520");
  EXPECT_EQ(uk->strings.rbegin()->first, 65535);
  const auto de = load_frontend_string_tables(exe, 1031);
  ASSERT_TRUE(de);
  // The language list describes the whole file, so it is the same whichever language is loaded.
  EXPECT_EQ(de->languages, uk->languages);
  EXPECT_EQ(de->strings.at(32), "de 32");
  EXPECT_EQ(refusal(exe, 3082), "Frontend string language 3082 is not present in this file.");
}

TEST(FrontendStringTables, ALoadedLanguageIsTheCatalogueTheLanguageCacheStores) {
  testkit::FrontendExeSpec spec;
  spec.resources = testkit::sample_frontend_resources();
  const auto exe = testkit::write_frontend_exe(spec).file.bytes;
  const auto loaded = load_frontend_string_tables(exe, 1033);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // Id 3504 is 219 × 16, the first string of block 220.
  EXPECT_EQ(loaded->strings.at(3504), "us 3504");
  const auto encoded = formats::encode_frontend_language_cache(*loaded);
  ASSERT_TRUE(encoded) << encoded.error().message();
  const auto decoded = formats::decode_frontend_language_cache(*encoded);
  ASSERT_TRUE(decoded) << decoded.error().message();
  // Comparing the whole value, not just the strings, means a field lost in encoding or decoding
  // fails here.
  EXPECT_EQ(*decoded, *loaded);
}

// There is no fallback between languages: 1033 is not handed out when 2057 is asked for.
TEST(FrontendStringTables, OnlyAmericanBlocksAskedForBritish) {
  const auto exe = executable({block(1, {in(1033, write_numbered_string_block(1, "us"))})});
  EXPECT_EQ(refusal(exe, 2057), "Frontend string language 2057 is not present in this file.");
}

TEST(FrontendStringTables, EmptyStringsAndUnicodeTexts) {
  // The last character lies outside the 16-bit range: two UTF-16 units here, a surrogate pair,
  // must become one four-byte UTF-8 sequence.
  auto strings = sixteen(u"caf\u00E9 \U0001F600");
  const auto exe = executable({block(2, {in(2057, write_string_block(strings))})});
  const auto loaded = load_frontend_string_tables(exe, 2057);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // Empty strings keep their entries, so the count is 16 and not 1.
  ASSERT_EQ(loaded->strings.size(), 16u);
  EXPECT_EQ(loaded->strings.at(16), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(loaded->strings.at(31), "");
  // An empty string is just its two-byte count: 16 × 2 = 32 bytes.
  EXPECT_EQ(write_string_block(sixteen()).size(), 32u);
}

TEST(FrontendStringTables, BlockFaults) {
  std::vector<std::uint8_t> trailing = write_string_block(sixteen());
  trailing.push_back(0);
  // A text in the 16th string, its last unit cut.
  std::vector<std::uint8_t> cut = write_string_block([] {
    auto s = sixteen();
    s[15] = u"abc";
    return s;
  }());
  // The block was 32 + 6 = 38 bytes. With 36 left, the last count still promises three units, but
  // only two follow.
  cut.resize(cut.size() - 2);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
    std::string_view expected;
  };
  // The length limit is inclusive, hence the pair 4,096 and 4,097. The embedded zero needs the
  // explicit length 3, as a plain literal would stop at it. Thirty zero bytes make fifteen empty
  // strings and leave no count for the sixteenth.
  const std::vector<Case> cases = {
      {"one byte more", trailing, "Unexpected trailing frontend string-table data."},
      {"ends inside its 16th string", cut, "Truncated original menu resource."},
      {"4,096 units", write_string_block(sixteen(std::u16string(4096, u'x'))), "loaded"},
      {"4,097 units", write_string_block(sixteen(std::u16string(4097, u'x'))),
       "Frontend resource text exceeds its bounded string size."},
      {"unpaired surrogate", write_string_block(sixteen(std::u16string(1, char16_t{0xDBFF}))),
       "Frontend resource text contains invalid UTF16."},
      {"embedded terminator", write_string_block(sixteen(std::u16string(u"a\0b", 3))),
       "Frontend resource text has an embedded terminator."},
      {"fewer than 16 strings", std::vector<std::uint8_t>(30, 0), "Truncated original menu resource."},
  };
  // Each payload sits in the language asked for, because text in other languages is not decoded.
  for (const Case& c : cases)
    EXPECT_EQ(refusal(executable({block(1, {in(2057, c.payload)})}), 2057), c.expected) << c.what;
}

TEST(FrontendStringTables, BlockNumbersOfEveryLanguageAreChecked) {
  const auto good = write_numbered_string_block(1, "uk");
  // The values just outside both ends of the range. Block 4097 would start at id 65536, which no
  // longer fits 16 bits.
  for (const std::uint32_t number : {0U, 4097U}) {
    // The bad number belongs to language 1031 while 2057 is loaded, so the check must cover blocks
    // that are not selected.
    const auto exe = executable({block(1, {in(2057, good)}), block(number, {in(1031, good)})});
    EXPECT_EQ(refusal(exe, 2057), "Frontend string-table block must be in1..=4096.") << number;
  }
  // Invalid text in another language is never read.
  const auto other = executable({block(
      1, {in(2057, good), in(1033, write_string_block(sixteen(std::u16string(1, char16_t{0xDC00}))))})});
  EXPECT_EQ(refusal(other, 2057), "loaded");
  // Asking the same file for 1033 proves that its text really is invalid, and that the load above
  // succeeded by skipping it.
  EXPECT_EQ(refusal(other, 1033), "Frontend resource text contains invalid UTF16.");
}

TEST(FrontendStringTables, DuplicateIdsAndTheBlockTotal) {
  const auto good = write_numbered_string_block(1, "uk");
  // The same language twice within one block is refused as a fault of the resource tree, even
  // though both payloads are good and identical.
  EXPECT_EQ(refusal(executable({block(1, {in(2057, good), in(2057, good)})}), 2057),
            "Duplicate, cyclic or malformed frontend resource tree.");

  // Blocks that add up to exactly 2 MiB load; one byte more fails. 1,024 blocks of 2,048 bytes:
  // each holds 16 strings of 63 units (16 × 128 = 2,048).
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    // Built anew in each pass, since the list is moved into the executable at the end.
    Blocks blocks;
    std::array<std::u16string, 16> strings;
    strings.fill(std::u16string(63, u'w'));
    const auto payload = write_string_block(strings);
    for (std::uint32_t n = 1; n <= 1024; ++n) blocks.push_back(block(n, {in(2057, payload)}));
    if (extra != 0) {
      // The added byte alone would count as trailing data, so the sentence expected below also
      // fixes the order: the total bound is reported before this block's contents.
      auto longer = payload;
      longer.push_back(0);
      blocks.push_back(block(1025, {in(2057, longer)}));
    }
    const auto exe = executable(std::move(blocks));
    EXPECT_EQ(refusal(exe, 2057),
              extra == 0 ? "loaded" : "Selected frontend string tables exceed their total bound.");
  }
}

TEST(FrontendStringTables, ImageFaultsPassThrough) {
  // Two bytes are too short for an image header; the reader's own sentence must arrive unchanged.
  EXPECT_EQ(refusal({'M', 'Z'}, 2057), "Truncated original menu resource.");
  testkit::FrontendExeSpec spec;
  // A block entry with an empty language list, which is refused rather than treated as a block
  // without strings.
  spec.resources.types = {ResourceTypeSpec{std::uint32_t{6}, {block(1, {})}}};
  EXPECT_EQ(refusal(testkit::write_frontend_exe(spec).file.bytes, 2057),
            "Frontend resource has no language leaves.");
}

}  // namespace
}  // namespace zk::frontend_menu
