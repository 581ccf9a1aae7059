// A temporary game-data folder for tests: files with chosen bytes and letter cases, folders, links
// to files and folders, and chosen modification times. The folder and everything in it is removed
// when the builder is destroyed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zk::testkit {

class GameFolder {
 public:
  // Makes a fresh folder under the system's temporary folder.
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  // The folder's absolute path.
  [[nodiscard]] const std::string& root() const noexcept { return root_; }
  // The absolute path of `relative` ("/" separated) inside the folder.
  [[nodiscard]] std::string path(std::string_view relative) const;

  // Writes a file (replacing an existing one), creating the folders on the way.
  GameFolder& add_file(std::string_view relative, std::span<const std::uint8_t> bytes);
  GameFolder& add_file(std::string_view relative, std::string_view text);
  // Creates a folder and the folders on the way.
  GameFolder& add_folder(std::string_view relative);
  // Creates a symbolic link at `relative` whose target is the absolute `target`.
  GameFolder& add_link(std::string_view relative, std::string_view target);
  // Sets the last-write time of an entry (a link itself, not its target).
  GameFolder& set_modified(std::string_view relative, std::int64_t seconds, std::uint32_t nanoseconds = 0);
  // Sets the last-access time only.
  GameFolder& set_accessed(std::string_view relative, std::int64_t seconds, std::uint32_t nanoseconds = 0);
  // Appends bytes to an existing file, keeping its inode.
  GameFolder& append(std::string_view relative, std::string_view text);
  // Cuts an existing file to `length` bytes, keeping its inode.
  GameFolder& truncate(std::string_view relative, std::uint64_t length);
  // Removes a file, link or folder (with its contents).
  GameFolder& remove(std::string_view relative);
  // Renames within the folder, replacing a file at `to`.
  GameFolder& rename(std::string_view from, std::string_view to);

 private:
  std::string root_;
};

}  // namespace zk::testkit
