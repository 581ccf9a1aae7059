// The named terrain library's load, changes and results.

#include "zk/terrain_editor_library/named_library.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <variant>

#include "zk/base/sha256.h"
#include "zk/base/text_error.h"
#include "zk/data_source/data_source_state.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/terrain/resource_view.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_editor_library/content_load.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::terrain_editor_library {

namespace {

using terrain_editor::NamedLibraryJob;
using terrain_editor::NamedTerrainLibrary;
using terrain_editor::TerrainEditorState;
using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;

// Handed with kLibraryHighestVersion to the newer-version guard in named_library_content_file, so
// loads and saves carry the same pair.
constexpr std::array<std::uint8_t, 8> kLibraryMagic = {'Z', 'K', 'T', 'L', 'I', 'B', 26, 0};

// The sound callback is optional; without one the cue is skipped and the caller goes on as usual.
void play(const TerrainDesktop& desktop, std::uint8_t cue) {
  if (desktop.frontend_sound) desktop.frontend_sound(cue);
}

// Gives one root when a data folder is set and an empty list otherwise.
std::vector<std::string> game_data_roots(const TerrainDesktop& desktop) {
  std::vector<std::string> roots;
  if (desktop.data.data_folder()) roots.push_back(*desktop.data.data_folder());
  return roots;
}

// Null when no entry has the name. The pointer refers to an element of `entries`, so it must not
// be used after that list is changed or destroyed.
const terrain::LibraryEntry* entry_named(const std::vector<terrain::LibraryEntry>& entries,
                                         std::string_view name) {
  return terrain::library_entry_named(std::span<const terrain::LibraryEntry>(entries), name);
}

// The worker's steps after the read: decode the library and the entry to select, fill the slot.
std::expected<void, std::string> prepare_snapshot(const std::vector<std::uint8_t>& bytes,
                                                  const std::optional<std::string>& select_name,
                                                  terrain_editor::NamedLibrarySlot& slot) {
  // The whole file is decoded even when one entry is wanted, because the snapshot carries the full
  // list as well.
  std::expected<std::vector<terrain::LibraryEntry>, base::TextError> entries =
      terrain::decode_terrain_library(bytes);
  if (!entries) return std::unexpected(entries.error().message());
  terrain_editor::NamedLibrarySnapshot snapshot;
  if (select_name) {
    const terrain::LibraryEntry* entry = entry_named(*entries, *select_name);
    // The list may have been shown before the file changed, so the name can be missing here.
    // Returning now leaves the slot unfilled, and the refusal becomes the worker's failure.
    if (entry == nullptr || entry->record == nullptr)
      return std::unexpected(std::string(kSelectedTerrainGoneText));
    std::expected<terrain::SavedTerrain, base::TextError> decoded =
        terrain::decode_saved_terrain(*entry->record);
    if (!decoded) return std::unexpected(decoded.error().message());
    // A terrain without a landscape is passed on as an empty span instead of dereferencing null;
    // open_terrain_resource then decides whether that is an error.
    const std::span<const std::uint8_t> landscape = decoded->landscape != nullptr
                                                        ? std::span<const std::uint8_t>(*decoded->landscape)
                                                        : std::span<const std::uint8_t>();
    std::expected<terrain::ResourceView, terrain::ResourceViewError> opened =
        terrain::open_terrain_resource(landscape, std::nullopt, 0);
    if (!opened) return std::unexpected(opened.error().message());
    terrain_editor::NamedLibrarySelection selection;
    // A landscape without an image is not refused here: the preview stays empty, and
    // install_loaded_library reports it on the UI thread.
    if (opened->image) {
      // A side beyond 16 bits is kept as the widest, which no display shows.
      terrain_editor::TerrainPreview preview;
      // The clamp must come before the cast: a width of 70000 becomes 65535, whereas the bare cast
      // would wrap it to 4464 and let it pass the display's size check.
      preview.width = static_cast<std::uint16_t>(std::min<std::uint32_t>(opened->image->width, 0xFFFFU));
      preview.height = static_cast<std::uint16_t>(std::min<std::uint32_t>(opened->image->height, 0xFFFFU));
      preview.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(opened->image->rgba));
      selection.preview = std::move(preview);
    }
    // The span looks into the buffer held by `decoded`, so the digest is taken before `decoded` is
    // moved into the selection.
    selection.landscape_digest = base::sha256(landscape);
    selection.record_digest = last_digest(*entry->record);
    selection.terrain = std::move(*decoded);
    snapshot.selection = std::move(selection);
  }
  // The file's identity, by which the UI thread matches the answer to this preparation without
  // hashing the whole file again: the reader has checked that the last 32 bytes are the SHA-256 of
  // everything before them.
  snapshot.file_length = bytes.size();
  snapshot.file_digest = last_digest(bytes);
  // `entry` points into this list, so its record has to be read before the move.
  snapshot.entries = std::move(*entries);
  // The slot is filled as the last step, once nothing can be refused any more, so the UI thread
  // finds either a complete snapshot or none from this preparation.
  slot.put(std::move(snapshot));
  return {};
}

