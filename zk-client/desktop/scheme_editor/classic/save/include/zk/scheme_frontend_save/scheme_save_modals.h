// The original-style scheme editor's save-as dialog (template 194) and its reserved-name notice
// (template 222): a name that passes the saved-scheme name rule for the current draft of the active kind,
// saved as a user scheme of the scheme library. A weapon scheme may not take the earlier game's own
// scheme name; such a name raises the notice instead of a status line. The save runs through the
// scheme drafts: a library not yet read is read first (the request waits), a name already taken
// asks to replace, and a draft that changed meanwhile is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_editor_storage/scheme_storage_drafts.h"
#include "zk/workshop_schemes/scheme_drafts.h"

namespace zk::ui {
class Ui;
}

namespace zk::scheme_frontend_save {

using scheme_library::SchemeKind;

inline constexpr std::uint16_t kSaveAsTemplate = 194;
inline constexpr std::uint16_t kReservedNoticeTemplate = 222;
inline constexpr std::uint16_t kReservedNoticeBitmap = 290;
inline constexpr std::string_view kSaveAsDialogKey = "original-scheme-save-as-dialog";
inline constexpr std::string_view kReservedNoticeKey = "original-scheme-reserved-message";
inline constexpr std::string_view kSaveAsConfirmKey = "confirm-scheme-save-as";
inline constexpr std::string_view kSaveAsCancelKey = "cancel-scheme-save-as";
inline constexpr std::string_view kReservedNoticeOkKey = "original222-ok";
inline constexpr std::string_view kUserCopyNameLabel = "Scheme user-copy name";
// The saved-scheme name rule's sentence, shown under the field while the name breaks the rule; a
// device name or the built-in scheme's name shows its own sentence instead.
inline constexpr std::string_view kSaveAsNameHint = scheme_library::kSchemeNameRule;
inline constexpr std::size_t kSaveAsNameChars = scheme_library::kMaxSchemeNameChars;
// The front end's cues: the press of a confirming button and the refusal of a reserved name.
inline constexpr std::uint8_t kPressCue = 0;
inline constexpr std::uint8_t kRefusalCue = 15;

// Whether the name passes the saved-scheme name rule (`check_scheme_name`, untrimmed).
[[nodiscard]] bool save_as_name_valid(std::string_view name);
// The sentence shown under the field for the name: none when the name can be confirmed (the earlier
// game's own weapon scheme name is confirmable and answered by the notice), else the rule's refusal.
[[nodiscard]] std::optional<std::string> save_as_name_refusal(
    std::string_view name, const frontend_menu::FrontendStringTables& tables, SchemeKind kind);

// True when the name is refused for the kind: a weapon scheme named like the earlier game's own
// (front-end string 99, ASCII letters without case, the same byte length). On a refusal the notice
// is shown for weapons, and the refusal cue asked for when it was hidden.
[[nodiscard]] bool check_reserved_scheme_name(scheme_editor_storage::SchemeEditorState& state,
                                              const frontend_menu::FrontendStringTables& tables, SchemeKind kind,
                                              const std::function<void(std::uint8_t)>& request_frontend_sound);

// What the save-as modals read and change for one frame.
struct SchemeSaveModalsDesk {
  scheme_editor_storage::SchemeStorageDesk& storage;
  const frontend_menu::FrontendStringTables& tables;
  const frontend_menu::DialogTemplates* templates = nullptr;
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  // The context a save draft records, so that a changed source refuses it.
  std::optional<std::string> game_data_folder;
  std::shared_ptr<const void> asset_store;
  std::uint64_t source_generation = 0;
  std::function<void(std::uint8_t)> request_frontend_sound;
};

// The scheme drafts' view of the storage desk, with the context of the modals' desk.
[[nodiscard]] inline scheme_editor_storage::SchemeDraftSource draft_source(const SchemeSaveModalsDesk& desk) {
  return {desk.game_data_folder, desk.asset_store, desk.source_generation};
}

inline constexpr std::string_view kDeleteChoiceKey = "original-scheme-delete-choice";
inline constexpr std::string_view kReplaceConfirmationKey = "original-scheme-overwrite";
inline constexpr std::string_view kDeleteSavedScheme = "Delete saved scheme";
inline constexpr std::string_view kKeepScheme = "Keep scheme";
inline constexpr std::string_view kReplaceSavedScheme = "Replace saved user scheme";
inline constexpr std::string_view kKeepExistingScheme = "Keep existing user scheme";
inline constexpr std::string_view kSavingUpdatedLibrary = "Saving the updated user scheme library…";

// The scheme editor's modal layer for one frame, in drawing order: the save-as dialog, the
// reserved-name notice, `between` (the scheme tools window, drawn by its own library), the delete
// choice and the replace confirmation. Nothing unless the editor page shows this kind.
void draw_scheme_save_modals(SchemeSaveModalsDesk& desk, ui::Ui& ui, SchemeKind kind,
                             const std::function<void()>& between = {});

}  // namespace zk::scheme_frontend_save
