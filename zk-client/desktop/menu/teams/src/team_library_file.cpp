// The team library file and its load and save jobs. The file is decoded whole before anything of it
// is used. The save writes through the record writer, so a failed or killed save leaves the old file.
#include "zk/menu_teams/team_library_file.h"

#include "zk/data_source/data_job.h"
#include "zk/settings_file/record_storage.h"

namespace zk::menu_teams {
namespace {

// Reads and writes the library file whole and runs both operations as jobs. A start function puts
// a lambda on the slot; the lambda calls the load or save function and boxes its result in a
// shared outcome inside a DataJobMessage. The matching result function later unboxes it from the
// polled message. File errors and cancellation travel inside the outcome, while a Failed message
// carries only text. Load and save share this record kind, so both work with the same file name
// and size.
constexpr settings_file::RecordKind kTeamLibraryRecord{kTeamLibraryFileName, "ZKTEAMS", "Team", "library",
                                                       team_library::kTeamLibraryFileBytes};

}  // namespace

std::expected<team_library::TeamLibraryDocument, std::string> load_team_library_file(
    std::string_view folder) {
  auto storage = settings_file::open_record_storage(folder, kTeamLibraryRecord);
  if (!storage) return std::unexpected(storage.error().message());
  auto bytes = settings_file::read_record_file(*storage);
  if (!bytes) return std::unexpected(bytes.error().message());
  // The read answers on two levels: an error above means reading failed, while an empty optional
  // means there is no file yet, which gives an empty document instead of an error.
  if (!bytes->has_value()) return team_library::TeamLibraryDocument{};
  auto library = team_library::decode_team_library(**bytes);
  if (!library) return std::unexpected(std::move(library.error()));
  return team_library::open_team_library_document(std::move(*library));
}

std::expected<team_library::TeamLibrary, std::string> save_team_library_file(
    std::string_view folder, const team_library::TeamLibraryDocument& library) {
  auto storage = settings_file::open_record_storage(folder, kTeamLibraryRecord);
  if (!storage) return std::unexpected(storage.error().message());
  // Only the current library is encoded; nothing else the document holds reaches the file.
  const std::vector<std::uint8_t> bytes = team_library::encode_team_library(library.current);
  if (auto written = settings_file::write_settings_atomically(*storage, bytes); !written)
    return std::unexpected(written.error().message());
  // Tells the receiver exactly which state was written, as the desktop's document may have been
  // edited while the job ran.
  return library.current;
}

// The document is captured by value, so the job works on its own copy and edits made after the
// start are not part of this save. The returned value only says whether the job was started; the
// outcome of the write comes with the message.
std::expected<void, std::string> start_team_library_save(data_source::DataJobSlot& slot, std::string folder,
                                                         const team_library::TeamLibraryDocument& library) {
  return data_source::data_inspection_job_start(
      slot, [folder = std::move(folder), library](const data_source::DataJobContext& context) {
        auto outcome = std::make_shared<TeamLibrarySaveOutcome>();
        // Cancellation is looked at once, before any writing; a request that arrives later does
        // not stop the save.
        if (context.cancelled()) {
          outcome->result = std::unexpected(std::string("Team library save cancelled."));
        } else {
          outcome->result = save_team_library_file(folder, library);
          // Once the file is replaced the desktop must hear of it, even when asked to cancel.
          if (outcome->result) context.mark_committed();
        }
        return data_source::DataJobMessage{data_source::UserContentSaved{std::move(outcome)}};
      });
}

std::expected<void, std::string> start_team_library_load(data_source::DataJobSlot& slot, std::string folder) {
  return data_source::data_inspection_job_start(
      slot, [folder = std::move(folder)](const data_source::DataJobContext& context) {
        auto outcome = std::make_shared<TeamLibraryLoadOutcome>();
        // Both branches of the conditional need one common type, hence the error is spelled out as
        // a full expected.
        outcome->result = context.cancelled()
                              ? std::expected<team_library::TeamLibraryDocument, std::string>(
                                    std::unexpected(std::string("Team library load cancelled.")))
                              : load_team_library_file(folder);
        return data_source::DataJobMessage{data_source::UserContentLoaded{std::move(outcome)}};
      });
}

std::optional<std::expected<team_library::TeamLibraryDocument, std::string>> team_library_load_result(
    const data_source::DataJobMessage& message) {
  // A failed job has no outcome to unbox, so its text is turned into the same error type, and the
  // caller handles it like an unreadable file.
  if (const auto* failed = std::get_if<data_source::Failed>(&message))
    return std::expected<team_library::TeamLibraryDocument, std::string>(std::unexpected(failed->text));
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  if (loaded == nullptr || !loaded->outcome) return std::nullopt;
  // The cast is unchecked and relies on start_team_library_load boxing a TeamLibraryLoadOutcome in
  // this message kind; change the two together. The result is copied, so the message stays intact.
  return static_cast<const TeamLibraryLoadOutcome*>(loaded->outcome.get())->result;
}

std::optional<std::expected<team_library::TeamLibrary, std::string>> team_library_save_result(
    const data_source::DataJobMessage& message) {
  if (const auto* failed = std::get_if<data_source::Failed>(&message))
    return std::expected<team_library::TeamLibrary, std::string>(std::unexpected(failed->text));
  const auto* saved = std::get_if<data_source::UserContentSaved>(&message);
  if (saved == nullptr || !saved->outcome) return std::nullopt;
  // Pairs with the TeamLibrarySaveOutcome boxed by start_team_library_save.
  return static_cast<const TeamLibrarySaveOutcome*>(saved->outcome.get())->result;
}

}  // namespace zk::menu_teams
