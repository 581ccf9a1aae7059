// The one helper every loader of this library shares: a formatted sentence as the error text.
#pragma once

#include <string>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/base/try.h"

namespace zk::resources {

[[nodiscard]] inline base::TextError text(std::string message) {
  return base::TextError(std::move(message));
}

}  // namespace zk::resources
