// The LND container parse, its whole-file form and the error texts.
#include "zk/formats/lnd.h"

#include <algorithm>

#include <fmt/format.h>

namespace zk::formats {
namespace {

using Kind = LndError::Kind;

template <typename T>
[[nodiscard]] std::unexpected<LndError> truncated(const std::expected<T, Truncated>& failed) {
  return std::unexpected(LndError::from(failed.error()));
}

}  // namespace

std::string LndError::debug_string() const {
  switch (kind) {
    case Kind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case Kind::WrongSignature:
      return "WrongSignature";
    case Kind::InvalidDeclaredLength:
      return fmt::format("InvalidDeclaredLength({})", value);
    case Kind::RecordTooLarge:
      return fmt::format("RecordTooLarge({})", value);
    case Kind::UnsupportedDimensions:
      return fmt::format("UnsupportedDimensions {{ width: {}, height: {} }}", width, height);
    case Kind::ExcessiveRecordCount:
      return fmt::format("ExcessiveRecordCount {{ array: {}, count: {} }}", array, count);
    case Kind::ArithmeticOverflow:
      return "ArithmeticOverflow";
    case Kind::Image:
      return fmt::format("Image {{ index: {}, offset: {}, error: {} }}", index, offset,
                         image_error.debug_string());
    case Kind::LengthMismatch:
      return fmt::format("LengthMismatch {{ declared: {}, parsed: {} }}", declared, parsed);
    case Kind::TrailingBytes:
      return fmt::format("TrailingBytes({})", value);
  }
  return "Unknown";
}

std::string LndError::message() const {
  return "invalid or unsupported LND container: " + debug_string();
}

std::expected<ImgRecord, LndError> parse_lnd_image(ByteReader& cursor, std::uint8_t index) noexcept {
  const std::size_t start = cursor.position();
  const Bytes rest = cursor.rest();
  const auto parsed = parse_img_record(rest);
  if (!parsed) return std::unexpected(LndError::image(index, start, parsed.error()));
  if (parsed->trailing.size() > rest.size()) return std::unexpected(LndError::of(Kind::ArithmeticOverflow));
  // The image's declared length is what it consumed; the parse already proved those bytes exist.
  (void)cursor.take(rest.size() - parsed->trailing.size());
  return parsed->record;
}

std::expected<LndParse, LndError> parse_lnd_landscape(Bytes bytes) noexcept {
  const std::uint64_t length = bytes.size();
  if (length < 4) return std::unexpected(LndError::from({0, 4, length}));
  if (!std::equal(std::begin(kLndSignature), std::end(kLndSignature), bytes.begin())) {
    return std::unexpected(LndError::of(Kind::WrongSignature));
  }
  if (length < 8) return std::unexpected(LndError::from({4, 4, length - 4}));
  const std::uint32_t declared = read_u32_le(bytes, 4);
  if (declared > kMaxLndContainerBytes) return std::unexpected(LndError::of(Kind::RecordTooLarge, declared));
  if (declared < kMinLndDeclaredLength)
    return std::unexpected(LndError::of(Kind::InvalidDeclaredLength, declared));
  if (length < declared) return std::unexpected(LndError::from({8, declared - 8ull, length - 8}));

  LndLandscape landscape;
  landscape.bytes = bytes.first(declared);
  landscape.declared_length = declared;
  ByteReader cursor(landscape.bytes);
  (void)cursor.take(8);  // within the 28 bytes proved present above

  const auto width = cursor.read_u32_le();
  if (!width) return truncated(width);
  const auto height = cursor.read_u32_le();
  if (!height) return truncated(height);
  if (*width != kLndWidth || *height != kLndHeight) {
    return std::unexpected(LndError::unsupported_dimensions(*width, *height));
  }
  landscape.width = *width;
  landscape.height = *height;

  const auto roof = cursor.read_u32_le();
  if (!roof) return truncated(roof);
  landscape.roof_word = *roof;

  for (std::uint8_t array = 0; array < 2; ++array) {
    const auto count = cursor.read_u32_le();
    if (!count) return truncated(count);
    if (*count > kMaxLndRecordCount) return std::unexpected(LndError::excessive_record_count(array, *count));
    const auto records = cursor.take(*count * kLndRecordBytes);
    if (!records) return truncated(records);
    (array == 0 ? landscape.records_a : landscape.records_b) = *records;
    (array == 0 ? landscape.record_count_a : landscape.record_count_b) = *count;
  }

  for (std::uint8_t index = 0; index < kLndImageCount; ++index) {
    const auto image = parse_lnd_image(cursor, index);
    if (!image) return std::unexpected(image.error());
    landscape.images[index] = *image;
  }

  for (Bytes* text : {&landscape.text0, &landscape.text1}) {
    const auto text_length = cursor.read_u8();
    if (!text_length) return truncated(text_length);
    const auto text_bytes = cursor.take(*text_length);
    if (!text_bytes) return truncated(text_bytes);
    *text = *text_bytes;
  }

  if (cursor.position() != declared)
    return std::unexpected(LndError::length_mismatch(declared, cursor.position()));
  return LndParse{landscape, bytes.subspan(declared)};
}

std::expected<LndLandscape, LndError> read_lnd_exact(Bytes bytes) noexcept {
  if (bytes.size() > kMaxLndContainerBytes) {
    return std::unexpected(LndError::of(Kind::RecordTooLarge, bytes.size()));
  }
  const auto parsed = parse_lnd_landscape(bytes);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->trailing.empty())
    return std::unexpected(LndError::of(Kind::TrailingBytes, parsed->trailing.size()));
  return parsed->landscape;
}

}  // namespace zk::formats
