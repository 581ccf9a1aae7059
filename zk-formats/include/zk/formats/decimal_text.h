// The signed decimal numbers of the earlier game's small text files (friction values, object
// settings): optional white space, one optional sign, decimal digits, within 32 signed bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk::formats {

// Tab, line feed, vertical tab, form feed, carriage return and space.
[[nodiscard]] constexpr bool is_ascii_space(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

enum class DecimalOutcome : std::uint8_t { Value, NoDigits, OutOfRange };

// Reads one number from `pos`, leaving `pos` after its last digit; `start` receives the position
// after the leading white space. 2,147,483,648 is allowed after a minus sign.
[[nodiscard]] DecimalOutcome read_signed_decimal(std::string_view text, std::size_t& pos, std::size_t& start,
                                                 std::int32_t& value) noexcept;

}  // namespace zk::formats
