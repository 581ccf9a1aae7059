// The user terrain file's load and save, the storage actions and the storage results.

#include "zk/terrain_editor_storage/user_terrain_file.h"

#include <algorithm>
#include <array>
#include <exception>
#include <expected>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/base/text_error.h"
#include "zk/data_source/data_source_state.h"
#include "zk/profile_content/profile_content.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/terrain/resource_view.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor_family/family_file_jobs.h"
#include "zk/terrain_editor_family/family_restore_jobs.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"
#include "zk/terrain_editor_library/content_load.h"
#include "zk/terrain_editor_library/named_library.h"

namespace zk::terrain_editor_storage {

namespace {

using terrain_editor::TerrainEditorState;
using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;
using terrain_editor_library::last_digest;
using terrain_editor_library::load_content_for_preparation;
using terrain_editor_library::started_on_slot;
using terrain_editor_library::terrain_editor_page;

// Goes with `kUserTerrainVersion` into the guard that `user_terrain_content_file` attaches to the
// file description.
constexpr std::array<std::uint8_t, 8> kUserTerrainMagic = {'Z', 'K', 'T', 'E', 'R', 'R', 26, 0};

// The terrain's bytes are written only when the reader takes them.
std::expected<void, std::string> vet_terrain(std::span<const std::uint8_t> bytes) {
  // The decoded terrain is thrown away; only whether decoding succeeded matters, and the decoder's
  // message becomes the reason for refusing.
  std::expected<terrain::SavedTerrain, base::TextError> decoded = terrain::decode_saved_terrain(bytes);
  if (!decoded) return std::unexpected(decoded.error().message());
  return {};
}

// The worker's steps after the read: decode, open the landscape, fill the slot.
std::expected<void, std::string> prepare_snapshot(const std::vector<std::uint8_t>& bytes,
                                                  terrain_editor::UserTerrainSlot& slot) {
  std::expected<terrain::SavedTerrain, base::TextError> decoded = terrain::decode_saved_terrain(bytes);
  if (!decoded) return std::unexpected(decoded.error().message());
  // A terrain without a landscape becomes an empty span, so opening it and hashing it below need
  // no null test of their own.
  const std::span<const std::uint8_t> landscape =
      decoded->landscape != nullptr ? std::span<const std::uint8_t>(*decoded->landscape)
                                    : std::span<const std::uint8_t>();
  std::expected<terrain::ResourceView, terrain::ResourceViewError> opened =
      terrain::open_terrain_resource(landscape, std::nullopt, 0);
  if (!opened) return std::unexpected(opened.error().message());
  terrain_editor::UserTerrainSnapshot snapshot;
  // The preview keeps its sides in 16 bits: 65535 still fits, but 65536 would be cast to 0. A
  // larger image, or none, leaves the preview empty and does not fail the load.
  if (opened->image && opened->image->width <= 0xFFFFU && opened->image->height <= 0xFFFFU) {
    snapshot.preview.width = static_cast<std::uint16_t>(opened->image->width);
    snapshot.preview.height = static_cast<std::uint16_t>(opened->image->height);
    snapshot.preview.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(opened->image->rgba));
  }
  // The landscape is hashed while `decoded` still holds it; the terrain is moved into the snapshot
  // only further down.
  snapshot.landscape_digest = base::sha256(landscape);
  // Length and digest of the whole file tie this snapshot to the bytes it was made from.
  // `install_loaded_user_terrain` compares both with the bytes in the answer before it uses the
  // snapshot.
  snapshot.file_length = bytes.size();
  snapshot.file_digest = last_digest(bytes);
  snapshot.terrain = std::move(*decoded);
  // Filling the slot is the last step, so a failed decode or a landscape that does not open puts
  // nothing in it.
  slot.put(std::move(snapshot));
  return {};
}

// Each refusal sets its own sentence in `editor_status` and returns before the job record is
// touched. The record is written only after the job has started, so a failed start leaves the
// editor without a job to wait for.
void save_user_terrain(TerrainDesktop& desktop, const TerrainStorageServices& services) {
  TerrainEditorState& editor = desktop.editor;
  // The editor has a single job record, and answers are matched against its kind. Starting while
  // it is occupied would overwrite the record that the running job's answer needs.
  if (terrain_editor_jobs::data_operation_running(desktop) || !editor.terrain_job.none()) {
    editor.editor_status = std::string(terrain_editor::kDataOperationBusyText);
    return;
  }
  if (!editor.document.current) {
    editor.editor_status = std::string(terrain_editor_jobs::kNoCurrentTerrainText);
    return;
  }
  // This copy is both encoded and kept in the job record. When the save is answered it becomes
  // `stored_terrain`, so edits made to the document meanwhile do not change what counts as stored.
  terrain::SavedTerrain terrain = terrain::copy_terrain_request(*editor.document.current);
  if (terrain.stale != 0) {
    editor.editor_status = std::string(kUpdateBeforeSavingText);
    return;
  }
  std::expected<std::vector<std::uint8_t>, base::TextError> bytes = terrain::encode_saved_terrain(terrain);
  if (!bytes) {
    editor.editor_status = bytes.error().message();
    return;
  }
  std::expected<profile_content::ProfileContentFile, std::string> file =
      user_terrain_content_file(desktop, services);
  if (!file) {
    editor.editor_status = std::move(file.error());
    return;
  }
  // Exactly 8'388'608 bytes still pass and one more is refused. The test stands here because the
  // start below moves both the bytes and the file description away.
  if (bytes->size() > file->limit) {
    editor.editor_status = std::string(profile_content::kUserContentTooLarge);
    return;
  }
  if (std::expected<void, std::string> started = started_on_slot(
          desktop, profile_content_workers::start_content_save(desktop.data.slot, std::move(*file),
                                                               std::move(*bytes), vet_terrain));
      !started) {
    editor.editor_status = std::move(started.error());
    return;
  }
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = TerrainJobKind::UserTerrainSave;
  editor.terrain_job.saving_terrain = std::move(terrain);
  editor.editor_status = std::string(kSavingTerrainText);
}

// The test matters because calling an empty `std::function` throws `std::bad_function_call`.
void leave(const TerrainStorageServices& services) {
  if (services.leave_current_page) services.leave_current_page();
}

// A finished load: installed only while the terrain page shows and the document still waits for it.
void install_loaded_user_terrain(TerrainDesktop& desktop, const ui::UiContext* context,
                                 const terrain_editor::TerrainJob& job, const data_source::UserContent& content) {
  // The caller has already cleared the job record and passes its former contents as `job`, so an
  // answer dropped here does not keep the editor busy.
  TerrainEditorState& editor = desktop.editor;
  const terrain_document::TerrainRequestTicket ticket{job.request_id, job.revision};
  // An answer for revision 5 is dropped without a message when the document is at revision 6 or
  // waits for another ticket. `outstanding_request` is left alone then, because it may belong to a
  // different request.
  if (!terrain_editor_page(desktop) || editor.document.outstanding_request != ticket ||
      editor.document.revision != job.revision)
    return;
  // The request counts as answered from here on, whatever the outcome. Resetting it before the
  // early returns keeps a failed restore from leaving the document waiting.
  editor.document.outstanding_request.reset();
  // Empty bytes are the worker's answer for a file that does not exist. This has to be tested
  // before the slot, which holds no snapshot in that case and would give the wrong sentence.
  if (content.bytes.empty()) {
    editor.editor_status = std::string(kNoSavedTerrainText);
    return;
  }
  // A record without a slot and a slot without a snapshot are treated alike.
  std::optional<terrain_editor::UserTerrainSnapshot> snapshot =
      job.user_terrain_slot != nullptr ? job.user_terrain_slot->take() : std::nullopt;
  if (!snapshot) {
    editor.editor_status = std::string(kNotPreparedText);
    return;
  }
  // The bytes come in the message and the snapshot through the slot, so the two are matched here
  // before anything is installed. The digest is computed only when the lengths agree.
  if (content.bytes.size() != snapshot->file_length || last_digest(content.bytes) != snapshot->file_digest) {
    editor.editor_status = std::string(kSnapshotMismatchText);
    return;
  }
  editor.start_library_reload_requested = false;
  terrain_document::update_terrain_document(editor.document, snapshot->terrain);
  terrain_editor::refresh_terrain_fields(editor);
  editor.editor_status = std::string(kSavedTerrainRestoredText);
  // The terrain is already installed at this point. Without a context only the preview upload is
  // left out, and if the upload fails the terrain stays while the error replaces the restored
  // sentence.
  if (context == nullptr) return;
  if (std::expected<void, std::string> shown = terrain_editor::upload_terrain_appearance(
          editor, *context, std::move(snapshot->preview), snapshot->landscape_digest,
          terrain_editor::kAppearanceComplete);
      !shown)
    editor.editor_status = std::move(shown.error());
}

}  // namespace

