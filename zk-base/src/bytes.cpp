// The debugging form of a short read.
#include "zk/base/bytes.h"

#include <fmt/format.h>

namespace zk::base {

std::string Truncated::debug_string() const {
  return fmt::format("Truncated {{ offset: {}, requested: {}, remaining: {} }}", offset, requested,
                     remaining);
}

}  // namespace zk::base
