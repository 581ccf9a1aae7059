// The one reader of a typed seed: a decimal number from 0 through 4294967295 with at most one
// leading "+", white space at both ends ignored (any Unicode white space, since the text comes from
// a text field). The digits are read one by one, so a number past the range is refused rather than
// wrapped. A blank text is no seed at all; what that means (a fresh seed, a refusal) is the
// caller's to say, as is the sentence of a refusal.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace zk::base {

// Why a seed text was refused; every cause shares the caller's one sentence.
enum class DecimalSeedError : std::uint8_t { NotDecimal, OutOfRange };

// Whether a code point has the Unicode White_Space property: tab to carriage return, space, U+0085,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. Every white-space
// decision of typed text goes through this one table.
[[nodiscard]] bool is_unicode_white_space(char32_t code) noexcept;

// The text without the Unicode white space at its ends. The bytes are read as strict UTF-8: an
// ill-formed sequence (an overlong form such as C0 A0, a surrogate, a value past U+10FFFF, a cut
// sequence) is no character, so it is not white space and ends the trimming there.
[[nodiscard]] std::string_view trim_unicode_white_space(std::string_view text) noexcept;

// None for a blank text, else the seed or why it was refused.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, DecimalSeedError> parse_decimal_seed(
    std::string_view text) noexcept;

}  // namespace zk::base
