// The front-end resource writers.
#include "zk/testkit/frontend_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "zk/base/bytes.h"

namespace zk::testkit {
namespace {

// In an entry's name field this bit marks an offset to a text instead of a number; in its second
// field it marks another directory instead of a leaf.
constexpr std::uint32_t kTreeSubdirectoryBit = 0x80000000U;

// Rounds up to a multiple of eight: 5 becomes 8, and 8 stays 8.
std::uint32_t tree_align8(std::size_t value) {
  return static_cast<std::uint32_t>((value + 7) / 8 * 8);
}

// Bytes per bitmap row, rounded up to a multiple of four. A row of 630 pixels at 8 bits takes 632
// bytes, one of 160 at 4 bits takes 80.
std::uint32_t tree_stride(std::uint32_t width, std::uint32_t bits) {
  return (width * bits + 31) / 32 * 4;
}

void tree_put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  base::put_u16_le(out, at, v);
}
void tree_put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  base::put_u32_le(out, at, v);
}

// A directory is a 16-byte head with 8 bytes per entry, so three entries take 40 bytes.
std::uint32_t tree_directory_bytes(std::size_t entries) {
  return static_cast<std::uint32_t>(16 + 8 * entries);
}

// Counts the entries that have a text name. It does not sort them, so the spec itself must list
// named entries ahead of numbered ones.
template <class Entry>
std::uint16_t tree_named_count(const std::vector<Entry>& entries) {
  return static_cast<std::uint16_t>(std::ranges::count_if(
      entries, [](const Entry& e) { return std::holds_alternative<std::u16string>(e.name); }));
}

}  // namespace

