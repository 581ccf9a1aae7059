// The Unicode properties zk_base needs, in two forms: ICU's (the Linux build, where ICU is private to
// this library) and tables written from ICU by scripts/gen-unicode-tables (every build; the only form
// where there is no ICU). The public functions (unicode_case.h, unicode_class.h, debug_text.h) use
// ICU where it is present; the tests compare both forms over every code point.
#pragma once

#include <string>
#include <string_view>

namespace zk::base::unicode_tables {

// The full lower case of valid UTF-8 text in the root locale, final sigma included.
[[nodiscard]] std::string lower_case(std::string_view text);
// The full upper case of valid UTF-8 text in the root locale, which has no context rules.
[[nodiscard]] std::string upper_case(std::string_view text);
// Alphabetic, or of any numeric type.
[[nodiscard]] bool alphanumeric(char32_t c) noexcept;
// A control, format character, separator, private-use code point, surrogate or unassigned code point.
[[nodiscard]] bool unprintable_category(char32_t c) noexcept;
// Cased, and case-ignorable: what the final sigma's context rule looks at.
[[nodiscard]] bool cased(char32_t c) noexcept;
[[nodiscard]] bool case_ignorable(char32_t c) noexcept;
// The ICU release the tables were written from.
[[nodiscard]] std::string_view icu_version() noexcept;

}  // namespace zk::base::unicode_tables

#if !defined(_WIN32)
namespace zk::base::unicode_icu {

[[nodiscard]] std::string lower_case(std::string_view text);
[[nodiscard]] std::string upper_case(std::string_view text);
[[nodiscard]] bool alphanumeric(char32_t c) noexcept;
[[nodiscard]] bool unprintable_category(char32_t c) noexcept;
[[nodiscard]] bool cased(char32_t c) noexcept;
[[nodiscard]] bool case_ignorable(char32_t c) noexcept;

}  // namespace zk::base::unicode_icu
#endif
