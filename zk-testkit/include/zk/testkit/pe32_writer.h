// Test-only writer of small 32-bit x86 executables (PE32) that hold nothing but data sections, and
// of the caption image: such an executable with the in-match caption tables, status names and status
// texts at the fixed addresses the caption reader expects. The files are never run; tests patch
// them afterwards to build the broken inputs the readers must refuse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::testkit {

inline constexpr std::uint32_t kPe32WriterImageBase = 0x400000;
inline constexpr std::uint32_t kPe32WriterFileAlignment = 0x200;

struct Pe32SectionSpec {
  std::string name;                         // at most 8 bytes
  std::uint32_t virtual_address = 0;        // relative to the image base
  std::vector<std::uint8_t> data;           // the raw bytes; the raw size is their count unless given
  std::optional<std::uint32_t> raw_offset;  // by default the next file-aligned offset
  std::optional<std::uint32_t> raw_size;
};

struct Pe32Spec {
  std::uint16_t machine = 0x14C;
  std::uint16_t optional_magic = 0x10B;
  std::uint32_t image_base = kPe32WriterImageBase;
  std::uint16_t optional_header_size = 224;    // the standard PE32 size, 16 data directories
  std::optional<std::uint32_t> image_size;     // by default the sections' end, rounded up to 4 KiB
  std::optional<std::uint32_t> headers_size;   // by default the section table's end, file-aligned
  std::optional<std::uint16_t> section_count;  // by default the number of sections
  std::vector<Pe32SectionSpec> sections;
};

// A written executable and where its parts lie.
struct Pe32File {
  std::vector<std::uint8_t> bytes;
  std::uint32_t image_base = kPe32WriterImageBase;
  std::uint32_t header_offset = 0;         // the "PE\0\0" signature
  std::uint32_t optional_offset = 0;       // the optional header
  std::uint32_t section_table_offset = 0;  // the first section header
  struct Mapping {
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_offset = 0;
    std::uint32_t raw_size = 0;
  };
  std::vector<Mapping> sections;

  // The file offset of virtual address `address` (image base included); throws when no written
  // section holds it.
  [[nodiscard]] std::size_t file_offset(std::uint32_t address) const;
  void put_u32(std::uint32_t address, std::uint32_t value);
  void put_bytes(std::uint32_t address, std::span<const std::uint8_t> bytes);
  void put_text(std::uint32_t address, std::string_view text);  // the bytes only, no NUL
  void patch_file_u16(std::size_t offset, std::uint16_t value);
  void patch_file_u32(std::size_t offset, std::uint32_t value);
};

// DOS header (header offset 64), PE header, optional header, section table, then the raw data of each
// section at its offset. The file is as long as its last byte requires.
[[nodiscard]] Pe32File write_pe32(const Pe32Spec& spec);

// The caption image's texts, in the caption reader's order. Every text is written with its NUL.
struct CaptionImageSpec {
  // 21 caption tables; a table's texts are written as its pointer array, then a zero word.
  std::array<std::vector<std::string>, 21> tables;
  std::string status_name;
  std::array<std::string, 48> weapon_names;
  // At 0x478AC8, 0x478AC0, 0x478AB8, 0x478AA8, 0x478A9C, 0x4709E0, 0x4709DC.
  std::array<std::string, 7> status_formats;
  // At 0x478AB4 and 0x478AB0, then through the pointer words at 0x47F2E4, 0x47F2DC, 0x47F2E0 and
  // 0x47F8D8.
  std::array<std::string, 6> status_texts;
};

// The number of texts of each caption table the reader expects.
[[nodiscard]] std::array<std::size_t, 21> caption_table_counts();
// The address of each caption table's pointer array.
[[nodiscard]] std::array<std::uint32_t, 21> caption_table_addresses();

// A valid spec: table k, text i reads "caption k.i" (tables 5 to 20 "%s caption k.i"), the status
// name "Status", weapon names "weapon i", formats that match their contracts, short status texts.
[[nodiscard]] CaptionImageSpec sample_caption_image_spec();

// The executable: texts at fixed addresses written in place (a text that does not fit before the
// next fixed address throws), the other texts in a text section at 0x480000 in reading order, the
// pointer arrays, pointer slots, pointer words and the kill-table index (the addresses of tables 5
// to 19) at their fixed addresses.
[[nodiscard]] Pe32File write_caption_image(const CaptionImageSpec& spec);

}  // namespace zk::testkit
