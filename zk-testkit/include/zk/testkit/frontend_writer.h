// Test-only writers of the earlier game's front-end executable as data: a resource tree (types,
// numbered and named resources, language leaves) placed in a PE32 image with its resource data
// directory, the resource payloads the readers check (string-table blocks, indexed and true-colour
// DIBs in both row orders, icon faces and icon groups, random names, WAVE samples), and a fixture
// executable holding every resource the front end reads. Nothing real is ever read: tests build
// their inputs here and patch them to make the broken ones.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/testkit/pe32_writer.h"

namespace zk::testkit {

// A directory entry's name field: a raw number (written as is, so values above 0xFFFF can be
// written too) or a name of UTF-16 units (written as given, unpaired surrogates included).
using ResourceName = std::variant<std::uint32_t, std::u16string>;

struct ResourceLeafSpec {
  std::uint32_t language = 2057;
  std::vector<std::uint8_t> payload;
  std::uint32_t reserved = 0;
};

struct ResourceSpec {
  ResourceName name;
  std::vector<ResourceLeafSpec> languages;
};

struct ResourceTypeSpec {
  ResourceName name;
  std::vector<ResourceSpec> resources;
};

// Entries are written in the given order; a directory's named count is the number of its named
// entries, so a name after a number makes the malformed partition the readers refuse.
struct ResourceTreeSpec {
  std::vector<ResourceTypeSpec> types;
};

// A written tree and where its parts lie (offsets into the tree's bytes).
struct ResourceTree {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> type_directories;                   // [type]
  std::vector<std::vector<std::uint32_t>> language_directories;  // [type][resource]
  std::vector<std::vector<std::vector<std::uint32_t>>> leaves;   // [type][resource][language]
  std::vector<std::vector<std::vector<std::uint32_t>>> payloads;
};

// Root, type directories, language directories, data leaves, names, then the payloads (each at a
// multiple of 8), every leaf's payload address given relative to `resource_rva`.
[[nodiscard]] ResourceTree write_resource_tree(const ResourceTreeSpec& spec, std::uint32_t resource_rva);

struct FrontendExeSpec {
  ResourceTreeSpec resources;
  std::uint32_t resource_rva = 0x4000;
  std::optional<std::uint32_t> resource_size;   // by default the tree's length
  std::vector<Pe32SectionSpec> extra_sections;  // besides ".text" at 0x1000 and ".rsrc"
};

struct FrontendExe {
  Pe32File file;
  ResourceTree tree;
  std::uint32_t resource_rva = 0;
  std::uint32_t resource_offset = 0;      // file offset of the tree
  std::uint32_t rsrc_section_header = 0;  // file offset of the ".rsrc" section header
};

// A PE32 x86 image: 16 data directories with the resource directory (data directory 2) naming the
// tree, a small ".text" section, the ".rsrc" section holding the tree, then the extra sections.
[[nodiscard]] FrontendExe write_frontend_exe(const FrontendExeSpec& spec);

// UTF-16 units of an ASCII text, and their little-endian bytes.
[[nodiscard]] std::u16string utf16(std::string_view ascii);
[[nodiscard]] std::vector<std::uint8_t> utf16le_bytes(std::u16string_view units);

// One string-table block: 16 counted strings.
[[nodiscard]] std::vector<std::uint8_t> write_string_block(const std::array<std::u16string, 16>& strings);
// Block `number`'s strings "<prefix> <id>" for every id of the block.
[[nodiscard]] std::vector<std::uint8_t> write_numbered_string_block(std::uint16_t number,
                                                                    std::string_view prefix);

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// A DIB as a resource stores it (no file header): the 40-byte header, the palette and the rows,
// each padded to 4 bytes. `pixels` are rows from the top: palette indices for 1, 4 and 8 bits,
// 0xRRGGBB values for 24 and 32 bits. A positive height stores the bottom row first.
struct DibSpec {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits = 8;
  std::vector<Rgb> palette;
  std::vector<std::uint32_t> pixels;
  std::optional<std::uint32_t> colours_used;  // by default the palette's size
  std::optional<std::uint32_t> image_size;    // by default the rows' length
};
[[nodiscard]] std::vector<std::uint8_t> write_dib(const DibSpec& spec);

// An 8-bit indexed bitmap of the given size with a full 256-colour palette (colours used 0),
// palette entry i = (i, 255 - i, i / 2), pixel (x, y) = (x + 3y) mod 256.
[[nodiscard]] std::vector<std::uint8_t> write_indexed_menu_bitmap(std::int32_t width, std::int32_t height);

// An icon face: the DIB header with twice the height, the 2^bits palette, the colour rows and the
// mask rows (1 = transparent), both stored bottom row first. `indices` and `mask` are rows from the
// top, width × height each.
struct IconFaceSpec {
  std::uint32_t width = 16;
  std::uint32_t height = 16;
  std::uint16_t bits = 4;
  std::vector<Rgb> palette;  // 2^bits entries (missing ones are black)
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> mask;
  std::optional<std::uint32_t> colours_used;  // by default 0
  std::optional<std::uint32_t> image_size;    // by default the colour rows' length
};
[[nodiscard]] std::vector<std::uint8_t> write_icon_face(const IconFaceSpec& spec);
// A face whose pixel (x, y) has index (x + y) mod 2^bits, the top-left pixel masked over a black
// palette entry 0, and a palette of distinct colours.
[[nodiscard]] IconFaceSpec sample_icon_face(std::uint32_t width, std::uint32_t height, std::uint16_t bits);

struct IconGroupEntrySpec {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t colour_count = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 4;
  std::uint32_t byte_count = 0;
  std::uint16_t icon_number = 0;
};
// The entry that agrees with a written face.
[[nodiscard]] IconGroupEntrySpec icon_group_entry(const IconFaceSpec& face, std::uint16_t icon_number);
[[nodiscard]] std::vector<std::uint8_t> write_icon_group(std::span<const IconGroupEntrySpec> entries,
                                                         std::uint16_t reserved = 0, std::uint16_t type = 1);

// The setup team icon strip: 160 × 16, 4 bits, bottom row first; pixel (x, y) has index x / 10,
// palette entry 15 is magenta.
[[nodiscard]] std::vector<std::uint8_t> write_setup_team_strip();

// The random-name resource: the slot count plus one, then 17-byte slots holding each name and a
// zero byte (a name of 17 bytes fills its slot without one).
[[nodiscard]] std::vector<std::uint8_t> write_random_names(std::span<const std::string> names);

// A short RIFF/WAVE sample of `frames` 16-bit mono frames.
[[nodiscard]] std::vector<std::uint8_t> write_frontend_sample(std::uint32_t frames);

// Every resource the front end reads: dialog templates (the three fixed lists, payloads given by
// opaque bytes naming their number), string tables in 2057 and 1033, the menu bitmaps 231, 238, 239,
// 249, 290 and the strip 244, the "WAVE" samples, "NAMES" 224, "DAT" 133 and 298, and the icon groups
// 143, 145 and 147 with their icons. Tests replace what they need before writing.
[[nodiscard]] ResourceTreeSpec sample_frontend_resources();
// The dialog numbers of the sample, ascending.
[[nodiscard]] std::vector<std::uint16_t> sample_frontend_dialogs();

}  // namespace zk::testkit
