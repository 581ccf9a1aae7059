// The file operations of the install code, over zk_platform.
#include "update_files.h"

#include <cstring>

#include "zk/platform/file_system.h"
#include "zk/platform/record_file.h"

namespace zk::update {
namespace {

// A backslash separates parts only on Windows; elsewhere it is an ordinary character of a file
// name and must not split the path.
std::size_t last_separator(const std::string& path) {
  return path.find_last_of(platform::windows_build() ? "/\\" : "/");
}

}  // namespace

std::string parent_of(const std::string& path) {
  const std::size_t slash = last_separator(path);
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string join(const std::string& folder, std::string_view name) {
  // The root already ends in its separator: "/" and "zk" give "/zk", not "//zk".
  if (folder == "/") return "/" + std::string(name);
  return folder + (platform::windows_build() ? "\\" : "/") + std::string(name);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = last_separator(path);
  // "a/b" gives "b", a path without a separator is its own name, and one that ends in a separator
  // gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string system_reason(int code) {
  return std::strerror(code);
}

std::string could_not(std::string_view action, std::string_view path, int code) {
  return "Could not " + std::string(action) + " " + std::string(path) + ": " + system_reason(code);
}

PathKind path_kind(const std::string& path) {
  const auto entry = platform::file_entry_without_links(path);
  if (!entry) return PathKind::Missing;
  if (entry->regular) return PathKind::File;
  if (entry->directory) return PathKind::Folder;
  return PathKind::Other;
}

bool is_file_following_links(const std::string& path) {
  // A link to a regular file counts here, while path_kind calls the same link Other.
  const auto entry = platform::file_entry_following_links(path);
  return entry && entry->regular;
}

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  auto listing = platform::native_file_system().list_directory(folder);
  if (!listing) return names;
  while (true) {
    auto name = (*listing)->next();
    // A read error and the end of the listing both stop the loop, so a listing that fails midway
    // yields the names read until then.
    if (!name || !name->has_value()) break;
    names.push_back(std::move(**name));
  }
  return names;
}

void remove_tree(const std::string& path) {
  // This also takes links, which are Other, so the link goes and its target stays.
  if (path_kind(path) != PathKind::Folder) {
    (void)platform::remove_file(path);
    return;
  }
  // folder_names returns the full list before the first removal, so entries do not vanish under an
  // open listing. The folder itself comes last because it must be empty to be removed.
  for (const std::string& name : folder_names(path)) remove_tree(join(path, name));
  (void)platform::remove_folder(path);
}

void sync_folder(const std::string& path) {
  (void)platform::flush_folder_to_storage(path);
}

}  // namespace zk::update
