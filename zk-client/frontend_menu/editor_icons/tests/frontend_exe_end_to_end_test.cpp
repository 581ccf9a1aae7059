// The fixture executable with every resource the front end reads, read whole through the image,
// the walk, the lookups, the string tables, the envelopes and the editor icons; then single-byte
// corruptions of its header fields, each with its sentence, and of every header byte, none of
// which may crash a reader or read outside the file.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "zk/base/try.h"
#include "zk/editor_icons/editor_icons.h"
#include "zk/frontend_menu/envelopes.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/frontend_menu/string_tables.h"
#include "zk/testkit/frontend_writer.h"

namespace zk::editor_icons {
namespace {

namespace fm = frontend_menu;

// Builds one synthetic executable and pushes its bytes through every reader in turn, so that a
// fault in one stage surfaces as the error text of the whole read. The reading function stops at
// the first refusal and otherwise returns counts and owned copies, with nothing that points into
// the input. One test checks those totals on intact bytes; the other two alter a private copy one
// byte at a time and look at the refusal. Both depend on the offsets that the writer returns
// beside the bytes.
struct WholeRead {
  std::size_t dialogs = 0;
  std::size_t uk_strings = 0;
  std::size_t us_strings = 0;
  std::vector<std::uint16_t> languages;
  std::size_t bitmaps = 0;
  std::size_t samples = 0;
  std::vector<std::string> names;
  std::size_t icon_section = 0;
};

// With `pictures` clear the bitmaps and icons are found but not decoded.
std::expected<WholeRead, TextError> read_whole(base::Bytes bytes, bool pictures = true) {
  WholeRead read;
  const formats::FrontendImage image = ZK_TRY(formats::open_frontend_image(bytes));
  // Bitmap, icon, dialog, string and icon group types go through the checked walk first. The lists
  // are dropped: only a malformed tree matters here, since an absent type would give an empty list
  // and no error.
  for (const std::uint16_t type : std::array<std::uint16_t, 5>{2, 3, 5, 6, 14})
    ZK_TRY(fm::list_frontend_resources(image, fm::ResourceKey::id(type)));
  for (const auto list : {std::span<const std::uint16_t>(fm::kMainDialogList),
                          std::span<const std::uint16_t>(fm::kSecondDialogList),
                          std::span<const std::uint16_t>(fm::kThirdDialogList)}) {
    const auto found = ZK_TRY(fm::lookup_frontend_dialogs(image, list));
    // An absent dialog comes back as an empty optional, not as an error, so only the ones present
    // are counted. The lists hold 23, 3 and 5 numbers, hence the 31 expected below.
    for (const auto& payload : found) read.dialogs += payload ? 1 : 0;
  }
  // Dialog 149 was already found by direct lookup through the second list; this asks for it by the
  // other route, with an exact language.
  const auto dialog = ZK_TRY(fm::find_frontend_dialog(image, 149, fm::kDefaultFrontendLanguage));
  if (!dialog) return std::unexpected(TextError("dialog 149 missing"));

  const auto uk = ZK_TRY(fm::load_frontend_string_tables(bytes, 2057));
  const auto us = ZK_TRY(fm::load_frontend_string_tables(bytes, 1033));
  read.uk_strings = uk.strings.size();
  read.us_strings = us.strings.size();
  read.languages = uk.languages;

  // Turns an absent bitmap into an error, so the code below can use plain bytes without testing an
  // optional.
  const auto bitmap = [&](std::uint16_t number) -> std::expected<base::Bytes, TextError> {
    const auto payload = ZK_TRY(fm::find_menu_bitmap(image, number));
    if (!payload) return std::unexpected(TextError("bitmap missing"));
    return *payload;
  };
  // Leaving here also skips the samples, names, DAT entries and icon section, so their fields keep
  // their defaults.
  if (!pictures) {
    for (const std::uint16_t number : std::array<std::uint16_t, 6>{231, 238, 239, 244, 249, 290})
      ZK_TRY(bitmap(number));
    return read;
  }
  const base::Bytes statistics = ZK_TRY(bitmap(231));
  ZK_TRY(fm::check_statistics_background(statistics));
  const base::Bytes failure = ZK_TRY(bitmap(290));
  ZK_TRY(fm::check_mission_failure_background(failure));
  const base::Bytes credits = ZK_TRY(bitmap(249));
  ZK_TRY(fm::check_indexed_dib_profile(249, 630, 360, credits));
  // A row of 70 pixels is padded to 72 bytes, so a face takes 40 header bytes, 1,024 for 256
  // colours and 72 × 88 = 6,336 for pixels: 7,400, the value of kMissionButtonFaceBytes.
  for (const std::uint16_t number : std::array<std::uint16_t, 2>{238, 239}) {
    const base::Bytes face = ZK_TRY(bitmap(number));
    ZK_TRY(fm::check_indexed_dib_profile(number, 70, 88, face));
  }
  const base::Bytes strip = ZK_TRY(bitmap(244));
  ZK_TRY(decode_setup_team_strip(strip));
  // Set as a constant because this point is reached only after all six bitmaps have passed.
  read.bitmaps = 6;

  for (const std::uint16_t number : std::array<std::uint16_t, 5>{322, 2132, 2134, 2135, 2136}) {
    const auto sample = ZK_TRY(fm::find_named_type_resource(image, fm::kWaveTypeName, number));
    if (!sample) return std::unexpected(TextError("sample missing"));
    ZK_TRY(fm::check_wave_envelope(*sample));
    ++read.samples;
  }
  const auto names = ZK_TRY(fm::find_named_type_resource(image, fm::kNamesTypeName, 224));
  if (!names) return std::unexpected(TextError("names missing"));
  read.names = ZK_TRY(fm::parse_random_names(*names));
  // Only presence is required of these two; their contents are not parsed.
  for (const std::uint16_t number : std::array<std::uint16_t, 2>{133, 298}) {
    const auto dat = ZK_TRY(fm::find_named_type_resource(image, fm::kDatTypeName, number));
    if (!dat) return std::unexpected(TextError("DAT missing"));
  }

  // The icons make a round trip: imported from the image into an empty section, then read back
  // from position 0.
  std::vector<std::uint8_t> section;
  ZK_TRY(import_editor_icons(image, section));
  std::size_t position = 0;
  const auto icons = ZK_TRY(read_editor_icon_group(section, position));
  if (!icons) return std::unexpected(TextError("icons missing"));
  read.icon_section = section.size();
  return read;
}

class FrontendExecutableWhole : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so no test sees bytes changed by another.
  void SetUp() override {
    testkit::FrontendExeSpec spec;
    spec.resources = testkit::sample_frontend_resources();
    exe_ = testkit::write_frontend_exe(spec);
  }
  testkit::FrontendExe exe_;
};

TEST_F(FrontendExecutableWhole, EveryResourceIsRead) {
  const auto read = read_whole(exe_.file.bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->dialogs, 31u);
  EXPECT_EQ(read->uk_strings, 64u);
  EXPECT_EQ(read->us_strings, 64u);
  EXPECT_EQ(read->languages, (std::vector<std::uint16_t>{1033, 2057}));
  EXPECT_EQ(read->bitmaps, 6u);
  EXPECT_EQ(read->samples, 5u);
  // The last name is the longest that fits: a slot has 17 bytes and one is the closing zero.
  EXPECT_EQ(read->names, (std::vector<std::string>{"Boggy", "Spadge", "Nobby", std::string(16, 'L')}));
  EXPECT_EQ(read->icon_section, kEditorIconSectionBytes);
}

TEST_F(FrontendExecutableWhole, HeaderFieldCorruptionsGiveTheirSentences) {
  struct Case {
    const char* field;
    std::size_t offset;
    std::uint8_t value;
    std::string_view expected;
  };
  const std::size_t pe = exe_.file.header_offset;
  const std::size_t opt = exe_.file.optional_offset;
  // Section header fields used below: virtual address at 12, raw size at 16, raw offset at 20,
  // each four bytes, low byte first.
  const std::size_t rsrc = exe_.rsrc_section_header;
  const std::size_t tree = exe_.resource_offset;
  // Each value crosses one limit. The resource entry is the third data directory, at optional
  // header bytes 112 to 119, so a header size of 119 is one byte short and a directory count of 2
  // leaves it out. A high byte of 0x10 makes the numbered count at least 4,096, which exceeds the
  // bound once the named entries are added. Clearing the top byte of the child field removes the
  // bit that marks a subdirectory.
  const std::vector<Case> cases = {
      {"DOS signature", 0, 'Z', "Choose a supported original frontend data file."},
      {"PE offset", 60, 0xF0, "Original menu import supports PE32 x86 resources."},
      {"PE offset, high byte", 63, 0x10, "Truncated original menu resource."},
      {"PE signature", pe, 'Q', "Original menu import supports PE32 x86 resources."},
      {"PE signature padding", pe + 2, 1, "Original menu import supports PE32 x86 resources."},
      {"machine", pe + 5, 0x86, "Original menu import supports PE32 x86 resources."},
      {"section count", pe + 6, 0, "Unsupported original frontend section table."},
      {"section count, 97", pe + 6, 97, "Unsupported original frontend section table."},
      {"optional header size", pe + 20, 119, "Unsupported original frontend section table."},
      {"optional magic", opt + 1, 0x02, "Original frontend has no supported resource directory."},
      {"data directory count", opt + 92, 2, "Original frontend has no supported resource directory."},
      {"resource size, high byte", opt + 119, 0x01,
       "Original frontend resource directory exceeds its bound."},
      {"resource address", opt + 113, 0x00, "Original frontend resource is outside its file sections."},
      {"section virtual address", rsrc + 13, 0x50,
       "Original frontend resource is outside its file sections."},
      {"section raw size", rsrc + 18, 0x00, "Original frontend resource is outside its file sections."},
      {"section raw offset", rsrc + 22, 0xFF, "Truncated original menu resource."},
      {"root numbered count", tree + 15, 0x10, "Frontend resource directory exceeds its entry bound."},
      {"root named count", tree + 12, 0, "Malformed named frontend resource partition."},
      {"first type entry's child kind", tree + 16 + 7, 0x00,
       "Duplicate, cyclic or malformed frontend resource tree."},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = exe_.file.bytes;
    // Guards the table itself: if the fixture already held this value, nothing would be corrupted
    // and the case would prove nothing.
    ASSERT_NE(bytes.at(c.offset), c.value) << c.field;
    bytes[c.offset] = c.value;
    const auto read = read_whole(bytes);
    ASSERT_FALSE(read) << c.field;
    EXPECT_EQ(read.error().message(), c.expected) << c.field;
  }
}

TEST_F(FrontendExecutableWhole, NoHeaderOrDirectoryByteCrashesAReader) {
  // Every byte of the headers and of the root and type directories, inverted one at a time: each
  // read either succeeds or refuses with a sentence. The pixels, which no header byte describes,
  // are decoded by the other tests.
  std::vector<std::size_t> offsets;
  // The extra 80 bytes cover two section headers of 40 bytes each.
  for (std::size_t i = 0; i < exe_.file.section_table_offset + 80; ++i) offsets.push_back(i);
  // The first language directory marks the end of the range, as an offset from the start of the
  // resource tree.
  const std::size_t directories = exe_.tree.language_directories[0][0];
  for (std::size_t i = 0; i < directories; ++i) offsets.push_back(exe_.resource_offset + i);
  std::size_t refused = 0;
  for (const std::size_t at : offsets) {
    std::vector<std::uint8_t> bytes = exe_.file.bytes;
    bytes[at] = static_cast<std::uint8_t>(~bytes[at]);
    const auto read = read_whole(bytes, false);
    // Success is accepted too, since some header bytes do not affect the read.
    if (!read) {
      EXPECT_FALSE(read.error().message().empty());
      ++refused;
    }
  }
  // Keeps the loop from passing emptily: at least one inversion has to be refused.
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace zk::editor_icons