// Works in two stages: first every part gets its offset, then the bytes are written, because
// directories point forward to parts that come later. The order is root, type directories,
// language directories, leaves, names, payloads. All offsets in the returned tree count from the
// start of its bytes.
ResourceTree write_resource_tree(const ResourceTreeSpec& spec, std::uint32_t resource_rva) {
  ResourceTree tree;
  // Offsets of every part, laid out level by level.
  std::uint32_t at = tree_directory_bytes(spec.types.size());
  for (const ResourceTypeSpec& type : spec.types) {
    tree.type_directories.push_back(at);
    at += tree_directory_bytes(type.resources.size());
  }
  for (const ResourceTypeSpec& type : spec.types) {
    auto& dirs = tree.language_directories.emplace_back();
    for (const ResourceSpec& resource : type.resources) {
      dirs.push_back(at);
      at += tree_directory_bytes(resource.languages.size());
    }
  }
  for (const ResourceTypeSpec& type : spec.types) {
    auto& type_leaves = tree.leaves.emplace_back();
    for (const ResourceSpec& resource : type.resources) {
      auto& leaves = type_leaves.emplace_back();
      for (std::size_t k = 0; k < resource.languages.size(); ++k) {
        leaves.push_back(at);
        // Each leaf is a fixed 16-byte record that describes a payload; the payload itself is
        // placed later.
        at += 16;
      }
    }
  }
  // Names, in the order of their entries.
  std::vector<std::pair<std::uint32_t, const std::u16string*>> names;
  // Returns the value for an entry's name field. A number is returned as it is and takes no space.
  // A text reserves a length word and its units, rounded up to four bytes: "WAVE" needs 10 and
  // takes 12. The list keeps pointers into the spec, which must stay unchanged until the texts are
  // written at the end.
  const auto place_name = [&](const ResourceName& name) -> std::uint32_t {
    if (const auto* number = std::get_if<std::uint32_t>(&name)) return *number;
    const auto& text = std::get<std::u16string>(name);
    const std::uint32_t offset = at;
    names.emplace_back(offset, &text);
    at += static_cast<std::uint32_t>(2 + 2 * text.size());
    at = (at + 3) / 4 * 4;
    return kTreeSubdirectoryBit | offset;
  };
  std::vector<std::uint32_t> type_fields;
  std::vector<std::vector<std::uint32_t>> resource_fields;
  // Each call to place_name advances the layout, so it must run exactly once per entry, and before
  // the payloads are placed. The results are kept for the writing stage.
  for (const ResourceTypeSpec& type : spec.types) {
    type_fields.push_back(place_name(type.name));
    auto& fields = resource_fields.emplace_back();
    for (const ResourceSpec& resource : type.resources) fields.push_back(place_name(resource.name));
  }
  for (std::size_t t = 0; t < spec.types.size(); ++t) {
    auto& type_payloads = tree.payloads.emplace_back();
    for (const ResourceSpec& resource : spec.types[t].resources) {
      auto& payloads = type_payloads.emplace_back();
      for (const ResourceLeafSpec& leaf : resource.languages) {
        // Every payload starts on a multiple of eight; the gaps stay zero.
        at = tree_align8(at);
        payloads.push_back(at);
        at += static_cast<std::uint32_t>(leaf.payload.size());
      }
    }
  }

  std::vector<std::uint8_t>& out = tree.bytes;
  // The layout is complete, so the buffer gets its final size at once. Fields not written below,
  // such as the first 12 bytes of each directory and the word at leaf + 8, stay zero.
  out.assign(at, 0);
  // A directory states its named and numbered entries separately, and the two must add up to the
  // number of entries that follow.
  const auto write_directory = [&](std::uint32_t offset, std::uint16_t named, std::size_t count) {
    tree_put16(out, offset + 12, named);
    tree_put16(out, offset + 14, static_cast<std::uint16_t>(count - named));
  };
  write_directory(0, tree_named_count(spec.types), spec.types.size());
  for (std::size_t t = 0; t < spec.types.size(); ++t) {
    const ResourceTypeSpec& type = spec.types[t];
    tree_put32(out, 16 + 8 * t, type_fields[t]);
    tree_put32(out, 16 + 8 * t + 4, kTreeSubdirectoryBit | tree.type_directories[t]);
    const std::uint32_t type_dir = tree.type_directories[t];
    write_directory(type_dir, tree_named_count(type.resources), type.resources.size());
    for (std::size_t r = 0; r < type.resources.size(); ++r) {
      const ResourceSpec& resource = type.resources[r];
      tree_put32(out, type_dir + 16 + 8 * r, resource_fields[t][r]);
      tree_put32(out, type_dir + 16 + 8 * r + 4, kTreeSubdirectoryBit | tree.language_directories[t][r]);
      const std::uint32_t language_dir = tree.language_directories[t][r];
      // Language entries are always numbers, hence no named ones.
      write_directory(language_dir, 0, resource.languages.size());
      for (std::size_t k = 0; k < resource.languages.size(); ++k) {
        const ResourceLeafSpec& leaf = resource.languages[k];
        const std::uint32_t leaf_at = tree.leaves[t][r][k];
        const std::uint32_t payload_at = tree.payloads[t][r][k];
        tree_put32(out, language_dir + 16 + 8 * k, leaf.language);
        // Without the high bit, which tells a reader that this entry leads to a leaf and not to
        // another directory.
        tree_put32(out, language_dir + 16 + 8 * k + 4, leaf_at);
        // The one place where resource_rva enters the bytes: a leaf holds the payload's address in
        // the loaded image, not its offset in the tree. With the section at 0x2000, a payload at
        // 0x150 is stored as 0x2150. A section moved later would need every leaf rewritten.
        tree_put32(out, leaf_at, resource_rva + payload_at);
        tree_put32(out, leaf_at + 4, static_cast<std::uint32_t>(leaf.payload.size()));
        tree_put32(out, leaf_at + 12, leaf.reserved);
        std::ranges::copy(leaf.payload, out.begin() + payload_at);
      }
    }
  }
  for (const auto& [offset, text] : names) {
    // The length counts 16-bit units, not bytes, and no terminator follows the text.
    tree_put16(out, offset, static_cast<std::uint16_t>(text->size()));
    for (std::size_t i = 0; i < text->size(); ++i)
      tree_put16(out, offset + 2 + 2 * i, static_cast<std::uint16_t>((*text)[i]));
  }
  return tree;
}