// Load and save both get their description here, so they agree on the folder, the file name, the
// size limit and the version guard.
std::expected<profile_content::ProfileContentFile, std::string> user_terrain_content_file(
    const TerrainDesktop& desktop, const TerrainStorageServices& services) {
  std::vector<std::string> roots;
  // The data folder may be unknown; `roots` then stays empty and the lookup of the user's storage
  // still goes ahead.
  if (desktop.data.data_folder()) roots.push_back(*desktop.data.data_folder());
  std::expected<profile_content::UserStorage, std::string> user = profile_content::resolve_user_storage(
      services.user_folder, roots, terrain_editor_family::kUserStorageUnavailableText);
  if (!user) return std::unexpected(std::move(user.error()));
  std::expected<profile_content::ProfileContentFile, std::string> file =
      profile_content::profile_content_file(std::move(user->directory), std::move(user->game_data_roots),
                                            terrain::kUserTerrainFileName, kUserTerrainFileLimit);
  if (!file) return file;
  file->newer_version_guard = profile_content::NewerVersionGuard{kUserTerrainMagic, kUserTerrainVersion};
  return file;
}

data_source::DataJobMessage user_terrain_load_worker(const profile_content::ProfileContentFile& file,
                                                     const data_source::DataJobContext& context,
                                                     const std::shared_ptr<terrain_editor::UserTerrainSlot>& slot) {
  // A worker that fails on the way leaves the slot empty and says so.
  if (slot == nullptr) return data_source::Failed{std::string(kPreparationUnavailableText)};
  // The first callable turns the bytes read into a snapshot in the slot; the second empties the
  // slot again and discards what it held.
  return load_content_for_preparation(
      file, context, kPreparationUnavailableText,
      [&](const std::vector<std::uint8_t>& bytes) { return prepare_snapshot(bytes, *slot); },
      [&] { (void)slot->take(); });
}

