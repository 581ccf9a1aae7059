// The full Unicode lower and upper case of UTF-8 text, by the Unicode character database (root
// locale; the lower case with its final sigma), for the comparisons that must ignore case in every
// script and for names shown with a capital first letter. One character may become up to three.
#pragma once

#include <string>
#include <string_view>

namespace zk::base {

// Invalid UTF-8 sequences become U+FFFD first.
[[nodiscard]] std::string unicode_lower_case(std::string_view text);
[[nodiscard]] std::string unicode_upper_case(std::string_view text);

}  // namespace zk::base
