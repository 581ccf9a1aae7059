// Record name scan and magic classification.
#include "zk/formats/byte_reader.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

namespace zk::formats {
namespace {

// Measures zero-terminated names in raw bytes and tells a format from the tag bytes it starts
// with. Short input is an ordinary result here: the name scans return no value when no zero byte
// is found, and classification ends in Unknown because a tag is compared only after checking that
// it fits.
bool starts_with(base::Bytes bytes, std::size_t offset, std::string_view magic) {
  if (bytes.size() < offset + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

// The result is a length counted from offset 8: a zero byte at offset 12 gives 4, and one at
// offset 8 gives 0, an empty name.
std::optional<std::size_t> find_record_name_end(base::Bytes bytes, std::size_t max_length) noexcept {
  if (bytes.size() <= 8) return std::nullopt;
  // The extra 1 keeps the terminator of a name of exactly max_length bytes inside the window.
  const std::size_t end = std::min(bytes.size(), 8 + max_length + 1);
  const auto hit = std::find(bytes.begin() + 8, bytes.begin() + static_cast<std::ptrdiff_t>(end), 0);
  if (hit == bytes.begin() + static_cast<std::ptrdiff_t>(end)) return std::nullopt;
  return static_cast<std::size_t>(hit - (bytes.begin() + 8));
}

std::optional<base::Bytes> terminated_prefix(base::Bytes window) noexcept {
  const auto zero = std::find(window.begin(), window.end(), 0);
  if (zero == window.end()) return std::nullopt;
  return window.first(static_cast<std::size_t>(zero - window.begin()));
}

FormatMagic classify_format_magic(base::Bytes bytes) noexcept {
  using namespace std::string_view_literals;
  // This tag ends at 16 + 7 = 23 bytes, and being tested first it wins over a tag at offset 0.
  if (bytes.size() >= 23 && starts_with(bytes, 16, "WEPFILE")) return FormatMagic::WepFile;
  if (bytes.size() >= 4) {
    constexpr std::array<std::pair<std::string_view, FormatMagic>, 6> kFour = {{
        {"DIR\x1A"sv, FormatMagic::Dir},
        {"SPR\x1A"sv, FormatMagic::Spr},
        {"IMG\x1A"sv, FormatMagic::Img},
        {"LND\x1A"sv, FormatMagic::Lnd},
        {"GAME"sv, FormatMagic::Game},
        {"STAT"sv, FormatMagic::Stat},
    }};
    for (const auto& [magic, kind] : kFour) {
      if (starts_with(bytes, 0, magic)) return kind;
    }
  }
  if (starts_with(bytes, 0, "OPTFILE")) return FormatMagic::OptFile;
  if (starts_with(bytes, 0, "\x1F\x8B\x08"sv)) return FormatMagic::Gzip;
  return FormatMagic::Unknown;
}

}  // namespace zk::formats