// Both must be idle: the data slot, which other operations share, and the editor's terrain job,
// whose record a new start overwrites.
bool may_start(const TerrainDesktop& desktop) {
  return !terrain_editor_jobs::data_operation_running(desktop) && desktop.editor.terrain_job.none();
}

// A finished load: the entries (and the selected terrain) of the file the worker prepared.
void install_loaded_library(TerrainDesktop& desktop, const ui::UiContext* context,
                            const terrain_editor::TerrainJob& job, const data_source::UserContent& content) {
  TerrainEditorState& editor = desktop.editor;
  NamedTerrainLibrary& library = editor.named_library;
  const NamedLibraryJob& load = *job.named_library;
  // When the user has left the terrain page the answer is dropped without a status, and the list
  // and its `loaded` flag stay as they were.
  if (!terrain_editor_page(desktop)) return;
  if (load.select_name) {
    // A load that selects an entry may replace the edited terrain, so it must still be the request
    // the document waits for. If the job carries revision 7 and the document is at 8, the whole
    // answer is dropped, the entries included.
    const terrain_document::TerrainRequestTicket ticket{job.request_id, job.revision};
    if (editor.document.outstanding_request != ticket || editor.document.revision != job.revision) return;
    // Cleared before the checks below, so a refusal further down does not leave the document
    // waiting for a request that has already been answered.
    editor.document.outstanding_request.reset();
  }
  // Taking the snapshot moves it out of the slot. A missing slot is treated like an empty one.
  std::optional<terrain_editor::NamedLibrarySnapshot> snapshot =
      load.slot != nullptr ? load.slot->take() : std::nullopt;
  std::vector<terrain::LibraryEntry> entries;
  // No bytes means there is no library file yet: the checks are skipped, the list becomes empty
  // and the library still counts as loaded, which lets a first save go ahead.
  if (!content.bytes.empty()) {
    if (!snapshot) {
      editor.editor_status = std::string(kLibraryNotPreparedText);
      return;
    }
    // The length and the closing 32 bytes together tie the answer to the snapshot; differing in
    // either one refuses the install before the document or the list is touched.
    if (content.bytes.size() != snapshot->file_length ||
        last_digest(content.bytes) != snapshot->file_digest) {
      editor.editor_status = std::string(kLibraryChangedText);
      return;
    }
    if (load.select_name && snapshot->selection) {
      terrain_editor::NamedLibrarySelection& selection = *snapshot->selection;
      if (!selection.preview || selection.preview->rgba == nullptr) {
        editor.editor_status = std::string(kSelectedTerrainNoImageText);
        return;
      }
      // This test runs before the document is updated, so the previous terrain really is retained
      // when the image is too large. With a limit of 8192, a side of 8192 passes and 8193 is
      // refused; without a reported limit the test is skipped.
      if (context != nullptr) {
        const std::optional<float> side =
            ui::with_input(*context, [](ui::InputState& input) { return input.frame.max_texture_side; });
        if (side && (static_cast<float>(selection.preview->width) > *side ||
                     static_cast<float>(selection.preview->height) > *side)) {
          editor.editor_status = std::string(kSelectedTerrainTooLargeText);
          return;
        }
      }
      terrain_document::update_terrain_document(editor.document, selection.terrain);
      if (context != nullptr) {
        if (std::expected<void, std::string> shown = terrain_editor::upload_terrain_appearance(
                editor, *context, std::move(*selection.preview), selection.landscape_digest,
                terrain_editor::kAppearanceComplete, desktop.scene_preview_scale_mode);
            !shown) {
          editor.editor_status = std::move(shown.error());
          return;
        }
      }
      // Reached once the selected terrain is in the document, and its image uploaded when there is
      // a context; the text fields are then refilled from the new terrain.
      editor.start_library_reload_requested = false;
      terrain_editor::refresh_terrain_fields(editor);
    }
    entries = std::move(snapshot->entries);
  }
  // The list is replaced as a whole, after every refusal above has had its chance to return and
  // keep the old one.
  library.entries = std::move(entries);
  library.loaded = true;
  // The selection is held by name, so it is dropped when the new list has no such entry; otherwise
  // a delete could ask about a terrain that is not there.
  if (library.selected_name && entry_named(library.entries, *library.selected_name) == nullptr)
    library.selected_name.reset();
  editor.editor_status = std::string(kLibraryLoadedText);
}

}  // namespace

