// The PE32 writer and the caption image built with it.
#include "zk/testkit/pe32_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "zk/base/bytes.h"

namespace zk::testkit {
namespace {

// Assembles PE32 files in memory and builds a caption image from them. write_pe32 lays out the
// headers, the section table and the section data, and records in the returned Pe32File where each
// section landed. Pe32File uses those records to turn absolute addresses into file offsets, so a
// finished image can be patched. write_caption_image fills three fixed-address buffers and a
// string pool, then hands them to write_pe32 as four sections.
constexpr std::uint32_t kDosHeaderBytes = 64;
constexpr std::uint32_t kCoffHeaderBytes = 20;
constexpr std::uint32_t kSectionHeaderBytes = 40;
// Goes into the optional header and rounds the image size; section addresses are taken from the
// spec unchanged.
constexpr std::uint32_t kSectionAlignment = 0x1000;

// Rounds up by integer division, so 0x201 with alignment 0x200 gives 0x400 and an exact multiple
// stays as it is. The alignment must not be zero.
std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Only enlarges, so a section placed at a lower offset than an earlier one does not cut off the
// bytes already written.
void grow_to(std::vector<std::uint8_t>& bytes, std::size_t size) {
  if (bytes.size() < size) bytes.resize(size, 0);
}

// Caption layout: the fixed addresses of the caption reader.
constexpr std::array<std::uint32_t, 21> kTableAddresses = {
    0x47F4D0, 0x47F500, 0x47F518, 0x47F538, 0x47F388, 0x47F558, 0x47F5A8,
    0x47F5D8, 0x47F600, 0x47F618, 0x47F638, 0x47F660, 0x47F680, 0x47F6A0,
    0x47F6C8, 0x47F6E0, 0x47F700, 0x47F718, 0x47F728, 0x47F740, 0x47F3B8};
// Pointers per table without the closing zero word. Table 1 holds five, so with its zero it takes
// 24 bytes and ends exactly where table 2 starts, at 0x47F518.
constexpr std::array<std::size_t, 21> kTableCounts = {10, 5, 6, 6, 10, 18, 11, 9, 5, 6, 8,
                                                      6,  6, 8, 4, 6,  4,  3,  5, 5, 17};
constexpr std::uint32_t kKillIndexAddress = 0x47F8E0;
constexpr std::uint32_t kStatusNameAddress = 0x4797CC;
constexpr std::array<std::uint32_t, 48> kWeaponNameSlots = {
    0x47F818, 0x47F81C, 0x47F820, 0x47F8C8, 0x47F824, 0x47F828, 0x47F82C, 0x47F834, 0x47F83C, 0x47F840,
    0x47F844, 0x47F848, 0x47F84C, 0x47F850, 0x47F854, 0x47F88C, 0x47F858, 0x47F85C, 0x47F8B0, 0x47F8C4,
    0x47F870, 0x47F874, 0x47F878, 0x47F87C, 0x47F8CC, 0x47F884, 0x47F880, 0x47F888, 0x47F894, 0x47F898,
    0x47F8A4, 0x47F890, 0x47F8A8, 0x47F830, 0x47F8C0, 0x47F8AC, 0x47F838, 0x47F860, 0x47F864, 0x47F868,
    0x47F8B8, 0x47F8BC, 0x47F8B4, 0x47F86C, 0x47F8A0, 0x47F89C, 0x47F8D0, 0x47F8D4};
// Formats and direct status texts, each with the room up to the next fixed text.
struct FixedText {
  std::uint32_t address;
  // Counts the terminating zero, so a room of 4 takes at most three characters.
  std::uint32_t room;
};
// The order matches status_formats in the spec: entry i is written to place i.
constexpr std::array<FixedText, 7> kFormatPlaces = {{{0x478AC8, 0x4797CC - 0x478AC8},
                                                     {0x478AC0, 8},
                                                     {0x478AB8, 8},
                                                     {0x478AA8, 8},
                                                     {0x478A9C, 12},
                                                     {0x4709E0, 0x470AD0 - 0x4709E0},
                                                     {0x4709DC, 4}}};
constexpr std::array<FixedText, 2> kDirectTextPlaces = {{{0x478AB4, 4}, {0x478AB0, 4}}};
constexpr std::array<std::uint32_t, 4> kTextPointerWords = {0x47F2E4, 0x47F2DC, 0x47F2E0, 0x47F8D8};

// Sections of the caption image (addresses relative to the image base).
constexpr std::uint32_t kLowTextsStart = 0x709D0;
// Ends the section at relative 0x70AD0, the same point at which the room of the text at 0x4709E0
// ends.
constexpr std::uint32_t kLowTextsSize = 0x100;
constexpr std::uint32_t kStatusStart = 0x78A90;
constexpr std::uint32_t kStatusSize = 0xE70;
constexpr std::uint32_t kTablesStart = 0x7F2D0;
// Reaches relative 0x7F920, just past the 15 index words that start at 0x47F8E0 and end at
// 0x47F91C.
constexpr std::uint32_t kTablesSize = 0x650;
// The pool lies above the other sections, so it can grow with the texts without running into them.
constexpr std::uint32_t kPoolStart = 0x80000;

// Bytes of one section being filled at absolute addresses.
struct SectionBuffer {
  std::uint32_t start;  // absolute
  std::vector<std::uint8_t> bytes;

