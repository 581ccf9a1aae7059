// The low-level rules that the language cache shares with the readers of the earlier game's
// front-end resources: the UTF-16 length rule of front-end texts and the bounded field reads of a
// front-end resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::formats {

inline constexpr std::size_t kMaxFrontendTextUtf16Units = 4096;

// The UTF-16 length of a UTF-8 text (a character above U+FFFF counts two), or the fixed refusal when
// it exceeds 4,096 units or holds a zero character.
[[nodiscard]] std::expected<std::size_t, base::TextError> frontend_text_utf16_units(std::string_view text);

// The little-endian field at `offset` of a front-end resource, and the view of `length` bytes there.
// They fail with "Menu resource range overflows." when the end does not fit in 64 bits and with
// "Truncated original menu resource." when it lies past the bytes, and never read outside them.
[[nodiscard]] std::expected<std::uint16_t, base::TextError> read_resource_u16(base::Bytes bytes,
                                                                              std::uint64_t offset);
[[nodiscard]] std::expected<std::uint32_t, base::TextError> read_resource_u32(base::Bytes bytes,
                                                                              std::uint64_t offset);
[[nodiscard]] std::expected<base::Bytes, base::TextError> resource_range(base::Bytes bytes,
                                                                         std::uint64_t offset,
                                                                         std::uint64_t length);

}  // namespace zk::formats
