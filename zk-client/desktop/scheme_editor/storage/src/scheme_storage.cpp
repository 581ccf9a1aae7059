// The scheme library's and the legacy user copies' jobs and the handler of their answers. Every
// refusal before a job starts leaves the library, the documents, the pending operation and the files
// as they were; the library in memory changes only when a write has been reported.
#include "zk/scheme_editor_storage/scheme_storage.h"

#include <utility>

#include <fmt/format.h>

#include "zk/profile_content_workers/content_workers.h"
#include "zk/scheme_editor/scheme_documents.h"

namespace zk::scheme_editor_storage {
namespace {

namespace workers = profile_content_workers;
using scheme_library::kSchemeLibraryFileName;

// The caller passes the sentence for a missing storage folder, because saving and the legacy
// import word that refusal differently.
std::expected<profile_content::UserStorage, std::string> user_storage(const SchemeStorageDesk& desk,
                                                                      std::string_view unavailable) {
  return profile_content::resolve_user_storage(desk.user_folder, desk.game_data_roots, unavailable);
}

// Call it after a successful start: it marks whatever the slot holds. Without a setup fingerprint
// on the desk it does nothing.
void record_fingerprint(SchemeStorageDesk& desk) {
  if (desk.setup_fingerprint) data_source::attach_setup_fingerprint(desk.slot, *desk.setup_fingerprint);
}

// Decoding is itself the check, and the records are thrown away. The same vetter guards reading
// and writing, so bytes that could not be read back are refused on the way out as well. apply_read
// decodes once more, because there the records are wanted.
workers::ContentVetter library_vetter() {
  return [](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
    auto decoded = scheme_library::decode_scheme_library(bytes);
    if (!decoded) return std::unexpected(std::move(decoded).error());
    return {};
  };
}

// The kind is captured by value, since the vetter is handed to a job and outlives this call.
workers::ContentVetter payload_vetter(SchemeKind kind) {
  return [kind](std::span<const std::uint8_t> bytes) { return scheme_library::check_scheme_payload(kind, bytes); };
}

// Takes the folder and the roots rather than the desk, so that the read and write starters work
// for a caller that has only a job slot.
std::expected<profile_content::ProfileContentFile, std::string> library_file(
    const std::optional<std::string>& user_folder, const std::vector<std::string>& game_data_roots) {
  auto storage =
      profile_content::resolve_user_storage(user_folder, game_data_roots, kSchemeStorageUnavailable);
  if (!storage) return std::unexpected(std::move(storage).error());
  return scheme_library_content_file(*storage);
}

std::expected<void, std::string> start_library_read(SchemeStorageDesk& desk) {
  auto started = start_scheme_library_read(desk.slot, desk.user_folder, desk.game_data_roots);
  if (!started) return started;
  record_fingerprint(desk);
  return {};
}

// The flag is cleared before the callback, so one request to leave is honoured once and a later
// save does not leave the page again.
void leave_after_write(SchemeStorageDesk& desk) {
  if (!desk.leave_after_save) return;
  desk.leave_after_save = false;
  if (desk.leave_current_page) desk.leave_current_page();
}

// Legacy bytes into the editor: both kinds record undo and neither applies the completeness rule.
std::expected<void, std::string> import_legacy_bytes(SchemeStorageDesk& desk, SchemeKind kind,
                                                     base::Bytes bytes) {
  // The call is told the kind and serves option bytes too, whatever its name suggests.
  auto loaded = scheme_editor::replace_weapon_scheme_in_editor(desk.documents, kind, bytes);
  if (!loaded) return std::unexpected(loaded.error().message());
  return {};
}

// Matches a finished write to the pending operation by kind, and for exports by file name too.
// False means the answer belongs to no operation waiting here, and then nothing has been changed.
bool apply_written(SchemeStorageDesk& desk, const workers::ContentSaved& saved) {
  SchemeEditorState& state = desk.state;
  if (saved.name == kSchemeLibraryFileName) {
    // The pending operation holds the list that was written. Without it there is nothing to take
    // over into memory, so the answer is not accepted.
    auto* pending = std::get_if<LibrarySavePending>(&state.pending_storage);
    if (pending == nullptr) return false;
    // Applied on every page: the file now holds this list, and a later save starts from memory.
    state.user_scheme_entries = std::move(pending->records);
    state.scheme_library_loaded = true;
    // This assignment destroys the object that pending points to, which is why the records are
    // moved out first.
    state.pending_storage = NoSchemeStorage{};
    desk.status.show(std::string(kSchemesSaved));
    if (on_scheme_editor_page(desk)) leave_after_write(desk);
    return true;
  }
  if (!on_scheme_editor_page(desk)) return false;
  const auto* pending = std::get_if<LegacyExportPending>(&state.pending_storage);
  if (pending == nullptr || pending->file_name != saved.name) return false;
  desk.status.show(
      fmt::format("Exact legacy bytes exported to user storage as {}; original untouched.", saved.name));
  state.pending_storage = NoSchemeStorage{};
  leave_after_write(desk);
  return true;
}

// Three operations wait for a read: a save parked until the library is known, a plain library
// load, and a legacy import. The file name separates the first two from the third, and the pending
// alternative decides between them.
bool apply_read(SchemeStorageDesk& desk, const workers::ContentLoaded& read) {
  SchemeEditorState& state = desk.state;
  if (read.name == kSchemeLibraryFileName) {
    if (auto* parked = std::get_if<SaveAfterLoadPending>(&state.pending_storage)) {
      // The record has to leave the variant before the next line destroys it. The clearing in turn
      // has to come before the save, which sets a LibrarySavePending that a later clearing would
      // wipe out.
      SchemeRecord record = std::move(parked->record);
      state.pending_storage = NoSchemeStorage{};
      SchemeLibrary records;
      // Absent bytes mean there is no library file yet. The list stays empty and the save goes on,
      // so a first save writes a library with just the parked record.
      if (read.bytes) {
        auto decoded = scheme_library::decode_scheme_library(*read.bytes);
        // An unreadable library ends the save. Going on with the empty list would replace the
        // user's file with one that holds the parked record alone.
        if (!decoded) {
          desk.status.show(std::move(decoded).error());
          // No write follows, so the wish to leave is withdrawn; if it stayed set, the next
          // successful write would leave the page unasked.
          desk.leave_after_save = false;
          return true;
        }
        records = std::move(*decoded);
      }
      if (auto saved = save_after_library_load(desk, std::move(records), std::move(record)); !saved) {
        desk.status.show(std::move(saved).error());
        desk.leave_after_save = false;
      }
      return true;
    }
    // The library is the desktop's one, read for whichever page offers it (the editors, and the
    // match setup's scheme choices): its answer is taken on every page. The editors' sentences are
    // said on their pages only; a refused file is said everywhere.
    if (!std::holds_alternative<LibraryLoadPending>(state.pending_storage)) return false;
    // Cleared before the bytes are looked at, so a refused file also ends the pending load and
    // another can be started.
    state.pending_storage = NoSchemeStorage{};
    const bool on_editor = on_scheme_editor_page(desk);
    if (!read.bytes) {
      state.user_scheme_entries.clear();
      // A missing file counts as a loaded, empty library. Saving can then write directly instead
      // of reading first, and deleting is no longer told to wait.
      state.scheme_library_loaded = true;
      if (on_editor) desk.status.show(std::string(kNoSavedSchemeLibrary));
      return true;
    }
    auto decoded = scheme_library::decode_scheme_library(*read.bytes);
    // The list in memory and the loaded flag stay as they were, so a bad file is not mistaken for
    // an empty library.
    if (!decoded) {
      desk.status.show(std::move(decoded).error());
      return true;
    }
    state.user_scheme_entries = std::move(*decoded);
    state.scheme_library_loaded = true;
    if (on_editor) desk.status.show(std::string(kSavedSchemesRestored));
    return true;
  }
  if (!on_scheme_editor_page(desk)) return false;
  const auto* pending = std::get_if<LegacyImportPending>(&state.pending_storage);
  // The name must match as well as the kind of operation: an answer for another legacy file leaves
  // the waiting import in place.
  if (pending == nullptr || pending->file_name != read.name) return false;
  // Copied out because clearing the variant on the next line ends the life of what pending points
  // to.
  const SchemeKind kind = pending->kind;
  state.pending_storage = NoSchemeStorage{};
  if (!read.bytes) {
    desk.status.show(std::string(kNoLegacyCopy));
    return true;
  }
  auto imported = import_legacy_bytes(desk, kind, *read.bytes);
  desk.status.show(imported ? std::string(kLegacyCopyLoaded) : std::move(imported).error());
  return true;
}

}  // namespace

// Gives nothing while the status still equals the text noted as another page's, so that page's
// sentence is not repeated here. As soon as the status differs, it is shown.
std::string scheme_status_shown(const SchemeStorageDesk& desk) {
  if (desk.other_page_status && desk.status.text() == *desk.other_page_status) return {};
  return desk.status.text();
}

// Either shell page goes with either sub-page, so four combinations count as an editor page.
bool on_scheme_editor_page(const SchemeStorageDesk& desk) noexcept {
  return (desk.shell_page == kSetupEditorPage || desk.shell_page == kLibraryEditorPage) &&
         (desk.sub_page == kOptionsSubPage || desk.sub_page == kWeaponsSubPage);
}

// Reading and writing both get the file's name and size limit from here, so they cannot drift
// apart.
std::expected<profile_content::ProfileContentFile, std::string> scheme_library_content_file(
    const profile_content::UserStorage& storage) {
  return profile_content::profile_content_file(storage.directory, storage.game_data_roots, kSchemeLibraryFileName,
                                               scheme_library::kMaxSchemeLibraryBytes);
}

// The name is derived from the record and can be refused; that refusal comes back before any path
// is formed.
std::expected<profile_content::ProfileContentFile, std::string> legacy_user_copy_file(
    const profile_content::UserStorage& storage, const SchemeRecord& record) {
  auto name = scheme_library::legacy_user_copy_file_name(record);
  if (!name) return std::unexpected(std::move(name).error());
  return profile_content::profile_content_file(storage.directory, storage.game_data_roots, *name,
                                               scheme_library::kMaxLegacyUserCopyBytes);
}

// Starts the job and no more. The pending operation is set by begin_scheme_library_load, and a
// caller with only a slot must keep track of the answer itself.
std::expected<void, std::string> start_scheme_library_read(data_source::DataJobSlot& slot,
                                                           const std::optional<std::string>& user_folder,
                                                           const std::vector<std::string>& game_data_roots) {
  auto file = library_file(user_folder, game_data_roots);
  if (!file) return std::unexpected(std::move(file).error());
  return workers::start_content_load(slot, std::move(*file), library_vetter());
}

// Encoding, the folder and the size are settled before the slot is touched, so any of them can
// refuse without a job to undo. A list that encodes to exactly the limit is accepted; one byte
// more is refused.
std::expected<void, std::string> start_scheme_library_write(data_source::DataJobSlot& slot,
                                                            const std::optional<std::string>& user_folder,
                                                            const std::vector<std::string>& game_data_roots,
                                                            const SchemeLibrary& records) {
  auto bytes = scheme_library::encode_scheme_library(records);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  auto file = library_file(user_folder, game_data_roots);
  if (!file) return std::unexpected(std::move(file).error());
  if (bytes->size() > file->limit) return std::unexpected(std::string(profile_content::kUserContentTooLarge));
  return workers::start_content_save(slot, std::move(*file), std::move(*bytes), library_vetter());
}

std::expected<void, std::string> begin_scheme_library_load(SchemeStorageDesk& desk) {
  if (auto started = start_library_read(desk); !started) return started;
  // Set after the start has succeeded. Setting it earlier would overwrite the operation of a job
  // already running when this start is refused.
  desk.state.pending_storage = LibraryLoadPending{};
  return {};
}

// The list is encoded while still whole and then moved into the pending operation, from which
// apply_written takes it once the write is reported. Until then memory keeps the old list.
std::expected<void, std::string> begin_scheme_library_save(SchemeStorageDesk& desk, SchemeLibrary records) {
  auto started = start_scheme_library_write(desk.slot, desk.user_folder, desk.game_data_roots, records);
  if (!started) return started;
  record_fingerprint(desk);
  desk.state.pending_storage = LibrarySavePending{std::move(records)};
  return {};
}

void start_scheme_library_load(SchemeStorageDesk& desk) {
  if (auto started = begin_scheme_library_load(desk); !started) {
    desk.status.show(std::move(started).error());
    return;
  }
  desk.status.show(std::string(kLoadingSavedSchemes));
}

// Works on a copy of the whole library, since the file is written as one list. A refused record or
// a refused start leaves the list in memory unchanged.
std::expected<void, std::string> save_scheme_record(SchemeStorageDesk& desk, SchemeRecord record) {
  SchemeLibrary updated = desk.state.user_scheme_entries;
  if (auto upserted = scheme_library::upsert_scheme_record(updated, std::move(record)); !upserted) return upserted;
  return begin_scheme_library_save(desk, std::move(updated));
}

// Three routes after a common validation: export a legacy copy, save into the loaded library, or,
// if the library is not loaded yet, read it first and park the record. Each failure shows its own
// text and returns before the closing status line.
void save_current_scheme(SchemeStorageDesk& desk, SchemeKind kind, bool as_legacy_copy) {
  auto source = scheme_editor::scheme_working_bytes(desk.documents, kind);
  if (!source) {
    desk.status.show(std::string(kLoadSchemeBeforeSaving));
    return;
  }
  auto record = scheme_library::validate_scheme_record(desk.state.user_copy_name, kind, *source);
  if (!record) {
    desk.status.show(std::move(record).error());
    return;
  }
  if (as_legacy_copy) {
    auto storage = user_storage(desk, kSchemeStorageUnavailable);
    if (!storage) {
      desk.status.show(std::move(storage).error());
      return;
    }
    auto file = legacy_user_copy_file(*storage, *record);
    if (!file) {
      desk.status.show(std::move(file).error());
      return;
    }
    if (record->payload.size() > file->limit) {
      desk.status.show(std::string(profile_content::kUserContentTooLarge));
      return;
    }
    // The name is copied before the file is moved into the job; it is needed afterwards to
    // recognise the answer.
    std::string file_name = file->name;
    auto started =
        workers::start_content_save(desk.slot, std::move(*file), std::move(record->payload), payload_vetter(kind));
    if (!started) {
      desk.status.show(std::move(started).error());
      return;
    }
    record_fingerprint(desk);
    desk.state.pending_storage = LegacyExportPending{std::move(file_name)};
  } else if (desk.state.scheme_library_loaded) {
    if (auto saved = save_scheme_record(desk, std::move(*record)); !saved) {
      desk.status.show(std::move(saved).error());
      return;
    }
  } else {
    // Saving now would write a list built without knowing the file's records and so lose them. The
    // read comes first, and apply_read resumes the parked record through save_after_library_load.
    if (auto started = start_library_read(desk); !started) {
      desk.status.show(std::move(started).error());
      return;
    }
    desk.state.pending_storage = SaveAfterLoadPending{std::move(*record)};
  }
  desk.status.show(std::string(kSavingUserCopy));
}

std::expected<void, std::string> delete_saved_scheme(SchemeStorageDesk& desk, SchemeKind kind,
                                                     std::string_view name) {
  // Any running job blocks a delete, and so does an unloaded library: the list written must start
  // from the file's full contents.
  if (!desk.slot.empty() || !desk.state.scheme_library_loaded)
    return std::unexpected(std::string(kWaitForSchemeLibrary));
  // The library in memory changes only when the write is reported.
  SchemeLibrary kept = desk.state.user_scheme_entries;
  auto left_out = scheme_library::remove_scheme_record(kept, kind, name);
  if (!left_out) return std::unexpected(std::move(left_out).error());
  // Two outcomes are told apart: an error means the removal was refused, while a plain false means
  // no such record was found. Neither starts a write.
  if (!*left_out) return std::unexpected(std::string(kSavedSchemeGone));
  return begin_scheme_library_save(desk, std::move(kept));
}

// The file is found from the name field and the kind, so no scheme needs to be open. Nothing in
// the editor changes until apply_read brings the answer.
void start_legacy_user_copy_import(SchemeStorageDesk& desk, SchemeKind kind) {
  auto name = scheme_library::legacy_user_copy_file_name(desk.state.user_copy_name, kind);
  if (!name) {
    desk.status.show(std::move(name).error());
    return;
  }
  auto storage = user_storage(desk, kLegacyStorageUnavailable);
  if (!storage) {
    desk.status.show(std::move(storage).error());
    return;
  }
  auto file = profile_content::profile_content_file(storage->directory, storage->game_data_roots, *name,
                                                    scheme_library::kMaxLegacyUserCopyBytes);
  if (!file) {
    desk.status.show(std::move(file).error());
    return;
  }
  auto started = workers::start_content_load(desk.slot, std::move(*file), payload_vetter(kind));
  if (!started) {
    desk.status.show(std::move(started).error());
    return;
  }
  record_fingerprint(desk);
  desk.state.pending_storage = LegacyImportPending{std::move(*name), kind};
  desk.status.show(std::string(kLoadingLegacyCopy));
}

// The list just read is installed first, because save_scheme_record builds on the one in memory.
// It stays installed if the save is then refused, since it is what the file holds.
std::expected<void, std::string> save_after_library_load(SchemeStorageDesk& desk, SchemeLibrary read_records,
                                                         SchemeRecord record) {
  desk.state.user_scheme_entries = std::move(read_records);
  desk.state.scheme_library_loaded = true;
  return save_scheme_record(desk, std::move(record));
}

// False leaves the answer to other handlers: it is neither a user-content save nor a load, has no
// outcome attached, or matches no pending operation.
bool apply_scheme_storage_result(SchemeStorageDesk& desk, const data_source::DataJobMessage& result) {
  if (const auto* saved = std::get_if<data_source::UserContentSaved>(&result);
      saved != nullptr && saved->outcome != nullptr)
    return apply_written(desk, workers::content_saved(*saved));
  if (const auto* loaded = std::get_if<data_source::UserContentLoaded>(&result);
      loaded != nullptr && loaded->outcome != nullptr)
    return apply_read(desk, workers::content_loaded(*loaded));
  return false;
}

}  // namespace zk::scheme_editor_storage
