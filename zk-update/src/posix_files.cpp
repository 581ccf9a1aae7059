// The POSIX file operations of the install code.
#include "posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace zk::update {

// "/usr/bin" gives "/usr" and "zk" gives an empty string. For "/zk" the slash is at 0, where
// substr(0, 0) would lose the root, so "/" is returned outright.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string system_reason(int code) {
  return std::strerror(code);
}

std::string could_not(std::string_view action, std::string_view path, int code) {
  return "Could not " + std::string(action) + " " + std::string(path) + ": " + system_reason(code);
}

PathKind path_kind(const std::string& path) {
  struct stat info {};
  // lstat describes a link itself, so remove_tree unlinks a link to a folder instead of emptying
  // its target. A failure of any kind, a refused permission included, also reads as Missing.
  if (::lstat(path.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::File;
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

bool is_file_following_links(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void remove_tree(const std::string& path) {
  if (path_kind(path) != PathKind::Folder) {
    ::unlink(path.c_str());
    return;
  }
  // The names are gathered and the folder closed before the recursion, so one directory stream is
  // open at a time however deep the tree is.
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      // Following ".." would climb out of the tree being removed.
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(folder);
  }
  for (const std::string& name : names) remove_tree(path + "/" + name);
  ::rmdir(path.c_str());
}

void sync_folder(const std::string& path) {
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

}  // namespace zk::update
