// Level payloads, legacy terrain maps, run-length thumbnails and monochrome BMP files. Every reader
// borrows its input, checks each field before it is used and allocates nothing.
#include "zk/formats/legacy_terrain.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"

namespace zk::formats {
namespace {

using TerrainKind = LegacyTerrainError::Kind;

// Returns the unexpected wrapper itself, so functions with different result types can return it
// directly. The byte is printed only for the mode and mask flag kinds.
std::unexpected<LegacyTerrainError> terrain_fail(TerrainKind kind, std::uint8_t byte = 0) {
  return std::unexpected(LegacyTerrainError::of(kind, byte));
}
std::unexpected<LegacyTerrainError> terrain_fail(const base::Truncated& truncated) {
  return std::unexpected(LegacyTerrainError::from(truncated));
}

// Reads a length-prefixed name; the length byte 255 is refused before its bytes are looked at.
std::expected<base::Bytes, LegacyTerrainError> read_name(base::ByteReader& reader) {
  const auto length = ZK_TRY_WITH(reader.read_u8(), LegacyTerrainError::from);
  if (length > kMaxLevelNameBytes) return terrain_fail(TerrainKind::UnsupportedStringLength);
  // A length of zero passes the bound and asks for no bytes, so empty names are allowed.
  const auto name = ZK_TRY_WITH(reader.take(length), LegacyTerrainError::from);
  return name;
}

// Checks a thumbnail block: its two length words and every run of its stream.
std::expected<RleThumbnail, LegacyTerrainError> check_thumbnail(base::Bytes block) {
  // The two length words are tested separately so that the error points at the one that is
  // missing: a six-byte block reports {4, 4, 2}.
  if (block.size() < 4) return terrain_fail(base::Truncated{0, 4, block.size()});
  if (block.size() < 8) return terrain_fail(base::Truncated{4, 4, block.size() - 4});
  // Held in 64 bits so that adding 8 below cannot wrap, even for a stored 0xFFFFFFFF.
  const std::uint64_t stream_length = base::read_u32_le(block, 0);
  const std::uint32_t decoded = base::read_u32_le(block, 4);
  if (decoded != kThumbnailBytes || stream_length + 8 != block.size())
    return terrain_fail(TerrainKind::ThumbnailLength);
  const base::Bytes runs = block.subspan(8);
  std::size_t position = 0;
  std::size_t total = 0;
  while (position < runs.size()) {
    const std::uint8_t control = runs[position];
    // The low seven bits are the run length and the top bit picks its form. 0x85 0x20 stands for
    // five bytes of 0x20, while 0x03 is followed by three literal bytes.
    const std::size_t count = control & 0x7Fu;
    // A run may not be empty or cross the end of the image: with 1100 of the 1160 bytes produced,
    // a count of 61 is refused. This is tested before the run's data is looked at.
    if (count == 0 || total + count > kThumbnailBytes) return terrain_fail(TerrainKind::InvalidRun);
    ++position;
    if ((control & 0x80u) != 0) {
      // Offsets in these errors count from the first run, not from the start of the block.
      if (position >= runs.size()) return terrain_fail(base::Truncated{runs.size(), 1, 0});
      ++position;
    } else {
      if (runs.size() - position < count)
        return terrain_fail(base::Truncated{position, count, runs.size() - position});
      position += count;
    }
    total += count;
  }
  // A stream that ends cleanly but yields too few bytes is reported as a length fault, since no
  // single run is wrong.
  if (total != kThumbnailBytes) return terrain_fail(TerrainKind::ThumbnailLength);
  // Keeps the whole block beside the runs; decode_rle_thumbnail works on the runs without the two
  // length words.
  return RleThumbnail{block, runs};
}

std::string_view kind_name(TerrainKind kind) {
  switch (kind) {
    case TerrainKind::Truncated:
      return "Truncated";
    case TerrainKind::Size:
      return "Size";
    case TerrainKind::UnsupportedStringLength:
      return "UnsupportedStringLength";
    case TerrainKind::UnsupportedMode:
      return "UnsupportedMode";
    case TerrainKind::UnsupportedMaskFlag:
      return "UnsupportedMaskFlag";
    case TerrainKind::UnsupportedDimensions:
      return "UnsupportedDimensions";
    case TerrainKind::ThumbnailLength:
      return "ThumbnailLength";
    case TerrainKind::InvalidRun:
      return "InvalidRun";
    case TerrainKind::TrailingBytes:
      return "TrailingBytes";
    case TerrainKind::StartHeader:
      return "StartHeader";
  }
  return "Unknown";
}

}  // namespace

std::string LegacyTerrainError::debug_string() const {
  switch (kind) {
    case TerrainKind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case TerrainKind::UnsupportedMode:
    case TerrainKind::UnsupportedMaskFlag:
      return fmt::format("{}({})", kind_name(kind), byte);
    case TerrainKind::UnsupportedDimensions:
      return fmt::format("UnsupportedDimensions {{ width: {}, height: {} }}", width, height);
    // Kinds without extra data print their bare name.
    default:
      return std::string(kind_name(kind));
  }
}

std::string LegacyTerrainError::message() const {
  return fmt::format("invalid or unsupported legacy terrain import: {}", debug_string());
}

// Reads one payload from the front of bytes and returns the rest. In order it holds two mode
// bytes, five 32-bit words, three names, a flag, two more names and a graphic whose form the flag
// selects.
std::expected<LevelPayloadParse, LegacyTerrainError> parse_level_payload(base::Bytes bytes) noexcept {
  // The reader never looks past the window; what lies beyond is only handed back.
  const base::Bytes window = bytes.first(std::min(bytes.size(), kMaxLevelPayloadBytes));
  if (window.empty()) return terrain_fail(base::Truncated{0, 1, 0});
  if (window.size() == 1) return terrain_fail(base::Truncated{1, 1, 0});
  LegacyTerrainRecord record;
  record.modes = {window[0], window[1]};
  // Modes run from 0 to 2. They are judged before the rest is read, so a bad mode is reported even
  // when the payload is also cut short.
  if (record.modes[0] > 2) return terrain_fail(TerrainKind::UnsupportedMode, record.modes[0]);
  if (record.modes[1] > 2) return terrain_fail(TerrainKind::UnsupportedMode, record.modes[1]);

  base::ByteReader reader(window);
  (void)reader.take(2);
  // The words are taken as one 20-byte slice to move the reader on, and decoded further down once
  // the names have been read.
  const auto words = ZK_TRY_WITH(reader.take(20), LegacyTerrainError::from);
  for (std::size_t i = 0; i < 3; ++i) record.names[i] = ZK_TRY(read_name(reader));
  // The flag sits between the third and fourth names but is judged only after the fifth, so a
  // truncated later name is reported ahead of a bad flag.
  const auto flag = ZK_TRY_WITH(reader.read_u8(), LegacyTerrainError::from);
  for (std::size_t i = 3; i < 5; ++i) record.names[i] = ZK_TRY(read_name(reader));
  for (std::size_t i = 0; i < 5; ++i) record.generator_words[i] = base::read_u32_le(words, 4 * i);

  if (flag > 1) return terrain_fail(TerrainKind::UnsupportedMaskFlag, flag);
  // A flag of 1 means a bit mask with its dimensions in front; 0 means a thumbnail block with its
  // byte length in front.
  if (flag == 1) {
    const auto width = ZK_TRY_WITH(reader.read_u16_le(), LegacyTerrainError::from);
    const auto height = ZK_TRY_WITH(reader.read_u16_le(), LegacyTerrainError::from);
    // Just one size is supported, which is why the mask bytes can be taken as a fixed amount. The
    // error hands back both stored dimensions.
    if (width != kEmbeddedMaskWidth || height != kEmbeddedMaskHeight) {
      LegacyTerrainError error = LegacyTerrainError::of(TerrainKind::UnsupportedDimensions);
      error.width = width;
      error.height = height;
      return std::unexpected(error);
    }
    const auto packed = ZK_TRY_WITH(reader.take(kEmbeddedMaskBytes), LegacyTerrainError::from);
    record.graphic = EmbeddedMask{width, height, packed};
  } else {
    const auto block_length = ZK_TRY_WITH(reader.read_u32_le(), LegacyTerrainError::from);
    // Bounded before the take, so an excessive length reports Size and not a truncation.
    if (block_length > kMaxThumbnailBlockBytes) return terrain_fail(TerrainKind::Size);
    const auto block = ZK_TRY_WITH(reader.take(block_length), LegacyTerrainError::from);
    // The block must be filled exactly: check_thumbnail refuses it if its inner stream length plus
    // 8 differs from the length taken here.
    record.graphic = SeededThumbnail{ZK_TRY(check_thumbnail(block))};
  }
  // The window and bytes start at the same byte, so the reader's position in one also marks the
  // end of the record in the other.
  return LevelPayloadParse{record, bytes.subspan(reader.position())};
}

// Requires the payload to fill the buffer. A buffer longer than kMaxLevelPayloadBytes therefore
// always fails, because the parse cannot consume more than its window.
std::expected<LegacyTerrainRecord, LegacyTerrainError> read_level_payload(base::Bytes bytes) noexcept {
  const LevelPayloadParse parsed = ZK_TRY(parse_level_payload(bytes));
  if (!parsed.rest.empty()) return terrain_fail(TerrainKind::TrailingBytes);
  return parsed.record;
}

// Reads a six-byte header, then a fixed number of level payloads placed back to back with nothing
// after them. One bad record fails the whole file.
std::expected<std::array<LegacyTerrainRecord, kLegacyTerrainRecords>, LegacyTerrainError>
parse_legacy_terrain(base::Bytes bytes) noexcept {
  // The limit is exclusive: a file of exactly kLegacyTerrainSizeLimit bytes is already refused.
  if (bytes.size() >= kLegacyTerrainSizeLimit) return terrain_fail(TerrainKind::Size);
  if (bytes.size() < 2) return terrain_fail(base::Truncated{0, 2, bytes.size()});
  if (base::read_u16_le(bytes, 0) != kLegacyTerrainSignature) return terrain_fail(TerrainKind::StartHeader);
  if (bytes.size() < 6) return terrain_fail(base::Truncated{2, 4, bytes.size() - 2});
  // The stored size counts the whole file, its six header bytes included. A mismatch in either
  // direction reports StartHeader, so a file cut short here does not show up as Truncated.
  if (base::read_u32_le(bytes, 2) != bytes.size()) return terrain_fail(TerrainKind::StartHeader);
  std::array<LegacyTerrainRecord, kLegacyTerrainRecords> records;
  base::Bytes rest = bytes.subspan(6);
  for (auto& record : records) {
    // Records carry no length of their own, so each one starts where the parse of the one before
    // it stopped, and they can only be read in order. Offsets in a truncation error count from
    // within the record, not from the start of the file.
    const LevelPayloadParse parsed = ZK_TRY(parse_level_payload(rest));
    record = parsed.record;
    rest = parsed.rest;
  }
  if (!rest.empty()) return terrain_fail(TerrainKind::TrailingBytes);
  return records;
}

// Expects the runs of an RleThumbnail that check_thumbnail accepted. The rules are tested again
// here, but as internal checks and not as returned errors, so unchecked input must not be passed
// in. Empty runs fail the final total check.
std::array<std::uint8_t, kThumbnailBytes> decode_rle_thumbnail(base::Bytes runs) noexcept {
  std::array<std::uint8_t, kThumbnailBytes> out{};
  std::size_t total = 0;
  std::size_t position = 0;
  while (position < runs.size()) {
    const std::uint8_t control = runs[position++];
    const std::size_t count = control & 0x7Fu;
    // Must come before the writes below, which place count bytes at total without a further bound.
    ZK_CHECK(count != 0 && total + count <= kThumbnailBytes,
             "validated thumbnail runs stay within 1160 bytes");
    if ((control & 0x80u) != 0) {
      ZK_CHECK(position < runs.size(), "validated thumbnail repeat run has its byte");
      // Writes one input byte count times: with total at 10, the pair 0x85 0x07 sets out[10] to
      // out[14] to 7.
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(total), count, runs[position++]);
    } else {
      ZK_CHECK(runs.size() - position >= count, "validated thumbnail literal run has its bytes");
      std::copy_n(runs.begin() + static_cast<std::ptrdiff_t>(position), count,
                  out.begin() + static_cast<std::ptrdiff_t>(total));
      position += count;
    }
    total += count;
  }
  ZK_CHECK(total == kThumbnailBytes, "validated thumbnail decodes to 1160 bytes");
  return out;
}

