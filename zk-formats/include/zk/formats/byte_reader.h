// The zero-terminated record name scan and classification of a buffer by its leading magic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/base/bytes.h"

namespace zk::formats {

// Length of the zero-terminated name at offset 8 of a record header (signature, declared length,
// name), looking at most `max_length` + 1 bytes; nothing when no zero byte is there. Needs at least
// 8 bytes of input.
[[nodiscard]] std::optional<std::size_t> find_record_name_end(base::Bytes bytes,
                                                              std::size_t max_length) noexcept;

// The bytes of `window` before its first zero byte; nothing when it holds no zero byte.
[[nodiscard]] std::optional<base::Bytes> terminated_prefix(base::Bytes window) noexcept;

enum class FormatMagic : std::uint8_t { Dir, Spr, Img, Lnd, Game, Stat, OptFile, WepFile, Gzip, Unknown };

[[nodiscard]] FormatMagic classify_format_magic(base::Bytes bytes) noexcept;

}  // namespace zk::formats