std::expected<profile_content::ProfileContentFile, std::string> named_library_content_file(
    const std::optional<std::string>& user_folder, std::vector<std::string> game_data_roots) {
  std::expected<profile_content::UserStorage, std::string> user =
      profile_content::resolve_user_storage(user_folder, game_data_roots, kLibraryStorageUnavailableText);
  if (!user) return std::unexpected(std::move(user.error()));
  std::expected<profile_content::ProfileContentFile, std::string> file =
      profile_content::profile_content_file(std::move(user->directory), std::move(user->game_data_roots),
                                            kLibraryFileName, terrain::kMaxTerrainLibraryBytes);
  if (!file) return file;
  // Set on the description itself so that the load worker's check_newer_version and the content
  // writer work from the same guard.
  file->newer_version_guard = profile_content::NewerVersionGuard{kLibraryMagic, kLibraryHighestVersion};
  return file;
}

// The decoded entries are discarded; what matters is whether the reader accepts the bytes.
// change_named_terrain_library passes this function to the save job.
std::expected<void, std::string> vet_terrain_library(std::span<const std::uint8_t> bytes) {
  std::expected<std::vector<terrain::LibraryEntry>, base::TextError> decoded =
      terrain::decode_terrain_library(bytes);
  if (!decoded) return std::unexpected(decoded.error().message());
  return {};
}

data_source::DataJobMessage named_library_load_worker(
    const profile_content::ProfileContentFile& file, const std::optional<std::string>& select_name,
    const data_source::DataJobContext& context,
    const std::shared_ptr<terrain_editor::NamedLibrarySlot>& slot) {
  // A worker that fails on the way leaves the slot empty and says so.
  if (slot == nullptr) return data_source::Failed{std::string(kLibraryPreparationUnavailableText)};
  // The lambdas may capture by reference because load_content_for_preparation calls them before it
  // returns. The null test above must come first, since both dereference `slot`.
  return load_content_for_preparation(
      file, context, kLibraryPreparationUnavailableText,
      [&](const std::vector<std::uint8_t>& bytes) { return prepare_snapshot(bytes, select_name, *slot); },
      [&] { (void)slot->take(); });
}

