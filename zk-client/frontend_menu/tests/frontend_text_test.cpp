// The text records of the artwork bundle: string-table blocks, the text record's order, readout
// units, language label lengths and the record framing's bound.
#include "zk/frontend_menu/frontend_text.h"

#include <gtest/gtest.h>

#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/testkit/frontend_writer.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace zk::frontend_menu {
namespace {

// Fills one of the sixteen strings of a block and leaves the rest empty. The index must be below
// 16, since the array access does not check it.
std::vector<std::uint8_t> block_with(std::size_t index, std::u16string text) {
  std::array<std::u16string, 16> strings;
  strings[index] = std::move(text);
  return testkit::write_string_block(strings);
}

// Writes the blocks in exactly the order given, repeats included, so that a test can build records
// the reader has to refuse.
std::vector<std::uint8_t> text_record(std::initializer_list<std::uint16_t> blocks) {
  std::vector<std::uint8_t> payload;
  for (const std::uint16_t block : blocks)
    testkit::append_menu_bundle_record(payload, block, block_with(0, u"x"));
  return payload;
}

std::string text_error(const std::vector<std::uint8_t>& payload) {
  const auto table = read_frontend_text(payload);
  return table ? std::string("accepted") : table.error().message();
}

TEST(FrontendText, StringFiveOfBlockThreeHasIdThirtySeven) {
  OriginalStringTable table;
  // The id is (3 - 1) × 16 + 5 = 37, because blocks are numbered from 1 and strings within a block
  // from 0.
  ASSERT_TRUE(parse_string_block(3, block_with(5, u"Fire"), table));
  EXPECT_EQ(table, (OriginalStringTable{{37, "Fire"}}));
}

TEST(FrontendText, BlockChecks) {
  OriginalStringTable table;
  EXPECT_TRUE(parse_string_block(1, testkit::write_string_block({}), table));
  EXPECT_TRUE(table.empty()) << "empty strings enter nothing";
  // 4096 units is the longest string accepted; the next case goes one over.
  EXPECT_TRUE(parse_string_block(1, block_with(0, std::u16string(4096, u'a')), table));
  EXPECT_EQ(parse_string_block(1, block_with(0, std::u16string(4097, u'a')), table).error().message(),
            "Frontend resource text exceeds its bounded string size.");
  std::vector<std::uint8_t> trailing = testkit::write_string_block({});
  // Two zero bytes would read as one more empty string, a seventeenth, so the block must end
  // exactly after its sixteenth.
  trailing.insert(trailing.end(), {0, 0});
  EXPECT_EQ(parse_string_block(1, trailing, table).error().message(),
            "Unexpected trailing frontend string-table data.");
  EXPECT_EQ(
      parse_string_block(1, block_with(2, std::u16string(1, char16_t{0xD800})), table).error().message(),
      "Frontend text contains invalid UTF16.");
  // The explicit length keeps the zero in the middle; without it the literal would end after the
  // first letter.
  EXPECT_EQ(parse_string_block(1, block_with(2, std::u16string(u"a\0b", 3)), table).error().message(),
            "Frontend text contains an embedded terminator.");
}

TEST(FrontendText, RecordOrderOfBlocks) {
  // Blocks must rise strictly within 1 to 355. The refused records cover a repeat, a descent and
  // both numbers just outside the range, while a record with no blocks is valid.
  EXPECT_EQ(text_error(text_record({1, 7, 355})), "accepted");
  EXPECT_EQ(text_error({}), "accepted");
  for (const auto& record : {text_record({7, 7}), text_record({8, 7}), text_record({356}), text_record({0})})
    EXPECT_EQ(text_error(record), "Frontend text blocks are unsupported, duplicate or unordered.");
  std::vector<std::uint8_t> cut = text_record({1});
  cut.pop_back();
  EXPECT_EQ(text_error(cut), "Truncated original menu resource.");
  // A leading zero block number would be refused as unsupported, so this sentence shows that the
  // size is tested first.
  EXPECT_EQ(text_error(std::vector<std::uint8_t>(65537, 0)), "Selected frontend text exceeds its bound.");
}

TEST(FrontendText, ImportWithoutStringTablesAppendsNothing) {
  testkit::FrontendExeSpec spec;
  // The executable holds a bitmap type (2) but no string tables (6). The import must then succeed
  // and leave the bundle untouched, without even an empty record.
  spec.resources.types.push_back(testkit::ResourceTypeSpec{std::uint32_t{2}, {}});
  spec.resources.types.back().resources.push_back(
      testkit::ResourceSpec{std::uint32_t{1}, {testkit::ResourceLeafSpec{2057, {1, 2}, 0}}});
  const auto exe = testkit::write_frontend_exe(spec);
  const auto image = formats::open_frontend_image(exe.file.bytes);
  ASSERT_TRUE(image) << image.error().message();
  std::vector<std::uint8_t> bundle;
  ASSERT_TRUE(import_frontend_text(*image, bundle));
  EXPECT_TRUE(bundle.empty());
}

TEST(FrontendText, ReadoutUnits) {
  // Two four-byte fields, each needing its own NUL, so a unit has at most three characters. In the
  // unterminated buffer the first field is full and must not run on into the second.
  const std::array<std::uint8_t, 8> good = {'k', 'm', 'h', 0, '%', 0, 0, 0};
  const auto units = check_readout_units(good);
  ASSERT_TRUE(units) << units.error().message();
  EXPECT_EQ(*units, (std::array<std::string, 2>{"kmh", "%"}));
  const std::array<std::uint8_t, 8> unterminated = {'a', 'b', 'c', 'd', '%', 0, 0, 0};
  EXPECT_FALSE(check_readout_units(unterminated));
  EXPECT_EQ(check_readout_units(base::Bytes(good).first(7)).error().message(),
            "Unsupported frontend unit-buffer extent.");
}

TEST(FrontendText, LanguageLabelUnits) {
  EXPECT_EQ(language_label_units(std::string(4096, 'a')), 4096U);
  std::string astral;
  // Each of these characters takes two UTF-16 units, so 2049 of them need 4098 and pass the limit
  // of 4096. The limit counts units, not characters.
  for (int i = 0; i < 2049; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_EQ(language_label_units(astral).error().message(),
            "Frontend language label has excessive UTF16 units or an embedded terminator.");
  EXPECT_FALSE(language_label_units(std::string("a\0b", 3)));
}

TEST(BundleRecord, BoundAndFraming) {
  // A record costs six bytes of framing besides its payload, so an empty one just fits when six
  // bytes are left.
  EXPECT_TRUE(bundle_record_fits(kMaxMenuBundleBytes - 6, 0));
  EXPECT_FALSE(bundle_record_fits(kMaxMenuBundleBytes - 6, 1));
  EXPECT_FALSE(bundle_record_fits(kMaxMenuBundleBytes + 1, 0));
  std::vector<std::uint8_t> bundle;
  append_bundle_record(bundle, 0x7FF8, std::vector<std::uint8_t>{1, 2, 3});
  std::size_t position = 0;
  // The result has two layers: an outer error for damaged framing and an inner empty value when
  // the record at the position has another number. A mismatch is therefore no fault.
  EXPECT_FALSE(*find_bundle_record(bundle, position, 0x7FF7));
  const auto record = find_bundle_record(bundle, position, 0x7FF8);
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->end, bundle.size());
  bundle.pop_back();
  EXPECT_EQ(find_bundle_record(bundle, 0, 0x7FF8).error().message(), "Truncated original menu resource.");
  // A position at the very end means that no record is left, which differs from the truncated
  // record just above.
  EXPECT_FALSE(*find_bundle_record(bundle, bundle.size(), 0x7FF8)) << "nothing at the end";
}

}  // namespace
}  // namespace zk::frontend_menu
