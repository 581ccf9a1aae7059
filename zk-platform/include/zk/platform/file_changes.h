// Changes to files that the file-system seam does not make (it only reads): a file's times set
// without following a final link, and a symbolic link made. The test kit builds its folders with
// them on every system.
#pragma once

#include <optional>
#include <string>

#include "zk/platform/file_system.h"

namespace zk::platform {

// Sets the last-access and last-write times of `path` (those given; the others stay), without
// following a final link. Windows keeps times to 100 nanoseconds; finer parts are dropped there.
[[nodiscard]] SystemResult<void> set_file_times_without_links(const std::string& path,
                                                              std::optional<FileTime> accessed,
                                                              std::optional<FileTime> modified);

// Makes `link` a symbolic link to `target`. Windows needs the developer mode or the privilege for
// it, and tells a folder link from a file link by what `target` is when the link is made.
[[nodiscard]] SystemResult<void> create_symbolic_link(const std::string& target, const std::string& link);

}  // namespace zk::platform