void start_named_terrain_library_load(TerrainDesktop& desktop, const std::optional<std::string>& user_folder,
                                      const std::optional<std::string>& select_name) {
  TerrainEditorState& editor = desktop.editor;
  if (!may_start(desktop)) return;
  // Set before the steps that can fail, so a load refused for its folder or its start still counts
  // as requested.
  editor.named_library.load_requested = true;
  std::expected<profile_content::ProfileContentFile, std::string> file =
      named_library_content_file(user_folder, game_data_roots(desktop));
  if (!file) {
    editor.editor_status = std::move(file.error());
    return;
  }
  // A ticket is drawn just for a load that selects an entry; a plain listing leaves the document's
  // outstanding request alone.
  std::optional<terrain_document::TerrainRequestTicket> ticket;
  if (select_name) {
    std::expected<terrain_document::TerrainRequestTicket, base::TextError> next =
        terrain_document::next_terrain_request_id(editor.document);
    if (!next) {
      editor.editor_status = next.error().message();
      return;
    }
    ticket = *next;
  }
  // Shared ownership lets the worker's closure and the editor's job hold the same slot, so it
  // outlives whichever of them lets go first.
  auto slot = std::make_shared<terrain_editor::NamedLibrarySlot>();
  if (std::expected<void, std::string> started = started_on_slot(
          desktop, data_source::data_inspection_job_start(desktop.data.slot,
                                                          [file = std::move(*file), select_name,
                                                           slot](const data_source::DataJobContext& context) {
                                                            return named_library_load_worker(
                                                                file, select_name, context, slot);
                                                          }));
      !started) {
    // The request made for this load will get no answer, so it is withdrawn; the document would
    // otherwise go on waiting for it.
    if (ticket) editor.document.outstanding_request.reset();
    editor.editor_status = std::move(started.error());
    return;
  }
  // Recorded after the start has succeeded, so a refused start leaves the editor without a job and
  // free to try again.
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = TerrainJobKind::NamedLibrary;
  if (ticket) {
    editor.terrain_job.request_id = ticket->identity;
    editor.terrain_job.revision = ticket->revision;
  }
  // The closure captured its own copy of the pointer, so moving this one into the job leaves the
  // worker's slot in place.
  editor.terrain_job.named_library = NamedLibraryJob{.select_name = select_name, .slot = std::move(slot)};
  editor.editor_status = std::string(kLoadingLibraryText);
}

void begin_named_terrain_entry(TerrainEditorState& editor) {
  NamedTerrainLibrary& library = editor.named_library;
  // A typed name that holds a value marks the entry as open; save_named_terrain empties it again
  // once the name is accepted.
  library.typed_name = library.current_name;
  library.name_error.clear();
  // A notice still shown would make save_named_terrain return at once, so a new entry has to begin
  // without one.
  library.name_error_shown = false;
}

void save_named_terrain(TerrainDesktop& desktop, const std::optional<std::string>& user_folder) {
  TerrainEditorState& editor = desktop.editor;
  NamedTerrainLibrary& library = editor.named_library;
  // Besides a busy editor, this ignores a save while the name notice is up or when no name entry
  // is open.
  if (!may_start(desktop) || library.name_error_shown || !library.typed_name) return;
  if (!terrain::is_valid_library_name(*library.typed_name)) {
    play(desktop, kSoundClick);
    // The typed name is kept, so the entry stays open with the rejected text for the user to
    // correct.
    library.name_error = std::string(kNameRuleText);
    library.name_error_shown = true;
    play(desktop, kSoundRefused);
    return;
  }
  // The name is accepted and the entry closed before the terrain is examined, so the name is
  // proposed again next time even if nothing is stored now.
  library.current_name = *std::exchange(library.typed_name, std::nullopt);
  library.name_error.clear();
  library.focus_save_control = true;
  // A save writes the whole list, so writing before the file has been read would replace the
  // stored entries with this one alone. The name is kept and nothing is written.
  if (!library.loaded) {
    play(desktop, kSoundClick);
    return;
  }
  const std::optional<terrain_editor::TerrainChoice>& current = editor.document.current;
  // Two cases are refused with their own sentence: no terrain at all, and one marked stale because
  // its edits have not been applied.
  if (!current || current->stale != 0) {
    editor.editor_status =
        std::string(!current ? terrain_editor_jobs::kNoCurrentTerrainText : kUpdateBeforeSavingText);
    play(desktop, kSoundClick);
    return;
  }
  // The copy is taken now, so the terrain written after a "yes" is the one current when the
  // question was asked.
  terrain_editor::TerrainChoice terrain = terrain::copy_terrain_request(*current);
  if (terrain::library_save_step(std::span<const terrain::LibraryEntry>(library.entries),
                                 library.current_name) == terrain::LibrarySaveStep::AskReplace) {
    library.pending_change = terrain_editor::LibraryReplace{library.current_name, std::move(terrain)};
    play(desktop, kSoundClick);
    return;
  }
  // The other save steps go straight to the write; a refusal there comes back as a sentence for
  // the status line.
  if (std::expected<void, std::string> changed =
          change_named_terrain_library(desktop, user_folder, library.current_name, terrain);
      !changed)
    editor.editor_status = std::move(changed.error());
  play(desktop, kSoundClick);
}

