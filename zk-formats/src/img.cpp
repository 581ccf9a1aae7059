// The IMG record parse, its whole-file form, the row and pixel accessors and the error texts.
#include "zk/formats/img.h"

#include <algorithm>

#include <fmt/format.h>
#include "zk/base/try.h"
#include "zk/formats/byte_reader.h"

namespace zk::formats {
namespace {

using ImgKind = ImgError::Kind;

// Eight-bit rows take one byte per pixel; one-bit rows are rounded up to whole bytes, so a width
// of 9 gives (9 + 7) / 8 = 2 bytes.
[[nodiscard]] std::uint64_t row_bytes_for(std::uint16_t width, bool eight_bits) noexcept {
  return eight_bits ? width : (static_cast<std::uint64_t>(width) + 7) / 8;
}

// The invariants a parsed record holds; records built by hand may break them, so the accessors ask.
[[nodiscard]] bool invariants_hold(const ImgRecord& record) noexcept {
  if (record.name.size() > kMaxImgNameBytes) return false;
  if (std::find(record.name.begin(), record.name.end(), 0) != record.name.end()) return false;
  const std::uint16_t bits = record.eight_bits ? 8 : 1;
  // depth_field repeats what eight_bits and palette already say, so the three must agree: an
  // eight-bit record with a palette needs exactly 8 | kImgPaletteFlag here.
  const std::uint16_t expected_depth =
      static_cast<std::uint16_t>(bits | (record.palette.has_value() ? kImgPaletteFlag : 0));
  if (record.depth_field != expected_depth) return false;
  std::uint64_t palette_bytes = 0;
  if (record.palette) {
    if (record.palette_count > kMaxImgPaletteCount) return false;
    // The palette view holds only the three-byte entries. The two bytes of the stored count are
    // added after the size comparison because they matter only for the record total.
    palette_bytes = 3ull * record.palette_count;
    if (record.palette->size() != palette_bytes) return false;
    palette_bytes += 2;
  }
  if (record.width == 0 || record.height == 0) return false;
  // row_bytes is tied to the width before it is multiplied by the height, so a hand-made row size
  // cannot distort the product below.
  if (record.row_bytes != row_bytes_for(record.width, record.eight_bits)) return false;
  if (record.pixels.size() != record.row_bytes * record.height) return false;
  // The 15 covers the fixed fields: signature 4, declared length 4, the NUL after the name 1,
  // depth 2, width 2 and height 2. An eight-bit 4 by 2 record with a three-byte name and no
  // palette comes to 0 + 3 + 8 + 15 = 26.
  const std::uint64_t total = palette_bytes + record.name.size() + record.pixels.size() + 15;
  return total <= kMaxImgRecordBytes;
}

}  // namespace

std::string ImgError::debug_string() const {
  switch (kind) {
    case ImgKind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case ImgKind::WrongSignature:
      return "WrongSignature";
    case ImgKind::InvalidDeclaredLength:
      return fmt::format("InvalidDeclaredLength({})", value);
    case ImgKind::RecordTooLarge:
      return fmt::format("RecordTooLarge({})", value);
    case ImgKind::UnterminatedOrExcessiveName:
      return "UnterminatedOrExcessiveName";
    case ImgKind::UnsupportedDepthField:
      return fmt::format("UnsupportedDepthField({})", value);
    case ImgKind::ExcessivePaletteCount:
      return fmt::format("ExcessivePaletteCount({})", value);
    case ImgKind::ZeroDimension:
      return "ZeroDimension";
    case ImgKind::ArithmeticOverflow:
      return "ArithmeticOverflow";
    case ImgKind::LengthMismatch:
      return fmt::format("LengthMismatch {{ declared: {}, expected: {} }}", declared, expected);
    case ImgKind::TrailingBytes:
      return fmt::format("TrailingBytes({})", value);
  }
  return "Unknown";
}

std::string ImgError::message() const {
  return "invalid or unsupported IMG record: " + debug_string();
}

// Parses the one record at the front of bytes and returns whatever follows it as trailing. The
// pixels are a view into the input, so the buffer has to outlive the record.
std::expected<ImgParse, ImgError> parse_img_record(base::Bytes bytes) noexcept {
  const std::uint64_t length = bytes.size();
  if (length < 4) return std::unexpected(ImgError::from({0, 4, length}));
  if (!std::equal(std::begin(kImgSignature), std::end(kImgSignature), bytes.begin())) {
    return std::unexpected(ImgError::of(ImgKind::WrongSignature));
  }
  // The three numbers are the field's offset, the bytes it needs and the bytes left, so a six-byte
  // input reports {4, 4, 2}.
  if (length < 8) return std::unexpected(ImgError::from({4, 4, length - 4}));
  const std::uint32_t declared = base::read_u32_le(bytes, 4);
  // Bounding the declared length before comparing it with the input means an absurd value is
  // reported as too large, not as truncation.
  if (declared > kMaxImgRecordBytes) return std::unexpected(ImgError::of(ImgKind::RecordTooLarge, declared));
  if (declared < kMinImgDeclaredLength)
    return std::unexpected(ImgError::of(ImgKind::InvalidDeclaredLength, declared));
  // The shortfall is counted from the end of the eight header bytes: a declared 40 with 30 bytes
  // present gives {8, 32, 22}.
  if (length < declared) return std::unexpected(ImgError::from({8, declared - 8ull, length - 8}));

  // Later reads see only the declared window, so a field that runs past it fails even when bytes
  // holds more data behind the record.
  const base::Bytes record_bytes = bytes.first(declared);
  const auto name_length = find_record_name_end(record_bytes, kMaxImgNameBytes);
  if (!name_length) return std::unexpected(ImgError::of(ImgKind::UnterminatedOrExcessiveName));

  base::ByteReader cursor(record_bytes);
  ImgRecord record;
  // The header bytes and the name were bounded above, so these takes cannot fail.
  (void)cursor.take(8);
  record.name = *cursor.take(*name_length);
  (void)cursor.take(1);

  const auto depth = ZK_TRY_WITH(cursor.read_u16_le(), ImgError::from);
  record.depth_field = depth;
  // With the palette flag cleared, what remains must be exactly 1 or 8. The error carries the
  // whole field, flag included.
  const std::uint16_t bits = static_cast<std::uint16_t>(depth & ~kImgPaletteFlag);
  if (bits != 1 && bits != 8) return std::unexpected(ImgError::of(ImgKind::UnsupportedDepthField, depth));
  record.eight_bits = bits == 8;

  if ((depth & kImgPaletteFlag) != 0) {
    const auto count = ZK_TRY_WITH(cursor.read_u16_le(), ImgError::from);
    // The count is bounded before its bytes are taken. Zero is accepted, and palette is still set
    // then, which invariants_hold needs in order to match the flag kept in depth_field.
    if (count > kMaxImgPaletteCount)
      return std::unexpected(ImgError::of(ImgKind::ExcessivePaletteCount, count));
    const auto palette = ZK_TRY_WITH(cursor.take(3u * count), ImgError::from);
    record.palette_count = count;
    record.palette = palette;
  }

  const auto width = ZK_TRY_WITH(cursor.read_u16_le(), ImgError::from);
  const auto height = ZK_TRY_WITH(cursor.read_u16_le(), ImgError::from);
  if (width == 0 || height == 0) return std::unexpected(ImgError::of(ImgKind::ZeroDimension));
  record.width = width;
  record.height = height;
  record.row_bytes = row_bytes_for(width, record.eight_bits);

  std::uint64_t pixel_bytes = 0;
  std::uint64_t end = 0;
  if (__builtin_mul_overflow(record.row_bytes, static_cast<std::uint64_t>(height), &pixel_bytes) ||
      __builtin_add_overflow(static_cast<std::uint64_t>(cursor.position()), pixel_bytes, &end)) {
    return std::unexpected(ImgError::of(ImgKind::ArithmeticOverflow));
  }
  if (end > kMaxImgRecordBytes) return std::unexpected(ImgError::of(ImgKind::RecordTooLarge, end));
  // The computed end must land exactly on the declared length, so neither slack nor overlap is
  // tolerated. This is also why the take below can be dereferenced unchecked: the window then has
  // exactly pixel_bytes left. In the 26-byte example the cursor stands at 8 + 3 + 1 + 2 + 4 = 18,
  // and 8 pixel bytes follow.
  if (end != declared) return std::unexpected(ImgError::length_mismatch(declared, end));
  record.pixels = *cursor.take(static_cast<std::size_t>(pixel_bytes));
  return ImgParse{record, bytes.subspan(declared)};
}

// Accepts a buffer only when one record fills it. Size is tested before parsing, so an oversized
// buffer reports RecordTooLarge whatever its contents are.
std::expected<ImgRecord, ImgError> read_img_exact(base::Bytes bytes) noexcept {
  if (bytes.size() > kMaxImgRecordBytes)
    return std::unexpected(ImgError::of(ImgKind::RecordTooLarge, bytes.size()));
  const ImgParse parsed = ZK_TRY(parse_img_record(bytes));
  if (!parsed.trailing.empty()) {
    return std::unexpected(ImgError::of(ImgKind::TrailingBytes, parsed.trailing.size()));
  }
  return parsed.record;
}

// Checks the whole record again on each call, including a scan of the name, because the slice
// below trusts width, height and pixel size to agree. Loops over pixels pay that cost per call if
// they go through img_pixel_at or img_bit_at.
std::optional<base::Bytes> img_row_bytes(const ImgRecord& record, std::size_t row) noexcept {
  if (!invariants_hold(record) || row >= record.height) return std::nullopt;
  const auto row_bytes = static_cast<std::size_t>(record.row_bytes);
  return record.pixels.subspan(row * row_bytes, row_bytes);
}

// An empty result covers a one-bit record, a position out of range and a broken record alike; the
// caller cannot tell them apart.
std::optional<std::uint8_t> img_pixel_at(const ImgRecord& record, std::size_t x, std::size_t row) noexcept {
  if (!record.eight_bits || x >= record.width) return std::nullopt;
  const auto bytes = img_row_bytes(record, row);
  if (!bytes) return std::nullopt;
  return (*bytes)[x];
}

std::optional<std::uint8_t> img_bit_at(const ImgRecord& record, std::size_t x, std::size_t row) noexcept {
  if (record.eight_bits || x >= record.width) return std::nullopt;
  const auto bytes = img_row_bytes(record, row);
  if (!bytes) return std::nullopt;
  // Pixels are packed lowest bit first: x = 10 reads bit 2 of byte 1. The padding bits of the last
  // byte cannot be reached because x was checked against the width.
  return static_cast<std::uint8_t>(((*bytes)[x / 8] >> (x % 8)) & 1);
}

}  // namespace zk::formats
