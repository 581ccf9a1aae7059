// The indexed drawing request error's message.
#include "zk/runtime/indexed_draw_request_error.h"

#include <fmt/format.h>

namespace zk::runtime {

std::string IndexedDrawRequestError::message() const {
  return fmt::format("invalid or unsupported indexed drawing request: {}", draw_error_debug);
}

}  // namespace zk::runtime
