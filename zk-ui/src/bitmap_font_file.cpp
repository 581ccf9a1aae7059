/*
 * Extracts a bitmap face from a 16-bit Windows font file, an MZ executable whose NE header leads
 * to a resource table. load_bitmap_face_file reads the file under a size limit, has
 * parse_bitmap_font_file walk the table and registers the result. match_font_resource accepts a
 * FONT resource only if its header agrees with the wanted spec. Failure is an empty optional that
 * carries no reason. load_bitmap_face takes no path and asks the installed frontend faces instead.
 */
#include "zk/ui/bitmap_font_file.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "zk/base/bytes.h"
#include "zk/ui/frontend_faces.h"

namespace zk::ui {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The 4-byte field at 0x3C ends at byte 64, so a file of this size can be asked for it.
constexpr std::size_t kMinExecutableBytes = 64;
constexpr std::size_t kNewHeaderOffsetField = 0x3C;
constexpr std::size_t kResourceTableField = 0x24;
// A 16-bit value shifted by at most 16 stays below 2^32, well within the 64-bit offsets and
// lengths.
constexpr std::uint16_t kMaxAlignmentShift = 16;
constexpr std::size_t kTypeEntryBytes = 8;
constexpr std::size_t kResourceEntryBytes = 12;

// The fixed header of a Windows 3.0 FONT resource, by field offset.
constexpr std::size_t kMinFontResourceBytes = 148;
constexpr std::uint16_t kFontVersion = 0x0300;
constexpr std::uint32_t kMinFontHeaderBytes = 0x44;
// The end of the 4-byte flags field at 0x76.
constexpr std::uint32_t kFlagsHeaderBytes = 0x7A;
constexpr std::uint16_t kDotsPerInch = 96;
constexpr std::uint8_t kVariablePitchSwiss = 0x21;
// Equals 148 + 225 * 6, which leaves room for a table entry for each of the 224 codes 0x20 to 0xFF
// and one more.
constexpr std::uint32_t kMinBitsOffset = 1'498;
constexpr std::uint32_t kFontFlags = 0x12;  // variable pitch, 1-bit colour
constexpr std::size_t kCharTableOffset = 148;
constexpr std::size_t kCharEntryBytes = 6;

// Reads within the first `limit` bytes of a span, remembering whether any read fell outside.
class FieldReader {
 public:
  FieldReader(Bytes bytes, std::size_t limit) : bytes_(bytes), limit_(std::min(limit, bytes.size())) {}
  [[nodiscard]] bool ok() const { return ok_; }
  std::uint8_t u8(std::size_t offset) {
    if (!fits(offset, 1)) return 0;
    return bytes_[offset];
  }
  std::uint16_t u16(std::size_t offset) {
    if (!fits(offset, 2)) return 0;
    return base::read_u16_le(bytes_, offset);
  }
  std::uint32_t u32(std::size_t offset) {
    if (!fits(offset, 4)) return 0;
    return base::read_u32_le(bytes_, offset);
  }
  // The failure sticks: after one misfit, later reads return 0 and ok() stays false, so a caller
  // can read several fields and ask once. Comparing offset first keeps limit_ - offset from
  // wrapping.
  [[nodiscard]] bool fits(std::size_t offset, std::size_t count) {
    if (offset > limit_ || count > limit_ - offset) ok_ = false;
    return ok_;
  }

