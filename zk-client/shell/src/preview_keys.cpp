// The preview keys record: its text, its storage beside the other user records (read without
// following links, written through a temporary sibling that replaces the file only when complete,
// never over a newer version's file) and its application at start.
#include "zk/shell/preview_keys.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "zk/base/byte_text.h"
#include "zk/base/utf8.h"
#include "zk/platform/record_file.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/temporary_sibling.h"
#include "zk/shell/desktop_state.h"

namespace zk::shell {
namespace {

using settings_file::PreviewStorageCause;
using settings_file::PreviewStorageError;
using StorageResult = std::expected<void, PreviewStorageError>;

// Accepts 1 to kMaxPreviewKeyName ASCII letters and digits. The ranges are written out, so the
// result does not depend on the locale. As no line feed, blank or equals sign passes, a name can
// stand in the record's text without escaping. Whether the name belongs to a real key is settled
// later, by pk_canonical_name_error.
[[nodiscard]] bool pk_name_ok(std::string_view name) noexcept {
  if (name.empty() || name.size() > kMaxPreviewKeyName) return false;
  for (const char c : name) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

// For a system step that went wrong: the operation's words and the system's own text travel
// together. A rule that turns the record or its place down goes through pk_refused instead.
[[nodiscard]] std::unexpected<PreviewStorageError> pk_failed(std::string_view operation, std::string error) {
  return std::unexpected(PreviewStorageError::operation_failed(std::string(operation), std::move(error)));
}

[[nodiscard]] std::unexpected<PreviewStorageError> pk_refused(PreviewStorageCause cause) {
  return std::unexpected(PreviewStorageError(cause));
}

[[nodiscard]] std::string pk_path(const std::string& folder) {
  return (std::filesystem::path(folder) / kPreviewKeysFileName).string();
}

// A file that a newer program wrote is left as it is.
[[nodiscard]] StorageResult pk_not_newer(const std::string& path) {
  // The 1 here, the version=1 in preview_keys_text and the "1" that the parser accepts are one
  // version number and have to change together.
  if (settings_file::stored_record_is_newer(path, kPreviewKeysTag, 1))
    return pk_refused(PreviewStorageCause::UnsupportedVersion);
  return {};
}

// An empty result means success, with key set. Otherwise the result is a view into sentence, which
// therefore has to outlive it, and key is left as it was.
[[nodiscard]] std::string_view pk_canonical_name_error(std::string_view name, ui::Key& key,
                                                       std::string& sentence) {
  const std::uint8_t code = ui::key_from_name(name);
  // The name goes to a code and back to a name, and must return with the same spelling. A second
  // spelling that key_from_name might accept for the same key is refused this way.
  if (code == ui::kNoKey || ui::key_name(static_cast<ui::Key>(code)) != name) {
    sentence = fmt::format("Unknown or noncanonical preview key {}", name);
    return sentence;
  }
  key = static_cast<ui::Key>(code);
  return {};
}

}  // namespace

std::string_view message(PreviewKeysError error) noexcept {
  switch (error) {
    case PreviewKeysError::TooLarge:
      // The number is part of the text and is not formatted from kPreviewKeysByteLimit, so a
      // change of that limit has to be repeated here.
      return "Preview preferences exceed the 256-byte limit";
    case PreviewKeysError::InvalidLayout:
      return "Preview preferences have an invalid record layout";
    case PreviewKeysError::UnsupportedVersion:
      return "Preview preferences use an unsupported version";
    case PreviewKeysError::InvalidKeyName:
      return "Preview preferences contain an invalid logical key name";
    case PreviewKeysError::SameKeyNames:
      return "Preview step keys must use different logical names";
  }
  return {};
}

// Carries each parse error over to the storage cause of the same meaning. SameKeyNames leaves the
// switch for the last return, which gives every path a result without a default label.
settings_file::PreviewStorageError storage_error(PreviewKeysError error) noexcept {
  switch (error) {
    case PreviewKeysError::TooLarge:
      return PreviewStorageError(PreviewStorageCause::RecordTooLarge);
    case PreviewKeysError::InvalidLayout:
      return PreviewStorageError(PreviewStorageCause::InvalidLayout);
    case PreviewKeysError::UnsupportedVersion:
      return PreviewStorageError(PreviewStorageCause::UnsupportedVersion);
    case PreviewKeysError::InvalidKeyName:
      return PreviewStorageError(PreviewStorageCause::InvalidKeyName);
    case PreviewKeysError::SameKeyNames:
      break;
  }
  return PreviewStorageError(PreviewStorageCause::SameStepKeys);
}

// The one gate for a pair of names: the parser ends here and the writer asks here before it
// touches the disk. Spelling is judged before equality, so two empty names are reported as
// InvalidKeyName and not as SameKeyNames. The comparison is by exact text: "A" and "a" count as
// different here.
std::expected<PreviewKeysRecord, PreviewKeysError> build_preview_keys_record(std::string_view left,
                                                                             std::string_view right) {
  if (!pk_name_ok(left) || !pk_name_ok(right)) return std::unexpected(PreviewKeysError::InvalidKeyName);
  if (left == right) return std::unexpected(PreviewKeysError::SameKeyNames);
  return PreviewKeysRecord{std::string(left), std::string(right)};
}

// Checks run from the outside in: size, UTF-8, layout, version, then names. The lines are views
// into bytes; the record that is returned owns copies, so bytes may go afterwards.
std::expected<PreviewKeysRecord, PreviewKeysError> parse_preview_keys_record(
    std::span<const std::uint8_t> bytes) {
  // Comes first because the reader may hand over a file cut off one byte past the limit, whose
  // broken last line would otherwise be reported as a layout error.
  if (bytes.size() > kPreviewKeysByteLimit) return std::unexpected(PreviewKeysError::TooLarge);
  if (!base::is_utf8(bytes)) return std::unexpected(PreviewKeysError::InvalidLayout);
  std::string_view text = base::bytes_text(bytes);
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    // The piece is stored before the test for the end, so the rest after the last line feed is
    // kept too. The tag, version=1, left=A and right=D, each ended by a line feed, give five
    // pieces, the last empty. Without the final line feed there are four, and the text is refused.
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Four lines and the empty rest after the last line feed.
  constexpr std::string_view kVersion = "version=";
  // The count is tested first, which makes the indexes after it valid. A version line with nothing
  // behind the equals sign is refused here, so the digit loop below has at least one character to
  // look at.
  if (lines.size() != 5 || lines[0] != kPreviewKeysTag || !lines[1].starts_with(kVersion) ||
      lines[1].size() == kVersion.size() || !lines[2].starts_with("left=") ||
      !lines[3].starts_with("right=") || !lines[4].empty()) {
    return std::unexpected(PreviewKeysError::InvalidLayout);
  }
  const std::string_view version = lines[1].substr(kVersion.size());
  for (const char c : version) {
    if (c < '0' || c > '9') return std::unexpected(PreviewKeysError::InvalidLayout);
  }
  // Compared as text, so a long number cannot overflow: "2" and "01" are both unsupported
  // versions, while "1x" was already refused as a bad layout.
  if (version != "1") return std::unexpected(PreviewKeysError::UnsupportedVersion);
  // 5 and 6 are the lengths of "left=" and "right=", whose presence was tested above.
  return build_preview_keys_record(lines[2].substr(5), lines[3].substr(6));
}

// Has to produce the layout that parse_preview_keys_record demands, down to the last line feed. It
// does not check the names; write_preview_keys does so beforehand.
std::string preview_keys_text(const PreviewKeysRecord& record) {
  return fmt::format("{}\nversion=1\nleft={}\nright={}\n", kPreviewKeysTag, record.left, record.right);
}

// Tells three results apart: a record, an empty optional when the folder or the file does not
// exist, and an error when something is there that cannot be used. apply_stored_preview_keys
// answers each differently.
std::expected<std::optional<PreviewKeysRecord>, PreviewStorageError> read_preview_keys(
    const std::string& folder) {
  if (!settings_file::is_bounded_user_folder(folder))
    return pk_refused(PreviewStorageCause::UnboundedDirectory);
  const auto directory = settings_file::inspect_storage_entry(folder, true);
  if (!directory) return pk_failed("inspect directory for", directory.error());
  if (*directory == settings_file::StorageEntry::Missing) return std::optional<PreviewKeysRecord>();
  if (*directory == settings_file::StorageEntry::Refused)
    return pk_refused(PreviewStorageCause::UnboundedDirectory);
  const std::string path = pk_path(folder);
  const auto file = settings_file::inspect_storage_entry(path, false);
  if (!file) return pk_failed("inspect", file.error());
  if (*file == settings_file::StorageEntry::Missing) return std::optional<PreviewKeysRecord>();
  if (*file == settings_file::StorageEntry::Refused) return pk_refused(PreviewStorageCause::LinkOrNonRegular);
  const auto opened = platform::open_file_without_links(path);
  if (!opened) {
    // The file can change between the inspection and the opening. One that has gone by now counts
    // as not saved, and one that has become a link gets the same refusal as the inspection would
    // give.
    if (opened.error() == ENOENT) return std::optional<PreviewKeysRecord>();
    if (opened.error() == ELOOP) return pk_refused(PreviewStorageCause::LinkOrNonRegular);
    return pk_failed("open", std::error_code(opened.error(), std::generic_category()).message());
  }
  // At most one byte more than the limit is read: enough to tell a file that is too large.
  const auto bytes = settings_file::read_file_to_vec(*opened, kPreviewKeysByteLimit);
  if (!bytes) return pk_failed("read", bytes.error());
  const auto record = parse_preview_keys_record(*bytes);
  if (!record) return std::unexpected(storage_error(record.error()));
  return std::optional<PreviewKeysRecord>(*record);
}

std::expected<void, PreviewStorageError> write_preview_keys(const std::string& folder,
                                                            const PreviewKeysRecord& record) {
  if (!settings_file::is_bounded_user_folder(folder))
    return pk_refused(PreviewStorageCause::UnboundedDirectory);
  // The record is checked again: nothing that the reader would refuse is ever written.
  if (const auto checked = build_preview_keys_record(record.left, record.right); !checked)
    return std::unexpected(storage_error(checked.error()));
  auto directory = settings_file::inspect_storage_entry(folder, true);
  if (!directory) return pk_failed("inspect directory for", directory.error());
  // A first save may find no folder. After creating it the entry is inspected again, so that what
  // now stands at the path is judged by the same rule as a folder that was there before.
  if (*directory == settings_file::StorageEntry::Missing) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return pk_failed("create directory for", error.message());
    directory = settings_file::inspect_storage_entry(folder, true);
    if (!directory) return pk_failed("inspect directory for", directory.error());
  }
  if (*directory != settings_file::StorageEntry::Present)
    return pk_refused(PreviewStorageCause::UnboundedDirectory);
  const std::string path = pk_path(folder);
  const auto file = settings_file::inspect_storage_entry(path, false);
  if (!file) return pk_failed("inspect", file.error());
  // A missing file is fine here, as it is the first save; a link or another non-regular entry is
  // not replaced.
  if (*file == settings_file::StorageEntry::Refused) return pk_refused(PreviewStorageCause::LinkOrNonRegular);

