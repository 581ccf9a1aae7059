// CD titles: the pointer table of the executable and the bundle record.
#include "zk/cd_titles/cd_titles.h"

#include <gtest/gtest.h>

#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/testkit/frontend_writer.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace zk::cd_titles {
namespace {

// Checks both ends of the CD titles path: importing a title table from a generated executable into
// a bundle, and reading a bundle record back. import_outcome and record_outcome reduce each
// attempt to one string, so a test compares either a success word or the refusal text. The first
// runs the importer and then the reader, while the second feeds the reader payload bytes written
// by hand.
constexpr std::array<std::uint8_t, 8> kUnits = {'p', 'x', 0, 0, '%', 0, 0, 0};

std::string import_outcome(const std::vector<std::string>& titles, std::uint32_t image_base = 0x400000,
                           std::vector<std::string>* read_back = nullptr, bool with_section = true) {
  testkit::FrontendExeSpec spec;
  spec.resources.types.push_back(testkit::ResourceTypeSpec{std::uint32_t{2}, {}});
  spec.resources.types.back().resources.push_back(
      testkit::ResourceSpec{std::uint32_t{1}, {testkit::ResourceLeafSpec{2057, {1, 2}, 0}}});
  if (with_section) spec.extra_sections.push_back(testkit::write_frontend_data_section(titles, kUnits));
  testkit::FrontendExe exe = testkit::write_frontend_exe(spec);
  // Overwrites the four little-endian bytes of ImageBase, which a PE32 file keeps 52 bytes after
  // the start of its PE signature, so the image opens with the base under test.
  for (std::size_t i = 0; i < 4; ++i)
    exe.file.bytes[exe.file.header_offset + 52 + i] =
        static_cast<std::uint8_t>((image_base >> (8 * i)) & 0xFF);
  const auto image = formats::open_frontend_image(exe.file.bytes);
  if (!image) return image.error().message();
  std::vector<std::uint8_t> bundle;
  const auto done = import_cd_titles(*image, bundle);
  if (!done) return done.error().message();
  // Success with an empty bundle means there was nothing to import, which is kept apart from a
  // refusal.
  if (bundle.empty()) return "no record";
  std::size_t position = 0;
  const auto titles_read = read_cd_titles(bundle, position);
  if (!titles_read || !*titles_read) return "unreadable";
  if (read_back != nullptr) *read_back = **titles_read;
  return "imported";
}

TEST(CdTitles, ImportTable) {
  std::vector<std::string> read;
  const std::vector<std::string> nine(9, "Track");
  EXPECT_EQ(import_outcome(nine, 0x400000, &read), "imported");
  EXPECT_EQ(read, nine);
  EXPECT_EQ(import_outcome(std::vector<std::string>(10, "Track")),
            "Original CD titles exceed the nine-word editor domain.");
  EXPECT_EQ(import_outcome({std::string(63, 'a')}), "imported");
  // 63 characters plus the terminator fill the 64-byte bound exactly; a 64th character leaves no
  // room for the terminator.
  EXPECT_EQ(import_outcome({std::string(64, 'a')}),
            "CD title0 has no terminator within its64-byte C-string bound.");
  EXPECT_EQ(import_outcome({"ok", "   "}), "CD title1 is empty or contains forbidden control text.");
  EXPECT_EQ(import_outcome({"a\x81"}).rfind("CD title0: ", 0), 0U);
  EXPECT_EQ(import_outcome({}), "The mapped original CD-title table is empty.");
  EXPECT_EQ(import_outcome({"ok"}, 0x10000000),
            "Original CD titles require the selected0x400000 image base.");
  // A mapped table with no titles is an error, but an executable without the section succeeds and
  // imports nothing.
  EXPECT_EQ(import_outcome({"ok"}, 0x400000, nullptr, false), "no record");
}

std::string record_outcome(std::vector<std::uint8_t> payload) {
  std::vector<std::uint8_t> bundle;
  frontend_menu::append_bundle_record(bundle, kCdTitlesTag, payload);
  std::size_t position = 0;
  const auto titles = read_cd_titles(bundle, position);
  return titles ? std::string("read") : titles.error().message();
}

TEST(CdTitles, RecordRefusals) {
  // The payload is a count byte, then a length byte and the characters for each title: here one
  // title of two characters.
  EXPECT_EQ(record_outcome({1, 2, 'O', 'K'}), "read");
  EXPECT_EQ(record_outcome({1, 3, ' ', ' ', ' '}), "Original CD title is blank.");
  EXPECT_EQ(record_outcome({10}), "Original CD titles exceed the nine-word supported domain.");
  EXPECT_EQ(record_outcome({0}), "Original CD titles exceed the nine-word supported domain.");
  EXPECT_EQ(record_outcome({}), "Missing original CD title count.");
  // The count promises two titles, but the bytes end after the first, so the second length is
  // missing.
  EXPECT_EQ(record_outcome({2, 1, 'a'}), "Truncated original CD title length.");
  EXPECT_EQ(record_outcome({1, 2, 'a', 'b', 0}), "Unexpected trailing original CD title data.");
  EXPECT_EQ(record_outcome({1, 1, 9}), "Original CD title exceeds its printable bounded profile.");
}

}  // namespace
}  // namespace zk::cd_titles
