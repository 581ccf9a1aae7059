// Front-end text length rule and bounded resource field reads.
#include "zk/formats/menu_resource_fields.h"

#include "zk/base/debug_text.h"
#include "zk/base/try.h"

namespace zk::formats {

// Decodes the text one code point at a time; next_utf8 moves pos forward, which is what ends the
// loop. Empty text gives 0.
std::expected<std::size_t, base::TextError> frontend_text_utf16_units(std::string_view text) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = zk::base::next_utf8(text, pos);
    // Code points above 0xFFFF need a surrogate pair: the letter A adds 1, U+1F600 adds 2.
    units += c > 0xFFFF ? 2 : 1;
    // Tested after each character, so a long text is refused as soon as it passes the limit.
    if (c == 0 || units > kMaxFrontendTextUtf16Units)
      return std::unexpected(
          base::TextError("Frontend language label has excessive UTF16 units or an embedded terminator."));
  }
  return units;
}

std::expected<base::Bytes, base::TextError> resource_range(base::Bytes bytes, std::uint64_t offset,
                                                           std::uint64_t length) {
  // Compares by subtraction because the sum could wrap: offset UINT64_MAX - 1 with length 2 would
  // otherwise come out as 0 and pass the next test. A zero length at the very end is accepted and
  // gives an empty range.
  if (offset > UINT64_MAX - length) return std::unexpected(base::TextError("Menu resource range overflows."));
  if (offset + length > bytes.size())
    return std::unexpected(base::TextError("Truncated original menu resource."));
  return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

// The range holds exactly the two bytes asked for, so the read starts at its index 0.
std::expected<std::uint16_t, base::TextError> read_resource_u16(base::Bytes bytes, std::uint64_t offset) {
  return base::read_u16_le(ZK_TRY(resource_range(bytes, offset, 2)), 0);
}

std::expected<std::uint32_t, base::TextError> read_resource_u32(base::Bytes bytes, std::uint64_t offset) {
  return base::read_u32_le(ZK_TRY(resource_range(bytes, offset, 4)), 0);
}

}  // namespace zk::formats
