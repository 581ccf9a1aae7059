// The bytes of a text, for the tests that feed literal strings to the byte-view readers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zk::base::test_support {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zk::base::test_support