// Wraps the tree in a small executable. The tree is built first because its bytes are the section
// data, and it must get the same address as the section, or its leaves would point elsewhere.
FrontendExe write_frontend_exe(const FrontendExeSpec& spec) {
  FrontendExe exe;
  exe.tree = write_resource_tree(spec.resources, spec.resource_rva);
  exe.resource_rva = spec.resource_rva;
  Pe32Spec pe;
  pe.sections.push_back({".text", 0x1000, std::vector<std::uint8_t>(0x40, 0xC3), {}, {}});
  // Has to stay the second section: the offsets returned below use sections[1] and the second
  // section header. Extra sections are added behind it.
  pe.sections.push_back({".rsrc", spec.resource_rva, exe.tree.bytes, {}, {}});
  for (const Pe32SectionSpec& extra : spec.extra_sections) pe.sections.push_back(extra);
  exe.file = write_pe32(pe);
  const std::size_t opt = exe.file.optional_offset;
  // In a 32-bit optional header, 92 is the number of data directories. They start at 96 with 8
  // bytes each, so the resource entry, the third, has its address at 112 and its size at 116.
  exe.file.patch_file_u32(opt + 92, 16);
  exe.file.patch_file_u32(opt + 112, spec.resource_rva);
  // An explicit resource_size changes only the size stated here, not the section.
  exe.file.patch_file_u32(opt + 116,
                          spec.resource_size.value_or(static_cast<std::uint32_t>(exe.tree.bytes.size())));
  exe.resource_offset = exe.file.sections[1].raw_offset;
  // Section headers are 40 bytes each, so this is the second one.
  exe.rsrc_section_header = exe.file.section_table_offset + 40;
  return exe;
}

