// The original-style scheme editor's files page for one kind, shown in the scheme tools window: a
// supplied scheme opened by its game-data path or from the list of the game data's schemes, the
// user copies of the scheme library (reload, save, pick one as an undoable draft), the legacy user
// copies (import and export), the raw words the dialog pages do not show, the status line, the
// cancel of the running scheme operation and the way back. File work only starts jobs; no loaded
// file replaces unapplied edits, and the page says why.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "zk/scheme_frontend_save/scheme_save_modals.h"
#include "zk/scheme_navigation/scheme_navigation.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::scheme_frontend_files {

using scheme_library::SchemeKind;

inline constexpr std::string_view kNoGameDataSchemes =
    "Choose original data in Settings to open a supplied scheme. Saved user copies are available below.";
inline constexpr std::string_view kNoSuppliedSchemes =
    "No supplied schemes were found. Enter a filename above or use a saved user copy below.";
inline constexpr std::string_view kKeepEditsFirst =
    "Keep, undo or discard current edits before importing another document.";
inline constexpr std::string_view kReloadToList =
    "Reload the saved scheme library to list user copies. Your current draft is retained.";
inline constexpr std::string_view kNoUserCopies =
    "No saved user copies for this scheme type. Save the current scheme to create one.";
inline constexpr std::string_view kUserSchemeSelected =
    "User scheme selected as an undoable draft. Apply to use it.";
inline constexpr std::string_view kLoadingSuppliedScheme = "Loading complete supplied scheme…";
inline constexpr std::string_view kStorageNote =
    "User-copy names stay inside application storage. Supplied files remain read-only.";
inline constexpr std::string_view kRetainedFields = "Additional retained fields";
inline constexpr std::string_view kOpenSuppliedScheme = "Open supplied scheme";
inline constexpr std::string_view kToolsWindowKey = "original-scheme-tools";
inline constexpr std::uint64_t kFileNameChars = 4'096;
// More than the user-copy rule allows: a name too long is refused with the rule, never cut.
inline constexpr std::uint64_t kUserCopyNameChars = scheme_library::kSchemeNameFieldChars;
inline constexpr float kFieldWidth = 450.0F;
inline constexpr float kListHeight = 105.0F;
inline constexpr float kToolsContentWidth = 470.0F;
inline constexpr float kToolsMinimumHeight = 100.0F;
inline constexpr std::uint8_t kWeaponFileCue = 24;

// What the files page reads and changes besides the save modals' desk.
struct SchemeFilesDesk {
  scheme_frontend_save::SchemeSaveModalsDesk& save;
  std::shared_ptr<const assets::AssetStore> game_data;
  scheme_navigation::SchemeFileListing supplied{};
  // The running data operation was started from this page's shell page (and sub-page).
  bool operation_from_this_page = false;
  // The setup's fingerprint as it is now; it covers the file name fields. Unset: the desk's stands.
  std::function<std::optional<std::array<std::uint8_t, 32>>()> setup_fingerprint;
};

// One frame of the page in the region; true when its return button was activated.
bool scheme_files_page(SchemeFilesDesk& desk, SchemeKind kind, ui::Ui& ui);

// The tools window over the page while `tools_open` is set: disabled while a replace question is
// pending, closed by the page's return button, Escape or a press outside.
void scheme_tools_modal(SchemeFilesDesk& desk, SchemeKind kind, const ui::UiContext& context);

}  // namespace zk::scheme_frontend_files
