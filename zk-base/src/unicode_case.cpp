// Case mapping through ICU where the build has it (private to this library), through the generated
// tables otherwise (unicode_tables.h). ASCII text, the common case, reaches neither.
#include "zk/base/unicode_case.h"

#include "unicode_tables.h"
#include "zk/base/ascii.h"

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
  // ASCII text lower-cases to the same result letter by letter.
  if (ascii_only(text)) {
    return ascii_lowered(text);
  }
#if defined(_WIN32)
  return unicode_tables::lower_case(text);
#else
  return unicode_icu::lower_case(text);
#endif
}

std::string unicode_upper_case(std::string_view text) {
  if (ascii_only(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
  }
#if defined(_WIN32)
  return unicode_tables::upper_case(text);
#else
  return unicode_icu::upper_case(text);
#endif
}

}  // namespace zk::base
