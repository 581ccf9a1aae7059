// Font files written by the tests themselves: a small TrueType face whose name, weight, style flags
// and character maps are chosen by the test, a Windows bitmap font (.fon) with FONT resources built
// from a resource description, and a temporary folder to install them in.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/ui/bitmap_font.h"
#include "zk/ui/bitmap_font_file.h"

namespace zk::ui::testing {

namespace fs = std::filesystem;

// The system's DejaVu Sans (fonts-dejavu-core), which some tests read as a real outline face.
inline const fs::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Makes font files byte by byte and a temporary folder to put them in. build_sfnt turns an
// SfntSpec into a TrueType file, building each table on its own and then joining them behind a
// directory; frontend_spec prepares such a spec. build_font_resource makes one FONT resource, and
// build_fon wraps resources in an executable. TrueType data is big-endian and the bitmap formats
// are little-endian, so the two sets of put functions must not be mixed. A TempFolder owns its
// directory and deletes it with everything inside when destroyed.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs a string of its own that can
    // be written to.
    std::string pattern = (fs::temp_directory_path() / "zk-fonts-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  // Two copies would both delete the same directory.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    // With an error code remove_all reports a failure instead of throwing out of the destructor;
    // the result is ignored.
    std::error_code error;
    fs::remove_all(root_, error);
  }
  [[nodiscard]] const fs::path& root() const { return root_; }
  // The relative path may name subfolders, which are created first. A file already there is
  // replaced.
  fs::path file(const fs::path& relative, const std::vector<std::uint8_t>& bytes) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  fs::path root_;
};

// Just the low 16 bits are kept, so negative values are passed as 0x10000 - n: 0x10000 - 200 is
// written as 0xFF38, which reads as -200.
inline void put16be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline void put32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16be(out, v >> 16);
  put16be(out, v & 0xFFFFU);
}
inline void put16le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16le(out, v & 0xFFFFU);
  put16le(out, v >> 16);
}

struct NameRecord {
  std::uint16_t platform = 3;
  std::uint16_t encoding = 1;
  std::uint16_t name_id = 1;
  std::vector<std::uint8_t> text;  // as stored
};

// A Windows record (UTF-16 big-endian) of an ASCII or Latin-1 text, and a Macintosh one (bytes).
inline NameRecord windows_name(std::u32string_view text, std::uint16_t name_id = 1) {
  NameRecord record{3, 1, name_id, {}};
  // One 16-bit unit per character with no surrogate pairs, so the text must stay at or below
  // U+FFFF.
  for (const char32_t c : text) put16be(record.text, static_cast<std::uint32_t>(c));
  return record;
}
inline NameRecord mac_name(std::string_view text, std::uint16_t name_id = 1) {
  NameRecord record{1, 0, name_id, {}};
  for (const char c : text) record.text.push_back(static_cast<std::uint8_t>(c));
  return record;
}

// The character must fit in 16 bits, because format4 writes 16-bit codes.
struct CharMapping {
  std::uint32_t character = 0;
  std::uint16_t glyph = 0;
};

// Glyphs: 0 .notdef, 1 and 3 a filled box, 2 empty (a space). 1000 units per em, ascent 800, descent
// -200, no line gap.
struct SfntSpec {
  std::vector<NameRecord> names;
  std::uint16_t weight = 400;
  std::uint16_t fs_selection = 0x40;  // regular
  std::uint16_t mac_style = 0;
  // The OS/2 table is cut or extended with zeros to this length; 96 bytes keep it whole.
  std::size_t os2_bytes = 96;
  std::vector<CharMapping> unicode{{' ', 2}, {'A', 1}, {'B', 3}};  // the (3, 1) map; empty: none
  // Unset leaves the map out, while an empty list still writes a subtable with just its closing
  // segment.
  std::optional<std::vector<CharMapping>> symbol;                  // a (3, 0) map
  // Puts the symbol map before the Unicode one; it matters only when symbol is set.
  bool symbol_first = false;
  std::size_t pad_to = 0;  // trailing zero bytes up to this size
};

