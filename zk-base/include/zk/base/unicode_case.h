// The full Unicode lower case of UTF-8 text, by the Unicode character database (root locale, final
// sigma included), for the comparisons that must ignore case in every script.
#pragma once

#include <string>
#include <string_view>

namespace zk::base {

// Invalid UTF-8 sequences become U+FFFD first.
[[nodiscard]] std::string unicode_lower_case(std::string_view text);

}  // namespace zk::base
