// The strict UTF-8 check that saved names and texts must pass.
#pragma once

#include <cstdint>
#include <span>

namespace zk::base {

// Whether `bytes` are well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool is_utf8(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace zk::base