// A format-4 subtable with one segment per mapping (sorted by the caller) and the closing segment.
inline std::vector<std::uint8_t> format4(const std::vector<CharMapping>& map) {
  // The format requires a last segment that ends at 0xFFFF.
  const std::size_t segments = map.size() + 1;
  std::vector<std::uint8_t> out;
  put16be(out, 4);
  // The length is 14 header bytes, 2 reserved bytes and 8 per segment: three mappings make 4
  // segments and 48 bytes.
  put16be(out, static_cast<std::uint32_t>(16 + 8 * segments));
  put16be(out, 0);
  put16be(out, static_cast<std::uint32_t>(2 * segments));
  put16be(out, 2);
  put16be(out, 0);
  put16be(out, 0);
  // End codes first, then the start codes below. They are equal, since each segment covers a
  // single character.
  for (const CharMapping& m : map) put16be(out, m.character);
  put16be(out, 0xFFFF);
  put16be(out, 0);
  for (const CharMapping& m : map) put16be(out, m.character);
  put16be(out, 0xFFFF);
  // A reader adds this delta to the character modulo 65536. For 'A' (65) and glyph 1 it is -64,
  // stored as 0xFFC0, and 65 + 0xFFC0 wraps to 1.
  for (const CharMapping& m : map) put16be(out, (m.glyph - m.character) & 0xFFFFU);
  // Takes the closing 0xFFFF to 0, the missing glyph.
  put16be(out, 1);
  // A zero range offset means that the delta alone gives the glyph.
  for (std::size_t i = 0; i < segments; ++i) put16be(out, 0);
  return out;
}

