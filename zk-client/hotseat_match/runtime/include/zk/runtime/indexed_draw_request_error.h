// The error of a drawing request of the match interface (a sprite frame or an image preview) that
// indexed drawing refused.
#pragma once

#include <string>

namespace zk::runtime {

// The drawing error (`ui::IndexedDrawError`) belongs to the UI library, which the runtime does not
// use; the request error keeps its debugging form (`debug_string()`), which is all its message shows,
// so the message is the drawing error's own.
struct IndexedDrawRequestError {
  std::string draw_error_debug;

  [[nodiscard]] std::string message() const;
};

}  // namespace zk::runtime
