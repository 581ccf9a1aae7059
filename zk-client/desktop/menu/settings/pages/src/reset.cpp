// The reset actions and the removal of the user's files. The removal never resolves a path below
// the user folder: every folder of a removed tree is opened relative to its parent with
// O_NOFOLLOW | O_DIRECTORY and its entries are removed with unlinkat relative to it, so a link met
// anywhere is removed as a link, and a folder swapped for a link meanwhile fails to open.
#include "zk/menu_settings_pages/reset.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zk/mission_progress/mission_progress.h"

namespace zk::menu_settings_pages {
namespace {

constexpr std::array<ResetTexts, 3> kResetTexts{{
    {"Reset mission progress?",
     "Every mission win is forgotten, and each tier starts again from its first mission. This can't be "
     "undone.",
     "Reset progress"},
    {"Reset all settings?",
     "Audio, music, display, controls, accessibility and menu choices return to their defaults. Your teams, "
     "schemes, terrain and mission progress are kept. Pelmora closes; start it again to finish.",
     "Reset settings"},
    {"Erase all saved data?",
     "Settings, mission progress and your saved teams, schemes, terrain, sound banks and battle setups are "
     "erased. Only your game-data folder choice is kept. This can't be undone. Pelmora closes; start it "
     "again "
     "to finish.",
     "Erase everything"},
}};

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class Directory {
 public:
  explicit Directory(DIR* dir) : dir_(dir) {}
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  [[nodiscard]] DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// The errno of the failure, 0 on success.
int remove_tree(int parent, const char* name, std::size_t depth);

int remove_entry(int parent, const char* name, std::size_t depth) {
  struct stat info {};
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return remove_tree(parent, name, depth);
  if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) return errno;
  return 0;
}

int remove_tree(int parent, const char* name, std::size_t depth) {
  if (depth >= kMaxRemovalDepth) return ELOOP;
  Descriptor fd{::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (fd.get() < 0) return errno;
  // fdopendir takes the descriptor over; a second one stays open for the *at calls.
  Descriptor listing{::dup(fd.get())};
  if (listing.get() < 0) return errno;
  Directory dir{::fdopendir(listing.get())};
  if (dir.get() == nullptr) return errno;
  listing.release();
  // Removing entries while reading may hide some from the same pass; passes repeat until one finds
  // nothing left.
  for (;;) {
    bool found = false;
    ::rewinddir(dir.get());
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      found = true;
      if (const int error = remove_entry(fd.get(), entry->d_name, depth + 1); error != 0) return error;
      errno = 0;
    }
    if (errno != 0) return errno;
    if (!found) break;
  }
  if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
  return 0;
}

}  // namespace

const ResetTexts& reset_texts(ResetKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return kResetTexts[index < kResetTexts.size() ? index : kResetTexts.size() - 1];
}

std::expected<std::size_t, std::string> remove_user_files(const std::filesystem::path& folder,
                                                          std::span<const std::string_view> names) {
  Descriptor top{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // A folder that was never created holds none of the entries.
  if (top.get() < 0 && errno == ENOENT) return 0;
  std::size_t removed = 0;
  for (const std::string_view name : names) {
    const std::string entry(name);
    if (top.get() < 0) return std::unexpected("Could not remove " + entry + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstatat(top.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return std::unexpected("Could not remove " + entry + ": " + std::strerror(errno));
    }
    const int error = S_ISDIR(info.st_mode) ? remove_tree(top.get(), entry.c_str(), 0)
                                            : (::unlinkat(top.get(), entry.c_str(), 0) == 0 ? 0 : errno);
    if (error != 0) return std::unexpected("Could not remove " + entry + ": " + std::strerror(error));
    ++removed;
  }
  return removed;
}

ResetOutcome run_reset_action(ResetDesktop& desktop, ResetKind kind) {
  if (desktop.match_running()) return {false, std::string(kResetMatchRunningText)};
  if (desktop.data_job_running()) return {false, std::string(kResetDataJobText)};
  if (kind == ResetKind::MissionProgress) {
    if (desktop.mission_busy()) return {false, std::string(kResetMissionBusyText)};
    if (!desktop.user_folder()) return {false, std::string(kResetProgressNoFolderText)};
    if (auto written = desktop.write_mission_progress(mission_progress::MissionProgress{}); !written)
      return {false, std::move(written.error())};
    return {true, std::string(kProgressResetText)};
  }
  const auto folder = desktop.user_folder();
  if (!folder) return {false, std::string(kResetNoFolderText)};
  if (auto removed = remove_user_files(*folder, kSettingsFiles); !removed)
    return {false, std::move(removed.error())};
  if (kind == ResetKind::Everything) {
    if (auto removed = remove_user_files(*folder, kSavedDataFiles); !removed)
      return {false, std::move(removed.error())};
  }
  desktop.stop_record_writes();
  desktop.close_window();
  return {true, std::string(kClosingText)};
}

}  // namespace zk::menu_settings_pages
