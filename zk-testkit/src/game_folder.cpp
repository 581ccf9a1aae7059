// The temporary game-data folder builder. Failures to build a fixture are bugs of the test itself,
// so they end the test program through the crash path with the failing path named.
#include "zk/testkit/game_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "zk/base/crash.h"

namespace zk::testkit {
namespace {

[[noreturn]] void fail(std::string_view what, const std::string& path) {
  ::zk::base::crash(fmt::format("Test folder: {} failed at {}: {}", what, path, std::strerror(errno)));
}

void set_times(const std::string& path, const timespec& access, const timespec& modified) {
  const timespec times[2] = {access, modified};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) fail("setting times", path);
}

}  // namespace

GameFolder::GameFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      fmt::format("{}/zk-game-folder-XXXXXX", tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) fail("creating", pattern);
  root_ = buffer.data();
}

GameFolder::~GameFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string GameFolder::path(std::string_view relative) const {
  return relative.empty() ? root_ : fmt::format("{}/{}", root_, relative);
}

GameFolder& GameFolder::add_file(std::string_view relative, std::span<const std::uint8_t> bytes) {
  const std::string full = path(relative);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(full).parent_path(), error);
  if (error) fail("creating folders", full);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("writing", full);
  return *this;
}

GameFolder& GameFolder::add_file(std::string_view relative, std::string_view text) {
  return add_file(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

GameFolder& GameFolder::add_folder(std::string_view relative) {
  const std::string full = path(relative);
  std::error_code error;
  std::filesystem::create_directories(full, error);
  if (error) fail("creating folders", full);
  return *this;
}

GameFolder& GameFolder::add_link(std::string_view relative, std::string_view target) {
  const std::string full = path(relative);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(full).parent_path(), error);
  if (::symlink(std::string(target).c_str(), full.c_str()) != 0) fail("linking", full);
  return *this;
}

GameFolder& GameFolder::set_modified(std::string_view relative, std::int64_t seconds,
                                     std::uint32_t nanoseconds) {
  set_times(path(relative), timespec{0, UTIME_OMIT}, timespec{static_cast<time_t>(seconds), nanoseconds});
  return *this;
}

GameFolder& GameFolder::set_accessed(std::string_view relative, std::int64_t seconds,
                                     std::uint32_t nanoseconds) {
  set_times(path(relative), timespec{static_cast<time_t>(seconds), nanoseconds}, timespec{0, UTIME_OMIT});
  return *this;
}

GameFolder& GameFolder::append(std::string_view relative, std::string_view text) {
  const std::string full = path(relative);
  std::ofstream out(full, std::ios::binary | std::ios::app);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) fail("appending", full);
  return *this;
}

GameFolder& GameFolder::truncate(std::string_view relative, std::uint64_t length) {
  const std::string full = path(relative);
  if (::truncate(full.c_str(), static_cast<off_t>(length)) != 0) fail("truncating", full);
  return *this;
}

GameFolder& GameFolder::remove(std::string_view relative) {
  const std::string full = path(relative);
  std::error_code error;
  std::filesystem::remove_all(full, error);
  if (error) fail("removing", full);
  return *this;
}

GameFolder& GameFolder::rename(std::string_view from, std::string_view to) {
  const std::string source = path(from);
  if (::rename(source.c_str(), path(to).c_str()) != 0) fail("renaming", source);
  return *this;
}

}  // namespace zk::testkit
