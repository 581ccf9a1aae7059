// The simulation's 16.16 vocabulary: the base library's Fixed with its literals, and the checked
// division, whose failure is a simulation error. A value v stands for v / 65,536.
#pragma once

#include <cstdint>
#include <expected>

#include "zk/base/fixed.h"
#include "zk/sim/errors.h"

namespace zk::sim {

using base::Fixed;
using base::kFixedOne;
using base::operator""_fx;

// n / d in 16.16: the 64-bit quotient (n * 65,536) / d truncated toward zero, refused when d is zero
// or the quotient leaves the signed 32-bit range.
[[nodiscard]] std::expected<Fixed, FixedDivisionError> fixed_div(Fixed n, Fixed d) noexcept;

}  // namespace zk::sim
