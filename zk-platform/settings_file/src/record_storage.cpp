// Opening, reading and writing record files, with the destination and newer-version checks.
#include "zk/settings_file/record_storage.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/platform/record_file.h"
#include "zk/settings_file/temporary_file.h"

#include "zk/base/byte_text.h"

namespace zk::settings_file {
namespace {

// Decides where a record may live, reads it within its size limit and replaces it through a
// temporary slot. Opening a storage judges only the folder's text; the disk is looked at again on
// each read and write, because entries can change between calls. A read checks the folder, the
// named entry and then the opened file, and treats a missing folder or file as no record. A write
// checks the folder and destination, hands the bytes to the slot save, and has the destination
// checked again before the rename.
[[nodiscard]] std::string errno_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

[[nodiscard]] std::unexpected<base::TextError> refused(std::string text) {
  return std::unexpected(base::TextError(std::move(text)));
}

[[nodiscard]] std::unexpected<base::TextError> failed(const RecordKind& kind, std::string_view operation,
                                                      int code) {
  return refused(storage_failure_text(kind, operation, errno_text(code)));
}

[[nodiscard]] std::string directory_refusal(const RecordKind& kind) {
  return fmt::format("{} storage refuses directory symlinks and non-directories.", kind.label);
}

[[nodiscard]] std::string destination_refusal(const RecordKind& kind) {
  return fmt::format("{} storage refuses destination symlinks and non-regular files.", kind.label);
}

// The folder's own entry: nothing when it does not exist, else whether it is a real folder.
[[nodiscard]] std::expected<std::optional<bool>, int> inspect_folder(const std::string& folder) {
  const auto entry = platform::file_entry_without_links(folder);
  if (!entry) {
    // Only a missing entry becomes the empty optional. If other errors did too, an unreadable
    // folder would look like one without a record, and a write would try to create it.
    if (entry.error() == ENOENT) return std::optional<bool>{};
    return std::unexpected(entry.error());
  }
  return std::optional<bool>{entry->directory};
}

}  // namespace

std::string RecordStorage::path() const {
  // The root already ends in its separator, so joining it the usual way would give two slashes.
  return directory == "/" ? fmt::format("/{}", kind.file_name)
                          : fmt::format("{}/{}", directory, kind.file_name);
}

std::string storage_failure_text(const RecordKind& kind, std::string_view operation, std::string_view error) {
  // The label is lowered because it stands in mid-sentence: operation "open", label "Window" and
  // noun "preferences" give "Could not open window preferences: ..." followed by the error.
  return fmt::format("Could not {} {} {}: {}", operation, base::ascii_lowered(kind.label), kind.noun, error);
}

// Judges the text of the folder alone, without touching the disk. The folder must be absolute,
// within the length limit and end in a name, so "/" and "/home/u/" are both refused while
// "/home/u" passes.
bool is_bounded_user_folder(std::string_view folder) {
  const std::filesystem::path path(folder);
  bool bounded =
      !folder.empty() && folder.size() <= kUserFolderLimit && path.is_absolute() && !path.filename().empty();
  // Dot parts are refused, not resolved: "/home/u/../v" fails even though it names a plain folder.
  for (const std::filesystem::path& part : path) {
    if (part == "." || part == "..") bounded = false;
  }
  return bounded;
}

std::expected<RecordStorage, base::TextError> open_record_storage(std::string_view folder,
                                                                  const RecordKind& kind) {
  if (!is_bounded_user_folder(folder))
    return refused(fmt::format("{} storage requires a bounded absolute user directory.", kind.label));
  // The 1 is the version that saves compare with the stored one, so a file marked "version=2" is
  // kept from being overwritten.
  return RecordStorage{std::string(folder), kind, 1};
}

// Reads up to one byte more than the limit, so a result of limit + 1 bytes tells the caller that
// the file is too long. Reaching that bound is not an error here.
std::expected<std::vector<std::uint8_t>, std::string> read_file_to_vec(const platform::FileHandle& file,
                                                                       std::size_t limit) {
  // The buffer grows with what the file holds, never past limit + 1: a small file under a large
  // limit takes only what it needs, not the whole bound.
  constexpr std::size_t kFirstChunk = 64 * 1024;
  const std::size_t bound = limit + 1;
  std::vector<std::uint8_t> bytes(std::min(bound, kFirstChunk));
  std::size_t filled = 0;
  for (;;) {
    // The buffer must have room before each read, since a read of zero bytes is taken as the end
    // of the file.
    if (filled == bytes.size()) {
      if (bytes.size() == bound) break;
      // Doubling stops at the bound, and comparing with half of it keeps the doubling from passing
      // it. For a limit of 1000000 the sizes run 65536, 131072, 262144, 524288 and then 1000001.
      bytes.resize(bytes.size() > bound / 2 ? bound : bytes.size() * 2);
    }
    const auto got = platform::read_file(file, std::span(bytes).subspan(filled));
    if (!got) return std::unexpected(errno_text(got.error()));
    if (*got == 0) break;
    filled += *got;
  }
  // Drops the unused tail, so the length returned is the number of bytes read.
  bytes.resize(filled);
  return bytes;
}

// An entry of the wrong kind is a Refused value and not an error, which leaves the wording of the
// refusal to the caller. The error side holds only system texts.
std::expected<StorageEntry, std::string> inspect_storage_entry(const std::string& path, bool directory) {
  const auto entry = platform::file_entry_without_links(path);
  if (!entry) {
    if (entry.error() == ENOENT) return StorageEntry::Missing;
    return std::unexpected(errno_text(entry.error()));
  }
  const bool expected_kind = directory ? entry->directory : entry->regular;
  return expected_kind ? StorageEntry::Present : StorageEntry::Refused;
}

std::expected<std::optional<std::vector<std::uint8_t>>, base::TextError> read_record_file(
    const RecordStorage& storage) {
  const RecordKind& kind = storage.kind;
  const auto folder = inspect_folder(storage.directory);
  if (!folder) return failed(kind, "inspect directory for", folder.error());
  // The outer test asks whether the folder exists, the next one whether it is a real folder; the
  // first must come first because an empty optional has no value to test.
  if (!*folder) return std::optional<std::vector<std::uint8_t>>{};
  if (!**folder) return refused(directory_refusal(kind));

  const std::string path = storage.path();
  const auto named = platform::file_entry_without_links(path);
  if (!named) {
    if (named.error() == ENOENT) return std::optional<std::vector<std::uint8_t>>{};
    return failed(kind, "inspect", named.error());
  }
  // Other special files pass this test and are refused once opened, by the regular-file check
  // below.
  if (named->directory || named->link) return refused(destination_refusal(kind));
  // A pipe or device swapped in after the check must not block the read.
  const auto file = platform::open_file_without_links(path);
  if (!file) return failed(kind, "open", file.error());
  // The kind and size are taken from the open handle, because the name may have come to mean
  // another file since it was inspected.
  const auto info = platform::open_file_entry(*file);
  if (!info) return failed(kind, "inspect", info.error());
  if (!info->regular) return refused(fmt::format("{} storage refuses non-regular files.", kind.label));
  const auto too_large = [&] {
    return refused(fmt::format("{} {} exceed {} bytes.", kind.label, kind.noun, kind.byte_limit));
  };
  // Testing the measured size first avoids reading a file already known to be too long.
  if (info->size > kind.byte_limit) return too_large();
  auto bytes = read_file_to_vec(*file, kind.byte_limit);
  if (!bytes) return refused(storage_failure_text(kind, "read", bytes.error()));
  // The file may have grown since it was measured; the record's reader checks the length again.
  return std::optional<std::vector<std::uint8_t>>{std::move(*bytes)};
}

// Answers true only when the file starts with the tag line and a well-formed version line whose
// number is above the given one. For version 1, "version=2" is newer and "version=1" is not.
bool stored_record_is_newer(const std::string& path, std::string_view tag, std::uint32_t version) {
  const auto file = platform::open_file_without_links(path);
  if (!file) return false;
  auto bytes = read_file_to_vec(*file, kVersionProbeLimit - 1);
  if (!bytes) return false;
  // The tag and the version line are ASCII, so bytes that are not UTF-8 can never match them and
  // need no decoding.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const std::size_t first = text.find('\n');
  if (first == std::string_view::npos || text.substr(0, first) != tag) return false;
  std::string_view second = text.substr(first + 1);
  // Without a second line break the search gives npos and the whole remainder is kept, so the
  // version line may end the file.
  second = second.substr(0, second.find('\n'));
  constexpr std::string_view kVersionKey = "version=";
  if (!second.starts_with(kVersionKey)) return false;
  const std::string_view digits = second.substr(kVersionKey.size());
  std::uint32_t stored = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), stored);
  // The number must fill the line: "version=2x" stops the parser before the "x" and does not count
  // as a version.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
  return stored > version;
}

