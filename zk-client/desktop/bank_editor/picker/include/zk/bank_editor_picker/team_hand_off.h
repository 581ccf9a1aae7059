// A saved user bank chosen in the bank editor for the team editor that opened it: the choice is
// checked to speak and kept as the bank's token while the editor is left, checked again when the
// editor returns, and handed over as the team's speech bank name (Windows-1252, 1 to 32 bytes, no
// path characters).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::data_source {
struct DataJobSlot;
}

namespace zk::bank_editor_picker {

inline constexpr std::string_view kChooseSavedBank = "Choose a saved user bank first.";
inline constexpr std::string_view kChooseSoundBank = "Choose a sound bank first.";
inline constexpr std::string_view kUnsafeBankName =
    "Choose an available speech bank with a safe name of 1\u201332 Windows-1252 bytes.";
inline constexpr std::string_view kBankNameEncoding = "Speech bank names use Windows-1252: ";

// The selected bank, as found in the saved library, becomes the team's choice when it speaks; true
// when the editor is to be left now (the caller leaves it). Otherwise the status line says why and
// nothing else changes: a bank that was never saved is "Choose a sound bank first.".
[[nodiscard]] bool use_selected_bank_for_team(bank_editor_storage::BankEditingState& state,
                                              const assets::AssetStore* game_data);

// As the editor returns: the chosen token (taken out of the state) is checked again and becomes the
// name handed to the team editor, with the mark that the editor has returned. A refusal is the
// status line and the editor stays. Without a chosen bank nothing is handed over.
[[nodiscard]] std::expected<void, std::string> hand_chosen_bank_to_team(
    bank_editor_storage::BankEditingState& state, const assets::AssetStore* game_data);

inline constexpr std::string_view kFinishingSave = "Finishing the requested atomic bank save\u2026";

// The steps of leaving the bank editor, in order: an open replace confirmation closes and the editor
// stays; a pending save is finished first (the editor is left when it succeeds); while the
// unsaved-changes confirmation shows the editor stays; a pending load is given up (its worker asked
// to stop); then with no unsaved bank change the chosen bank is handed to the team, the edits history
// is dropped and the selection applied again, and the editor is left; with unsaved changes the
// unsaved-changes confirmation opens. True when the editor is to be left now (the caller leaves it,
// stopping the editor's previews). A job that ended without its answer is settled first, as
// `settle_bank_job` settles it over `sources`.
[[nodiscard]] bool leave_bank_editor(bank_editor_storage::BankEditingState& state,
                                     data_source::DataJobSlot& slot,
                                     const bank_editor_storage::BankJobSources& sources,
                                     std::string_view data_status);

}  // namespace zk::bank_editor_picker
