// The PE32 header checks and the virtual address mapping. Every offset is computed in 64 bits from
// 32-bit fields, so sums cannot wrap; each is still checked before it is used.
#include "zk/formats/pe32.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/checked.h"
#include "zk/base/try.h"

namespace zk::formats {
namespace {

// Offsets inside the PE header, from the "PE\0\0" signature.
constexpr std::uint64_t kMachineField = 4;
constexpr std::uint64_t kSectionCountField = 6;
constexpr std::uint64_t kOptionalSizeField = 20;
constexpr std::uint64_t kOptionalHeaderStart = 24;
// Offsets inside the optional header.
constexpr std::uint64_t kImageBaseField = 28;
constexpr std::uint64_t kImageSizeField = 56;
constexpr std::uint64_t kHeadersSizeField = 60;
// Offsets inside a section header.
constexpr std::uint64_t kSectionVirtualAddressField = 12;
constexpr std::uint64_t kSectionRawSizeField = 16;
constexpr std::uint64_t kSectionRawOffsetField = 20;

Pe32Error error(Pe32Error::Kind kind, std::uint64_t offset) {
  return Pe32Error{kind, offset};
}

std::expected<std::uint64_t, Pe32Error> add(std::uint64_t a, std::uint64_t b) {
  const auto sum = base::checked_add(a, b);
  if (!sum) return std::unexpected(error(Pe32Error::Kind::OffsetOverflow, a));
  return *sum;
}

// Whether [a, a + a_size) and [b, b + b_size) share a byte (both sizes non-zero).
bool overlaps(std::uint64_t a, std::uint64_t a_size, std::uint64_t b, std::uint64_t b_size) {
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
  return "Unknown";
}

std::string Pe32Error::debug_string() const {
  return fmt::format("{}({})", pe32_error_kind_name(kind), offset);
}

std::expected<base::Bytes, Pe32Error> read_pe32_range(base::Bytes file, std::uint64_t offset,
                                                      std::uint64_t count) {
  const std::uint64_t end = ZK_TRY(add(offset, count));
  if (end > file.size()) return std::unexpected(error(Pe32Error::Kind::Truncated, offset));
  return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

std::expected<std::uint16_t, Pe32Error> read_pe32_u16(base::Bytes file, std::uint64_t offset) {
  const base::Bytes field = ZK_TRY(read_pe32_range(file, offset, 2));
  return base::read_u16_le(field, 0);
}

std::expected<std::uint32_t, Pe32Error> read_pe32_u32(base::Bytes file, std::uint64_t offset) {
  const std::uint64_t end = ZK_TRY(add(offset, 4));
  if (offset >= file.size()) return std::unexpected(error(Pe32Error::Kind::Truncated, offset));
  if (end > file.size()) return std::unexpected(error(Pe32Error::Kind::DwordTruncated, offset));
  return base::read_u32_le(file, static_cast<std::size_t>(offset));
}

std::expected<Pe32Image, Pe32Error> parse_pe32_image(base::Bytes file, std::uint32_t required_image_base) {
  using Kind = Pe32Error::Kind;
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') return std::unexpected(error(Kind::NotMzFile, 0));
  if (file.size() < kPe32DosHeaderBytes) return std::unexpected(error(Kind::Truncated, file.size()));
  const std::uint64_t header = ZK_TRY(read_pe32_u32(file, kPe32HeaderOffsetField));
  // The header offset is a 32-bit field, so every offset below fits in 64 bits without wrapping.
  if (header + 4 > file.size()) return std::unexpected(error(Kind::Truncated, header));

  const base::Bytes signature = ZK_TRY(read_pe32_range(file, header, 4));
  if (signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
    return std::unexpected(error(Kind::NotX86Sections, header));
  const std::uint16_t machine = ZK_TRY(read_pe32_u16(file, header + kMachineField));
  if (machine != kPe32MachineX86) return std::unexpected(error(Kind::NotX86Sections, machine));

  const std::uint16_t section_count = ZK_TRY(read_pe32_u16(file, header + kSectionCountField));
  const std::uint16_t optional_size = ZK_TRY(read_pe32_u16(file, header + kOptionalSizeField));
  if (section_count < 1 || section_count > kMaxPe32Sections)
    return std::unexpected(error(Kind::UnsupportedHeaders, section_count));
  if (optional_size < kMinPe32OptionalHeaderBytes)
    return std::unexpected(error(Kind::UnsupportedHeaders, optional_size));

  const std::uint64_t optional = header + kOptionalHeaderStart;
  const std::uint16_t magic = ZK_TRY(read_pe32_u16(file, optional));
  const std::uint32_t image_base = ZK_TRY(read_pe32_u32(file, optional + kImageBaseField));
  if (magic != kPe32OptionalMagic) return std::unexpected(error(Kind::ProfileDiffers, magic));
  if (image_base != required_image_base) return std::unexpected(error(Kind::ProfileDiffers, image_base));
  const std::uint32_t image_size = ZK_TRY(read_pe32_u32(file, optional + kImageSizeField));
  const std::uint32_t headers_size = ZK_TRY(read_pe32_u32(file, optional + kHeadersSizeField));

  const std::uint64_t table = optional + optional_size;
  const std::uint64_t table_end = table + kPe32SectionHeaderBytes * section_count;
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
  image.sections.reserve(section_count);
  for (std::uint64_t index = 0; index < section_count; ++index) {
    const std::uint64_t at = table + kPe32SectionHeaderBytes * index;
    const Pe32Section section{
        .virtual_address = ZK_TRY(read_pe32_u32(file, at + kSectionVirtualAddressField)),
        .raw_size = ZK_TRY(read_pe32_u32(file, at + kSectionRawSizeField)),
        .raw_offset = ZK_TRY(read_pe32_u32(file, at + kSectionRawOffsetField)),
    };
    if (section.raw_size == 0) continue;
    const std::uint64_t virtual_end = std::uint64_t{section.virtual_address} + section.raw_size;
    if (section.raw_offset < headers_size || virtual_end > image_size)
      return std::unexpected(error(Kind::SectionOutsideProfile, index));
    ZK_TRY(read_pe32_range(file, section.raw_offset, section.raw_size));
    const bool shared = std::ranges::any_of(image.sections, [&](const Pe32Section& earlier) {
      return overlaps(section.virtual_address, section.raw_size, earlier.virtual_address, earlier.raw_size) ||
             overlaps(section.raw_offset, section.raw_size, earlier.raw_offset, earlier.raw_size);
    });
    if (shared) return std::unexpected(error(Kind::AmbiguousMapping, index));
    image.sections.push_back(section);
  }
  return image;
}

std::expected<base::Bytes, Pe32Error> read_pe32_virtual(const Pe32Image& image, std::uint32_t address,
                                                        std::size_t count) {
  if (address < image.image_base) return std::unexpected(error(Pe32Error::Kind::AddressBeforeImage, address));
  const std::uint64_t relative = address - image.image_base;
  for (const Pe32Section& section : image.sections) {
    if (relative < section.virtual_address || relative - section.virtual_address >= section.raw_size)
      continue;
    const std::uint64_t into = relative - section.virtual_address;
    const std::uint64_t available = section.raw_size - into;
    const std::uint64_t taken = std::min<std::uint64_t>(available, count);
    // The section's raw range was checked against the file when the image was parsed.
    return image.bytes.subspan(static_cast<std::size_t>(section.raw_offset + into),
                               static_cast<std::size_t>(taken));
  }
  return std::unexpected(error(Pe32Error::Kind::NoFileBackedSection, address));
}

}  // namespace zk::formats