void request_named_terrain_delete(TerrainDesktop& desktop) {
  NamedTerrainLibrary& library = desktop.editor.named_library;
  // A question already waiting blocks a new one, so a delete cannot take the place of a replace
  // the user has yet to answer.
  if (!may_start(desktop) || !std::holds_alternative<std::monostate>(library.pending_change) ||
      !library.selected_name)
    return;
  play(desktop, kSoundAsk);
  // The name is copied into the question, so a later change of selection does not alter which
  // entry is deleted.
  library.pending_change = terrain_editor::LibraryDelete{*library.selected_name};
}

void confirm_named_library_change(TerrainDesktop& desktop, const std::optional<std::string>& user_folder,
                                  bool yes) {
  TerrainEditorState& editor = desktop.editor;
  // The question is taken out before it is acted on, so a repeated answer finds nothing pending
  // and returns at the next test.
  const terrain_editor::PendingLibraryChange change =
      std::exchange(editor.named_library.pending_change, terrain_editor::PendingLibraryChange{});
  if (std::holds_alternative<std::monostate>(change)) return;
  if (!yes) {
    play(desktop, kSoundAsk);
    return;
  }
  std::expected<void, std::string> changed;
  if (const auto* removal = std::get_if<terrain_editor::LibraryDelete>(&change)) {
    // The cue follows the user's "yes" and plays before the outcome is known; a refused delete is
    // told by the status line.
    play(desktop, kSoundConfirmDelete);
    changed = change_named_terrain_library(desktop, user_folder, removal->name, std::nullopt);
  } else {
    const auto& replace = std::get<terrain_editor::LibraryReplace>(change);
    changed = change_named_terrain_library(desktop, user_folder, replace.name, replace.terrain);
  }
  if (!changed) editor.editor_status = std::move(changed.error());
}

std::expected<void, std::string> change_named_terrain_library(
    TerrainDesktop& desktop, const std::optional<std::string>& user_folder, const std::string& name,
    const std::optional<terrain_editor::TerrainChoice>& terrain) {
  // The work is done on a copy of the list. The editor's own list changes when the save's answer
  // arrives, so a refusal or a failed write leaves it as it was.
  TerrainEditorState& editor = desktop.editor;
  // Copying the list copies names and buffer handles, not records.
  std::vector<terrain::LibraryEntry> entries = editor.named_library.entries;
  // Uses the library's own name comparison, so a delete finds entries by the same rule throughout.
  const auto same_name = [&name](const terrain::LibraryEntry& entry) {
    return terrain::library_has_name(entry.name, name);
  };
  if (!terrain) {
    const auto found = std::ranges::find_if(entries, same_name);
    // The entry can have gone since the question was asked, for instance through a reload, so a
    // missing name is an expected refusal.
    if (found == entries.end()) return std::unexpected(std::string(kSelectSavedTerrainText));
    entries.erase(found);
  } else {
    // Checked here as well as in save_named_terrain, because this function can be called directly
    // with any name.
    if (!terrain::is_valid_library_name(name)) return std::unexpected(std::string(kNameRuleText));
    std::expected<std::vector<std::uint8_t>, base::TextError> record =
        terrain::encode_saved_terrain(*terrain);
    if (!record) return std::unexpected(record.error().message());
    if (std::expected<void, std::string> put = terrain::put_library_entry(
            entries,
            terrain::LibraryEntry{name, std::make_shared<const std::vector<std::uint8_t>>(std::move(*record))});
        !put)
      return put;
  }
  // Sorted before encoding, so the written file and the list kept in the job have the same order.
  terrain::sort_library_entries(entries);
  std::expected<profile_content::ProfileContentFile, std::string> file =
      named_library_content_file(user_folder, game_data_roots(desktop));
  if (!file) return std::unexpected(std::move(file.error()));
  std::expected<std::vector<std::uint8_t>, base::TextError> bytes = terrain::encode_terrain_library(entries);
  if (!bytes) return std::unexpected(bytes.error().message());
  // Tested before the job starts, so an oversized list is refused at once. At 32 MiB, a file of
  // 33554432 bytes is accepted and one byte more is refused.
  if (bytes->size() > file->limit) return std::unexpected(std::string(profile_content::kUserContentTooLarge));
  // An answered question arrives here without passing may_start, so another data operation may
  // have begun while the question was open.
  if (terrain_editor_jobs::data_operation_running(desktop))
    return std::unexpected(std::string(data_source::kDataJobBusy));
  if (std::expected<void, std::string> started = started_on_slot(
          desktop, profile_content_workers::start_content_save(desktop.data.slot, std::move(*file),
                                                               std::move(*bytes), vet_terrain_library));
      !started)
    return started;
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = TerrainJobKind::NamedLibrary;
  // The new list waits in the job until the save is answered. A stored terrain also brings its
  // name, which becomes the selection; a delete brings none, which clears it.
  editor.terrain_job.named_library = NamedLibraryJob{
      .save = true,
      .entries = std::move(entries),
      .changed_name = terrain ? std::optional<std::string>(name) : std::nullopt,
      .stored = terrain ? std::optional(terrain::copy_terrain_request(*terrain)) : std::nullopt};
  editor.editor_status = std::string(kSavingLibraryText);
  return {};
}

