// The bytes of a text, for the tests that build small inputs from literal strings.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zk::testkit {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace zk::testkit
