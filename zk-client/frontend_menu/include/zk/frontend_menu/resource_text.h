// The UTF-16 texts of the front-end executable's resources (resource names, string-table entries,
// template texts): little-endian code units decoded to UTF-8, with the two faults that the readers
// report in words of their own.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "zk/base/bytes.h"

namespace zk::frontend_menu {

enum class Utf16Fault : std::uint8_t {
  UnpairedSurrogate,  // a high surrogate without its low half, or a low one alone
  EmbeddedTerminator  // a decoded U+0000
};

// Decodes `units` (2 bytes per unit, little-endian; an odd last byte is ignored by the callers,
// which always pass whole units). Surrogate faults are reported before a terminator.
[[nodiscard]] std::expected<std::string, Utf16Fault> decode_resource_utf16(base::Bytes units);

}  // namespace zk::frontend_menu
