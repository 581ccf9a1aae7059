// Creation, sweeping, writing and replacement of the temporary siblings of record files.
#include "zk/settings_file/temporary_sibling.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "zk/platform/record_file.h"

namespace zk::settings_file {
namespace {

// The path of the temporary named `name` beside `destination`: the destination's folder part as the
// caller spelled it, with either separator on Windows.
[[nodiscard]] std::string sibling_path(const std::string& destination, std::string_view name) {
  const std::string file_name = std::filesystem::path(destination).filename().string();
  return destination.substr(0, destination.size() - file_name.size()) + std::string(name);
}

// Removes the temporary at `path` when no writer holds it. The lock is taken without waiting; a
// held file belongs to a live writer and stays. Once the lock is held the name is checked to be the
// locked file still, because only the holder of a temporary's lock ever removes or renames it.
void remove_if_unheld(const std::string& path) noexcept {
  const auto file = platform::open_file_without_links(path);
  if (!file) return;
  const auto entry = platform::open_file_entry(*file);
  const auto locked = entry && entry->regular ? platform::lock_file_exclusively(*file, false) : false;
  if (locked && *locked && platform::names_open_file(path, *file))
    static_cast<void>(platform::remove_file(path));
}

// Locks a new temporary; false when a sweeping writer removed it between its creation and the lock
// (the slot search then goes on).
[[nodiscard]] bool lock_created(const std::string& path, const platform::FileHandle& file) noexcept {
  const auto locked = platform::lock_file_exclusively(file, true);
  return locked && *locked && platform::names_open_file(path, file);
}

}  // namespace

std::string ReplaceFailure::system_text() const {
  return std::error_code(error_number, std::generic_category()).message();
}

std::string temporary_sibling_name(std::string_view file_name, std::uint32_t slot) {
  return fmt::format(".{}.tmp.{}", file_name, slot);
}

std::expected<TemporarySibling, ReplaceFailure> TemporarySibling::create(const std::string& destination,
                                                                         TemporarySlots slots) {
  const std::string name = std::filesystem::path(destination).filename().string();
  if (slots.sweep_leftovers) {
    for (std::uint32_t slot = 0; slot < slots.count; ++slot)
      remove_if_unheld(sibling_path(destination, temporary_sibling_name(name, slot)));
  }
  for (std::uint32_t slot = 0; slot < slots.count; ++slot) {
    std::string path = sibling_path(destination, temporary_sibling_name(name, slot));
    auto file = platform::create_new_file_without_links(path);
    if (!file) {
      if (file.error() == EEXIST) continue;
      return std::unexpected(ReplaceFailure{ReplaceStep::CreateTemporary, file.error()});
    }
    if (!lock_created(path, *file)) continue;
    return TemporarySibling(std::move(path), std::move(*file));
  }
  return std::unexpected(ReplaceFailure{ReplaceStep::NoFreeSlot, 0});
}

TemporarySibling::TemporarySibling(TemporarySibling&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      committed_(std::exchange(other.committed_, true)) {}

TemporarySibling::~TemporarySibling() {
  // The name goes before the lock, so that no sweeping writer can see this file unheld.
  if (!committed_) static_cast<void>(platform::remove_file(path_));
}

std::expected<void, ReplaceFailure> TemporarySibling::write_and_sync(std::span<const std::uint8_t> bytes) {
  if (auto written = platform::write_whole(file_, bytes); !written)
    return std::unexpected(ReplaceFailure{ReplaceStep::Write, written.error()});
  if (auto flushed = platform::flush_to_storage(file_); !flushed)
    return std::unexpected(ReplaceFailure{ReplaceStep::Sync, flushed.error()});
  return {};
}

std::expected<void, ReplaceFailure> TemporarySibling::commit(const std::string& destination) {
  if (auto replaced = platform::replace_file(path_, destination); !replaced)
    return std::unexpected(ReplaceFailure{ReplaceStep::Replace, replaced.error()});
  committed_ = true;
  file_.reset();
  return {};
}

}  // namespace zk::settings_file