std::u16string utf16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Low byte first, with neither a length nor a terminator, so the result can be searched for or
// compared as a bare run of bytes.
std::vector<std::uint8_t> utf16le_bytes(std::u16string_view units) {
  std::vector<std::uint8_t> out;
  for (const char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

// A block always holds sixteen strings, each with its length in units in front. An empty string
// still takes its zero word; leaving it out would shift the numbers of all strings after it.
std::vector<std::uint8_t> write_string_block(const std::array<std::u16string, 16>& strings) {
  base::ByteWriter out;
  for (const std::u16string& s : strings) {
    out.u16_le(static_cast<std::uint16_t>(s.size()));
    for (const char16_t u : s) out.u16_le(static_cast<std::uint16_t>(u));
  }
  return std::move(out).take();
}

// Each string ends in its own id. Block n covers the sixteen ids from (n - 1) * 16: block 2 has 16
// to 31, and block 4096 has 65520 to 65535. The number must be at least 1.
std::vector<std::uint8_t> write_numbered_string_block(std::uint16_t number, std::string_view prefix) {
  std::array<std::u16string, 16> strings;
  for (std::size_t i = 0; i < strings.size(); ++i)
    strings[i] = utf16(fmt::format("{} {}", prefix, (number - 1) * 16 + i));
  return write_string_block(strings);
}

// Writes a bitmap as a resource stores it: the 40-byte info header, the palette and the rows,
// without the file header of a .bmp file.
std::vector<std::uint8_t> write_dib(const DibSpec& spec) {
  const auto width = static_cast<std::uint32_t>(spec.width);
  // The sign of the height only tells the row order, so the size is worked out without it while
  // the header keeps it.
  const auto height = static_cast<std::uint32_t>(spec.height < 0 ? -spec.height : spec.height);
  const std::uint32_t row = tree_stride(width, spec.bits);
  base::ByteWriter out;
  out.u32_le(40).i32_le(spec.width).i32_le(spec.height).u16_le(1).u16_le(spec.bits).u32_le(0);
  // The overrides for image size and colours used alter the header alone; palette and rows are
  // written as the spec gives them.
  out.u32_le(spec.image_size.value_or(row * height)).u32_le(0).u32_le(0);
  out.u32_le(spec.colours_used.value_or(static_cast<std::uint32_t>(spec.palette.size()))).u32_le(0);
  for (const Rgb& c : spec.palette) out.u8(c.blue).u8(c.green).u8(c.red).u8(0);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(row) * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Pixels in the spec run from the top row down. A positive height stores rows from the bottom
    // up, so in a bitmap of 16 rows the top one goes to row 15; a negative height keeps the order.
    const std::uint32_t stored = spec.height < 0 ? y : height - 1 - y;
    std::uint8_t* r = rows.data() + static_cast<std::size_t>(stored) * row;
    for (std::uint32_t x = 0; x < width; ++x) {
      // The checked access throws std::out_of_range when the spec has fewer than width * height
      // pixels.
      const std::uint32_t v = spec.pixels.at(static_cast<std::size_t>(y) * width + x);
      switch (spec.bits) {
        case 1:
          // The leftmost pixel is the highest bit: x = 10 goes to byte 1, shifted by 5.
          r[x / 8] = static_cast<std::uint8_t>(r[x / 8] | ((v & 1U) << (7 - x % 8)));
          break;
        case 4:
          // Even columns fill the high half of the byte, odd ones the low half.
          r[x / 2] = static_cast<std::uint8_t>(r[x / 2] | ((v & 0xFU) << (x % 2 == 0 ? 4 : 0)));
          break;
        case 8:
          r[x] = static_cast<std::uint8_t>(v);
          break;
        // Meant for 24 and 32 bits: the value goes out low byte first, and at 32 bits the fourth
        // byte stays zero.
        default: {
          const std::uint32_t bytes = spec.bits / 8;
          r[x * bytes] = static_cast<std::uint8_t>(v);
          r[x * bytes + 1] = static_cast<std::uint8_t>(v >> 8);
          r[x * bytes + 2] = static_cast<std::uint8_t>(v >> 16);
          break;
        }
      }
    }
  }
  out.raw(rows);
  return std::move(out).take();
}

std::vector<std::uint8_t> write_indexed_menu_bitmap(std::int32_t width, std::int32_t height) {
  // The header states 0 colours used, which at 8 bits stands for the full 256 that are added
  // below.
  DibSpec spec{.width = width,
               .height = height,
               .bits = 8,
               .palette = {},
               .pixels = {},
               .colours_used = 0,
               .image_size = {}};
  for (std::uint32_t i = 0; i < 256; ++i)
    spec.palette.push_back(
        {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)});
  const auto rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
  // Each row starts three indices after the one above, so pixel 0 of row 1 is 3. Neighbouring rows
  // differ, and a reader that flips or shifts them gives a different picture.
  for (std::uint32_t y = 0; y < rows; ++y)
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width); ++x)
      spec.pixels.push_back((x + 3 * y) % 256);
  return write_dib(spec);
}