std::string MonoBmpError::debug_string() const {
  switch (kind) {
    case Kind::Size:
      return "Size";
    case Kind::Header:
      return "Header";
    case Kind::UnsupportedProfile:
      return "UnsupportedProfile";
    case Kind::Dimensions:
      return "Dimensions";
    case Kind::PixelBoundary:
      return "PixelBoundary";
  }
  return "Unknown";
}

std::string MonoBmpError::message() const {
  return fmt::format("invalid or unsupported mono BMP: {}", debug_string());
}

// Accepts only uncompressed one-bit images with a 40-byte info header whose pixel data ends the
// file. The palette and pixels returned are views into bytes.
std::expected<MonoBmp, MonoBmpError> parse_mono_bmp(base::Bytes bytes) noexcept {
  using BmpKind = MonoBmpError::Kind;
  const auto refuse = [](BmpKind kind) { return std::unexpected(MonoBmpError{kind}); };
  if (bytes.size() > kMaxMonoBmpBytes) return refuse(BmpKind::Size);
  // The minimum length is tested first because the reads that follow, here and below, use fixed
  // offsets without checks of their own. The stored file size must match the buffer exactly.
  if (bytes.size() < kMonoBmpHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M' ||
      base::read_u32_le(bytes, 2) != bytes.size() || base::read_u16_le(bytes, 6) != 0 ||
      base::read_u16_le(bytes, 8) != 0) {
    return refuse(BmpKind::Header);
  }
  const std::uint32_t pixel_offset = base::read_u32_le(bytes, 10);
  const std::uint32_t colours_used = base::read_u32_le(bytes, 46);
  const std::uint32_t important = base::read_u32_le(bytes, 50);
  // These fields are the info header size, planes, bits per pixel and compression. A colours-used
  // value of 0 is accepted beside 2 because in BMP it stands for the full palette, which is two
  // entries at one bit.
  if (base::read_u32_le(bytes, 14) != 40 || base::read_u16_le(bytes, 26) != 1 ||
      base::read_u16_le(bytes, 28) != 1 || base::read_u32_le(bytes, 30) != 0 ||
      (colours_used != 0 && colours_used != 2) || important > 2) {
    return refuse(BmpKind::UnsupportedProfile);
  }
  const auto width = static_cast<std::int32_t>(base::read_u32_le(bytes, 18));
  const auto height = static_cast<std::int32_t>(base::read_u32_le(bytes, 22));
  if (width < 1 || width > kMaxMonoBmpSide) return refuse(BmpKind::Dimensions);
  // A negative height marks rows stored from the top down. It is widened before the sign is
  // flipped because the smallest 32-bit value has no positive counterpart in 32 bits.
  const std::int64_t magnitude = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (magnitude == 0 || magnitude > kMaxMonoBmpSide) return refuse(BmpKind::Dimensions);

  // Rows are padded to whole 32-bit words: a width of 32 gives 4 bytes and a width of 33 gives 8.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) + 31) / 32) * 4;
  const std::uint64_t pixel_bytes = stride * static_cast<std::uint64_t>(magnitude);
  const std::uint32_t image_size = base::read_u32_le(bytes, 34);
  // Pixels may start later than the header's end, but they must finish exactly at the end of the
  // file. The stored image size may be 0; otherwise it has to equal the computed size.
  if (pixel_offset < kMonoBmpHeaderBytes || pixel_offset + pixel_bytes != bytes.size() ||
      (image_size != 0 && image_size != pixel_bytes)) {
    return refuse(BmpKind::PixelBoundary);
  }
  MonoBmp bmp;
  // Two four-byte entries follow the 14-byte file header and the 40-byte info header, hence offset
  // 54.
  bmp.palette = bytes.subspan(54, 8);
  bmp.pixels = bytes.subspan(pixel_offset, static_cast<std::size_t>(pixel_bytes));
  bmp.stride = static_cast<std::uint32_t>(stride);
  bmp.width = static_cast<std::uint32_t>(width);
  bmp.height = static_cast<std::uint32_t>(magnitude);
  // The stored height has lost its sign, so this flag is what tells a caller whether the first row
  // in pixels is the top or the bottom one.
  bmp.top_down = height < 0;
  return bmp;
}

}  // namespace zk::formats
