// The temporary file through which every record reaches the disk. It is created beside its
// destination under the name "." + file name + ".tmp." + slot, held under its exclusive lock for
// as long as it is written, and either renamed over the destination or removed. Because every
// writer holds its lock, a temporary of the same name pattern that nobody holds is a leftover of an
// interrupted save: it is removed before the slot search, so that a killed program never uses up a
// record's slots for good. A writer whose destinations are new names each time (saved replays) keeps
// its leftovers instead and searches a wider range of slots.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zk/platform/file_system.h"

namespace zk::settings_file {

inline constexpr std::uint32_t kTemporarySlots = 8;

// How the temporaries of one destination are searched.
struct TemporarySlots {
  std::uint32_t count = kTemporarySlots;
  // Whether unheld leftovers of the destination's slots are removed before the search.
  bool sweep_leftovers = true;
};

// The step of a replacement that failed.
enum class ReplaceStep : std::uint8_t { CreateTemporary, NoFreeSlot, Write, Sync, Replace };

struct ReplaceFailure {
  ReplaceStep step = ReplaceStep::CreateTemporary;
  int error_number = 0;  // the operating system's error as a POSIX number; 0 for NoFreeSlot
  // The operating system's text for `error_number`.
  [[nodiscard]] std::string system_text() const;
};

// ".{file_name}.tmp.{slot}".
[[nodiscard]] std::string temporary_sibling_name(std::string_view file_name, std::uint32_t slot);

class TemporarySibling {
 public:
  // Removes the unheld leftovers of the destination's slots (when `slots` asks for it), then
  // creates the first free slot from 0 upward as a new file and holds its lock. All slots taken
  // give NoFreeSlot.
  [[nodiscard]] static std::expected<TemporarySibling, ReplaceFailure> create(const std::string& destination,
                                                                              TemporarySlots slots = {});

  TemporarySibling(TemporarySibling&& other) noexcept;
  TemporarySibling& operator=(TemporarySibling&&) = delete;
  TemporarySibling(const TemporarySibling&) = delete;
  TemporarySibling& operator=(const TemporarySibling&) = delete;
  // Removes the file unless it was committed, then releases the lock.
  ~TemporarySibling();

  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  // Writes every byte (interrupted writes are retried) and flushes them to the storage device.
  [[nodiscard]] std::expected<void, ReplaceFailure> write_and_sync(std::span<const std::uint8_t> bytes);
  // Renames the file over `destination` and flushes the folder's entry; the lock is released after
  // the rename, so no other writer can take the file for a leftover while it still has its name.
  [[nodiscard]] std::expected<void, ReplaceFailure> commit(const std::string& destination);

 private:
  TemporarySibling(std::string path, platform::FileHandle file) noexcept
      : path_(std::move(path)), file_(std::move(file)) {}

  std::string path_;
  platform::FileHandle file_;
  bool committed_ = false;
};

}  // namespace zk::settings_file