// Writes one icon image: header, palette, colour rows, then a one-bit mask of the same size. The
// header states twice the height because it counts both sets of rows, and both are stored from the
// bottom up.
std::vector<std::uint8_t> write_icon_face(const IconFaceSpec& spec) {
  const std::uint32_t entries = 1U << spec.bits;
  const std::uint32_t colour_row = tree_stride(spec.width, spec.bits);
  const std::uint32_t mask_row = tree_stride(spec.width, 1);
  base::ByteWriter out;
  out.u32_le(40)
      .u32_le(spec.width)
      .i32_le(static_cast<std::int32_t>(spec.height * 2))
      .u16_le(1)
      .u16_le(spec.bits);
  // By default the image size covers the colour rows only: 128 bytes for 16 by 16 at 4 bits,
  // although 64 bytes of mask follow.
  out.u32_le(0).u32_le(spec.image_size.value_or(colour_row * spec.height)).u32_le(0).u32_le(0);
  out.u32_le(spec.colours_used.value_or(0)).u32_le(0);
  // The palette always has all 2^bits entries, whatever colours_used says. Missing colours are
  // default ones and surplus ones are left out.
  for (std::uint32_t i = 0; i < entries; ++i) {
    const Rgb c = i < spec.palette.size() ? spec.palette[i] : Rgb{};
    out.u8(c.blue).u8(c.green).u8(c.red).u8(0);
  }
  std::vector<std::uint8_t> colours(static_cast<std::size_t>(colour_row) * spec.height, 0);
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(mask_row) * spec.height, 0);
  for (std::uint32_t y = 0; y < spec.height; ++y) {
    const std::uint32_t stored = spec.height - 1 - y;
    for (std::uint32_t x = 0; x < spec.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * spec.width + x;
      const std::uint32_t index = i < spec.indices.size() ? spec.indices[i] : 0;
      std::uint8_t& c = colours[stored * colour_row + x * spec.bits / 8];
      // Only 4 and 1 bits are told apart; any other depth would be packed as one bit per pixel.
      if (spec.bits == 4)
        c = static_cast<std::uint8_t>(c | ((index & 0xF) << (x % 2 == 0 ? 4 : 0)));
      else
        c = static_cast<std::uint8_t>(c | ((index & 1) << (7 - x % 8)));
      // A mask shorter than the image counts as zero for the rest, as do missing indices above.
      if (i < spec.mask.size() && spec.mask[i] != 0)
        mask[stored * mask_row + x / 8] =
            static_cast<std::uint8_t>(mask[stored * mask_row + x / 8] | (0x80 >> (x % 8)));
    }
  }
  out.raw(colours).raw(mask);
  return std::move(out).take();
}

IconFaceSpec sample_icon_face(std::uint32_t width, std::uint32_t height, std::uint16_t bits) {
  IconFaceSpec face{.width = width,
                    .height = height,
                    .bits = bits,
                    .palette = {},
                    .indices = {},
                    .mask = {},
                    .colours_used = {},
                    .image_size = {}};
  const std::uint32_t entries = 1U << bits;
  face.palette.push_back({0, 0, 0});
  // At 4 bits the last colour is 240, 80, 15, so no channel wraps and all entries differ.
  for (std::uint32_t i = 1; i < entries; ++i)
    face.palette.push_back({static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(200 - 8 * i),
                            static_cast<std::uint8_t>(i)});
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      face.indices.push_back(static_cast<std::uint8_t>((x + y) % entries));
      // Just the top left pixel is masked, which shows whether a reader turns the bottom-up mask
      // the right way round.
      face.mask.push_back(x == 0 && y == 0 ? 1 : 0);
    }
  return face;
}

// The byte count comes from writing the face in full, so it equals the stored payload: 40 + 64 +
// 128 + 64 = 296 for 16 by 16 at 4 bits. The icon number must be the one under which that same
// face is stored.
IconGroupEntrySpec icon_group_entry(const IconFaceSpec& face, std::uint16_t icon_number) {
  return IconGroupEntrySpec{.width = static_cast<std::uint8_t>(face.width),
                            .height = static_cast<std::uint8_t>(face.height),
                            .colour_count = static_cast<std::uint8_t>(1U << face.bits),
                            .reserved = 0,
                            .planes = 1,
                            .bit_count = face.bits,
                            .byte_count = static_cast<std::uint32_t>(write_icon_face(face).size()),
                            .icon_number = icon_number};
}

// A 6-byte head and 14 bytes per entry, so two entries make 34 bytes.
std::vector<std::uint8_t> write_icon_group(std::span<const IconGroupEntrySpec> entries,
                                           std::uint16_t reserved, std::uint16_t type) {
  base::ByteWriter out;
  out.u16_le(reserved).u16_le(type).u16_le(static_cast<std::uint16_t>(entries.size()));
  for (const IconGroupEntrySpec& e : entries) {
    out.u8(e.width).u8(e.height).u8(e.colour_count).u8(e.reserved).u16_le(e.planes).u16_le(e.bit_count);
    out.u32_le(e.byte_count).u16_le(e.icon_number);
  }
  return std::move(out).take();
}

