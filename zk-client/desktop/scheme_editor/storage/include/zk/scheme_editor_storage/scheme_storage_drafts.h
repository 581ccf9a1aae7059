// The scheme drafts' view of the scheme editor's storage desk, shared by every page that saves the
// editor's documents (the shell's scheme editor page and the original-style editor): a save is
// captured as a draft, the library is read first when it was not yet, a name that a saved scheme of
// the kind already has (or an existing legacy copy file, for an export) waits for the answer to
// the replace question, and a draft that changed meanwhile is refused. The draft waiting for the
// library is the editor's pending save, the one waiting for the answer its replace confirmation.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/workshop_schemes/scheme_drafts.h"

namespace zk::scheme_editor_storage {

// The context a draft records, so that a changed game-data source refuses it.
struct SchemeDraftSource {
  std::optional<std::string> game_data_folder;
  std::shared_ptr<const void> asset_store;
  std::uint64_t source_generation = 0;
};

class StorageSchemeDrafts : public workshop_schemes::SchemeDraftDesktop {
 public:
  StorageSchemeDrafts(SchemeStorageDesk& storage, SchemeDraftSource source)
      : storage_(storage), source_(std::move(source)) {}
  bool data_job_running() const override;
  std::optional<std::vector<std::uint8_t>> working_bytes(SchemeKind kind) const override;
  std::string scheme_name_field() const override;
  std::optional<std::string> game_data_folder() const override;
  std::optional<std::string> user_storage_folder() const override;
  std::shared_ptr<const void> asset_store() const override;
  std::uint64_t source_generation() const override;
  std::uint8_t shell_page() const override;
  std::uint8_t shell_sub_page() const override;
  bool library_loaded() const override;
  const std::vector<workshop_schemes::SchemeRecord>& library() const override;
  // Whether the legacy copy file the export would write is already in the user's content folder.
  std::expected<bool, std::string> user_copy_exists(
      const workshop_schemes::SchemeSaveDraft& draft) const override;
  void start_scheme_library_load() override;
  // A library save upserts the record and writes the library through the desk's one job; a user
  // copy is exported as the legacy file.
  void start_scheme_save_job(SchemeKind kind, bool user_copy) override;
  std::string status_line() const override;
  void set_status_line(std::string text) override;
  void clear_pending_save_mark() override {}
  std::optional<workshop_schemes::SchemeSaveDraft>& queued_draft() override;
  std::optional<workshop_schemes::SchemeSaveDraft>& replace_draft() override;

 private:
  SchemeStorageDesk& storage_;
  SchemeDraftSource source_;
};

// A save of the kind's working copy under the user-copy name, into the library or (`user_copy`)
// as a legacy copy file; a refusal becomes the status line.
void request_scheme_save(SchemeStorageDesk& storage, const SchemeDraftSource& source, SchemeKind kind,
                         bool user_copy);
// The save parked for the library read goes on once no data operation runs, if the library was
// then loaded; otherwise it is dropped.
void resume_parked_scheme_save(SchemeStorageDesk& storage, const SchemeDraftSource& source);
// The save withdrawn before it was written (the save-as dialog cancelled or closed, the operation
// cancelled): the save parked for the library read is dropped with the load that runs only for it,
// and the replace question with it.
void withdraw_scheme_save(SchemeStorageDesk& storage);
// The answer to the replace question: Replace saves the held draft when it is still current, Keep
// drops it and leaves the saved scheme as it was.
void answer_scheme_replace(SchemeStorageDesk& storage, const SchemeDraftSource& source, bool replace);

}  // namespace zk::scheme_editor_storage