 private:
  Bytes bytes_;
  std::size_t limit_;
  bool ok_ = true;
};

std::optional<BitmapFace> match_font_resource(Bytes resource, const BitmapFaceSpec& spec) {
  if (resource.size() < kMinFontResourceBytes) return std::nullopt;
  FieldReader whole(resource, resource.size());
  if (whole.u16(0x00) != kFontVersion) return std::nullopt;
  const std::uint32_t header_size = whole.u32(0x02);
  // The size is the resource's own claim, so it is held against the real length before it limits
  // the reader below.
  if (header_size < kMinFontHeaderBytes || header_size > resource.size()) return std::nullopt;
  // Every field lies within the header's own size.
  FieldReader f(resource, header_size);
  const bool fields_match = f.u16(0x42) == 0 && f.u16(0x44) == spec.points && f.u16(0x46) == kDotsPerInch &&
                            f.u16(0x48) == kDotsPerInch && f.u16(0x4A) == spec.ascent &&
                            f.u16(0x4C) == spec.internal_leading && f.u16(0x4E) == 0 && f.u8(0x50) == 0 &&
                            f.u8(0x51) == 0 && f.u8(0x52) == 0 && f.u16(0x53) == spec.weight &&
                            f.u8(0x55) == 0 && f.u16(0x56) == 0 && f.u16(0x58) == spec.pixel_height &&
                            f.u8(0x5A) == kVariablePitchSwiss && f.u16(0x5B) == spec.avg_width &&
                            f.u16(0x5D) == spec.max_width && f.u8(0x5F) == 0x20 && f.u8(0x60) == 0xFF &&
                            f.u8(0x61) < kBitmapGlyphCount && f.u8(0x62) <= kBitmapGlyphCount - 1;
  // A read past the header yields 0, which can satisfy a comparison with 0, so ok() has to be
  // asked too.
  if (!fields_match || !f.ok()) return std::nullopt;
  const std::uint32_t face_offset = f.u32(0x69);
  // Once this range fits the header it also fits the resource, which the loop then indexes
  // directly.
  if (!f.ok() || !f.fits(face_offset, spec.face_name.size())) return std::nullopt;
  for (std::size_t i = 0; i < spec.face_name.size(); ++i) {
    if (resource[face_offset + i] != static_cast<std::uint8_t>(spec.face_name[i])) return std::nullopt;
  }
  const std::uint32_t bits_offset = f.u32(0x71);
  if (!f.ok() || bits_offset < kMinBitsOffset || bits_offset > header_size) return std::nullopt;
  if (header_size < kFlagsHeaderBytes || f.u32(0x76) != kFontFlags || !f.ok()) return std::nullopt;

  BitmapFace face;
  face.default_char = f.u8(0x61);
  face.pixel_height = static_cast<std::size_t>(spec.pixel_height);
  face.ascent = static_cast<std::size_t>(spec.ascent);
  face.glyphs.resize(kBitmapGlyphCount);
  const std::size_t height = face.pixel_height;
  for (std::size_t i = 0; i < kBitmapGlyphCount; ++i) {
    const std::size_t entry = kCharTableOffset + i * kCharEntryBytes;
    const std::uint16_t width = f.u16(entry);
    const std::uint32_t offset = f.u32(entry + 2);
    // An offset below bits_offset would take header or table bytes for pixels.
    if (!f.ok() || width == 0 || width > spec.max_width || offset < bits_offset) return std::nullopt;
    // Rounds up to whole bytes: a width of 9 needs 2.
    const std::size_t columns = (std::size_t{width} + 7) / 8;
    if (!f.fits(offset, columns * height)) return std::nullopt;
    BitmapGlyph& glyph = face.glyphs[i];
    glyph.width = width;
    glyph.pixels.assign(std::size_t{width} * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < width; ++x) {
        // Bits lie in byte-wide columns, each stored over the full height, with the leftmost pixel
        // in the highest bit. For height 13, x = 9 and y = 2, the byte is offset + 13 + 2 and the
        // shift is 6.
        const std::uint8_t bits = resource[offset + (x / 8) * height + y];
        glyph.pixels[y * width + x] = static_cast<std::uint8_t>((bits >> (7 - x % 8)) & 1U);
      }
    }
  }
  return face;
}

}  // namespace

