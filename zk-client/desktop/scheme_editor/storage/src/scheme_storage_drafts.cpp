// The scheme drafts over the storage desk: what a draft reads of the editor, and the jobs it starts.
#include "zk/scheme_editor_storage/scheme_storage_drafts.h"

#include <utility>
#include <variant>

#include "zk/data_source/data_job.h"
#include "zk/profile_content/profile_content.h"
#include "zk/scheme_editor/scheme_documents.h"

namespace zk::scheme_editor_storage {

// Any job in the slot counts, including a supplied-file load, because all of them share the one
// slot.
bool StorageSchemeDrafts::data_job_running() const {
  return !storage_.slot.empty();
}

std::optional<std::vector<std::uint8_t>> StorageSchemeDrafts::working_bytes(SchemeKind kind) const {
  return scheme_editor::scheme_working_bytes(storage_.documents, kind);
}
std::string StorageSchemeDrafts::scheme_name_field() const {
  return storage_.state.user_copy_name;
}
std::optional<std::string> StorageSchemeDrafts::game_data_folder() const {
  return source_.game_data_folder;
}
std::optional<std::string> StorageSchemeDrafts::user_storage_folder() const {
  return storage_.user_folder;
}
// The pointer is passed on with its type erased: the caller can hold the store and compare its
// identity without knowing what it is.
std::shared_ptr<const void> StorageSchemeDrafts::asset_store() const {
  return source_.asset_store;
}
std::uint64_t StorageSchemeDrafts::source_generation() const {
  return source_.source_generation;
}
std::uint8_t StorageSchemeDrafts::shell_page() const {
  return storage_.shell_page;
}
std::uint8_t StorageSchemeDrafts::shell_sub_page() const {
  return storage_.sub_page;
}
bool StorageSchemeDrafts::library_loaded() const {
  return storage_.state.scheme_library_loaded;
}
// A reference to the live list, not a snapshot. The next library answer replaces its contents, so
// do not hold it across one.
const std::vector<workshop_schemes::SchemeRecord>& StorageSchemeDrafts::library() const {
  return storage_.state.user_scheme_entries;
}

// Builds a record from the draft to get the file name that an export would use, so the question
// and the later write concern the same file. The record's last field is true for weapons and false
// for options. Failures to resolve the folder or the name are returned as errors, not as "does not
// exist".
std::expected<bool, std::string> StorageSchemeDrafts::user_copy_exists(
    const workshop_schemes::SchemeSaveDraft& draft) const {
  auto folder = profile_content::resolve_user_storage(storage_.user_folder, storage_.game_data_roots,
                                                      kSchemeStorageUnavailable);
  if (!folder) return std::unexpected(std::move(folder).error());
  auto file = legacy_user_copy_file(*folder, {draft.name, draft.payload, draft.kind == SchemeKind::Weapons});
  if (!file) return std::unexpected(std::move(file).error());
  return profile_content::check_content_destination(file->path());
}

void StorageSchemeDrafts::start_scheme_library_load() {
  // The qualification is needed: inside the class the bare name finds this member, which takes no
  // argument, and not the free function.
  scheme_editor_storage::start_scheme_library_load(storage_);
}

// The copy route goes through save_current_scheme with its own checks and messages. The library
// route adds the record to the list in memory, so the library must be loaded before it is called.
void StorageSchemeDrafts::start_scheme_save_job(SchemeKind kind, bool user_copy) {
  if (user_copy) {
    save_current_scheme(storage_, kind, true);
    return;
  }
  std::optional<std::vector<std::uint8_t>> bytes = working_bytes(kind);
  if (!bytes) {
    storage_.status.show(std::string(workshop_schemes::kLoadSchemeFirst));
    return;
  }
  if (auto saved = save_scheme_record(
          storage_, {storage_.state.user_copy_name, *std::move(bytes), kind == SchemeKind::Weapons});
      !saved) {
    storage_.status.show(std::move(saved).error());
  }
}
std::string StorageSchemeDrafts::status_line() const {
  return storage_.status.text();
}
void StorageSchemeDrafts::set_status_line(std::string text) {
  storage_.status.show(std::move(text));
}
// Returned by reference so that the draft code can park a save or clear it in the editor's own
// state, where resume_parked_scheme_save and withdraw_scheme_save look for it.
std::optional<workshop_schemes::SchemeSaveDraft>& StorageSchemeDrafts::queued_draft() {
  return storage_.state.pending_save;
}
std::optional<workshop_schemes::SchemeSaveDraft>& StorageSchemeDrafts::replace_draft() {
  return storage_.state.replace_confirmation;
}

// The drafts object is a short-lived adapter over the desk and the source; what must last is kept
// in the desk's state. Refusals alone are shown here.
void request_scheme_save(SchemeStorageDesk& storage, const SchemeDraftSource& source, SchemeKind kind,
                         bool user_copy) {
  StorageSchemeDrafts drafts(storage, source);
  if (auto saved = workshop_schemes::save_workshop_scheme_draft(drafts, kind, user_copy); !saved)
    storage.status.show(std::move(saved).error());
}

// Does nothing while a job runs or when no save is parked, so it can be called repeatedly.
void resume_parked_scheme_save(SchemeStorageDesk& storage, const SchemeDraftSource& source) {
  SchemeEditorState& state = storage.state;
  if (!storage.slot.empty() || !state.pending_save) return;
  // Taken out before the check runs, since the check reaches the same field through queued_draft
  // and a clearing afterwards could wipe a newly parked draft.
  workshop_schemes::SchemeSaveDraft parked = *std::exchange(state.pending_save, std::nullopt);
  // The slot is idle and the library is still not loaded, so the load did not succeed. The parked
  // draft is dropped instead of waiting for an answer that is not coming.
  if (!state.scheme_library_loaded) return;
  StorageSchemeDrafts drafts(storage, source);
  if (auto resumed = workshop_schemes::check_scheme_draft(drafts, std::move(parked)); !resumed)
    storage.status.show(std::move(resumed).error());
}

void withdraw_scheme_save(SchemeStorageDesk& storage) {
  SchemeEditorState& state = storage.state;
  // Noted before the reset, because the test below must know whether a save was waiting for the
  // load. A load with no parked save is left to run.
  const bool parked = state.pending_save.has_value();
  state.pending_save.reset();
  // A load that only runs for the withdrawn save has no use any more.
  if (parked && std::holds_alternative<LibraryLoadPending>(state.pending_storage)) {
    if (!storage.slot.empty()) data_source::cancel_data_job(storage.slot);
    state.pending_storage = NoSchemeStorage{};
  }
  state.replace_confirmation.reset();
}

void answer_scheme_replace(SchemeStorageDesk& storage, const SchemeDraftSource& source, bool replace) {
  // The held draft is taken out whatever the answer, so a second answer to the same question finds
  // nothing and returns.
  std::optional<workshop_schemes::SchemeSaveDraft> held =
      std::exchange(storage.state.replace_confirmation, std::nullopt);
  if (!held) return;
  if (!replace) {
    storage.status.show(std::string(workshop_schemes::kSchemeKept));
    return;
  }
  StorageSchemeDrafts drafts(storage, source);
  // The user has agreed, so the draft goes straight to the commit and not through the check that
  // resume_parked_scheme_save uses.
  if (auto replaced = workshop_schemes::commit_scheme_draft(drafts, *std::move(held)); !replaced)
    storage.status.show(std::move(replaced).error());
}

}  // namespace zk::scheme_editor_storage
