// The PE32 header checks and the virtual address mapping. Every offset is computed in 64 bits from
// 32-bit fields, so sums cannot wrap; each is still checked before it is used.
#include "zk/formats/pe32.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/checked.h"
#include "zk/base/try.h"
#include "zk/formats/menu_resource_fields.h"

namespace zk::formats {
namespace {

// Offsets inside the PE header, from the "PE\0\0" signature.
constexpr std::uint64_t kMachineField = 4;
// Both counts used to find the section table are 16-bit fields of the fixed part of the header:
// the number of sections here and the optional header's size below.
constexpr std::uint64_t kSectionCountField = 6;
constexpr std::uint64_t kOptionalSizeField = 20;
// The fixed part is the 4-byte signature plus 20 bytes, so the optional header begins at 24. The
// section table follows it at 24 plus the declared optional size.
constexpr std::uint64_t kOptionalHeaderStart = 24;
// Offsets inside the optional header.
constexpr std::uint64_t kImageBaseField = 28;
// This offset and the next are 32-bit fields that bound the mapped image and the header area;
// parse_pe32_image requires headers_size <= image_size.
constexpr std::uint64_t kImageSizeField = 56;
constexpr std::uint64_t kHeadersSizeField = 60;
// Offsets inside a section header.
constexpr std::uint64_t kSectionVirtualAddressField = 12;
// Mapping here goes by the raw size, the bytes present in the file; the section's virtual size is
// not read.
constexpr std::uint64_t kSectionRawSizeField = 16;
constexpr std::uint64_t kSectionRawOffsetField = 20;

// The second value is not always a file offset. Depending on the kind it can be the rejected value
// itself, such as a machine code, section count, image size or virtual address, or the index of a
// section.
Pe32Error error(Pe32Error::Kind kind, std::uint64_t offset) {
  return Pe32Error{kind, offset};
}

// On overflow the error carries `a`, so callers pass the start offset first and the length second.
std::expected<std::uint64_t, Pe32Error> add(std::uint64_t a, std::uint64_t b) {
  const auto sum = base::checked_add(a, b);
  if (!sum) return std::unexpected(error(Pe32Error::Kind::OffsetOverflow, a));
  return *sum;
}

// Whether [a, a + a_size) and [b, b + b_size) share a byte (both sizes non-zero).
bool overlaps(std::uint64_t a, std::uint64_t a_size, std::uint64_t b, std::uint64_t b_size) {
  // The ranges are half-open, so neighbours do not overlap: 0x1000 with size 0x200 against 0x1200
  // fails the second test, since 0x1200 < 0x1200 is false.
  return a < b + b_size && b < a + a_size;
}

}  // namespace

std::string_view pe32_error_kind_name(Pe32Error::Kind kind) noexcept {
  switch (kind) {
    case Pe32Error::Kind::NotMzFile:
      return "NotMzFile";
    case Pe32Error::Kind::Truncated:
      return "Truncated";
    case Pe32Error::Kind::DwordTruncated:
      return "DwordTruncated";
    case Pe32Error::Kind::OffsetOverflow:
      return "OffsetOverflow";
    case Pe32Error::Kind::NotX86Sections:
      return "NotX86Sections";
    case Pe32Error::Kind::UnsupportedHeaders:
      return "UnsupportedHeaders";
    case Pe32Error::Kind::ProfileDiffers:
      return "ProfileDiffers";
    case Pe32Error::Kind::SectionTableTruncated:
      return "SectionTableTruncated";
    case Pe32Error::Kind::InvalidImageSize:
      return "InvalidImageSize";
    case Pe32Error::Kind::SectionOutsideProfile:
      return "SectionOutsideProfile";
    case Pe32Error::Kind::AmbiguousMapping:
      return "AmbiguousMapping";
    case Pe32Error::Kind::AddressBeforeImage:
      return "AddressBeforeImage";
    case Pe32Error::Kind::NoFileBackedSection:
      return "NoFileBackedSection";
  }
  // Reached for a value that none of the cases names, so the function has a result for a kind cast
  // from a stray integer.
  return "Unknown";
}

// Gives the kind and its number in decimal, such as "Truncated(64)". What the number means depends
// on the kind.
std::string Pe32Error::debug_string() const {
  return fmt::format("{}({})", pe32_error_kind_name(kind), offset);
}

// Returns a subspan of `file`, so the result lives no longer than the file's buffer. An empty
// range exactly at the end of the file is accepted, because `end` then equals the size.
std::expected<base::Bytes, Pe32Error> read_pe32_range(base::Bytes file, std::uint64_t offset,
                                                      std::uint64_t count) {
  const std::uint64_t end = ZK_TRY(add(offset, count));
  // This must come before subspan, which has no defined result out of range. It also makes both
  // casts lossless, since offset and count are then at most file.size().
  if (end > file.size()) return std::unexpected(error(Pe32Error::Kind::Truncated, offset));
  return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

std::expected<std::uint16_t, Pe32Error> read_pe32_u16(base::Bytes file, std::uint64_t offset) {
  const base::Bytes field = ZK_TRY(read_pe32_range(file, offset, 2));
  return base::read_u16_le(field, 0);
}

// Tells two failures apart. In a file of 62 bytes, offset 62 has no byte at all and gives
// Truncated, while offset 60 starts inside the file but needs to reach 64 and gives
// DwordTruncated. The 16-bit reader reports Truncated for both.
std::expected<std::uint32_t, Pe32Error> read_pe32_u32(base::Bytes file, std::uint64_t offset) {
  const std::uint64_t end = ZK_TRY(add(offset, 4));
  if (offset >= file.size()) return std::unexpected(error(Pe32Error::Kind::Truncated, offset));
  if (end > file.size()) return std::unexpected(error(Pe32Error::Kind::DwordTruncated, offset));
  return base::read_u32_le(file, static_cast<std::size_t>(offset));
}

namespace {

// Where the PE header lies and what it declares about the optional header and the section table.
struct Pe32Headers {
  std::uint64_t header = 0;  // the "PE\0\0" signature
  // Once locate_pe32_headers has succeeded, this lies between 1 and kMaxPe32Sections.
  std::uint16_t section_count = 0;
  // The declared size, which also decides where the section table starts. That many bytes have not
  // yet been shown to exist in the file.
  std::uint16_t optional_size = 0;
};

// The checks every reader of an executable shares, in this order: "MZ", the DOS header, the PE
// signature, the x86 machine, then a section count of 1 to 96 and an optional header of at least
// `min_optional_size` bytes.
std::expected<Pe32Headers, Pe32Error> locate_pe32_headers(base::Bytes file, std::uint64_t min_optional_size) {
  using Kind = Pe32Error::Kind;
  // The size test stands first so that the two indexed reads are not evaluated on a shorter file.
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') return std::unexpected(error(Kind::NotMzFile, 0));
  // The number reported here is the file's size, the point where the data ran out.
  if (file.size() < kPe32DosHeaderBytes) return std::unexpected(error(Kind::Truncated, file.size()));
  const std::uint64_t header = ZK_TRY(read_pe32_u32(file, kPe32HeaderOffsetField));
  // The header offset is a 32-bit field, so every offset below fits in 64 bits without wrapping.
  if (header + 4 > file.size()) return std::unexpected(error(Kind::Truncated, header));

  const base::Bytes signature = ZK_TRY(read_pe32_range(file, header, 4));
  // A wrong signature shares its kind with a wrong machine; here the number is the header's
  // offset, below it is the machine code.
  if (signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
    return std::unexpected(error(Kind::NotX86Sections, header));
  const std::uint16_t machine = ZK_TRY(read_pe32_u16(file, header + kMachineField));
  // An x64 executable, machine 0x8664, ends here as NotX86Sections(34404).
  if (machine != kPe32MachineX86) return std::unexpected(error(Kind::NotX86Sections, machine));

  // Both fields are read before either is judged, so a file that stops between them is reported as
  // truncated even if its section count is also out of bounds.
  const std::uint16_t section_count = ZK_TRY(read_pe32_u16(file, header + kSectionCountField));
  const std::uint16_t optional_size = ZK_TRY(read_pe32_u16(file, header + kOptionalSizeField));
  if (section_count < 1 || section_count > kMaxPe32Sections)
    return std::unexpected(error(Kind::UnsupportedHeaders, section_count));
  // This compares a declared size with a minimum. Callers still bounds-check the optional header's
  // bytes when they read them.
  if (optional_size < min_optional_size)
    return std::unexpected(error(Kind::UnsupportedHeaders, optional_size));
  return Pe32Headers{.header = header, .section_count = section_count, .optional_size = optional_size};
}

}  // namespace

// Builds the section list that read_pe32_virtual relies on. The headers are settled first, then
// each section with file bytes is checked against the image size, the file and the sections
// accepted before it. The first failure ends the parse, so no partly checked image is returned.
// The image refers to `file`, whose buffer must outlive it.
std::expected<Pe32Image, Pe32Error> parse_pe32_image(base::Bytes file, std::uint32_t required_image_base) {
  using Kind = Pe32Error::Kind;
  const Pe32Headers headers = ZK_TRY(locate_pe32_headers(file, kMinPe32OptionalHeaderBytes));
  const std::uint64_t header = headers.header;
  const std::uint16_t section_count = headers.section_count;
  const std::uint16_t optional_size = headers.optional_size;

  const std::uint64_t optional = header + kOptionalHeaderStart;
  // The magic and the image base are both read before either is compared, so a file cut off here
  // is reported as truncated and not as a different profile.
  const std::uint16_t magic = ZK_TRY(read_pe32_u16(file, optional));
  const std::uint32_t image_base = ZK_TRY(read_pe32_u32(file, optional + kImageBaseField));
  // The magic is settled before the size fields are used because it identifies the optional
  // header's layout. A PE32+ file, magic 0x20B, gives ProfileDiffers(523).
  if (magic != kPe32OptionalMagic) return std::unexpected(error(Kind::ProfileDiffers, magic));
  // The base must match exactly; no relocation is applied, and read_pe32_virtual subtracts this
  // value from the addresses it is given.
  if (image_base != required_image_base) return std::unexpected(error(Kind::ProfileDiffers, image_base));
  const std::uint32_t image_size = ZK_TRY(read_pe32_u32(file, optional + kImageSizeField));
  const std::uint32_t headers_size = ZK_TRY(read_pe32_u32(file, optional + kHeadersSizeField));

  // The table is placed by the declared optional size, not by a constant. With the PE header at
  // 128 and an optional size of 224, the optional header starts at 152 and the table at 376; three
  // 40-byte section headers then end at 496.
  const std::uint64_t table = optional + optional_size;
  const std::uint64_t table_end = table + kPe32SectionHeaderBytes * section_count;
  // The table must lie inside the header area, and the header area inside the file. Since section
  // data may not start before headers_size, no section's raw bytes can cover the table.
  if (table_end > file.size() || table_end > headers_size || headers_size > file.size())
    return std::unexpected(error(Kind::SectionTableTruncated, table_end));
  if (image_size < headers_size || image_size > kMaxPe32ImageSize)
    return std::unexpected(error(Kind::InvalidImageSize, image_size));

  Pe32Image image{.bytes = file,
                  .image_base = image_base,
                  .image_size = image_size,
                  .headers_size = headers_size,
                  .section_count = section_count,
                  .sections = {}};
  // Reserves for the declared count, though the list can end up shorter because sections without
  // file bytes are left out.
  image.sections.reserve(section_count);
  for (std::uint64_t index = 0; index < section_count; ++index) {
    const std::uint64_t at = table + kPe32SectionHeaderBytes * index;
    const Pe32Section section{
        .virtual_address = ZK_TRY(read_pe32_u32(file, at + kSectionVirtualAddressField)),
        .raw_size = ZK_TRY(read_pe32_u32(file, at + kSectionRawSizeField)),
        .raw_offset = ZK_TRY(read_pe32_u32(file, at + kSectionRawOffsetField)),
    };
    // A section without file bytes, as for uninitialised data, is skipped without error. This
    // keeps sizes non-zero for overlaps, and it means image.sections.size() can be below
    // section_count.
    if (section.raw_size == 0) continue;
    // Widened before the addition: 0xFFFFF000 + 0x2000 becomes 0x100001000 and fails the image
    // size test, where a 32-bit sum would wrap to 0x1000 and pass.
    const std::uint64_t virtual_end = std::uint64_t{section.virtual_address} + section.raw_size;
    // The reported index is the position in the file's table, counted from zero with skipped
    // sections included, so it need not match a position in image.sections.
    if (section.raw_offset < headers_size || virtual_end > image_size)
      return std::unexpected(error(Kind::SectionOutsideProfile, index));
    // The bytes are not needed here; the call is made for its failure. read_pe32_virtual takes
    // subspans of this range later without testing it against the file again.
    ZK_TRY(read_pe32_range(file, section.raw_offset, section.raw_size));
    // Compares with the sections accepted so far, both in memory and in the file. Because accepted
    // sections share no virtual byte, an address belongs to at most one, and read_pe32_virtual may
    // stop at its first match.
    const bool shared = std::ranges::any_of(image.sections, [&](const Pe32Section& earlier) {
      return overlaps(section.virtual_address, section.raw_size, earlier.virtual_address, earlier.raw_size) ||
             overlaps(section.raw_offset, section.raw_size, earlier.raw_offset, earlier.raw_size);
    });
    if (shared) return std::unexpected(error(Kind::AmbiguousMapping, index));
    image.sections.push_back(section);
  }
  return image;
}

// Takes an absolute address and may return fewer than `count` bytes, because a read stops at the
// end of the section's file data. Callers that need the full count must check the result's size.
std::expected<base::Bytes, Pe32Error> read_pe32_virtual(const Pe32Image& image, std::uint32_t address,
                                                        std::size_t count) {
  // Must precede the subtraction below, which is unsigned and would wrap to a large relative
  // address.
  if (address < image.image_base) return std::unexpected(error(Pe32Error::Kind::AddressBeforeImage, address));
  const std::uint64_t relative = address - image.image_base;
  for (const Pe32Section& section : image.sections) {
    // The first test protects the subtraction in the second from wrapping. The end is exclusive:
    // with virtual address 0x1000 and raw size 0x200, relative 0x11FF is inside and 0x1200 is not.
    if (relative < section.virtual_address || relative - section.virtual_address >= section.raw_size)
      continue;
    const std::uint64_t into = relative - section.virtual_address;
    const std::uint64_t available = section.raw_size - into;
    // With that section and image base 0x400000, address 0x4011F0 lies 0x1F0 bytes in, so 16 bytes
    // remain and a request for 32 yields 16.
    const std::uint64_t taken = std::min<std::uint64_t>(available, count);
    // The section's raw range was checked against the file when the image was parsed.
    return image.bytes.subspan(static_cast<std::size_t>(section.raw_offset + into),
                               static_cast<std::size_t>(taken));
  }
  // Also the result for addresses in a section's zero-filled part beyond its raw size, or in a
  // section that was skipped for having no file bytes.
  return std::unexpected(error(Pe32Error::Kind::NoFileBackedSection, address));
}

namespace {

// Offsets inside the optional header of the front-end profile.
constexpr std::uint64_t kDataDirectoryCountField = 92;
// Data directories start at 96 and take 8 bytes each. The resource directory is the third, so its
// address is at 96 + 2 * 8 = 112 and its size at 116.
constexpr std::uint64_t kResourceRvaField = 112;
constexpr std::uint64_t kResourceSizeField = 116;
// One past the last 32-bit address. A range may end exactly here.
constexpr std::uint64_t kAddressSpaceEnd = std::uint64_t{1} << 32;

// Turns the errors of locate_pe32_headers into sentences for the user and drops their number. The
// default covers both kinds of truncation, together with kinds that locate_pe32_headers does not
// produce.
base::TextError frontend_sentence(const Pe32Error& error) {
  switch (error.kind) {
    case Pe32Error::Kind::NotMzFile:
      return base::TextError("Choose a supported original frontend data file.");
    case Pe32Error::Kind::OffsetOverflow:
      return base::TextError("Menu resource range overflows.");
    case Pe32Error::Kind::NotX86Sections:
      return base::TextError("Original menu import supports PE32 x86 resources.");
    case Pe32Error::Kind::UnsupportedHeaders:
      return base::TextError("Unsupported original frontend section table.");
    default:
      return base::TextError("Truncated original menu resource.");
  }
}

}  // namespace

// Shares the header checks with parse_pe32_image but keeps no section list. It records where the
// section table lies, and map_frontend_range reads the table again for each range asked for.
std::expected<FrontendImage, base::TextError> open_frontend_image(base::Bytes data) {
  if (data.size() > kMaxFrontendImageBytes)
    return std::unexpected(base::TextError("Choose a supported original frontend data file."));
  const Pe32Headers headers =
      ZK_TRY_WITH(locate_pe32_headers(data, kMinFrontendOptionalHeaderBytes), frontend_sentence);

  const std::uint64_t optional_at = headers.header + kOptionalHeaderStart;
  // From here the field offsets count from the start of the optional header, not from the start of
  // the file.
  const base::Bytes optional = ZK_TRY(resource_range(data, optional_at, headers.optional_size));
  const std::uint16_t magic = ZK_TRY(read_resource_u16(optional, 0));
  const std::uint32_t directories = ZK_TRY(read_resource_u32(optional, kDataDirectoryCountField));
  // Three directories are the least that include the resource entry at index 2; with fewer, the
  // two fields read next would not be directory data.
  if (magic != kPe32OptionalMagic || directories < 3)
    return std::unexpected(base::TextError("Original frontend has no supported resource directory."));
  const std::uint32_t resource_rva = ZK_TRY(read_resource_u32(optional, kResourceRvaField));
  const std::uint32_t resource_size = ZK_TRY(read_resource_u32(optional, kResourceSizeField));
  if (resource_size < 1 || resource_size > kMaxFrontendResourceBytes)
    return std::unexpected(base::TextError("Original frontend resource directory exceeds its bound."));

  const std::uint64_t table_at = optional_at + headers.optional_size;
  // Requires the whole table to be present before the image is built, even though a lookup reads
  // it entry by entry.
  ZK_TRY(resource_range(data, table_at, kPe32SectionHeaderBytes * headers.section_count));
  FrontendImage image{.data = data,
                      .resources = {},
                      .section_table_offset = table_at,
                      .section_count = headers.section_count,
                      .resource_rva = resource_rva};
  // Filled in last because the mapping reads the table offset and section count from the image
  // itself.
  image.resources = ZK_TRY(map_frontend_range(image, resource_rva, resource_size));
  return image;
}

// Finds the one section whose file bytes hold the entire range and returns exactly `size` bytes,
// unlike read_pe32_virtual, which may return fewer. A range that runs from one section into the
// next is refused.
std::expected<base::Bytes, base::TextError> map_frontend_range(const FrontendImage& image, std::uint32_t rva,
                                                               std::uint64_t size) {
  // Testing `size` first keeps the subtraction from wrapping. For rva 0xFFFFF000, a size of 0x1000
  // ends exactly at the limit and passes; 0x1001 is refused.
  if (size > kAddressSpaceEnd || rva > kAddressSpaceEnd - size)
    return std::unexpected(base::TextError("Original frontend RVA range overflows."));
  const std::uint64_t end = rva + size;
  std::optional<std::uint64_t> found;
  for (std::uint64_t index = 0; index < image.section_count; ++index) {
    const std::uint64_t at = image.section_table_offset + kPe32SectionHeaderBytes * index;
    const std::uint64_t virtual_address =
        ZK_TRY(read_resource_u32(image.data, at + kSectionVirtualAddressField));
    const std::uint64_t raw_size = ZK_TRY(read_resource_u32(image.data, at + kSectionRawSizeField));
    const std::uint64_t raw_offset = ZK_TRY(read_resource_u32(image.data, at + kSectionRawOffsetField));
    // For a section at 0x2000 with raw size 0x600, rva 0x2400 and size 0x200 end at 0x2600 and
    // fit; one byte more and the section is passed over.
    if (virtual_address > rva || end > virtual_address + raw_size) continue;
    // Every section is visited, so that a second section holding the range is refused even when
    // the first one would have served.
    if (found) return std::unexpected(base::TextError("Ambiguous original frontend resource mapping."));
    // The test above makes the subtraction non-negative. With raw offset 0x400, rva 0x2400 in a
    // section at 0x2000 maps to file offset 0x800.
    const std::uint64_t offset = rva - virtual_address + raw_offset;
    // Tested for a section that holds the range, so another section whose data runs past the end
    // of the file does not spoil the lookup.
    if (offset + size > image.data.size())
      return std::unexpected(base::TextError("Truncated original menu resource."));
    found = offset;
  }
  if (!found)
    return std::unexpected(base::TextError("Original frontend resource is outside its file sections."));
  return image.data.subspan(static_cast<std::size_t>(*found), static_cast<std::size_t>(size));
}

// Has three outcomes: the bytes, an empty optional when no section has file data at the address,
// or an error when the table cannot be read or the range cannot be mapped.
std::expected<std::optional<base::Bytes>, base::TextError> frontend_unit_buffer_words(
    const FrontendImage& image) {
  for (std::uint64_t index = 0; index < image.section_count; ++index) {
    const std::uint64_t at = image.section_table_offset + kPe32SectionHeaderBytes * index;
    const std::uint64_t virtual_address =
        ZK_TRY(read_resource_u32(image.data, at + kSectionVirtualAddressField));
    const std::uint64_t raw_size = ZK_TRY(read_resource_u32(image.data, at + kSectionRawSizeField));
    // Looks at the first byte only. If a section holds that byte but not the whole buffer, the
    // mapping call reports an error instead of the buffer passing for absent.
    if (virtual_address <= kFrontendUnitBufferRva && virtual_address + raw_size >= kFrontendUnitBufferRva + 1)
      return std::optional<base::Bytes>(
          ZK_TRY(map_frontend_range(image, kFrontendUnitBufferRva, kFrontendUnitBufferBytes)));
  }
  // Absence counts as success, so callers must test the optional as well as the expected.
  return std::optional<base::Bytes>();
}

}  // namespace zk::formats