std::vector<std::uint8_t> write_setup_team_strip() {
  DibSpec spec{.width = 160,
               .height = 16,
               .bits = 4,
               .palette = {},
               .pixels = {},
               .colours_used = 16,
               .image_size = {}};
  for (std::uint8_t i = 0; i < 15; ++i)
    spec.palette.push_back({static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(5 * i),
                            static_cast<std::uint8_t>(200 - i)});
  spec.palette.push_back({255, 0, 255});
  // Sixteen tiles, each ten pixels wide and filled with its own index: x 0 to 9 is index 0, and
  // 150 to 159 is index 15, the last palette entry.
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 160; ++x) spec.pixels.push_back(x / 10);
  return write_dib(spec);
}

std::vector<std::uint8_t> write_random_names(std::span<const std::string> names) {
  base::ByteWriter out;
  // The stored count is one more than the number of slots that follow: four names give a 5 and 4 *
  // 17 = 68 bytes.
  out.u32_le(static_cast<std::uint32_t>(names.size() + 1));
  for (const std::string& name : names) {
    // Slots have a fixed width of 17 bytes. Shorter names are filled with zeros and longer ones
    // are cut, so only names of up to 16 bytes keep a zero at the end.
    std::string slot = name.substr(0, 17);
    slot.resize(17, '\0');
    out.text(slot);
  }
  return std::move(out).take();
}

std::vector<std::uint8_t> write_frontend_sample(std::uint32_t frames) {
  base::ByteWriter out;
  const std::uint32_t data = frames * 2;
  // The size field leaves out its own eight bytes: 44 bytes of headers less 8 is 36, to which the
  // data is added. Samples are mono and 16 bits wide, hence two bytes per frame and 44100 bytes
  // per second.
  out.text("RIFF").u32_le(36 + data).text("WAVE");
  out.text("fmt ").u32_le(16).u16_le(1).u16_le(1).u32_le(22050).u32_le(44100).u16_le(2).u16_le(16);
  out.text("data").u32_le(data);
  // A rising ramp that wraps at 16 bits: frame 675 is 65475 and frame 676 is 36.
  for (std::uint32_t i = 0; i < frames; ++i) out.u16_le(static_cast<std::uint16_t>(i * 97));
  return std::move(out).take();
}

std::vector<std::uint16_t> sample_frontend_dialogs() {
  // The set sorts the numbers and drops repeats, so this list may be in any order while the dialog
  // directory still comes out ascending.
  std::set<std::uint16_t> numbers = {102,  154, 155, 194, 195, 198, 203, 205, 206, 207, 208,
                                     209,  221, 222, 243, 245, 246, 295, 297, 302, 327, 402,
                                     4938, 149, 131, 152, 139, 140, 143, 145, 288};
  return {numbers.begin(), numbers.end()};
}

