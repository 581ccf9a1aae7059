// Windows-1252 legacy text on arbitrary bytes. The input is taken both as legacy bytes and as UTF-8
// text; the conversions must be each other's inverse wherever they succeed, refusals must point at
// a real offending byte or character, and the escaped form must lead back to the original bytes.
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/debug_text.h"
#include "zk/base/windows_1252.h"

namespace {

using zk::base::LegacyTextError;

// The byte of each character of the code page, for reading the escaped form back.
std::optional<std::uint8_t> byte_of(char32_t c) {
  static const std::array<char32_t, 256> kChars = [] {
    std::array<char32_t, 256> chars{};
    for (std::size_t b = 0; b < 256; ++b) {
      chars[b] = zk::base::windows_1252_char(static_cast<std::uint8_t>(b)).value_or(0xFFFFFFFF);
    }
    return chars;
  }();
  for (std::size_t b = 0; b < 256; ++b) {
    if (kChars[b] == c) return static_cast<std::uint8_t>(b);
  }
  return std::nullopt;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the escaped display form back into bytes; nothing when it is not a well-formed escape.
std::optional<std::vector<std::uint8_t>> unescape(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '\\') {
      if (pos + 1 < text.size() && text[pos + 1] == '\\') {
        out.push_back('\\');
        pos += 2;
        continue;
      }
      if (pos + 3 < text.size() && text[pos + 1] == 'x') {
        const int high = hex_digit(text[pos + 2]);
        const int low = hex_digit(text[pos + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
        pos += 4;
        continue;
      }
      return std::nullopt;
    }
    const char32_t c = zk::base::next_utf8(text, pos);
    const auto byte = byte_of(c);
    if (!byte) return std::nullopt;
    out.push_back(*byte);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::base;
  const std::span<const std::uint8_t> bytes(data, size);

  // As legacy bytes: decoding succeeds exactly when no byte is undefined, and encoding the result
  // gives the bytes back.
  const auto decoded = zk::base::decode_windows_1252(bytes);
  if (decoded) {
    require(size <= zk::base::kMaxLegacyTextBytes);
    const auto encoded = zk::base::encode_windows_1252(*decoded);
    require(encoded && *encoded == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  } else if (decoded.error().kind == zk::base::LegacyTextError::Kind::TooLong) {
    require(size > zk::base::kMaxLegacyTextBytes);
  } else {
    const zk::base::LegacyTextError& error = decoded.error();
    require(error.kind == zk::base::LegacyTextError::Kind::UndefinedByte);
    require(error.offset < size && bytes[error.offset] == error.byte &&
            !zk::base::windows_1252_char(error.byte));
    for (std::size_t i = 0; i < error.offset; ++i) require(zk::base::windows_1252_char(bytes[i]).has_value());
    require(!error.message().empty());
  }

  // The escaped form never fails, holds no raw control characters and reads back to the bytes.
  const std::string escaped = zk::base::escape_legacy_text(bytes);
  for (const char c : escaped) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  const auto unescaped = unescape(escaped);
  require(unescaped && *unescaped == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

  // As UTF-8 text: encoding succeeds only for text of the code page, and decoding gives it back.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto encoded = zk::base::encode_windows_1252(text);
  if (encoded) {
    require(encoded->size() <= zk::base::kMaxLegacyTextBytes);
    const auto back = zk::base::decode_windows_1252(*encoded);
    require(back && *back == text);
  } else {
    const zk::base::LegacyTextError& error = encoded.error();
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < text.size(); ++characters) (void)zk::base::next_utf8(text, pos);
    if (error.kind == zk::base::LegacyTextError::Kind::Unrepresentable) {
      require(error.offset < characters && !byte_of(error.character));
      require(!error.message().empty());
    } else {
      require(error.kind == zk::base::LegacyTextError::Kind::TooLong &&
              characters > zk::base::kMaxLegacyTextBytes);
    }
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const auto of = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back({});
  seeds.push_back(of("Red team\\data\\spr\\cursor.spr"));
  seeds.push_back({0x41, 0x5C, 0x09, 0x81, 0xE9});
  seeds.push_back({0x80, 0x8A, 0x9C, 0x9F, 0xA0, 0xFF, 0x00, 0x7F});
  seeds.push_back({'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x9D});
  seeds.push_back(of("caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"));       // UTF-8: e-acute, euro, Y-diaeresis
  seeds.push_back(of("\xC2\x81 \xE2\x98\x83 \xF0\x9F\x98\x80"));  // U+0081, a snowman, an emoji
  seeds.push_back(of("\xC0\xAF\xED\xA0\x80\xFF"));                // malformed UTF-8
  std::vector<std::uint8_t> all(256);
  for (std::size_t b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
  seeds.push_back(all);
  return seeds;
}
