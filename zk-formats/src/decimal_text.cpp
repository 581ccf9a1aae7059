// Signed decimal numbers of the small text files.
#include "zk/formats/decimal_text.h"

namespace zk::formats {

// Skips leading spaces, then reads an optional sign and decimal digits into a 32-bit value, moving
// pos past what it consumed even on failure. The value is written only on success.
DecimalOutcome read_signed_decimal(std::string_view text, std::size_t& pos, std::size_t& start,
                                   std::int32_t& value) noexcept {
  while (pos < text.size() && is_ascii_space(text[pos])) ++pos;
  start = pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // The negative limit is one larger, so -2147483648 is accepted while 2147483648 is out of range.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  bool any = false;
  bool overflow = false;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    any = true;
    // After an overflow the remaining digits are still skipped but no longer added, which keeps
    // the 64-bit magnitude from overflowing.
    if (!overflow) {
      magnitude = magnitude * 10 + (text[pos] - '0');
      if (magnitude > limit) overflow = true;
    }
    ++pos;
  }
  if (!any) return DecimalOutcome::NoDigits;
  if (overflow) return DecimalOutcome::OutOfRange;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return DecimalOutcome::Value;
}

}  // namespace zk::formats
