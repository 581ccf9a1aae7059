// The team library file and its load and save jobs. The bytes are decoded whole before anything of
// them is used: the loader and the saver vet them with the library's decoder, and the page decodes
// them once more when it takes the answer. The save writes through the temporary slots, so a
// failed or killed save leaves the old file.
#include "zk/team_editor_storage/team_library_file.h"

#include <algorithm>

#include "zk/data_source/data_job.h"
#include "zk/profile_content_workers/content_workers.h"

namespace zk::team_editor_storage {
namespace {

namespace workers = profile_content_workers;

profile_content::NewerVersionGuard team_library_guard() {
  profile_content::NewerVersionGuard guard;
  // The copy has no bounds check of its own, so the tag must not be longer than guard.magic.
  std::ranges::copy(kTeamLibraryRecordTag, guard.magic.begin());
  guard.version = team_library::kTeamLibraryVersion;
  return guard;
}

// The check that both job starters below hand to the worker. The decoded library is dropped and
// just the verdict goes back; the result functions decode the answer's bytes afresh.
std::expected<void, std::string> vet_team_library(std::span<const std::uint8_t> bytes) {
  auto library = team_library::decode_team_library(bytes);
  if (!library) return std::unexpected(std::move(library).error());
  return {};
}

// The encoded working library, refused above the file's limit before anything is written.
std::expected<std::vector<std::uint8_t>, std::string> encoded_library(
    const profile_content::ProfileContentFile& file, const team_library::TeamLibrary& library) {
  std::vector<std::uint8_t> bytes = team_library::encode_team_library(library);
  // The limit itself is still allowed. Both the direct save and the save job encode through here,
  // so neither starts to write a library that is too large.
  if (bytes.size() > file.limit) return std::unexpected(std::string(profile_content::kUserContentTooLarge));
  return bytes;
}

}  // namespace

// The loads and saves of this file get their description here, so they agree on the name, the size
// limit and the version guard. The guard is attached on success; a refusal passes through as it
// came.
std::expected<profile_content::ProfileContentFile, std::string> team_library_content_file(
    std::string folder, std::vector<std::string> game_data_roots) {
  auto file =
      profile_content::profile_content_file(std::move(folder), std::move(game_data_roots),
                                            kTeamLibraryFileName, team_library::kTeamLibraryFileBytes);
  if (file) file->newer_version_guard = team_library_guard();
  return file;
}

std::expected<std::optional<team_library::TeamLibrary>, std::string> read_team_library_file(
    const profile_content::ProfileContentFile& file) {
  auto bytes = profile_content::read_profile_content(file);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // A file that does not exist is no error: it gives a success holding an empty optional, which
  // the caller can tell from a file that was refused.
  if (!bytes->has_value()) return std::optional<team_library::TeamLibrary>{};
  auto library = team_library::decode_team_library(**bytes);
  if (!library) return std::unexpected(std::move(library.error()));
  return std::optional<team_library::TeamLibrary>(std::move(*library));
}

std::expected<team_library::TeamLibraryDocument, std::string> load_team_library_file(
    std::string_view folder) {
  auto file = team_library_content_file(std::string(folder));
  if (!file) return std::unexpected(std::move(file).error());
  auto library = read_team_library_file(*file);
  if (!library) return std::unexpected(std::move(library).error());
  // With no file yet, the result is a default document, so a first start looks like an empty
  // library and not like a failure.
  if (!library->has_value()) return team_library::TeamLibraryDocument{};
  return team_library::open_team_library_document(std::move(**library));
}

// Encodes and writes on the calling thread, and returns on success only. The returned library is a
// copy of what was encoded, so the caller knows which state the file now holds.
std::expected<team_library::TeamLibrary, std::string> save_team_library_file(
    std::string_view folder, const team_library::TeamLibraryDocument& library) {
  auto file = team_library_content_file(std::string(folder));
  if (!file) return std::unexpected(std::move(file).error());
  auto bytes = encoded_library(*file, library.current);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  if (auto written = profile_content::write_profile_content(*file, *bytes); !written)
    return std::unexpected(std::move(written).error());
  return library.current;
}

// An error here means that no job was started. The result of a started job comes later as a
// message, to be read with team_library_load_result.
std::expected<void, std::string> start_team_library_load(data_source::DataJobSlot& slot, std::string folder) {
  auto file = team_library_content_file(std::move(folder));
  if (!file) return std::unexpected(std::move(file).error());
  return workers::start_content_load(slot, std::move(*file), vet_team_library);
}

std::expected<void, std::string> start_team_library_save(data_source::DataJobSlot& slot, std::string folder,
                                                         const team_library::TeamLibraryDocument& library) {
  auto file = team_library_content_file(std::move(folder));
  if (!file) return std::unexpected(std::move(file).error());
  // The library is encoded before the job starts, so the worker owns finished bytes and later
  // edits of the document do not reach this save.
  auto bytes = encoded_library(*file, library.current);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  return workers::start_content_save(slot, std::move(*file), std::move(*bytes), vet_team_library);
}

// The outer optional tells whether the message answers this load, the inner expected how the load
// ended. An answer for another file gives nullopt, an undecodable one gives an error.
std::optional<std::expected<team_library::TeamLibraryDocument, std::string>> team_library_load_result(
    const data_source::DataJobMessage& message) {
  // A failure is accepted without a check of the file name, so ask only while this load is the job
  // that is running.
  if (const auto* failed = std::get_if<data_source::Failed>(&message))
    return std::expected<team_library::TeamLibraryDocument, std::string>(std::unexpected(failed->text));
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  if (loaded == nullptr || !loaded->outcome) return std::nullopt;
  const workers::ContentLoaded& content = workers::content_loaded(*loaded);
  if (content.name != kTeamLibraryFileName) return std::nullopt;
  // No bytes means no saved file, which gives an empty document just as load_team_library_file
  // does.
  if (!content.bytes) return team_library::TeamLibraryDocument{};
  auto library = team_library::decode_team_library(*content.bytes);
  if (!library)
    return std::expected<team_library::TeamLibraryDocument, std::string>(
        std::unexpected(std::move(library).error()));
  return team_library::open_team_library_document(std::move(*library));
}

// `written` must be the library that was passed when the save was started. The message is checked
// for its kind, outcome and file name, and `written` is then handed back as the saved state.
std::optional<std::expected<team_library::TeamLibrary, std::string>> team_library_save_result(
    const data_source::DataJobMessage& message, const team_library::TeamLibrary& written) {
  if (const auto* failed = std::get_if<data_source::Failed>(&message))
    return std::expected<team_library::TeamLibrary, std::string>(std::unexpected(failed->text));
  const auto* saved = std::get_if<data_source::UserContentSaved>(&message);
  if (saved == nullptr || !saved->outcome) return std::nullopt;
  // A save of some other content through the same kind of message is not this library's answer.
  if (workers::content_saved(*saved).name != kTeamLibraryFileName) return std::nullopt;
  return written;
}

}  // namespace zk::team_editor_storage
