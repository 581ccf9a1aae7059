// The original-style bank editor's new scheme and remove bank dialogs. The new scheme dialog is the
// sound-bank tool's template 144 (or its built-in 279 x 95-point layout): a name saved with Save
// as, the dialog staying open with the status line under it when that fails; the field takes more
// than a bank name may hold, so that a name too long is refused, never cut. The remove
// confirmation, in the plain classic style, takes the selected user bank out of the working library
// only; saving the library commits it.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/save_as.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::bank_frontend {

struct BankToolCache;

inline constexpr std::uint16_t kNewSchemeDialog = 144;
inline constexpr std::string_view kNewSchemeKey = "original-bank-new-scheme";
inline constexpr std::string_view kRemoveBankKey = "original-bank-delete";
inline constexpr std::string_view kNewSchemeFieldKey = "dialog-template-control";
inline constexpr std::string_view kNewBankCreateKey = "original-new-bank-create";
inline constexpr std::string_view kNewBankCancelKey = "original-new-bank-cancel";
inline constexpr std::string_view kNewBankActionsKey = "original-new-bank-actions";
inline constexpr std::string_view kSchemeNameLabel = "Scheme name:";
inline constexpr std::string_view kNewSchemeNameDescription = "New sound-bank scheme name";
inline constexpr std::string_view kCreateScheme = "Create scheme";
inline constexpr std::string_view kCancelNewScheme = "Cancel new scheme";
inline constexpr std::string_view kRemoveUserBank = "Remove user bank";
inline constexpr std::string_view kKeepUserBank = "Keep user bank";
inline constexpr std::string_view kRemoveBankNote =
    "Saving the library commits this change. Original sounds remain available.";
// The built-in size of the new scheme dialog.
inline constexpr float kNewSchemeWidth = 279.0F;
inline constexpr float kNewSchemeHeight = 95.0F;

struct SchemeDialogsDesk {
  bank_editor_storage::BankEditingState& state;
  const BankToolCache* tool = nullptr;
  // Whether a data job runs, the catalogue and the game data Save as uses.
  bank_editor_storage::SaveAsSources save_as;
};

// The question of the remove confirmation for a bank name (used as it is, without quotes).
[[nodiscard]] std::string remove_bank_question(std::string_view name);

// Draws the new scheme dialog while `new_scheme_open` and then the remove confirmation while
// `remove_bank_open`, each in its own modal layer, and carries out their answers.
void draw_scheme_dialogs(SchemeDialogsDesk& desk, const ui::UiContext& context);

}  // namespace zk::bank_frontend