  if (auto newer = pk_not_newer(path); !newer) return newer;
  auto temporary = settings_file::TemporarySibling::create(path);
  if (!temporary) {
    if (temporary.error().step == settings_file::ReplaceStep::NoFreeSlot)
      return pk_refused(PreviewStorageCause::NoFreeSlot);
    return pk_failed("create temporary file for", temporary.error().system_text());
  }
  const std::string text = preview_keys_text(record);
  const base::Bytes bytes = base::text_bytes(text);
  // The bytes are synced before the commit puts them under the real name, so that the name does
  // not come to stand for contents that are not yet on the disk.
  if (auto written = temporary->write_and_sync(bytes); !written) {
    return pk_failed(written.error().step == settings_file::ReplaceStep::Sync ? "sync" : "write",
                     written.error().system_text());
  }
  // Asked a second time because a newer program may have saved its own record while the temporary
  // file was being written and synced.
  if (auto newer = pk_not_newer(path); !newer) return newer;
  if (auto committed = temporary->commit(path); !committed)
    return pk_failed("replace", committed.error().system_text());
  return {};
}

// Turns the result of read_preview_keys into the keys to use and a status line. An error keeps the
// current pair, nothing saved gives A and D whatever the current pair is, and a good record
// replaces both keys.
PreviewKeysInForce apply_stored_preview_keys(
    const std::expected<std::optional<PreviewKeysRecord>, PreviewStorageError>& stored, ui::Key current_left,
    ui::Key current_right) {
  PreviewKeysInForce kept{current_left, current_right, {}};
  const auto refuse = [&kept](std::string_view reason) {
    // The key refusals are whole sentences; their full stop gives way to the sentence around them.
    if (reason.ends_with('.')) reason.remove_suffix(1);
    // The reason "Unknown or noncanonical preview key Foo" becomes "Preview keys not loaded:
    // Unknown or noncanonical preview key Foo. Current keys retained."
    kept.status = fmt::format("Preview keys not loaded: {}. Current keys retained.", reason);
    return kept;
  };
  if (!stored) return refuse(stored.error().message());
  if (!*stored) return PreviewKeysInForce{ui::Key::A, ui::Key::D, std::string(kPreviewKeysUnsaved)};
  // Filled apart from kept, so that a good left name followed by a bad right one does not leave
  // half of the stored pair in force.
  PreviewKeysInForce loaded;
  std::string sentence;
  if (const std::string_view error = pk_canonical_name_error((*stored)->left, loaded.left, sentence);
      !error.empty())
    return refuse(error);
  if (const std::string_view error = pk_canonical_name_error((*stored)->right, loaded.right, sentence);
      !error.empty())
    return refuse(error);
  // The record's text rules look at spelling alone, so reserved keys are recognised here, by their
  // codes.
  if (static_cast<std::uint8_t>(loaded.left) < kFirstAssignableKey ||
      static_cast<std::uint8_t>(loaded.right) < kFirstAssignableKey)
    return refuse(kCaptureReservedKey);
  // Names from the parser already differ; this also holds for a record that was filled in
  // directly.
  if (loaded.left == loaded.right) return refuse(kCaptureSameKeys);
  loaded.status = kPreviewKeysLoaded;
  return loaded;
}

}  // namespace zk::shell