bool apply_named_library_result(TerrainDesktop& desktop, const ui::UiContext* context,
                                const data_source::DataJobMessage& result,
                                const std::function<void()>& leave) {
  TerrainEditorState& editor = desktop.editor;
  // Another kind of job means the answer belongs to someone else; it is left unconsumed for the
  // caller.
  if (editor.terrain_job.kind != TerrainJobKind::NamedLibrary || !editor.terrain_job.named_library)
    return false;
  const bool save = editor.terrain_job.named_library->save;
  if (std::holds_alternative<data_source::UserContentLoaded>(result)) {
    const std::shared_ptr<const data_source::UserContent> content = data_source::loaded_user_content(result);
    // The job is still in place at this point, so returning false for another file's content does
    // not lose the library's own pending answer.
    if (content == nullptr || content->name != kLibraryFileName) return false;
    // The job is taken out before the answer is handled, so the editor is idle again whether the
    // install succeeds or is refused.
    const terrain_editor::TerrainJob job = std::exchange(editor.terrain_job, terrain_editor::TerrainJob{});
    // Loaded content cannot answer a save. The answer is consumed and reported, and the list is
    // left unchanged.
    if (save) {
      editor.editor_status = std::string(kLibraryWrongOperationText);
      return true;
    }
    install_loaded_library(desktop, context, job, *content);
    return true;
  }
  // A result that does not name the library as the saved file is not consumed, and the job stays
  // recorded for whoever handles it.
  if (profile_content_workers::saved_content_name(result) != kLibraryFileName) return false;
  terrain_editor::TerrainJob job = std::exchange(editor.terrain_job, terrain_editor::TerrainJob{});
  if (!save) {
    editor.editor_status = std::string(kLibraryWrongOperationText);
    return true;
  }
  NamedLibraryJob& written = *job.named_library;
  NamedTerrainLibrary& library = editor.named_library;
  // The list that was written becomes the editor's list directly, so no reload is needed after a
  // save.
  library.entries = std::move(written.entries);
  library.selected_name = std::move(written.changed_name);
  // A delete carries no terrain, so the record of the last stored terrain stays as it was.
  if (written.stored) editor.stored_terrain = std::move(written.stored);
  editor.editor_status = std::string(kLibrarySavedText);
  // The exchange comes first in the condition, so the wish to leave is used up even when no
  // callback was given and cannot fire after a later save.
  if (std::exchange(editor.leave_after_save, false) && leave) leave();
  return true;
}

}  // namespace zk::terrain_editor_library
