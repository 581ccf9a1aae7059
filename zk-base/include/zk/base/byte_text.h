// A text's bytes and a byte view's text: the same memory seen as the other type, for the readers
// that take byte views and the parsers that take text. Neither copies; the view lives as long as
// what it borrows.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/base/bytes.h"

namespace zk::base {

[[nodiscard]] inline Bytes text_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

[[nodiscard]] inline std::string_view bytes_text(Bytes bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace zk::base