void load_user_terrain(TerrainDesktop& desktop, const TerrainStorageServices& services) {
  TerrainEditorState& editor = desktop.editor;
  if (terrain_editor_jobs::data_operation_running(desktop) || !editor.terrain_job.none()) {
    editor.editor_status = std::string(terrain_editor::kDataOperationBusyText);
    return;
  }
  std::expected<profile_content::ProfileContentFile, std::string> file =
      user_terrain_content_file(desktop, services);
  if (!file) {
    editor.editor_status = std::move(file.error());
    return;
  }
  // The ticket is drawn only after the file description was obtained, so a refused folder leaves
  // the document without a new request.
  std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
      terrain_document::next_terrain_request_id(editor.document);
  if (!ticket) {
    editor.editor_status = ticket.error().message();
    return;
  }
  // The slot has two owners: the worker's closure, which fills it, and the job record, from which
  // the finished load takes the snapshot. The closure therefore copies the pointer, while the file
  // description is moved into it.
  auto slot = std::make_shared<terrain_editor::UserTerrainSlot>();
  if (std::expected<void, std::string> started = started_on_slot(
          desktop, data_source::data_inspection_job_start(
                       desktop.data.slot, [file = std::move(*file), slot](const data_source::DataJobContext& context) {
                         return user_terrain_load_worker(file, context, slot);
                       }));
      !started) {
    // The job never started, so no answer will come for the ticket drawn above; the document must
    // stop waiting for it.
    editor.document.outstanding_request.reset();
    editor.editor_status = std::move(started.error());
    return;
  }
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = TerrainJobKind::UserTerrainLoad;
  // Both parts of the ticket are stored so that `install_loaded_user_terrain` can rebuild it and
  // compare it with what the document waits for.
  editor.terrain_job.request_id = ticket->identity;
  editor.terrain_job.revision = ticket->revision;
  editor.terrain_job.user_terrain_slot = std::move(slot);
  editor.editor_status = std::string(kLoadingSavedTerrainText);
}

