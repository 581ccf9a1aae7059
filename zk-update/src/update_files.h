// The few file operations the install code is made of, over zk_platform, each giving the system's
// text for its failure. Paths are joined with the system's separator ("\" on Windows, where "/"
// separates parts too).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zk::update {

// The folder part of a path ("/" for a path right below the root), empty when it has none.
[[nodiscard]] std::string parent_of(const std::string& path);
// `name` inside `folder`, joined with the system's separator.
[[nodiscard]] std::string join(const std::string& folder, std::string_view name);
// The last part of a path.
[[nodiscard]] std::string name_of(const std::string& path);

// The system's description of errno `code`.
[[nodiscard]] std::string system_reason(int code);
// "Could not {action} {path}: {reason}".
[[nodiscard]] std::string could_not(std::string_view action, std::string_view path, int code);

enum class PathKind : unsigned char { Missing, File, Folder, Other };
// What is at `path`, not following a final link (a link is Other).
[[nodiscard]] PathKind path_kind(const std::string& path);
// Whether `path` names a regular file, following links.
[[nodiscard]] bool is_file_following_links(const std::string& path);
// The names in a folder, nothing when it cannot be listed.
[[nodiscard]] std::vector<std::string> folder_names(const std::string& folder);
// Removes a folder and everything in it, never following a link; failures are passed over.
void remove_tree(const std::string& path);
// Flushes a folder's entries (the renames made in it) to the disk; failures are passed over.
void sync_folder(const std::string& path);

}  // namespace zk::update
