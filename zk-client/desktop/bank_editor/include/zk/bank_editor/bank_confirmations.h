// The bank editor's two confirmations, which both front ends draw every frame (the replace
// confirmation first): leaving the editor with unsaved bank changes, and copying the selected bank's
// edits over another bank that already has the entered name. Each draws nothing unless the editor's
// state says it is open; each shows in the shared modal frame of the original-style windows and stays
// open, unchanged, until one of its buttons is used: Escape and a click on the dimmed backdrop do not
// close it. A newly opened confirmation puts the keyboard focus on its safe button; closing it with
// that button gives the focus back to the control that held it before.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"

namespace zk::ui {
class UiContext;
}
namespace zk::bank_editor_storage {
class BankLibraryStore;
}

namespace zk::bank_editor {

inline constexpr std::string_view kUnsavedReturnKey = "bank-unsaved-return";
inline constexpr std::string_view kCopyOverwriteKey = "bank-copy-overwrite";
inline constexpr std::string_view kUnsavedTitle = "Unsaved sound bank changes";
inline constexpr std::string_view kUnsavedQuestion = "Save changes, discard them, or keep editing.";
inline constexpr std::string_view kSaveAndReturn = "Save banks and return";
inline constexpr std::string_view kDiscardAndReturn = "Discard bank changes and return";
inline constexpr std::string_view kContinueEditing = "Continue bank editing";
inline constexpr std::string_view kReplaceQuestion =
    "Copy the current submitted bank edits over this bank. Its team assignments keep their identity. "
    "Undo remains available until saving.";
inline constexpr std::string_view kReplaceNamedBank = "Replace named bank";
inline constexpr std::string_view kKeepExistingBank = "Keep existing bank";
inline constexpr std::string_view kBankReplaced =
    "Bank copied with its target assignment identity retained. Save the library to commit it.";

// The heading of the replace confirmation for the target bank's name.
[[nodiscard]] std::string replace_bank_title(std::string_view name);

// What the caller does after the unsaved-changes confirmation: stay on the bank editor, or leave it
// now (Discard dropped every unsaved edit, so leaving does not ask again).
enum class BankPromptOutcome : std::uint8_t { Stay = 0, Leave = 1 };

// What the confirmations reach outside the editor's state: the bank library's store and the data job
// slot that a save runs on, with the sources that a save depends on.
struct BankPromptServices {
  bank_editor_storage::BankLibraryStore& store;
  data_source::DataJobSlot& slot;
  bank_editor_storage::BankJobSources sources;
};

// Draws and handles the unsaved-changes confirmation while `unsaved_return_open` is set. "Save banks
// and return" (enabled while the data job slot is idle) starts the library's save and, when it was
// accepted, leaves the editor once the save succeeds; "Discard bank changes and return" drops the
// edits, selects the selection again and answers Leave; "Continue bank editing" drops the bank chosen
// for the team and gives the focus back.
[[nodiscard]] BankPromptOutcome unsaved_bank_changes_prompt(bank_editor_storage::BankEditingState& state,
                                                            BankPromptServices& services,
                                                            const ui::UiContext& context);

// How the replace confirmation was answered in this frame: not at all (it stays open, or it was not
// open), the copy was made, the copy was refused (the status line says why), or the existing bank
// was kept.
enum class BankReplaceAnswer : std::uint8_t { None = 0, Replaced = 1, Refused = 2, Kept = 3 };

// The heading of the replace confirmation: the target bank's name in the working library (empty
// when it is gone).
[[nodiscard]] std::string replace_bank_prompt_title(const bank_editor_storage::BankEditingState& state);

// Carries out a button of the replace confirmation: it closes (`overwrite` none,
// `overwrite_prompt_closed` set); "Replace named bank" copies the source bank's edits over the target
// bank (keeping the target's identity) and selects it, or puts why it could not on the status line;
// "Keep existing bank" copies nothing. Does nothing while the confirmation is not open.
BankReplaceAnswer answer_replace_named_bank(bank_editor_storage::BankEditingState& state,
                                            const bank_editor_storage::BankJobSources& sources, bool replace);

// Draws and handles the replace confirmation while `overwrite` is present, with
// `answer_replace_named_bank` for its buttons; "Keep existing bank" also gives the focus back.
BankReplaceAnswer replace_named_bank_prompt(bank_editor_storage::BankEditingState& state,
                                            const bank_editor_storage::BankJobSources& sources,
                                            const ui::UiContext& context);

}  // namespace zk::bank_editor