  // Copies the data whole or throws before writing. The lower bound is tested first, because
  // address - start is unsigned and would wrap for a smaller address.
  void put(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (address < start || address - start + data.size() > bytes.size())
      throw std::out_of_range(fmt::format("caption image address {:#x} lies outside its section", address));
    std::ranges::copy(data, bytes.begin() + (address - start));
  }
  void put_u32(std::uint32_t address, std::uint32_t value) {
    std::array<std::uint8_t, 4> word{};
    base::put_u32_le(word, 0, value);
    put(address, word);
  }
  // Adds the terminating zero, which therefore also has to fit in the section.
  void put_text(std::uint32_t address, std::string_view text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    put(address, data);
  }
};

}  // namespace

// Finds the first recorded section whose raw bytes hold the address. With base 0x400000 and a
// section at 0x1000 stored at file offset 0x200, address 0x401010 gives 0x210. An address beyond
// the section's raw size throws, even if it would belong to the section in memory.
std::size_t Pe32File::file_offset(std::uint32_t address) const {
  const std::uint64_t relative = std::uint64_t{address} - image_base;
  for (const Mapping& m : sections) {
    // The subtraction above wraps for addresses under the image base, so the base has to be
    // compared separately.
    if (address >= image_base && relative >= m.virtual_address && relative - m.virtual_address < m.raw_size)
      return m.raw_offset + static_cast<std::size_t>(relative - m.virtual_address);
  }
  throw std::out_of_range(fmt::format("no written section holds {:#x}", address));
}

void Pe32File::put_bytes(std::uint32_t address, std::span<const std::uint8_t> data) {
  const std::size_t at = file_offset(address);
  // Only the first byte is matched to a section; the end is checked against the file, which
  // matters when a declared raw size exceeds the stored data.
  if (at + data.size() > bytes.size()) throw std::out_of_range("patch runs past the file");
  std::ranges::copy(data, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

void Pe32File::put_u32(std::uint32_t address, std::uint32_t value) {
  std::array<std::uint8_t, 4> word{};
  base::put_u32_le(word, 0, value);
  put_bytes(address, word);
}

// Writes no terminating zero, unlike the SectionBuffer method of the same name, so a shorter text
// leaves the tail of the old one in place.
void Pe32File::put_text(std::uint32_t address, std::string_view text) {
  const std::vector<std::uint8_t> data(text.begin(), text.end());
  put_bytes(address, data);
}

// Takes a plain file offset instead of an address, which reaches header fields that no section
// maps.
void Pe32File::patch_file_u16(std::size_t offset, std::uint16_t value) {
  base::put_u16_le(bytes, offset, value);
}
void Pe32File::patch_file_u32(std::size_t offset, std::uint32_t value) {
  base::put_u32_le(bytes, offset, value);
}

Pe32File write_pe32(const Pe32Spec& spec) {
  Pe32File file;
  file.image_base = spec.image_base;
  file.header_offset = kDosHeaderBytes;
  // Comes to 64 + 4 + 20 = 88: DOS header, PE signature and COFF header.
  file.optional_offset = kDosHeaderBytes + 4 + kCoffHeaderBytes;
  file.section_table_offset = file.optional_offset + spec.optional_header_size;
  const auto count = static_cast<std::uint32_t>(spec.sections.size());
  const std::uint32_t table_end = file.section_table_offset + kSectionHeaderBytes * count;
  const std::uint32_t headers_size =
      spec.headers_size.value_or(align_up(table_end, kPe32WriterFileAlignment));

  std::vector<std::uint8_t>& out = file.bytes;
  // The larger value is used because headers_size can be overridden with less than the section
  // table needs, and the table is still written in full.
  grow_to(out, std::max(table_end, headers_size));
  out[0] = 'M';
  out[1] = 'Z';
  // Offset 60 of the DOS header holds the position of the PE signature, which follows directly at
  // 64 with no stub program. The last two signature bytes stay zero from the fill.
  base::put_u32_le(out, 60, file.header_offset);
  const std::size_t pe = file.header_offset;
  out[pe] = 'P';
  out[pe + 1] = 'E';
  base::put_u16_le(out, pe + 4, spec.machine);
  // An override changes just this field; the table below still receives an entry for each section
  // in the spec.
  base::put_u16_le(out, pe + 6, spec.section_count.value_or(static_cast<std::uint16_t>(count)));
  base::put_u16_le(out, pe + 20, spec.optional_header_size);
  base::put_u16_le(out, pe + 22, 0x0102);  // executable image, 32-bit machine
  const std::size_t opt = file.optional_offset;

  std::uint32_t next_raw = headers_size;
  std::uint32_t virtual_end = headers_size;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Pe32SectionSpec& section = spec.sections[i];
    const auto data_size = static_cast<std::uint32_t>(section.data.size());
    const std::uint32_t raw_offset =
        section.raw_offset.value_or(align_up(next_raw, kPe32WriterFileAlignment));
    // A given raw size is only declared in the header. The bytes stored in the file are those of
    // section.data, whatever it says.
    const std::uint32_t raw_size = section.raw_size.value_or(data_size);
    grow_to(out, std::size_t{raw_offset} + data_size);
    std::ranges::copy(section.data, out.begin() + raw_offset);
    // Keeps the furthest end seen, so a section without its own offset goes after the stored data
    // even if an earlier one was given a low offset.
    next_raw = std::max(next_raw, raw_offset + data_size);
    virtual_end = std::max(virtual_end, section.virtual_address + std::max(data_size, raw_size));

    const std::size_t at = file.section_table_offset + kSectionHeaderBytes * i;
    // The name field has eight bytes. A shorter name is followed by zeros, while .strings fills
    // the field and has no terminator.
    std::ranges::copy(section.name.substr(0, 8), out.begin() + static_cast<std::ptrdiff_t>(at));
    base::put_u32_le(out, at + 8, data_size);
    base::put_u32_le(out, at + 12, section.virtual_address);
    base::put_u32_le(out, at + 16, raw_size);
    base::put_u32_le(out, at + 20, raw_offset);
    base::put_u32_le(out, at + 36, 0x40000040);  // initialised data, readable
    // Records the declared raw size, so file_offset follows the header fields and not the amount
    // of data stored.
    file.sections.push_back({section.virtual_address, raw_offset, raw_size});
  }

  // The standard fields that a data reader looks at; the rest stays zero.
  if (spec.optional_header_size >= 64) {
    // The last field written here ends at byte 64 of the optional header, hence the size test. A
    // smaller header stays zero, so that it does not overwrite the section table.
    base::put_u16_le(out, opt, spec.optional_magic);
    base::put_u32_le(out, opt + 28, spec.image_base);
    base::put_u32_le(out, opt + 32, kSectionAlignment);
    base::put_u32_le(out, opt + 36, kPe32WriterFileAlignment);
    base::put_u32_le(out, opt + 56, spec.image_size.value_or(align_up(virtual_end, kSectionAlignment)));
    base::put_u32_le(out, opt + 60, headers_size);
  }
  return file;
}

std::array<std::size_t, 21> caption_table_counts() {
  return kTableCounts;
}
std::array<std::uint32_t, 21> caption_table_addresses() {
  return kTableAddresses;
}

CaptionImageSpec sample_caption_image_spec() {
  CaptionImageSpec spec;
  // Fills each table to its exact count with texts that name their table and position, such as
  // caption 2.3. From table 5 on they start with a %s placeholder.
  for (std::size_t k = 0; k < spec.tables.size(); ++k) {
    for (std::size_t i = 0; i < kTableCounts[k]; ++i)
      spec.tables[k].push_back(fmt::format("{}caption {}.{}", k >= 5 ? "%s " : "", k, i));
  }
  spec.status_name = "Status";
  for (std::size_t i = 0; i < spec.weapon_names.size(); ++i)
    spec.weapon_names[i] = fmt::format("weapon {}", i);
  spec.status_formats = {"%s", "%d hp", "%d %s", "%s:%s", "%s x%d", "%d of %s", "%d"};
  // The first two texts go into four-byte places and must stay under four characters; the other
  // four are reached through pointers and may be longer.
  spec.status_texts = {"ab", "cd", "Sudden death", "Draw", "Time out", "100%% done"};
  return spec;
}

Pe32File write_caption_image(const CaptionImageSpec& spec) {
  const std::uint32_t base = kPe32WriterImageBase;
  SectionBuffer low{base + kLowTextsStart, std::vector<std::uint8_t>(kLowTextsSize)};
  SectionBuffer status{base + kStatusStart, std::vector<std::uint8_t>(kStatusSize)};
  SectionBuffer tables{base + kTablesStart, std::vector<std::uint8_t>(kTablesSize)};
  std::vector<std::uint8_t> pool;
  // Appends a zero-terminated text and returns its absolute address. The address comes from the
  // pool size before the insert, and because it is a number and not a pointer, later growth of the
  // pool leaves it valid. After an 11-character text the next one starts 12 bytes on.
  const auto pooled = [&](std::string_view text) {
    const auto address = static_cast<std::uint32_t>(base + kPoolStart + pool.size());
    pool.insert(pool.end(), text.begin(), text.end());
    pool.push_back(0);
    return address;
  };
  // Checks the room of the place itself, since the section check alone would let a long text run
  // over the next fixed one.
  const auto fixed = [&](FixedText place, std::string_view text) {
    if (text.size() + 1 > place.room)
      throw std::length_error(fmt::format("text at {:#x} needs {} bytes", place.address, text.size() + 1));
    SectionBuffer& section = place.address < status.start ? low : status;
    section.put_text(place.address, text);
  };

  for (std::size_t k = 0; k < spec.tables.size(); ++k) {
    std::uint32_t at = kTableAddresses[k];
    // put_u32 checks the section bounds but not the table's end, so a table must not hold more
    // entries than kTableCounts gives it.
    for (const std::string& text : spec.tables[k]) {
      tables.put_u32(at, pooled(text));
      at += 4;
    }
    // The closing zero follows the last pointer; for an empty table it takes the first slot.
    tables.put_u32(at, 0);
  }
  // Index word i points to table 5 + i, so the index covers tables 5 to 19.
  for (std::size_t i = 0; i < 15; ++i)
    tables.put_u32(kKillIndexAddress + 4 * static_cast<std::uint32_t>(i), kTableAddresses[5 + i]);
  status.put_text(kStatusNameAddress, spec.status_name);
  for (std::size_t i = 0; i < spec.weapon_names.size(); ++i)
    tables.put_u32(kWeaponNameSlots[i], pooled(spec.weapon_names[i]));
  for (std::size_t i = 0; i < kFormatPlaces.size(); ++i) fixed(kFormatPlaces[i], spec.status_formats[i]);
  for (std::size_t i = 0; i < kDirectTextPlaces.size(); ++i)
    fixed(kDirectTextPlaces[i], spec.status_texts[i]);
  // Texts 0 and 1 were written in place above, so pointer word i takes text 2 + i.
  for (std::size_t i = 0; i < kTextPointerWords.size(); ++i)
    tables.put_u32(kTextPointerWords[i], pooled(spec.status_texts[2 + i]));

  Pe32Spec pe;
  // The buffers are moved out here, so no text or pointer may be added after this. The empty
  // braces leave the raw offset and raw size to write_pe32.
  pe.sections = {{".rdata", kLowTextsStart, std::move(low.bytes), {}, {}},
                 {".rodata", kStatusStart, std::move(status.bytes), {}, {}},
                 {".data", kTablesStart, std::move(tables.bytes), {}, {}},
                 {".strings", kPoolStart, std::move(pool), {}, {}}};
  return write_pe32(pe);
}

}  // namespace zk::testkit
