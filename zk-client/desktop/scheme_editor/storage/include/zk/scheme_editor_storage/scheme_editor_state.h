// The scheme editor's block of the desktop state: the saved schemes as last read or written, the
// name typed for saving, the save flow's dialogs and requests, the storage job the editor waits for
// and the editor's flags. The two documents are the scheme editor's own (`SchemeEditorDocuments`),
// and the two flags that the page-leave protocol shares with it (leave after save, the option
// back-choice dialog) are the protocol's; both are reached through `SchemeStorageDesk`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "zk/scheme_library/scheme_library.h"
#include "zk/ui/widget_id.h"
#include "zk/workshop_schemes/scheme_drafts.h"

namespace zk::scheme_editor_storage {

using scheme_library::SchemeKind;
using scheme_library::SchemeLibrary;
using scheme_library::SchemeRecord;
// A save request for one user scheme, built against the library and the editor session it checks.
using SchemeSaveRequest = workshop_schemes::SchemeSaveDraft;

// What the editor waits for. Starting any storage job replaces the previous value.
struct NoSchemeStorage {
  friend bool operator==(const NoSchemeStorage&, const NoSchemeStorage&) = default;
};
struct LibraryLoadPending {
  friend bool operator==(const LibraryLoadPending&, const LibraryLoadPending&) = default;
};
// The list the library will hold once the write has been reported.
struct LibrarySavePending {
  SchemeLibrary records;
  friend bool operator==(const LibrarySavePending&, const LibrarySavePending&) = default;
};
// The record to save once the library the user never loaded has been read.
struct SaveAfterLoadPending {
  SchemeRecord record;
  friend bool operator==(const SaveAfterLoadPending&, const SaveAfterLoadPending&) = default;
};
struct LegacyImportPending {
  std::string file_name;
  SchemeKind kind = SchemeKind::Options;
  friend bool operator==(const LegacyImportPending&, const LegacyImportPending&) = default;
};
struct LegacyExportPending {
  std::string file_name;
  friend bool operator==(const LegacyExportPending&, const LegacyExportPending&) = default;
};
using PendingSchemeStorage = std::variant<NoSchemeStorage, LibraryLoadPending, LibrarySavePending,
                                          SaveAfterLoadPending, LegacyImportPending, LegacyExportPending>;

// The page-leave protocol's code of a pending operation: 0 library load, 1 library save, 2 save
// after load, 3 legacy import, 4 legacy export (1, 2 and 4 end in a write); none when nothing waits.
[[nodiscard]] std::optional<std::uint8_t> pending_storage_code(const PendingSchemeStorage& pending) noexcept;
// Whether the pending operation ends in a file being written.
[[nodiscard]] bool pending_storage_writes(const PendingSchemeStorage& pending) noexcept;

// The scheme control that had the keyboard focus and a focus request waiting to be carried out.
struct SchemeFocusMemory {
  std::optional<ui::WidgetId> focused;
  std::optional<ui::WidgetId> request;
  friend bool operator==(const SchemeFocusMemory&, const SchemeFocusMemory&) = default;
};

// `reserved_name_notice`: 0 and 1 are shown, 2 is hidden.
inline constexpr std::uint8_t kReservedNoticeHidden = 2;

struct SchemeEditorState {
  SchemeFocusMemory focus_memory;
  // The weapons kind's copy of the focus memory, which carries its waiting focus request from one
  // frame of the modern editor page to the next.
  SchemeFocusMemory weapon_page_focus;
  // The game-data paths of the supplied schemes the modern editor page loads, one per kind.
  std::string option_file_name;
  std::string weapon_file_name;
  // At most 128 records in library order; empty until the library has been loaded.
  SchemeLibrary user_scheme_entries;
  std::string user_copy_name;
  std::optional<std::string> delete_choice;
  std::optional<SchemeSaveRequest> replace_confirmation;
  std::optional<SchemeSaveRequest> pending_save;
  PendingSchemeStorage pending_storage{};
  bool scheme_library_loaded = false;
  bool tools_open = false;
  bool tools_focus_return = false;
  bool automatic_load_started = false;
  bool save_as_open = false;
  bool save_as_focus_return = false;
  bool delete_focus_return = false;
  // Replace the working copy with the next loaded file even when it has unapplied edits.
  bool explicit_load = false;
  std::uint8_t reserved_name_notice = kReservedNoticeHidden;
  // The saved user scheme last chosen on an original-style scheme page (its popup or its files
  // page), which the preset controls prefer as the name of the working copy; opening a scheme
  // editor forgets it.
  std::optional<SchemeRecord> user_scheme_selection;
  // The shared data status line as a frame began, and whether a scheme page was shown when it last
  // changed: a line that another page wrote is not the scheme pages' to show.
  std::string data_status_seen;
  bool data_status_from_scheme_page = false;
};

// Opening an option or weapon scheme editor starts without the windows and questions of the last
// visit: the tools window closed, no delete or replace question, the reserved-name notice hidden,
// no parked save and no chosen saved scheme.
void reset_scheme_dialog_state(SchemeEditorState& state) noexcept;

}  // namespace zk::scheme_editor_storage
