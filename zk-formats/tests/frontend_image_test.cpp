// The front-end profile of the PE32 reader: an image written by the fixture writer is accepted,
// each header fault gives its fixed sentence, and relative address ranges map through exactly one
// section's raw data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zk/formats/pe32.h"
#include "zk/testkit/frontend_writer.h"

namespace zk::formats {
namespace {

using testkit::FrontendExe;
using testkit::FrontendExeSpec;

// Compared verbatim with error().message(), so a reworded sentence in the reader fails here even
// when the check behind it is unchanged. Several different faults share one sentence; the cases
// tell them apart by the field they damage.
constexpr std::string_view kChoose = "Choose a supported original frontend data file.";
constexpr std::string_view kTruncated = "Truncated original menu resource.";
constexpr std::string_view kNotX86 = "Original menu import supports PE32 x86 resources.";
constexpr std::string_view kSectionTable = "Unsupported original frontend section table.";
constexpr std::string_view kNoDirectory = "Original frontend has no supported resource directory.";
constexpr std::string_view kDirectoryBound = "Original frontend resource directory exceeds its bound.";
constexpr std::string_view kOutside = "Original frontend resource is outside its file sections.";
constexpr std::string_view kAmbiguous = "Ambiguous original frontend resource mapping.";

// One resource of four bytes under type 2, id 7, language 2057; everything else keeps the spec's
// defaults. The tests below rely on those defaults for the 0x4000 resource address and the count
// of two sections.
FrontendExe small_exe() {
  FrontendExeSpec spec;
  spec.resources.types = {{std::uint32_t{2}, {{std::uint32_t{7}, {{2057, {1, 2, 3, 4}, 0}}}}}};
  return testkit::write_frontend_exe(spec);
}

// Folds both outcomes into one string, so an unexpected acceptance shows up in EXPECT_EQ as
// "accepted". The image is dropped before returning, so a temporary byte vector may be passed even
// though the image refers to its bytes.
std::string refusal(const std::vector<std::uint8_t>& bytes) {
  const auto image = open_frontend_image(bytes);
  return image ? std::string("accepted") : image.error().message();
}

TEST(FrontendImage, WrittenImageLocatesItsResourceDirectory) {
  const FrontendExe exe = small_exe();
  const auto image = open_frontend_image(exe.file.bytes);
  ASSERT_TRUE(image) << image.error().message();
  EXPECT_EQ(image->resource_rva, 0x4000u);
  EXPECT_EQ(image->section_count, 2);
  EXPECT_EQ(image->section_table_offset, exe.file.section_table_offset);
  ASSERT_EQ(image->resources.size(), exe.tree.bytes.size());
  // Equal pointers, not just equal bytes: resources is a view into the caller's vector, which
  // therefore has to outlive the image.
  EXPECT_EQ(image->resources.data(), exe.file.bytes.data() + exe.resource_offset);
  EXPECT_EQ(image->data.size(), exe.file.bytes.size());
}

TEST(FrontendImage, FileSizeAndSignatureBounds) {
  // Two bytes are enough to pass the signature check and then run out of header, while a lone 'M'
  // or the swapped "ZM" already fails the signature.
  EXPECT_EQ(refusal({'M', 'Z'}), kTruncated);
  EXPECT_EQ(refusal({'M'}), kChoose);
  EXPECT_EQ(refusal({'Z', 'M', 0, 0}), kChoose);
  std::vector<std::uint8_t> oversized = small_exe().file.bytes;
  // 16777216 is 16 MiB. Padding a valid image with zeros leaves the size as the sole difference,
  // so the two results pin the limit to the byte: 16 MiB is accepted, one byte more is refused.
  oversized.resize(16777217, 0);
  EXPECT_EQ(refusal(oversized), kChoose);
  std::vector<std::uint8_t> largest = small_exe().file.bytes;
  largest.resize(16777216, 0);
  EXPECT_EQ(refusal(largest), "accepted");
}

TEST(FrontendImage, HeaderFieldsGiveTheirSentences) {
  struct Case {
    const char* what;
    std::size_t offset;  // from the PE signature, or absolute when `absolute`
    bool absolute;
    std::uint32_t value;
    // 2 writes a 16-bit field; any other width is written as 32 bits.
    int width;
    std::string_view expected;
  };
  const FrontendExe exe = small_exe();
  const std::size_t pe = exe.file.header_offset;
  // Made relative to the PE signature because the loop adds pe back to each offset that is not
  // absolute.
  const std::size_t opt = exe.file.optional_offset - pe;
  // In the optional header the directory count is at 92 and the directory entries of eight bytes
  // start at 96. Resources are the third entry, so the address is at 112 and the size at 116. That
  // entry ends at 120, which a 119-byte header cannot hold, and a count of two leaves it out. The
  // signature value 0x4551 is one more than the real 0x4550.
  const std::vector<Case> cases = {
      {"PE offset 3 bytes before the end", 60, true, 0, 4, kTruncated},
      {"PE offset without a signature", 60, true, 8, 4, kNotX86},
      {"signature", 0, false, 0x4551, 4, kNotX86},
      {"machine x86-64", 4, false, 0x8664, 2, kNotX86},
      {"no sections", 6, false, 0, 2, kSectionTable},
      {"97 sections", 6, false, 97, 2, kSectionTable},
      {"optional header of 119 bytes", 20, false, 119, 2, kSectionTable},
      {"PE32+ magic", opt, false, 0x20B, 2, kNoDirectory},
      {"two data directories", opt + 92, false, 2, 4, kNoDirectory},
      {"resource size 0", opt + 116, false, 0, 4, kDirectoryBound},
      {"resource size over 8 MiB", opt + 116, false, 8388609, 4, kDirectoryBound},
      {"resource address below every section", opt + 112, false, 0x100, 4, kOutside},
      {"optional header beyond the file", 20, false, 0xFFFF, 2, kTruncated},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one damaged field from hiding the next.
    std::vector<std::uint8_t> bytes = exe.file.bytes;
    std::size_t at = c.absolute ? c.offset : pe + c.offset;
    std::uint32_t value = c.value;
    // This value depends on the file's size, so the 0 in the table is replaced here. The case is
    // found by its label, so both strings must stay identical. At size - 3, three of the
    // signature's four bytes remain.
    if (std::string_view(c.what) == "PE offset 3 bytes before the end")
      value = static_cast<std::uint32_t>(bytes.size() - 3);
    if (c.width == 2)
      base::put_u16_le(bytes, at, static_cast<std::uint16_t>(value));
    else
      base::put_u32_le(bytes, at, value);
    EXPECT_EQ(refusal(bytes), c.expected) << c.what;
  }
}

TEST(FrontendImage, ResourceDirectoryOfEightMebibytesIsAccepted) {
  FrontendExeSpec spec;
  // The payload stays 200 bytes under 8 MiB to leave room for the tree's own tables.
  spec.resources.types = {
      {std::uint32_t{2}, {{std::uint32_t{7}, {{2057, std::vector<std::uint8_t>(8388608 - 200, 9), 0}}}}}};
  const FrontendExe exe = testkit::write_frontend_exe(spec);
  std::vector<std::uint8_t> bytes = exe.file.bytes;
  // The file, the directory size and the section's raw size (offset 16 in its header) all have to
  // agree on 8 MiB. With a smaller raw size the range mapping would refuse the image, and the
  // directory bound would not be what is tested.
  bytes.resize(exe.resource_offset + 8388608, 0);
  base::put_u32_le(bytes, exe.file.optional_offset + 116, 8388608);
  base::put_u32_le(bytes, exe.rsrc_section_header + 16, 8388608);
  const auto image = open_frontend_image(bytes);
  ASSERT_TRUE(image) << image.error().message();
  EXPECT_EQ(image->resources.size(), 8388608u);
}

TEST(FrontendImage, RangeMappingFollowsTheRawDataOfOneSection) {
  const FrontendExe exe = small_exe();
  const auto image = open_frontend_image(exe.file.bytes);
  ASSERT_TRUE(image);
  const std::uint32_t size = static_cast<std::uint32_t>(exe.tree.bytes.size());
  // A range ending exactly at the end of the raw data is mapped; one byte more is not, whatever the
  // virtual size says.
  EXPECT_TRUE(map_frontend_range(*image, 0x4000, size));
  EXPECT_EQ(map_frontend_range(*image, 0x4000, size + 1).error().message(), kOutside);
  // 0xFFFFFFFF + 2 is 0x100000001, which would wrap to 1 in 32 bits; it gets its own sentence
  // instead of kOutside.
  EXPECT_EQ(map_frontend_range(*image, 0xFFFFFFFF, 2).error().message(),
            "Original frontend RVA range overflows.");
  // Ending exactly at 2^32 passes the overflow check and finds no section.
  EXPECT_EQ(map_frontend_range(*image, 0xFFFFFFFF, 1).error().message(), kOutside);
  // 0x1000 lies in the fixture's other section, which begins with 0xC3 bytes. Comparing contents
  // shows that the range came from that section's raw data.
  const auto start = map_frontend_range(*image, 0x1000, 4);
  ASSERT_TRUE(start);
  EXPECT_EQ(std::vector<std::uint8_t>(start->begin(), start->end()), (std::vector<std::uint8_t>(4, 0xC3)));
}

TEST(FrontendImage, TwoSectionsHoldingTheResourcesAreAmbiguousInEitherOrder) {
  for (const bool first : {true, false}) {
    FrontendExeSpec spec;
    spec.resources.types = {{std::uint32_t{2}, {{std::uint32_t{7}, {{2057, {1, 2, 3, 4}, 0}}}}}};
    // Written for the same base address as the real tree: matching contents do not excuse the
    // overlap, the mapping is still refused.
    const std::vector<std::uint8_t> tree = testkit::write_resource_tree(spec.resources, 0x4000).bytes;
    // A copy of the tree in a second section over the same addresses.
    spec.extra_sections.push_back({".copy", 0x4000, tree, {}, {}});
    FrontendExe exe = testkit::write_frontend_exe(spec);
    if (!first) {
      // Swap the two sections' headers.
      const std::size_t a = exe.rsrc_section_header;
      // Section headers are 40 bytes long and adjacent, and the extra section's header directly
      // follows the resource section's.
      const std::size_t b = a + 40;
      std::swap_ranges(exe.file.bytes.begin() + static_cast<std::ptrdiff_t>(a),
                       exe.file.bytes.begin() + static_cast<std::ptrdiff_t>(b),
                       exe.file.bytes.begin() + static_cast<std::ptrdiff_t>(b));
    }
    EXPECT_EQ(refusal(exe.file.bytes), kAmbiguous) << first;
  }
}

TEST(FrontendImage, RawDataPastTheFileIsTruncatedOnlyWhereTheRangeReachesIt) {
  const FrontendExe exe = small_exe();
  std::vector<std::uint8_t> bytes = exe.file.bytes;
  const std::uint32_t size = static_cast<std::uint32_t>(exe.tree.bytes.size());
  // The section claims 4 KiB more raw data than the file has.
  base::put_u32_le(bytes, exe.rsrc_section_header + 16, size + 4096);
  const auto image = open_frontend_image(bytes);
  ASSERT_TRUE(image) << image.error().message();
  EXPECT_TRUE(map_frontend_range(*image, 0x4000, size));
  // The extra byte is inside the raw data the section claims but past the end of the file, hence
  // kTruncated. With the header unaltered, the same range gives kOutside.
  EXPECT_EQ(map_frontend_range(*image, 0x4000, size + 1).error().message(), kTruncated);
}

TEST(FrontendImage, UnitBufferWords) {
  // Sections all below the fixed address: no record and no error.
  const FrontendExe small = small_exe();
  const auto plain = open_frontend_image(small.file.bytes);
  ASSERT_TRUE(plain);
  const auto none = frontend_unit_buffer_words(*plain);
  ASSERT_TRUE(none);
  // The result has two layers: the outer one reports an error, the inner one whether there is a
  // record at all.
  EXPECT_FALSE(none->has_value());

  std::vector<std::uint8_t> data(0x500, 0);
  // Offset 0x440 in a section at 0x118000 puts the eight letters at address 0x118440.
  for (std::size_t i = 0; i < 8; ++i) data[0x440 + i] = static_cast<std::uint8_t>('a' + i);
  FrontendExeSpec spec;
  spec.resources.types = {{std::uint32_t{2}, {{std::uint32_t{7}, {{2057, {1, 2, 3, 4}, 0}}}}}};
  spec.extra_sections.push_back({".data", 0x118000, data, {}, {}});
  const FrontendExe exe = testkit::write_frontend_exe(spec);
  const auto image = open_frontend_image(exe.file.bytes);
  ASSERT_TRUE(image);
  const auto words = frontend_unit_buffer_words(*image);
  ASSERT_TRUE(words && words->has_value());
  EXPECT_EQ(std::string((*words)->begin(), (*words)->end()), "abcdefgh");

  // A section that holds the first byte but not all eight.
  spec.extra_sections.back().data.resize(0x444);
  const FrontendExe cut = testkit::write_frontend_exe(spec);
  const auto cut_image = open_frontend_image(cut.file.bytes);
  ASSERT_TRUE(cut_image);
  EXPECT_EQ(frontend_unit_buffer_words(*cut_image).error().message(), kOutside);
}

}  // namespace
}  // namespace zk::formats