inline std::vector<std::uint8_t> build_sfnt(const SfntSpec& spec) {
  std::vector<std::uint8_t> head;
  put32be(head, 0x00010000);
  put32be(head, 0x00010000);
  put32be(head, 0);
  put32be(head, 0x5F0F3CF5);
  put16be(head, 0);
  put16be(head, 1000);
  // The two 64-bit dates, created and modified, stay zero.
  for (int i = 0; i < 4; ++i) put32be(head, 0);
  put16be(head, 0);
  put16be(head, 0x10000 - 200);
  put16be(head, 600);
  put16be(head, 800);
  put16be(head, spec.mac_style);
  put16be(head, 8);
  put16be(head, 2);
  put16be(head, 0);  // short loca offsets
  put16be(head, 0);
  std::vector<std::uint8_t> hhea;
  put32be(hhea, 0x00010000);
  put16be(hhea, 800);
  put16be(hhea, 0x10000 - 200);
  put16be(hhea, 0);
  put16be(hhea, 600);
  for (int i = 0; i < 11; ++i) put16be(hhea, 0);
  // The number of full entries in hmtx, one per glyph; it must match the loop that fills that
  // table.
  put16be(hhea, 4);
  std::vector<std::uint8_t> maxp;
  put32be(maxp, 0x00010000);
  put16be(maxp, 4);
  for (int i = 0; i < 13; ++i) put16be(maxp, i < 2 ? 4 : (i < 4 ? 1 : 0));
  // One contour with bounds 0, 0, 500, 700. The 3 is the index of its last point, and the 0 after
  // it means no instructions.
  std::vector<std::uint8_t> box;
  put16be(box, 1);
  put16be(box, 0);
  put16be(box, 0);
  put16be(box, 500);
  put16be(box, 700);
  put16be(box, 3);
  put16be(box, 0);
  // Every point is on the curve, and with no short-coordinate flags set the coordinates are
  // 16-bit.
  for (int i = 0; i < 4; ++i) box.push_back(0x01);
  // Coordinates are steps from the point before: x runs 0, 500, 500, 0 and y runs 0, 0, 700, 700,
  // which closes the rectangle.
  for (const std::uint32_t x : {0U, 500U, 0U, 0x10000U - 500U}) put16be(box, x);
  for (const std::uint32_t y : {0U, 0U, 700U, 0U}) put16be(box, y);
  while (box.size() % 4 != 0) box.push_back(0);
  // Glyphs 1 and 3 each get a copy of the box; glyphs 0 and 2 have no data.
  std::vector<std::uint8_t> glyf = box;
  glyf.insert(glyf.end(), box.begin(), box.end());
  std::vector<std::uint8_t> loca;
  // Short offsets are stored halved, which the padding of the box keeps exact: 34 bytes padded to
  // 36 give 18.
  const auto half = static_cast<std::uint32_t>(box.size() / 2);
  // Each glyph runs from its own offset to the next one, hence five offsets for four glyphs. Equal
  // neighbours mean an empty glyph, as for 0 and 2.
  for (const std::uint32_t at : {0U, 0U, half, half, 2 * half}) put16be(loca, at);
  std::vector<std::uint8_t> hmtx;
  for (const std::uint32_t advance : {500U, 600U, 250U, 600U}) {
    put16be(hmtx, advance);
    put16be(hmtx, 0);
  }
  std::vector<std::uint8_t> os2;
  put16be(os2, 4);
  put16be(os2, 500);
  put16be(os2, spec.weight);
  put16be(os2, 5);
  while (os2.size() < 62) os2.push_back(0);
  // This field belongs at byte 62, which the zero fill above has just reached.
  put16be(os2, spec.fs_selection);
  put16be(os2, 0x20);
  put16be(os2, 0x42);
  put16be(os2, 800);
  put16be(os2, 0x10000 - 200);
  put16be(os2, 0);
  put16be(os2, 800);
  put16be(os2, 200);
  while (os2.size() < 96) os2.push_back(0);
  // Applied after the full table is written, so a smaller size cuts off its last fields.
  os2.resize(spec.os2_bytes);
  std::vector<std::uint8_t> name;
  put16be(name, 0);
  put16be(name, static_cast<std::uint32_t>(spec.names.size()));
  // Where the strings begin: a 6-byte header and 12 bytes per record.
  put16be(name, static_cast<std::uint32_t>(6 + 12 * spec.names.size()));
  std::vector<std::uint8_t> strings;
  for (const NameRecord& record : spec.names) {
    put16be(name, record.platform);
    put16be(name, record.encoding);
    // The language: US English for Windows, and 0, English, for Macintosh.
    put16be(name, record.platform == 3 ? 0x409 : 0);
    put16be(name, record.name_id);
    put16be(name, static_cast<std::uint32_t>(record.text.size()));
    // Counted from the start of the string area, so it must be read before this record's text is
    // appended.
    put16be(name, static_cast<std::uint32_t>(strings.size()));
    strings.insert(strings.end(), record.text.begin(), record.text.end());
  }
  name.insert(name.end(), strings.begin(), strings.end());
  std::vector<std::pair<std::pair<int, int>, std::vector<std::uint8_t>>> subtables;
  if (spec.symbol && spec.symbol_first) subtables.push_back({{3, 0}, format4(*spec.symbol)});
  if (!spec.unicode.empty()) subtables.push_back({{3, 1}, format4(spec.unicode)});
  if (spec.symbol && !spec.symbol_first) subtables.push_back({{3, 0}, format4(*spec.symbol)});
  std::vector<std::uint8_t> cmap;
  put16be(cmap, 0);
  put16be(cmap, static_cast<std::uint32_t>(subtables.size()));
  // Offsets count from the start of the cmap table. With two maps the first subtable lies at 4 +
  // 16 = 20.
  std::uint32_t at = static_cast<std::uint32_t>(4 + 8 * subtables.size());
  for (const auto& [ids, data] : subtables) {
    put16be(cmap, static_cast<std::uint32_t>(ids.first));
    put16be(cmap, static_cast<std::uint32_t>(ids.second));
    put32be(cmap, at);
    at += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& entry : subtables) cmap.insert(cmap.end(), entry.second.begin(), entry.second.end());

  // Kept in ascending order of tag, capitals first, as readers may search the directory by
  // halving.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> tables{
      {"OS/2", os2},  {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
      {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"name", name}};
  std::vector<std::uint8_t> out;
  put32be(out, 0x00010000);
  put16be(out, static_cast<std::uint32_t>(tables.size()));
  // Search values for exactly nine tables: the largest power of two is 8, so 8 x 16 = 128, its
  // logarithm is 3, and 9 x 16 - 128 = 16. Another number of tables needs them worked out again.
  put16be(out, 128);
  put16be(out, 3);
  put16be(out, 16);
  auto offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, data] : tables) {
    for (const char c : tag) out.push_back(static_cast<std::uint8_t>(c));
    put32be(out, 0);
    put32be(out, offset);
    put32be(out, static_cast<std::uint32_t>(data.size()));
    // The directory keeps the exact length, while the next offset is rounded up to four: a table
    // of 78 bytes moves it by 80.
    offset += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
  }
  // The header and directory take 156 bytes, a multiple of four, so padding the whole file here
  // agrees with the rounding of the offsets above.
  for (const auto& entry : tables) {
    out.insert(out.end(), entry.second.begin(), entry.second.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  if (out.size() < spec.pad_to) out.resize(spec.pad_to, 0);
  return out;
}

// A face that passes the checks of a front-end family in a style.
inline SfntSpec frontend_spec(std::u32string_view family_name, std::uint8_t style) {
  SfntSpec spec;
  spec.names = {windows_name(family_name)};
  // Bit 0 of the style is bold and bit 1 is italic. Style 3 gives weight 700, fs_selection 0x21
  // and mac_style 3; the regular bit is set for style 0 alone.
  const bool bold = (style & 1U) != 0;
  const bool italic = (style & 2U) != 0;
  spec.weight = bold ? 700 : 400;
  spec.fs_selection =
      static_cast<std::uint16_t>((bold ? 0x20 : 0) | (italic ? 0x01 : 0) | (style == 0 ? 0x40 : 0));
  spec.mac_style = static_cast<std::uint16_t>((bold ? 1 : 0) | (italic ? 2 : 0));
  return spec;
}

// One FONT resource of a .fon file: a Windows 3.0 raster face with the values below, every glyph
// `glyph_width` wide; glyph i's column bytes are all `0x80 >> (i % 8)` unless changed.
struct FontResourceSpec {
  BitmapFaceSpec face = kSystemBitmapSpec;
  std::uint16_t glyph_width = 9;  // two byte columns
  std::uint16_t version = 0x0300;
  // Counted from the first character, 0x20, so 0x1F stands for '?'.
  std::uint8_t default_char = 0x1F;
  // The glyph whose width is written as 0; its bitmap bytes remain.
  std::optional<std::size_t> zero_width_glyph;
};

inline std::vector<std::uint8_t> build_font_resource(const FontResourceSpec& spec) {
  // The width table starts at 148 and has 224 entries of 6 bytes, so it ends at 1492, before the
  // bitmaps.
  constexpr std::size_t kBits = 1'600;
  const std::size_t height = spec.face.pixel_height;
  // Rounds up to whole bytes: a width of 9 needs 2 columns.
  const std::size_t columns = (spec.glyph_width + 7U) / 8U;
  const std::size_t glyph_bytes = columns * height;
  const std::size_t face_at = kBits + 224 * glyph_bytes;
  const std::size_t size = face_at + spec.face.face_name.size();
  std::vector<std::uint8_t> r(size, 0);
  // Writes at a fixed offset into a zeroed buffer, so header fields not set below stay zero.
  const auto w16 = [&](std::size_t at, std::uint32_t v) {
    r[at] = static_cast<std::uint8_t>(v);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto w32 = [&](std::size_t at, std::uint32_t v) {
    w16(at, v & 0xFFFFU);
    w16(at + 2, v >> 16);
  };
  w16(0x00, spec.version);
  w32(0x02, static_cast<std::uint32_t>(size));
  w16(0x42, 0);
  w16(0x44, spec.face.points);
  w16(0x46, 96);
  w16(0x48, 96);
  w16(0x4A, static_cast<std::uint32_t>(spec.face.ascent));
  w16(0x4C, spec.face.internal_leading);
  w16(0x4E, 0);
  w16(0x53, spec.face.weight);
  r[0x55] = 0;
  w16(0x56, 0);
  w16(0x58, static_cast<std::uint32_t>(height));
  r[0x5A] = 0x21;
  w16(0x5B, spec.face.avg_width);
  w16(0x5D, static_cast<std::uint32_t>(spec.face.max_width));
  // First and last character, 0x20 to 0xFF: the 224 glyphs of the loop below.
  r[0x5F] = 0x20;
  r[0x60] = 0xFF;
  r[0x61] = spec.default_char;
  r[0x62] = 0;
  w32(0x69, static_cast<std::uint32_t>(face_at));
  w32(0x71, static_cast<std::uint32_t>(kBits));
  w32(0x76, 0x12);
  for (std::size_t i = 0; i < 224; ++i) {
    const std::size_t entry = 148 + 6 * i;
    // An unset option equals no index, so every glyph then keeps the common width.
    const std::uint16_t width = spec.zero_width_glyph == i ? 0 : spec.glyph_width;
    w16(entry, width);
    w32(entry + 2, static_cast<std::uint32_t>(kBits + i * glyph_bytes));
    for (std::size_t b = 0; b < glyph_bytes; ++b)
      r[kBits + i * glyph_bytes + b] = static_cast<std::uint8_t>(0x80U >> (i % 8));
  }
  for (std::size_t i = 0; i < spec.face.face_name.size(); ++i)
    r[face_at + i] = static_cast<std::uint8_t>(spec.face.face_name[i]);
  return r;
}

struct NeResource {
  std::uint16_t type = kNeFontResourceType;
  std::vector<std::uint8_t> data;
};

// An NE executable holding the resources, one type entry per resource, aligned to 2^shift bytes.
inline std::vector<std::uint8_t> build_fon(const std::vector<NeResource>& resources, std::uint16_t shift = 4,
                                           std::size_t extra_type_entries = 0) {
  constexpr std::size_t kNe = 0x80;
  std::vector<std::uint8_t> out(kNe, 0);
  out[0] = 'M';
  out[1] = 'Z';
  // The DOS header's pointer to the NE header; 0x80 fits in its lowest byte and the others stay
  // zero.
  out[0x3C] = static_cast<std::uint8_t>(kNe);
  std::vector<std::uint8_t> ne(0x40, 0);
  ne[0] = 'N';
  ne[1] = 'E';
  ne[0x24] = 0x40;  // the resource table follows the header
  std::vector<std::uint8_t> table;
  put16le(table, shift);
  // The shift takes 2 bytes, each type 8 plus 12 for its one resource, and the end mark 2. One
  // resource makes 24, so data could start at 128 + 64 + 24 = 216, which a shift of 4 rounds up to
  // 224.
  const std::size_t table_size = 2 + (resources.size() + extra_type_entries) * (8 + 12) + 2;
  std::size_t data_at = kNe + ne.size() + table_size;
  const std::size_t unit = std::size_t{1} << shift;
  data_at = (data_at + unit - 1) / unit * unit;
  // Offsets are settled before the table is written, because its entries refer to them.
  std::vector<std::size_t> offsets;
  for (const NeResource& resource : resources) {
    offsets.push_back(data_at);
    data_at += (resource.data.size() + unit - 1) / unit * unit;
  }
  for (std::size_t i = 0; i < resources.size(); ++i) {
    put16le(table, resources[i].type);
    put16le(table, 1);
    put32le(table, 0);
    // Positions and lengths are stored in units of 2^shift: 224 becomes 14, and 100 bytes round up
    // to 7 units.
    put16le(table, static_cast<std::uint32_t>(offsets[i] >> shift));
    put16le(table, static_cast<std::uint32_t>((resources[i].data.size() + unit - 1) >> shift));
    put16le(table, 0x30);
    // The high bit marks a numeric id, so the resources are numbered from 0 here: 0x8001 is id 1.
    put16le(table, static_cast<std::uint32_t>(0x8001 + i));
    put32le(table, 0);
  }
  for (std::size_t i = 0; i < extra_type_entries; ++i) {
    put16le(table, 0x8007);  // font directories, with one empty resource
    put16le(table, 1);
    put32le(table, 0);
    for (int k = 0; k < 6; ++k) put16le(table, 0);
  }
  // A type of zero ends the resource table.
  put16le(table, 0);
  out.insert(out.end(), ne.begin(), ne.end());
  out.insert(out.end(), table.begin(), table.end());
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // Fills the gap up to the aligned offset with zeros, so the data lands where the table says.
    out.resize(offsets[i], 0);
    out.insert(out.end(), resources[i].data.begin(), resources[i].data.end());
  }
  // Pads the last resource too, so that its rounded-up length still lies within the file.
  out.resize(data_at, 0);
  return out;
}

// A bitmap face of our own, registered once: glyph i has width 3 + i % 4 and inks the pixels whose
// (row + column + i) % 3 is 0. Returns its registry index.
inline std::size_t patterned_bitmap_face() {
  // The first call builds and registers the face; later calls return the stored index without
  // registering again.
  static const std::size_t index = [] {
    BitmapFace face;
    face.pixel_height = 9;
    face.ascent = 7;
    face.default_char = 0x1F;
    for (std::size_t i = 0; i < kBitmapGlyphCount; ++i) {
      // Widths cycle through 3, 4, 5 and 6, and the pixels follow row by row, one byte each.
      BitmapGlyph glyph{3 + i % 4, {}};
      for (std::size_t row = 0; row < face.pixel_height; ++row) {
        for (std::size_t column = 0; column < glyph.width; ++column)
          glyph.pixels.push_back((row + column + i) % 3 == 0 ? 1 : 0);
      }
      face.glyphs.push_back(std::move(glyph));
    }
    return *register_bitmap_face(std::move(face));
  }();
  return index;
}

}  // namespace zk::ui::testing
