// The error mapper for an operating-system failure at a game-data path, so that a propagation reads
// `ZK_TRY_WITH(fs.handle_metadata(file), io_error_at(path))`.
#pragma once

#include <string_view>

#include "zk/assets/asset_error.h"
#include "zk/platform/file_system.h"

namespace zk::assets {

// `path` must outlive the mapper; it is applied at once by ZK_TRY_WITH.
[[nodiscard]] inline auto io_error_at(std::string_view path) noexcept {
  return [path](const platform::SystemError& error) { return asset_io_error(path, error); };
}

}  // namespace zk::assets