// Inverse of the mapping in `commit_terrain_drafts`. The Setup byte is tested first, then 2, 3 and
// 4 name their actions; any other byte gives `nullopt` and is never cast to an enumerator
// unchecked.
std::optional<TerrainStorageAction> storage_action_of_follow_up(std::uint8_t follow_up) noexcept {
  if (follow_up == terrain_editor_jobs::kFollowUpSetup) return TerrainStorageAction::PrepareForSetup;
  switch (follow_up) {
    case static_cast<std::uint8_t>(TerrainStorageAction::SaveUserTerrain):
      return TerrainStorageAction::SaveUserTerrain;
    case static_cast<std::uint8_t>(TerrainStorageAction::BeginNameEntry):
      return TerrainStorageAction::BeginNameEntry;
    case static_cast<std::uint8_t>(TerrainStorageAction::HandOffAndLeave):
      return TerrainStorageAction::HandOffAndLeave;
    default:
      return std::nullopt;
  }
}

void commit_terrain_drafts(TerrainDesktop& desktop, const TerrainStorageServices& services,
                           TerrainStorageAction action) {
  TerrainEditorState& editor = desktop.editor;
  const std::optional<terrain::SavedTerrain>& current = editor.document.current;
  // The last member points into the current terrain's source code, or is null without one. It is
  // valid only while `document.current` is not replaced, and is used just for the parse below.
  const terrain::TerrainCodeDrafts drafts{editor.request_draft, editor.shape_code_text, editor.shape_code_kind,
                                          editor.decoration_seed_text,
                                          current && current->source_code ? &*current->source_code : nullptr};
  std::expected<terrain::TerrainRequest, base::TextError> request = terrain::parse_terrain_code(drafts);
  if (!request) {
    editor.editor_status = request.error().message();
    return;
  }
  if (!current) {
    editor.editor_status = std::string(terrain_editor_jobs::kNoCurrentTerrainText);
    return;
  }
  // Equal drafts are not enough: a terrain marked stale is prepared again even when its request
  // matches. A changed decoration seed that parses to another request takes the same way.
  if (*request == current->request && current->stale == 0) {
    run_terrain_storage_action(desktop, services, action);
    return;
  }
  // The action travels with the preparation as one byte, for example 2 for `SaveUserTerrain`, and
  // `storage_action_of_follow_up` turns it back. Only the preparation for the Setup uses the byte
  // the jobs define themselves.
  const std::uint8_t follow_up = action == TerrainStorageAction::PrepareForSetup
                                     ? terrain_editor_jobs::kFollowUpSetup
                                     : static_cast<std::uint8_t>(action);
  terrain_editor_jobs::apply_shape_code(desktop, terrain_editor_jobs::kModeFromDrawingFlag, follow_up);
}

