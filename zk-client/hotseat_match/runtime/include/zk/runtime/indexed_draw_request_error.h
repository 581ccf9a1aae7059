// The error of a drawing request of the match interface (a sprite frame or an image preview) that
// the renderer's indexed drawing refused.
#pragma once

#include <string>

namespace zk::runtime {

// The renderer's drawing error is a type of a higher layer; the request error keeps its debugging
// form, which is all its message shows.
struct IndexedDrawRequestError {
  std::string draw_error_debug;

  [[nodiscard]] std::string message() const;
};

}  // namespace zk::runtime