// Passes when the destination is missing or is a regular file not marked newer. It runs both
// before a save starts and just before the rename, so it must not change anything on disk.
std::expected<void, base::TextError> check_record_destination(const RecordKind& kind, std::uint32_t version,
                                                              const std::string& destination) {
  const auto entry = platform::file_entry_without_links(destination);
  if (!entry) {
    if (entry.error() == ENOENT) return {};
    return failed(kind, "inspect", entry.error());
  }
  if (!entry->regular) return refused(destination_refusal(kind));
  if (stored_record_is_newer(destination, kind.tag, version)) {
    return refused(fmt::format("{} {} were saved by a newer version and have been kept unchanged.",
                               kind.label, kind.noun));
  }
  return {};
}

std::expected<void, base::TextError> write_settings_atomically(const RecordStorage& storage,
                                                               std::span<const std::uint8_t> bytes) {
  const RecordKind& kind = storage.kind;
  auto folder = inspect_folder(storage.directory);
  if (!folder) return failed(kind, "inspect directory for", folder.error());
  // The folder is created on the first save, not when the storage is opened.
  if (!*folder) {
    std::error_code error;
    std::filesystem::create_directories(storage.directory, error);
    if (error) return refused(storage_failure_text(kind, "create directory for", error.message()));
    // Inspected again because the earlier result still says missing, and something else may have
    // taken the name meanwhile.
    folder = inspect_folder(storage.directory);
    if (!folder) return failed(kind, "inspect directory for", folder.error());
  }
  // A folder still missing is passed over: the steps below fail with their own texts.
  if (*folder && !**folder) return refused(directory_refusal(kind));

  const std::string destination = storage.path();
  // Checking before the save begins means a refused destination costs no temporary file.
  if (auto checked = check_record_destination(kind, storage.version, destination); !checked) return checked;
  // Another writer may have replaced the destination while the bytes were written.
  const PreReplaceChecks checks{.destination = [&]() -> std::expected<void, std::string> {
    if (auto checked = check_record_destination(kind, storage.version, destination); !checked)
      return std::unexpected(checked.error().message());
    return {};
  }};
  // The gate is left empty and so is the stored-version check, since the destination check already
  // includes the version comparison.
  auto saved = save_via_temporary_file(destination, bytes, {}, checks);
  if (saved) return {};
  const TemporarySaveError& error = saved.error();
  switch (error.cause) {
    case TemporarySaveCause::SlotsOccupied:
      return refused(
          fmt::format("{} storage has no free temporary slot; saved value was retained.", kind.label));
    case TemporarySaveCause::Io:
      // With an empty gate no Io failure here carries a gate's text, so the error number alone is
      // enough for the sentence.
      return failed(kind, error.stage, error.error.code);
    case TemporarySaveCause::Message:
      break;
  }
  // The text comes from the destination check and is already a full sentence, so it is passed on
  // without another wrapping.
  return refused(error.text);
}

std::expected<void, base::TextError> write_settings_atomically(const RecordStorage& storage,
                                                               std::string_view text) {
  return write_settings_atomically(storage, base::text_bytes(text));
}

}  // namespace zk::settings_file
