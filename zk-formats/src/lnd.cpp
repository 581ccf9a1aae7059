// The LND container parse, its whole-file form and the error texts.
#include "zk/formats/lnd.h"

#include <algorithm>

#include <fmt/format.h>
#include "zk/base/try.h"

namespace zk::formats {
namespace {

using LndKind = LndError::Kind;

}  // namespace

// Reads just the fields that belong to the current kind. InvalidDeclaredLength, RecordTooLarge and
// TrailingBytes share the one value field, so its meaning depends on kind. Doubled braces in the
// formats print as single ones.
std::string LndError::debug_string() const {
  switch (kind) {
    case LndKind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case LndKind::WrongSignature:
      return "WrongSignature";
    case LndKind::InvalidDeclaredLength:
      return fmt::format("InvalidDeclaredLength({})", value);
    case LndKind::RecordTooLarge:
      return fmt::format("RecordTooLarge({})", value);
    case LndKind::UnsupportedDimensions:
      return fmt::format("UnsupportedDimensions {{ width: {}, height: {} }}", width, height);
    case LndKind::ExcessiveRecordCount:
      return fmt::format("ExcessiveRecordCount {{ array: {}, count: {} }}", array, count);
    case LndKind::ArithmeticOverflow:
      return "ArithmeticOverflow";
    case LndKind::Image:
      return fmt::format("Image {{ index: {}, offset: {}, error: {} }}", index, offset,
                         image_error.debug_string());
    case LndKind::LengthMismatch:
      return fmt::format("LengthMismatch {{ declared: {}, parsed: {} }}", declared, parsed);
    case LndKind::TrailingBytes:
      return fmt::format("TrailingBytes({})", value);
  }
  return "Unknown";
}

std::string LndError::message() const {
  return "invalid or unsupported LND container: " + debug_string();
}

// The image carries no length of its own here: the parser gets everything left in the container,
// and the cursor then moves by what the parser did not hand back. With 100 bytes left and 40
// trailing, it moves 60. On failure the error holds the image index and its start offset within
// the container.
std::expected<ImgRecord, LndError> parse_lnd_image(base::ByteReader& cursor, std::uint8_t index) noexcept {
  const std::size_t start = cursor.position();
  const base::Bytes rest = cursor.rest();
  const ImgParse parsed = ZK_TRY_WITH(parse_img_record(rest),
                                      [&](const ImgError& e) { return LndError::image(index, start, e); });
  // Keeps the subtraction below from wrapping should the trailing part ever be larger than the
  // input.
  if (parsed.trailing.size() > rest.size()) return std::unexpected(LndError::of(LndKind::ArithmeticOverflow));
  // The image's declared length is what it consumed; the parse already proved those bytes exist.
  (void)cursor.take(rest.size() - parsed.trailing.size());
  return parsed.record;
}

std::expected<LndParse, LndError> parse_lnd_landscape(base::Bytes bytes) noexcept {
  const std::uint64_t length = bytes.size();
  if (length < 4) return std::unexpected(LndError::from({0, 4, length}));
  // The signature is compared as soon as its four bytes are present, so a 6-byte input with other
  // leading bytes fails as WrongSignature, not as Truncated.
  if (!std::equal(std::begin(kLndSignature), std::end(kLndSignature), bytes.begin())) {
    return std::unexpected(LndError::of(LndKind::WrongSignature));
  }
  if (length < 8) return std::unexpected(LndError::from({4, 4, length - 4}));
  const std::uint32_t declared = base::read_u32_le(bytes, 4);
  // Both limits on the declared length come before the test that the bytes are present, so an
  // absurd length is reported as such even in a short file. The lower limit also keeps declared -
  // 8 below from wrapping.
  if (declared > kMaxLndContainerBytes)
    return std::unexpected(LndError::of(LndKind::RecordTooLarge, declared));
  if (declared < kMinLndDeclaredLength)
    return std::unexpected(LndError::of(LndKind::InvalidDeclaredLength, declared));
  // The declared length counts from the first signature byte. With 100 declared and 60 present,
  // the error says that 92 bytes were needed at offset 8 and 52 were there.
  if (length < declared) return std::unexpected(LndError::from({8, declared - 8ull, length - 8}));

  LndLandscape landscape;
  // The cursor sees the declared bytes alone, so no later field can run into data that follows the
  // container. The landscape keeps views into the caller's buffer, which must outlive it.
  landscape.bytes = bytes.first(declared);
  landscape.declared_length = declared;
  base::ByteReader cursor(landscape.bytes);
  (void)cursor.take(8);  // within the 28 bytes proved present above

  const auto width = ZK_TRY_WITH(cursor.read_u32_le(), LndError::from);
  const auto height = ZK_TRY_WITH(cursor.read_u32_le(), LndError::from);
  if (width != kLndWidth || height != kLndHeight) {
    return std::unexpected(LndError::unsupported_dimensions(width, height));
  }
  landscape.width = width;
  landscape.height = height;

  const auto roof = ZK_TRY_WITH(cursor.read_u32_le(), LndError::from);
  landscape.roof_word = roof;

  // Two record arrays follow each other, each a 32-bit count and then its records; the first goes
  // to the a fields and the second to the b fields.
  for (std::uint8_t array = 0; array < 2; ++array) {
    const auto count = ZK_TRY_WITH(cursor.read_u32_le(), LndError::from);
    // The count is bounded before it is multiplied by the record size.
    if (count > kMaxLndRecordCount) return std::unexpected(LndError::excessive_record_count(array, count));
    const auto records = ZK_TRY_WITH(cursor.take(count * kLndRecordBytes), LndError::from);
    (array == 0 ? landscape.records_a : landscape.records_b) = records;
    (array == 0 ? landscape.record_count_a : landscape.record_count_b) = count;
  }

  // Each image starts where the one before ended, so they can be read only in this order.
  for (std::uint8_t index = 0; index < kLndImageCount; ++index) {
    landscape.images[index] = ZK_TRY(parse_lnd_image(cursor, index));
  }

  // Each text has a one-byte length in front, so it holds 0 to 255 bytes.
  for (base::Bytes* text : {&landscape.text0, &landscape.text1}) {
    const auto text_length = ZK_TRY_WITH(cursor.read_u8(), LndError::from);
    const auto text_bytes = ZK_TRY_WITH(cursor.take(text_length), LndError::from);
    *text = text_bytes;
  }

  // The cursor cannot pass the declared end, so a mismatch here means bytes left over inside the
  // container, such as 500 declared and 480 parsed.
  if (cursor.position() != declared)
    return std::unexpected(LndError::length_mismatch(declared, cursor.position()));
  // Bytes after the declared length are no error at this level; they go back to the caller, which
  // decides what they mean.
  return LndParse{landscape, bytes.subspan(declared)};
}

std::expected<LndLandscape, LndError> read_lnd_exact(base::Bytes bytes) noexcept {
  // The limit applies to the whole input here, so an oversized file fails as RecordTooLarge even
  // when the length it declares is small.
  if (bytes.size() > kMaxLndContainerBytes) {
    return std::unexpected(LndError::of(LndKind::RecordTooLarge, bytes.size()));
  }
  const LndParse parsed = ZK_TRY(parse_lnd_landscape(bytes));
  if (!parsed.trailing.empty())
    return std::unexpected(LndError::of(LndKind::TrailingBytes, parsed.trailing.size()));
  return parsed.landscape;
}

}  // namespace zk::formats
