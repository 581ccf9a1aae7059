// Front-end text length rule and bounded resource field reads.
#include "zk/formats/menu_resources.h"

#include <algorithm>

#include "zk/base/debug_text.h"

namespace zk::formats {

// Scans all controls, since ids are not assumed to be sorted; an empty dialog contains nothing.
bool DialogTemplate::contains(std::uint16_t id) const noexcept {
  return std::any_of(controls.begin(), controls.end(), [id](const DialogControl& c) { return c.id == id; });
}

// Both values must match on the same control. An id found on one control and the kind on another
// do not add up to a match.
bool DialogTemplate::contains(std::uint16_t id, std::uint8_t kind) const noexcept {
  return std::any_of(controls.begin(), controls.end(),
                     [id, kind](const DialogControl& c) { return c.id == id && c.kind == kind; });
}

// Counts UTF-16 units without converting the text, and reports failure as a plain string. The
// position advances inside next_utf8.
std::expected<std::size_t, std::string> frontend_text_utf16_units(std::string_view text) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = zk::base::next_utf8(text, pos);
    units += c > 0xFFFF ? 2 : 1;
    // A zero character is refused wherever it stands, the last place included. A text of exactly
    // the maximum number of units still passes.
    if (c == 0 || units > kMaxFrontendTextUtf16Units)
      return std::unexpected(
          std::string("Frontend language label has excessive UTF16 units or an embedded terminator."));
  }
  return units;
}

std::expected<Bytes, std::string> read_menu_resource_range(Bytes bytes, std::uint64_t offset,
                                                           std::uint64_t length) {
  // Must come before the sum on the next line, which is only meaningful once it cannot wrap. The
  // casts to size_t follow both tests, when offset and length are known to lie within the buffer.
  if (offset > UINT64_MAX - length) return std::unexpected(std::string("Menu resource range overflows."));
  if (offset + length > bytes.size())
    return std::unexpected(std::string("Truncated original menu resource."));
  return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

// Reads a little-endian word at any offset, aligned or not. A failed range check passes its text
// on unchanged, so callers see the same two messages as for a direct range request.
std::expected<std::uint16_t, std::string> read_menu_resource_u16(Bytes bytes, std::uint64_t offset) {
  auto range = read_menu_resource_range(bytes, offset, 2);
  if (!range) return std::unexpected(std::move(range.error()));
  return read_u16_le(*range, 0);
}

std::expected<std::uint32_t, std::string> read_menu_resource_u32(Bytes bytes, std::uint64_t offset) {
  auto range = read_menu_resource_range(bytes, offset, 4);
  if (!range) return std::unexpected(std::move(range.error()));
  return read_u32_le(*range, 0);
}

}  // namespace zk::formats
