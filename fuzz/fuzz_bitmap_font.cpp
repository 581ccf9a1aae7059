// Windows bitmap font files on arbitrary bytes: the reader refuses them or gives a face that is a
// valid bitmap face for the face description (224 glyphs of its height, none wider than its maximum, a
// default glyph among them) and keeps the whole file as its identity.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/ui/bitmap_font.h"
#include "zk/ui/bitmap_font_file.h"

namespace {

using namespace zk::ui;

// Stores the low byte first and drops bits above the sixteenth, so 0x0300 becomes 00 03. Nothing
// checks the bounds: at + 1 must lie inside the vector.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v & 0xFFFFU);
  put16(out, at + 2, v >> 16);
}

// A FONT resource that matches the face description exactly, every glyph `width` pixels wide.
std::vector<std::uint8_t> font_resource(const BitmapFaceSpec& spec, std::uint16_t width) {
  // The glyph table starts at 148 and takes 6 bytes for each of 224 glyphs, ending at 1492, so
  // pixel data placed at 1600 can't overlap it.
  constexpr std::size_t kBits = 1'600;
  // Each row is rounded up to whole bytes: a width of 9 needs 2 bytes for a row, a width of 5
  // needs 1.
  const std::size_t glyph_bytes = (width + 7U) / 8U * spec.pixel_height;
  const std::size_t face_at = kBits + kBitmapGlyphCount * glyph_bytes;
  const std::size_t size = face_at + spec.face_name.size();
  std::vector<std::uint8_t> r(size, 0);
  put16(r, 0x00, 0x0300);
  put32(r, 0x02, static_cast<std::uint32_t>(size));
  put16(r, 0x44, spec.points);
  put16(r, 0x46, 96);
  put16(r, 0x48, 96);
  put16(r, 0x4A, static_cast<std::uint32_t>(spec.ascent));
  put16(r, 0x4C, spec.internal_leading);
  put16(r, 0x53, spec.weight);
  put16(r, 0x58, static_cast<std::uint32_t>(spec.pixel_height));
  r[0x5A] = 0x21;
  put16(r, 0x5B, spec.avg_width);
  put16(r, 0x5D, static_cast<std::uint32_t>(spec.max_width));
  // The first and last character codes, 0x20 and 0xFF, span 224 codes, matching the number of
  // table entries written below.
  r[0x5F] = 0x20;
  r[0x60] = 0xFF;
  r[0x61] = 0x1F;
  put32(r, 0x69, static_cast<std::uint32_t>(face_at));
  put32(r, 0x71, static_cast<std::uint32_t>(kBits));
  put32(r, 0x76, 0x12);
  for (std::size_t i = 0; i < kBitmapGlyphCount; ++i) {
    put16(r, 148 + 6 * i, width);
    // The offset counts from the start of the resource, so it stays right wherever fon() places
    // the resource in the file.
    put32(r, 148 + 6 * i + 2, static_cast<std::uint32_t>(kBits + i * glyph_bytes));
    // The pattern depends on the glyph and the byte, wrapping at 256, so neighbouring glyphs
    // differ. It also sets bits beyond the glyph's width in a row's last byte.
    for (std::size_t b = 0; b < glyph_bytes; ++b)
      r[kBits + i * glyph_bytes + b] = static_cast<std::uint8_t>(i * 7 + b);
  }
  for (std::size_t i = 0; i < spec.face_name.size(); ++i)
    r[face_at + i] = static_cast<std::uint8_t>(spec.face_name[i]);
  return r;
}

// An NE executable with one FONT resource per given resource, aligned to 16 bytes.
std::vector<std::uint8_t> fon(const std::vector<std::vector<std::uint8_t>>& resources) {
  constexpr std::size_t kNe = 0x80;
  constexpr std::size_t kTable = kNe + 0x40;
  // The table is a 2-byte shift, then 20 bytes for each resource (an 8-byte type header and one
  // 12-byte entry), then a 2-byte zero that ends it.
  const std::size_t table_size = 2 + resources.size() * 20 + 2;
  // Rounds up to the next multiple of 16. With two resources the table ends at 192 + 44 = 236, so
  // the data starts at 240.
  std::size_t data_at = (kTable + table_size + 15) / 16 * 16;
  std::vector<std::uint8_t> out(data_at, 0);
  out[0] = 'M';
  out[1] = 'Z';
  out[0x3C] = kNe;
  out[kNe] = 'N';
  out[kNe + 1] = 'E';
  // This offset is relative to the NE header, not to the file, and must agree with kTable.
  out[kNe + 0x24] = 0x40;
  // A shift of 4 makes the offsets and lengths in the entries count units of 16 bytes: data at 240
  // is stored as 15.
  put16(out, kTable, 4);
  std::size_t entry = kTable + 2;
  for (const std::vector<std::uint8_t>& resource : resources) {
    put16(out, entry, kNeFontResourceType);
    put16(out, entry + 2, 1);
    put16(out, entry + 8, static_cast<std::uint32_t>(data_at >> 4));
    put16(out, entry + 10, static_cast<std::uint32_t>((resource.size() + 15) >> 4));
    entry += 20;
    // Must advance by the same padded size that the second loop appends, or later entries would
    // point at the wrong bytes.
    data_at += (resource.size() + 15) / 16 * 16;
  }
  for (const std::vector<std::uint8_t>& resource : resources) {
    out.insert(out.end(), resource.begin(), resource.end());
    out.resize((out.size() + 15) / 16 * 16, 0);
  }
  return out;
}

void check(std::span<const std::uint8_t> input, const BitmapFaceSpec& spec) {
  const std::optional<BitmapFace> face = parse_bitmap_font_file(input, spec);
  if (!face) return;
  // An MZ header takes 64 bytes, the last four being the offset of the NE header at 0x3C, so
  // nothing shorter can be accepted.
  require(input.size() >= 64);
  require(bitmap_face_is_valid(*face));
  require(face->pixel_height == spec.pixel_height && face->ascent == spec.ascent);
  require(face->bytes.size() == input.size() &&
          std::equal(face->bytes.begin(), face->bytes.end(), input.begin()));
  for (const BitmapGlyph& glyph : face->glyphs) {
    require(glyph.width >= 1 && glyph.width <= spec.max_width);
    // The face holds one byte for a pixel, 0 or 1, unlike the packed bits in the file.
    for (const std::uint8_t pixel : glyph.pixels) require(pixel <= 1);
  }
  // Every character draws with a glyph of the face.
  for (const char32_t c : {U'A', U'\u20AC', U'\u4E00', U'\n'})
    require(bitmap_glyph_index(*face, c) < kBitmapGlyphCount);
}

}  // namespace

// Both descriptions are tried on the same bytes, so a file made for one face also meets the
// description it was not made for.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  check(input, kSystemBitmapSpec);
  check(input, kMsSansSerifBitmapSpec);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  // The widths 9 and 5 give seeds with two bytes and with one byte in a glyph row.
  const std::vector<std::uint8_t> system = font_resource(kSystemBitmapSpec, 9);
  const std::vector<std::uint8_t> sans = font_resource(kMsSansSerifBitmapSpec, 5);
  std::vector<std::uint8_t> both = fon({system, sans});
  std::vector<std::uint8_t> truncated = both;
  truncated.resize(truncated.size() / 2);
  // The pair of equal resources offers two candidates for a single description, while the mixed
  // pair offers one match beside a face that differs.
  return {fon({system}), fon({sans}), both, fon({system, system}), truncated, {'M', 'Z'}};
}
