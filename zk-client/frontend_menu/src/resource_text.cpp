// UTF-16 little-endian to UTF-8.
#include "zk/frontend_menu/resource_text.h"

namespace zk::frontend_menu {
namespace {

// Converts little-endian UTF-16 to UTF-8, joining surrogate pairs before this function writes a
// character as one to four bytes. Either fault refuses the whole string. A broken pair is reported
// at once, but a zero unit is held until the end, so the surrogate fault wins when both are
// present.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::expected<std::string, Utf16Fault> decode_resource_utf16(base::Bytes units) {
  // An odd last byte is left out of the count.
  const std::size_t count = units.size() / 2;
  std::string out;
  out.reserve(count);
  bool terminator = false;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t unit = base::read_u16_le(units, 2 * i);
    char32_t c = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= count) return std::unexpected(Utf16Fault::UnpairedSurrogate);
      const char32_t low = base::read_u16_le(units, 2 * (i + 1));
      if (low < 0xDC00 || low > 0xDFFF) return std::unexpected(Utf16Fault::UnpairedSurrogate);
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      // The low half has been used, so the loop must not meet it again as an unpaired unit.
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::unexpected(Utf16Fault::UnpairedSurrogate);
    }
    if (c == 0) terminator = true;
    append_utf8(out, c);
  }
  if (terminator) return std::unexpected(Utf16Fault::EmbeddedTerminator);
  return out;
}

}  // namespace zk::frontend_menu
