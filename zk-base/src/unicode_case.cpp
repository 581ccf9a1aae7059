// Lower-casing through ICU (private to this library). ASCII text, the common case, never reaches ICU.
#include "zk/base/unicode_case.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "zk/base/ascii.h"
#include "zk/base/crash.h"
#include "zk/base/debug_text.h"

namespace zk::base {
namespace {

bool ascii_only(std::string_view text) noexcept {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string unicode_lower_case(std::string_view text) {
  // ASCII text lower-cases to the same result letter by letter; this spares ICU the common case.
  if (ascii_only(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  std::u16string wide;
  wide.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_utf8(text, pos);
    if (c >= 0x10000) {
      wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<char16_t>(c);
    }
  }
  // Full lower-casing grows a text by at most three code units per unit; one retry with the exact
  // size the first call reports is enough.
  std::u16string lower(wide.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                        static_cast<int32_t>(wide.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      lower.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    ZK_CHECK(U_SUCCESS(status), "Unicode lower-casing failed on valid text.");
    lower.resize(static_cast<std::size_t>(length));
    break;
  }
  std::string out;
  out.reserve(lower.size() + lower.size() / 2);
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char32_t c = lower[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < lower.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (lower[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace zk::base