ResourceTreeSpec sample_frontend_resources() {
  const auto leaf = [](std::vector<std::uint8_t> payload, std::uint32_t language = 2057) {
    return ResourceLeafSpec{language, std::move(payload), 0};
  };
  const auto bitmap = [&](std::uint16_t number, std::vector<std::uint8_t> payload) {
    return ResourceSpec{std::uint32_t{number}, {leaf(std::move(payload))}};
  };
  ResourceTreeSpec spec;

  ResourceTypeSpec bitmaps{std::uint32_t{2}, {}};
  bitmaps.resources.push_back(bitmap(231, write_indexed_menu_bitmap(630, 360)));
  bitmaps.resources.push_back(bitmap(238, write_indexed_menu_bitmap(70, 88)));
  bitmaps.resources.push_back(bitmap(239, write_indexed_menu_bitmap(70, 88)));
  bitmaps.resources.push_back(bitmap(244, write_setup_team_strip()));
  bitmaps.resources.push_back(bitmap(249, write_indexed_menu_bitmap(630, 360)));
  bitmaps.resources.push_back(bitmap(290, write_indexed_menu_bitmap(366, 317)));

  ResourceTypeSpec icons{std::uint32_t{3}, {}};
  ResourceTypeSpec groups{std::uint32_t{14}, {}};
  // Runs on across the groups: group 143 gets icons 1 and 2, 145 gets 3 and 4, 147 gets 5 and 6.
  // The group entries and the icon resources must use the same numbers, as a group finds its
  // images only through them.
  std::uint16_t icon_number = 1;
  for (const auto& [group, width] :
       {std::pair<std::uint16_t, std::uint32_t>{143, 16}, {145, 32}, {147, 16}}) {
    const IconFaceSpec mono = sample_icon_face(width, 16, 1);
    const IconFaceSpec colour = sample_icon_face(width, 16, 4);
    const std::array<IconGroupEntrySpec, 2> entries = {
        icon_group_entry(mono, icon_number),
        icon_group_entry(colour, static_cast<std::uint16_t>(icon_number + 1))};
    icons.resources.push_back(ResourceSpec{std::uint32_t{icon_number}, {leaf(write_icon_face(mono))}});
    icons.resources.push_back(ResourceSpec{std::uint32_t{icon_number + 1U}, {leaf(write_icon_face(colour))}});
    groups.resources.push_back(ResourceSpec{std::uint32_t{group}, {leaf(write_icon_group(entries))}});
    icon_number = static_cast<std::uint16_t>(icon_number + 2);
  }

  ResourceTypeSpec dialogs{std::uint32_t{5}, {}};
  for (const std::uint16_t number : sample_frontend_dialogs()) {
    // The payload is a short text with the number in it, not a dialog template, so a test can tell
    // which dialog it was given.
    const std::string text = fmt::format("dialog {}", number);
    dialogs.resources.push_back(ResourceSpec{std::uint32_t{number}, {leaf({text.begin(), text.end()})}});
  }

  ResourceTypeSpec strings{std::uint32_t{6}, {}};
  for (const std::uint16_t block :
       {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{220}, std::uint16_t{4096}}) {
    // The same ids in two languages, told apart by the prefix. The first language listed is not
    // the lower number, so taking the first entry and taking the lowest give different strings.
    strings.resources.push_back(ResourceSpec{std::uint32_t{block},
                                             {leaf(write_numbered_string_block(block, "uk"), 2057),
                                              leaf(write_numbered_string_block(block, "us"), 1033)}});
  }

  // The last name has 16 letters, the longest that still leaves a zero in its slot.
  const std::vector<std::string> names = {"Boggy", "Spadge", "Nobby", std::string(16, 'L')};
  ResourceTypeSpec dat{utf16("DAT"), {}};
  // The bitmap helper only pairs a number with a payload, so it serves for these plain bytes too.
  dat.resources.push_back(bitmap(133, std::vector<std::uint8_t>(5344, 7)));
  dat.resources.push_back(bitmap(298, std::vector<std::uint8_t>(64, 'A')));
  ResourceTypeSpec names_type{utf16("NAMES"), {bitmap(224, write_random_names(names))}};
  ResourceTypeSpec waves{utf16("WAVE"), {}};
  // The length depends on the number: 322 has 100 frames, 2132 has 104 and 2134 has 106.
  for (const std::uint32_t number : {322U, 2132U, 2134U, 2135U, 2136U})
    waves.resources.push_back(ResourceSpec{number, {leaf(write_frontend_sample(100 + number % 7))}});

  // Named types first, as the directory format requires.
  spec.types = {std::move(dat),   std::move(names_type), std::move(waves),   std::move(bitmaps),
                std::move(icons), std::move(dialogs),    std::move(strings), std::move(groups)};
  return spec;
}

}  // namespace zk::testkit
