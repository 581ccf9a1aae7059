// PE32 headers as data: a written executable maps its sections, each header fault is refused with
// its own kind, and virtual reads stay inside one section's raw bytes.
#include "zk/formats/pe32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "zk/testkit/pe32_writer.h"

namespace zk::formats {
namespace {

using Pe32ErrorKind = Pe32Error::Kind;
using testkit::Pe32File;
using testkit::Pe32SectionSpec;
using testkit::Pe32Spec;

// Builds small PE32 executables in memory, parses them for this one expected image base, and reads
// bytes back through virtual addresses. The valid two-section file is the starting point for most
// tests: header faults are made by patching single fields in a copy of it, and truncation by
// cutting it short. Each fault is matched by error kind, so the tests also fix which check reports
// it. The remaining cases settle where sections may lie, with gaps, empty sections and directly
// adjoining ranges accepted and shared bytes refused.
constexpr std::uint32_t kBase = 0x400000;

// Consecutive values make the position of a read visible in its result: with first = 1, offset n
// holds n + 1. Values wrap after 255, so offsets 256 apart look alike.
std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// Section data covers 0x1000 to 0x103F and 0x3000 to 0x301F relative to the image base, with a
// hole between them. The expected addresses, sizes and patch values throughout these tests are
// computed from this layout.
Pe32Spec two_sections() {
  Pe32Spec spec;
  spec.sections = {{".text", 0x1000, filled(0x40, 1), {}, {}}, {".data", 0x3000, filled(0x20, 0x80), {}, {}}};
  return spec;
}

// Returns the error kind for a file that must be refused. Truncated is only a filler for an
// unexpected success; the expectation before it has already failed the test by then, so a case
// that wants Truncated can't pass unnoticed.
Pe32ErrorKind kind_of(const std::vector<std::uint8_t>& bytes) {
  const auto image = parse_pe32_image(bytes, kBase);
  EXPECT_FALSE(image.has_value());
  return image ? Pe32ErrorKind::Truncated : image.error().kind;
}

TEST(Pe32Image, WrittenExecutableMapsItsSections) {
  const Pe32File file = testkit::write_pe32(two_sections());
  const auto image = parse_pe32_image(file.bytes, kBase);
  ASSERT_TRUE(image) << image.error().debug_string();
  EXPECT_EQ(image->image_base, kBase);
  EXPECT_EQ(image->headers_size, 0x200u);
  // The last section ends at 0x3020, and the image size is that end rounded up to the next
  // multiple of 0x1000.
  EXPECT_EQ(image->image_size, 0x4000u);
  EXPECT_EQ(image->section_count, 2);
  ASSERT_EQ(image->sections.size(), 2u);
  // The fields are the address relative to the image base, the raw size and the file offset. The
  // second section's data begins at 0x400, the next multiple of 0x200 after the first one ends at
  // 0x240.
  EXPECT_EQ(image->sections[0], (Pe32Section{0x1000, 0x40, 0x200}));
  EXPECT_EQ(image->sections[1], (Pe32Section{0x3000, 0x20, 0x400}));
}

TEST(Pe32Image, VirtualReadsAreCutAtTheSectionEnd) {
  const Pe32File file = testkit::write_pe32(two_sections());
  const auto image = parse_pe32_image(file.bytes, kBase);
  ASSERT_TRUE(image);
  const auto start = read_pe32_virtual(*image, kBase + 0x1000, 4);
  ASSERT_TRUE(start);
  EXPECT_EQ(std::vector<std::uint8_t>(start->begin(), start->end()), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // 0x103E is offset 0x3E in a section of 0x40 bytes, so only two of the ten requested bytes
  // exist. A read that starts inside a section is shortened, not refused, and callers have to
  // check the size they get.
  const auto tail = read_pe32_virtual(*image, kBase + 0x103E, 10);
  ASSERT_TRUE(tail);
  EXPECT_EQ(std::vector<std::uint8_t>(tail->begin(), tail->end()), (std::vector<std::uint8_t>{0x3F, 0x40}));
  const auto data = read_pe32_virtual(*image, kBase + 0x3010, 1);
  ASSERT_TRUE(data);
  // Offset 0x10 in data that starts at 0x80 holds 0x90.
  EXPECT_EQ((*data)[0], 0x90);

  // Addresses below the base have a kind of their own, which keeps the subtraction of the base
  // from wrapping into a plausible offset. Base + 0x1040 is the first byte after the first
  // section's data, and base + 0x2000 lies in the hole.
  const struct {
    std::uint32_t address;
    Pe32ErrorKind kind;
  } refused[] = {{kBase - 1, Pe32ErrorKind::AddressBeforeImage},
                 {0, Pe32ErrorKind::AddressBeforeImage},
                 {kBase, Pe32ErrorKind::NoFileBackedSection},  // the headers are not a section
                 {kBase + 0x1040, Pe32ErrorKind::NoFileBackedSection},
                 {kBase + 0x2000, Pe32ErrorKind::NoFileBackedSection},
                 {0xFFFFFFFF, Pe32ErrorKind::NoFileBackedSection}};
  for (const auto& c : refused) {
    const auto read = read_pe32_virtual(*image, c.address, 4);
    ASSERT_FALSE(read) << c.address;
    EXPECT_EQ(read.error().kind, c.kind) << c.address;
  }
}

TEST(Pe32Image, FieldReadsCheckTheFileLength) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(*read_pe32_u32(bytes, 2), 0x06050403u);
  EXPECT_EQ(*read_pe32_u16(bytes, 4), 0x0605);
  // A 32-bit field that starts inside the file but ends past it is DwordTruncated: offset 3 needs
  // bytes up to 7 of 6. Starting right at the end is plain Truncated, and 16-bit reads use
  // Truncated even when cut in the middle.
  EXPECT_EQ(read_pe32_u32(bytes, 3).error().kind, Pe32ErrorKind::DwordTruncated);
  EXPECT_EQ(read_pe32_u32(bytes, 6).error().kind, Pe32ErrorKind::Truncated);
  EXPECT_EQ(read_pe32_u16(bytes, 5).error().kind, Pe32ErrorKind::Truncated);
  EXPECT_EQ(read_pe32_range(bytes, 2, 5).error().kind, Pe32ErrorKind::Truncated);
  // This offset plus 4 wraps around to 2, which would seem to lie inside the six bytes, so
  // overflow has to be detected before the length comparison.
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() - 1;
  EXPECT_EQ(read_pe32_u32(bytes, huge).error().kind, Pe32ErrorKind::OffsetOverflow);
  EXPECT_EQ(read_pe32_range(bytes, huge, 4).error().kind, Pe32ErrorKind::OffsetOverflow);
  // An empty range at the very end is valid, since offset 6 plus 0 doesn't pass the length.
  EXPECT_TRUE(read_pe32_range(bytes, 6, 0).has_value());
}

TEST(Pe32Image, DosHeaderFaults) {
  // Files too short to hold the two magic bytes count as not being MZ files. Once the magic is
  // there, as in the two-byte case below, a missing header offset field is a truncation.
  EXPECT_EQ(kind_of({}), Pe32ErrorKind::NotMzFile);
  EXPECT_EQ(kind_of({'M'}), Pe32ErrorKind::NotMzFile);
  EXPECT_EQ(kind_of({'Z', 'M', 0, 0}), Pe32ErrorKind::NotMzFile);
  EXPECT_EQ(kind_of({'M', 'Z'}), Pe32ErrorKind::Truncated);
  std::vector<std::uint8_t> dos(64, 0);
  dos[0] = 'M';
  dos[1] = 'Z';
  dos[60] = 61;  // the signature would end at 65
  EXPECT_EQ(kind_of(dos), Pe32ErrorKind::Truncated);
  dos[60] = 60;  // "PE\0\0" would overlap the header offset itself: wrong signature
  EXPECT_EQ(kind_of(dos), Pe32ErrorKind::NotX86Sections);
}

TEST(Pe32Image, HeaderFaultsHaveTheirOwnKinds) {
  const Pe32File valid = testkit::write_pe32(two_sections());
  const std::size_t pe = valid.header_offset;
  const std::size_t opt = valid.optional_offset;
  const std::size_t table = valid.section_table_offset;
  struct Case {
    const char* what;
    // Receives the offsets of the PE signature, the optional header and the section table. The
    // lambdas capture nothing, so they convert to this plain function pointer.
    void (*patch)(Pe32File&, std::size_t pe, std::size_t opt, std::size_t table);
    Pe32ErrorKind kind;
  };
  // Patches use the standard PE layout, where section table entries are 40 bytes, so t + 40 is the
  // second section. Most values miss a limit narrowly: 0x3FF0 + 0x20 passes the image end at
  // 0x4000, and 0xFFC00001 plus the base of 0x400000 passes 2^32. Twenty table entries need 800
  // bytes, more than the 0x200 bytes of headers. The addresses 0x103F and 0x23F are the last
  // virtual and last file byte of the first section, so each overlap is a single byte.
  const Case cases[] = {
      {"signature", [](Pe32File& f, std::size_t p, std::size_t, std::size_t) { f.bytes[p + 2] = 1; },
       Pe32ErrorKind::NotX86Sections},
      {"machine",
       [](Pe32File& f, std::size_t p, std::size_t, std::size_t) { f.patch_file_u16(p + 4, 0x8664); },
       Pe32ErrorKind::NotX86Sections},
      {"no sections",
       [](Pe32File& f, std::size_t p, std::size_t, std::size_t) { f.patch_file_u16(p + 6, 0); },
       Pe32ErrorKind::UnsupportedHeaders},
      {"97 sections",
       [](Pe32File& f, std::size_t p, std::size_t, std::size_t) { f.patch_file_u16(p + 6, 97); },
       Pe32ErrorKind::UnsupportedHeaders},
      {"short optional",
       [](Pe32File& f, std::size_t p, std::size_t, std::size_t) { f.patch_file_u16(p + 20, 95); },
       Pe32ErrorKind::UnsupportedHeaders},
      {"PE32+ magic",
       [](Pe32File& f, std::size_t, std::size_t o, std::size_t) { f.patch_file_u16(o, 0x20B); },
       Pe32ErrorKind::ProfileDiffers},
      {"image base",
       [](Pe32File& f, std::size_t, std::size_t o, std::size_t) { f.patch_file_u32(o + 28, 0x10000); },
       Pe32ErrorKind::ProfileDiffers},
      {"headers below the table",
       [](Pe32File& f, std::size_t, std::size_t o, std::size_t) { f.patch_file_u32(o + 60, 0x100); },
       Pe32ErrorKind::SectionTableTruncated},
      {"headers past the file",
       [](Pe32File& f, std::size_t, std::size_t o, std::size_t) { f.patch_file_u32(o + 60, 0x10000); },
       Pe32ErrorKind::SectionTableTruncated},
      {"table past the headers",
       [](Pe32File& f, std::size_t p, std::size_t, std::size_t) { f.patch_file_u16(p + 6, 20); },
       Pe32ErrorKind::SectionTableTruncated},
      {"image below headers",
       [](Pe32File& f, std::size_t, std::size_t o, std::size_t) { f.patch_file_u32(o + 56, 0x1FF); },
       Pe32ErrorKind::InvalidImageSize},
      {"image above the address space",
       [](Pe32File& f, std::size_t, std::size_t o, std::size_t) { f.patch_file_u32(o + 56, 0xFFC00001); },
       Pe32ErrorKind::InvalidImageSize},
      {"raw data inside the headers",
       [](Pe32File& f, std::size_t, std::size_t, std::size_t t) { f.patch_file_u32(t + 20, 0x1FF); },
       Pe32ErrorKind::SectionOutsideProfile},
      {"virtual end past the image",
       [](Pe32File& f, std::size_t, std::size_t, std::size_t t) { f.patch_file_u32(t + 40 + 12, 0x3FF0); },
       Pe32ErrorKind::SectionOutsideProfile},
      {"raw data past the file",
       [](Pe32File& f, std::size_t, std::size_t, std::size_t t) { f.patch_file_u32(t + 40 + 16, 0x21); },
       Pe32ErrorKind::Truncated},
      {"shared virtual byte",
       [](Pe32File& f, std::size_t, std::size_t, std::size_t t) { f.patch_file_u32(t + 40 + 12, 0x103F); },
       Pe32ErrorKind::AmbiguousMapping},
      {"shared file byte",
       [](Pe32File& f, std::size_t, std::size_t, std::size_t t) { f.patch_file_u32(t + 40 + 20, 0x23F); },
       Pe32ErrorKind::AmbiguousMapping},
  };
  for (const Case& c : cases) {
    // Each case patches its own copy, so a fault never carries over into the next one.
    Pe32File file = valid;
    c.patch(file, pe, opt, table);
    EXPECT_EQ(kind_of(file.bytes), c.kind) << c.what;
  }
}

TEST(Pe32Image, ShortFilesStopAtTheFieldTheyCut) {
  const Pe32File valid = testkit::write_pe32(two_sections());
  // The image base field occupies bytes 28 to 31 of the optional header, so cutting at opt + 30
  // leaves two of its four bytes.
  const std::size_t opt = valid.optional_offset;
  // Inside the image base field: a 32-bit field that starts in the file but ends past it.
  EXPECT_EQ(kind_of({valid.bytes.begin(), valid.bytes.begin() + static_cast<std::ptrdiff_t>(opt + 30)}),
            Pe32ErrorKind::DwordTruncated);
  // Before the machine field.
  EXPECT_EQ(kind_of({valid.bytes.begin(),
                     valid.bytes.begin() + static_cast<std::ptrdiff_t>(valid.header_offset + 5)}),
            Pe32ErrorKind::Truncated);
  // Every cut inside the headers is refused without reading past the end.
  for (std::size_t size = 0; size < 0x200; ++size) {
    // The headers take up 0x200 bytes, so each of these sizes lacks at least their last byte and
    // must fail, whichever check notices it first.
    const std::vector<std::uint8_t> cut(valid.bytes.begin(),
                                        valid.bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(parse_pe32_image(cut, kBase).has_value()) << size;
  }
}

TEST(Pe32Image, GapsAndEmptySectionsAreAccepted) {
  Pe32Spec spec = two_sections();
  // An empty section may sit anywhere, even over the others; it maps nothing.
  spec.sections.push_back({".bss", 0x1000, {}, 0, {}});
  // The data ends at 0x3810, the address refused below. An address inside the image but behind a
  // section's raw bytes still has no file backing.
  spec.sections.push_back({".tls", 0x3800, filled(0x10, 0), 0x1000, {}});  // gap in the file and in memory
  const Pe32File file = testkit::write_pe32(spec);
  const auto image = parse_pe32_image(file.bytes, kBase);
  ASSERT_TRUE(image) << image.error().debug_string();
  // The count comes from the header and includes the empty section, while the section list holds
  // only those with raw bytes. The two numbers must not be used interchangeably.
  EXPECT_EQ(image->section_count, 4);
  EXPECT_EQ(image->sections.size(), 3u);
  EXPECT_EQ(read_pe32_virtual(*image, kBase + 0x3810, 1).error().kind, Pe32ErrorKind::NoFileBackedSection);
}

TEST(Pe32Image, AdjacentSectionsDoNotOverlap) {
  Pe32Spec spec;
  // The second section starts exactly where the first one ends, at 0x1200 in memory and 0x400 in
  // the file. Ends are exclusive, so touching ranges share no byte; an overlap test that used <=
  // would refuse this file.
  spec.sections = {{".a", 0x1000, filled(0x200, 0), 0x200, {}}, {".b", 0x1200, filled(0x200, 0), 0x400, {}}};
  EXPECT_TRUE(parse_pe32_image(testkit::write_pe32(spec).bytes, kBase).has_value());
}

TEST(Pe32Image, DebugStringNamesKindAndValue) {
  EXPECT_EQ((Pe32Error{Pe32ErrorKind::AmbiguousMapping, 3}).debug_string(), "AmbiguousMapping(3)");
}

}  // namespace
}  // namespace zk::formats