std::optional<BitmapFace> parse_bitmap_font_file(Bytes file, const BitmapFaceSpec& spec) {
  if (file.size() < kMinExecutableBytes || file[0] != 'M' || file[1] != 'Z') return std::nullopt;
  // Widened to 64 bits so that the sums below cannot wrap.
  const std::uint64_t header = base::read_u32_le(file, kNewHeaderOffsetField);
  if (header + 2 > file.size() || file[header] != 'N' || file[header + 1] != 'E') return std::nullopt;
  if (header + kResourceTableField + 2 > file.size()) return std::nullopt;
  // The stored table offset counts from the NE header, not from the start of the file.
  const std::uint64_t table = header + base::read_u16_le(file, header + kResourceTableField);
  if (table + 2 > file.size()) return std::nullopt;
  const std::uint16_t shift = base::read_u16_le(file, table);
  if (shift > kMaxAlignmentShift) return std::nullopt;

  std::uint64_t position = table + 2;
  std::size_t resources = 0;
  std::optional<BitmapFace> match;
  std::size_t matches = 0;
  bool ended = false;
  for (std::size_t type = 0; type < kMaxNeTypeEntries; ++type) {
    if (position + 2 > file.size()) return std::nullopt;
    const std::uint16_t type_id = base::read_u16_le(file, position);
    // Type id 0 closes the table. If it does not turn up within kMaxNeTypeEntries entries, ended
    // stays false and the file is refused.
    if (type_id == 0) {
      ended = true;
      break;
    }
    if (position + kTypeEntryBytes > file.size()) return std::nullopt;
    const std::uint16_t count = base::read_u16_le(file, position + 2);
    position += kTypeEntryBytes;
    // Summed over all types, so the limit bounds the work for the whole table.
    resources += count;
    if (resources > kMaxNeResources) return std::nullopt;
    for (std::size_t r = 0; r < count; ++r) {
      if (position + kResourceEntryBytes > file.size()) return std::nullopt;
      // Offsets and lengths are in units of 1 << shift: with shift 4, a stored 0x20 means byte
      // 512.
      const std::uint64_t offset = std::uint64_t{base::read_u16_le(file, position)} << shift;
      const std::uint64_t length = std::uint64_t{base::read_u16_le(file, position + 2)} << shift;
      position += kResourceEntryBytes;
      // Comes before the type test, so a bad range in a resource of another type refuses the file
      // as well.
      if (offset > file.size() || length > file.size() - offset) return std::nullopt;
      if (type_id != kNeFontResourceType) continue;
      std::optional<BitmapFace> face = match_font_resource(
          file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)), spec);
      if (!face) continue;
      if (++matches > 1) return std::nullopt;  // ambiguous
      match = std::move(face);
    }
  }
  if (!ended || !match) return std::nullopt;
  // The whole file is kept because registration recognises a repeated face by these bytes.
  match->bytes.assign(file.begin(), file.end());
  return match;
}

std::optional<std::vector<std::uint8_t>> read_bitmap_font_file(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a symbolic link is refused even when it points to a
  // regular file.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxBitmapFontFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte past the limit at most, refused when it arrives: the file may grow after the check.
  std::vector<std::uint8_t> bytes(kMaxBitmapFontFileBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the eof and fail bits, the normal case here, so only bad
  // counts as an error and gcount gives the length.
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxBitmapFontFileBytes) return std::nullopt;
  return bytes;
}

// Loading an unchanged file again with the same spec returns the index it already has.
std::optional<std::size_t> load_bitmap_face_file(const std::filesystem::path& path,
                                                 const BitmapFaceSpec& spec) {
  const std::optional<std::vector<std::uint8_t>> bytes = read_bitmap_font_file(path);
  if (!bytes) return std::nullopt;
  std::optional<BitmapFace> face = parse_bitmap_font_file(*bytes, spec);
  if (!face) return std::nullopt;
  return register_bitmap_face(std::move(*face));
}

std::optional<std::size_t> load_bitmap_face(const BitmapFaceSpec& spec) {
  return installed_frontend_faces().bitmap_face(spec);
}

}  // namespace zk::ui
