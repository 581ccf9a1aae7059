// The one way the front-end readers of this library refuse: a fixed sentence.
#pragma once

#include <expected>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::frontend_menu::detail {

inline constexpr std::string_view kTruncatedResource = "Truncated original menu resource.";

[[nodiscard]] inline std::unexpected<base::TextError> fail(std::string_view message) {
  return std::unexpected(base::TextError(message));
}

}  // namespace zk::frontend_menu::detail
