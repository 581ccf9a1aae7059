// The strict UTF-8 check that saved names and texts must pass.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zk::base {

// Whether `bytes` are well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool is_utf8(std::span<const std::uint8_t> bytes) noexcept;
[[nodiscard]] inline bool is_utf8(std::string_view text) noexcept {
  return is_utf8(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace zk::base
