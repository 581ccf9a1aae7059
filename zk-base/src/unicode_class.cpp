// Character classes from the Unicode character database: ICU's where the build has it, the
// generated tables otherwise (unicode_tables.h).
#include "zk/base/unicode_class.h"

#include "unicode_tables.h"

namespace zk::base {

bool is_unicode_alphanumeric(char32_t character) noexcept {
#if defined(_WIN32)
  return unicode_tables::alphanumeric(character);
#else
  return unicode_icu::alphanumeric(character);
#endif
}

}  // namespace zk::base
