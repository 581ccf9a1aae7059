// Character classes read from ICU's character database.
#include "zk/base/unicode_class.h"

#include <unicode/uchar.h>

namespace zk::base {

bool is_unicode_alphanumeric(char32_t character) noexcept {
  const auto c = static_cast<UChar32>(character);
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0 ||
         u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace zk::base
