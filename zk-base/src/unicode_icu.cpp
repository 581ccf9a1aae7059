// The ICU form of zk_base's Unicode properties, in the builds that have ICU (private to this library).
#include "unicode_tables.h"

#if !defined(_WIN32)

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "zk/base/crash.h"
#include "zk/base/debug_text.h"

namespace zk::base::unicode_icu {

namespace {

// u_strToLower or u_strToUpper, which take the same arguments.
using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// ICU's case functions work on UTF-16, so the text is widened, mapped in one call so that context
// rules see all of it, and encoded back to UTF-8.
std::string mapped_case(std::string_view text, CaseMapper mapper) {
  std::u16string wide;
  wide.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_utf8(text, pos);
    if (c >= 0x10000) {
      // Splits a code point above U+FFFF into a surrogate pair: U+1F600 leaves 0xF600, whose upper
      // bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
      wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<char16_t>(c);
    }
  }
  // Full case mapping grows a text by at most three code units per unit; one retry with the exact
  // size the first call reports is enough.
  std::u16string mapped(wide.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Reset for each attempt, because ICU functions return at once when the status passed in
    // already holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale name selects the root locale; a null one would take the process default and
    // make the result depend on the machine.
    const int32_t length = mapper(mapped.data(), static_cast<int32_t>(mapped.size()), wide.data(),
                                  static_cast<int32_t>(wide.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      mapped.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    // After a retry the buffer has no room for a terminator. ICU reports that as a warning, which
    // U_SUCCESS accepts.
    ZK_CHECK(U_SUCCESS(status), "Unicode case mapping failed on valid text.");
    mapped.resize(static_cast<std::size_t>(length));
    break;
  }
  std::string out;
  out.reserve(mapped.size() + mapped.size() / 2);
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    char32_t c = mapped[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < mapped.size()) {
      // Joins the pair again: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (mapped[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace

std::string lower_case(std::string_view text) {
  return mapped_case(text, u_strToLower);
}

std::string upper_case(std::string_view text) {
  return mapped_case(text, u_strToUpper);
}

bool alphanumeric(char32_t character) noexcept {
  const auto c = static_cast<UChar32>(character);
  // Any numeric type counts, so fractions and superscript digits pass as well as decimal digits.
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0 ||
         u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The ordinary space U+0020 is a space separator, so it gives true here too.
bool unprintable_category(char32_t c) noexcept {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
      return true;
    default:
      return false;
  }
}

bool cased(char32_t c) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED) != 0;
}

bool case_ignorable(char32_t c) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE) != 0;
}

}  // namespace zk::base::unicode_icu

#endif