void run_terrain_storage_action(TerrainDesktop& desktop, const TerrainStorageServices& services,
                                TerrainStorageAction action) {
  TerrainEditorState& editor = desktop.editor;
  switch (action) {
    case TerrainStorageAction::PrepareForSetup:
      terrain_editor_jobs::prepare_terrain_for_setup(desktop, std::nullopt);
      return;
    case TerrainStorageAction::SaveUserTerrain:
      save_user_terrain(desktop, services);
      return;
    case TerrainStorageAction::BeginNameEntry:
      if (services.begin_name_entry) services.begin_name_entry();
      return;
    case TerrainStorageAction::HandOffAndLeave:
      // The copy is set before leaving, so the callback already finds it in place. Without a
      // current terrain an earlier handoff is cleared and not passed on again.
      editor.handoff_terrain = editor.document.current
                                   ? std::optional(terrain::copy_terrain_request(*editor.document.current))
                                   : std::nullopt;
      leave(services);
      return;
  }
}

// The kind in the job record and the type of the message together choose the handler. For the user
// terrain's own answers, the name is checked before the record is cleared, so returning false
// leaves the job as it was.
bool apply_terrain_storage_result(TerrainDesktop& desktop, const TerrainStorageServices& services,
                                  const ui::UiContext* context, const data_source::DataJobMessage& result) {
  TerrainEditorState& editor = desktop.editor;
  const std::optional<TerrainJobKind> kind = editor.terrain_job.kind;
  if (kind == TerrainJobKind::NamedLibrary)
    return terrain_editor_library::apply_named_library_result(desktop, context, result,
                                                              [&services] { leave(services); });
  // An answer is opened only while one of the editor's own storage jobs holds the slot: the answers
  // of other libraries' jobs have records of their own.
  const bool family_save = kind == TerrainJobKind::FamilyFile && editor.terrain_job.family_file &&
                           editor.terrain_job.family_file->save;
  if (const auto* loaded_message = std::get_if<data_source::UserContentLoaded>(&result)) {
    if (kind == TerrainJobKind::FamilyFile)
      return terrain_editor_family::apply_family_load_result(desktop, context, *loaded_message);
    if (kind != TerrainJobKind::UserTerrainLoad) return false;
    const std::shared_ptr<const data_source::UserContent> content = data_source::loaded_user_content(result);
    if (content == nullptr || content->name != terrain::kUserTerrainFileName) return false;
    // The record is emptied before installing, which frees the editor for its next job even when
    // the installation drops the answer or reports an error.
    const terrain_editor::TerrainJob job = std::exchange(editor.terrain_job, terrain_editor::TerrainJob{});
    install_loaded_user_terrain(desktop, context, job, *content);
    return true;
  }
  const auto* saved_message = std::get_if<data_source::UserContentSaved>(&result);
  if (saved_message == nullptr) return false;
  if (kind == TerrainJobKind::FamilyFile && !family_save) {
    // A restore answered by a save: the job ends with the sentence, when the answer is the family's.
    const std::optional<std::string> name = profile_content_workers::saved_content_name(result);
    // An answer without a name also differs from the family file's name and so is left to others.
    if (name != terrain::kTerrainFamilyFileName) return false;
    editor.terrain_job = terrain_editor::TerrainJob{};
    editor.family_load_in_progress = false;
    editor.editor_status = std::string(terrain_editor_family::kFamilyWrongOperationText);
    return true;
  }
  if (family_save) {
    // When the family does not accept the answer, `leave_after_save` keeps its value for a later
    // one.
    if (!terrain_editor_family::take_family_file_saved(desktop, *saved_message)) return false;
    // The flag is cleared before the callback runs, so one request to leave is carried out at most
    // once.
    if (std::exchange(editor.leave_after_save, false)) leave(services);
    return true;
  }
  if (kind != TerrainJobKind::UserTerrainSave ||
      profile_content_workers::saved_content_name(result) != terrain::kUserTerrainFileName)
    return false;
  terrain_editor::TerrainJob job = std::exchange(editor.terrain_job, terrain_editor::TerrainJob{});
  // The terrain copied when the save began is recorded, not the document's current one, which may
  // have changed since.
  editor.stored_terrain = std::move(job.saving_terrain);
  editor.editor_status = std::string(kTerrainSavedText);
  if (std::exchange(editor.leave_after_save, false)) leave(services);
  return true;
}

}  // namespace zk::terrain_editor_storage
