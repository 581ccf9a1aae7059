// A bounded reader of 32-bit x86 Windows executables (PE32) as plain data: the DOS header, the PE
// header, the optional header and the section table are checked field by field, and virtual
// addresses are mapped to file offsets through the sections that carry file bytes. Nothing in the
// file is ever loaded or run; the reader only answers which bytes of the file lie at an address.
//
// Two profiles share the header checks: the caption image (a fixed image base, virtual addresses)
// and the front-end image (relative addresses, the resource directory located through data
// directory 2), whose every refusal is one fixed sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::formats {

inline constexpr std::uint16_t kPe32MachineX86 = 0x14C;
inline constexpr std::uint16_t kPe32OptionalMagic = 0x10B;
inline constexpr std::size_t kPe32DosHeaderBytes = 64;
inline constexpr std::size_t kPe32HeaderOffsetField = 60;
inline constexpr std::size_t kPe32SectionHeaderBytes = 40;
inline constexpr std::size_t kMaxPe32Sections = 96;
// The optional header must at least reach the end of its fixed PE32 fields (before the data
// directories), where the image and header sizes lie.
inline constexpr std::size_t kMinPe32OptionalHeaderBytes = 96;
// The largest image that a 4 MiB image base leaves room for in a 32-bit address space.
inline constexpr std::uint32_t kMaxPe32ImageSize = 0xFFC00000;

struct Pe32Error {
  // In the order in which the reader checks them.
  enum class Kind : std::uint8_t {
    NotMzFile,              // no "MZ" at the start
    Truncated,              // a field or a byte range lies outside the file
    DwordTruncated,         // a 32-bit field starts inside the file but ends past it
    OffsetOverflow,         // an offset plus a length overflows
    NotX86Sections,         // no "PE\0\0" signature or another machine than x86
    UnsupportedHeaders,     // a section count outside 1 to 96 or a short optional header
    ProfileDiffers,         // not the PE32 magic, or another image base than required
    SectionTableTruncated,  // the section table leaves the file or the declared headers
    InvalidImageSize,       // image size below the headers size or above the address space
    SectionOutsideProfile,  // a section inside the headers or past the image size
    AmbiguousMapping,       // two sections share virtual or file bytes
    AddressBeforeImage,     // a virtual address below the image base
    NoFileBackedSection,    // a virtual address that no section with file bytes holds
  };

  Kind kind = Kind::Truncated;
  std::uint64_t offset = 0;  // the file offset, section index or virtual address concerned

  // The kind's name with its value, e.g. "Truncated(4096)".
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const Pe32Error&, const Pe32Error&) = default;
};

[[nodiscard]] std::string_view pe32_error_kind_name(Pe32Error::Kind kind) noexcept;

// A section whose raw data is in the file. Its virtual range is [virtual_address, virtual_address +
// raw_size) relative to the image base; its file range is [raw_offset, raw_offset + raw_size).
struct Pe32Section {
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
  friend bool operator==(const Pe32Section&, const Pe32Section&) = default;
};

// A checked executable over bytes the caller keeps alive.
struct Pe32Image {
  base::Bytes bytes;
  std::uint32_t image_base = 0;
  std::uint32_t image_size = 0;
  std::uint32_t headers_size = 0;
  std::uint16_t section_count = 0;    // as declared, sections without file bytes included
  std::vector<Pe32Section> sections;  // only those with file bytes, in table order
};

// Little-endian fields at a file offset, each checked against the file's length.
[[nodiscard]] std::expected<std::uint16_t, Pe32Error> read_pe32_u16(base::Bytes file, std::uint64_t offset);
[[nodiscard]] std::expected<std::uint32_t, Pe32Error> read_pe32_u32(base::Bytes file, std::uint64_t offset);
[[nodiscard]] std::expected<base::Bytes, Pe32Error> read_pe32_range(base::Bytes file, std::uint64_t offset,
                                                                    std::uint64_t count);

// Checks the headers and the section table of `file` and maps its sections. The optional header
// must name `required_image_base`; the check is made before the section table is looked at.
[[nodiscard]] std::expected<Pe32Image, Pe32Error> parse_pe32_image(base::Bytes file,
                                                                   std::uint32_t required_image_base);

// Up to `count` file bytes at the virtual address `address` (image base included). The result is cut
// at the end of the section's raw data, so it may be shorter than asked (never empty when `count`
// is above 0).
[[nodiscard]] std::expected<base::Bytes, Pe32Error> read_pe32_virtual(const Pe32Image& image,
                                                                      std::uint32_t address,
                                                                      std::size_t count);

// The front-end profile. The whole file is at most 16 MiB and the resource directory at most 8 MiB.
inline constexpr std::size_t kMaxFrontendImageBytes = 16777216;
inline constexpr std::size_t kMinFrontendOptionalHeaderBytes = 120;
inline constexpr std::uint32_t kMaxFrontendResourceBytes = 8388608;
inline constexpr std::uint32_t kFrontendUnitBufferRva = 0x118440;
inline constexpr std::size_t kFrontendUnitBufferBytes = 8;

// An accepted front-end executable. It owns nothing: every view refers into the caller's bytes.
struct FrontendImage {
  base::Bytes data;       // the whole file
  base::Bytes resources;  // the file bytes of the resource directory's address range
  std::uint64_t section_table_offset = 0;
  std::uint16_t section_count = 0;
  std::uint32_t resource_rva = 0;  // a leaf's payload address minus this is an offset into `resources`
};

// Accepts `data` as a PE32 x86 image with a resource directory that one section maps, or gives the
// fixed sentence of the first check that fails.
[[nodiscard]] std::expected<FrontendImage, base::TextError> open_frontend_image(base::Bytes data);

// The file bytes of the relative address range [rva, rva + size), which exactly one section must
// hold within its raw data.
[[nodiscard]] std::expected<base::Bytes, base::TextError> map_frontend_range(const FrontendImage& image,
                                                                             std::uint32_t rva,
                                                                             std::uint64_t size);

// The 8 bytes at the fixed unit-buffer address, nothing when no section holds that address.
[[nodiscard]] std::expected<std::optional<base::Bytes>, base::TextError> frontend_unit_buffer_words(
    const FrontendImage& image);

}  // namespace zk::formats
