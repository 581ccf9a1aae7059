// The hand-off of a saved user bank from the bank editor to the team editor.
#include "zk/bank_editor_picker/team_hand_off.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/bank_library/bank_names.h"
#include "zk/data_source/data_job.h"

namespace zk::bank_editor_picker {

bool use_selected_bank_for_team(bank_editor_storage::BankEditingState& state,
                                const assets::AssetStore* game_data) {
  if (!state.selected_user_bank) {
    state.status = std::string(kChooseSavedBank);
    return false;
  }
  if (bank_library::find_bank(state.library.saved_library, *state.selected_user_bank) == nullptr) {
    state.status = std::string(kChooseSoundBank);
    return false;
  }
  std::string token = bank_library::user_bank_token(*state.selected_user_bank);
  if (auto speaks = verify_speech_bank_choice(state, token, game_data); !speaks) {
    state.status = std::move(speaks.error());
    return false;
  }
  state.chosen_bank_for_team = std::move(token);
  return true;
}

std::expected<void, std::string> hand_chosen_bank_to_team(bank_editor_storage::BankEditingState& state,
                                                          const assets::AssetStore* game_data) {
  const std::optional<std::string> chosen = std::exchange(state.chosen_bank_for_team, std::nullopt);
  if (!chosen) return {};
  auto refuse = [&](std::string message) -> std::expected<void, std::string> {
    state.status = message;
    return std::unexpected(std::move(message));
  };
  if (auto speaks = verify_speech_bank_choice(state, *chosen, game_data); !speaks)
    return refuse(std::move(speaks.error()));
  // The team keeps the name as its speech bank: the bank name rule's encoding, length and one-folder
  // checks; where the bank's files are was settled by the check that it speaks, just above.
  if (auto refused = bank_library::bank_name_refusal(*chosen)) {
    if (refused->fault == bank_library::BankNameFault::Encoding)
      return refuse(std::string(kBankNameEncoding) + refused->message);
    if (refused->fault != bank_library::BankNameFault::Path) return refuse(std::string(kUnsafeBankName));
  }
  state.team_bank_name = *chosen;
  state.returned_to_team = true;
  return {};
}

bool leave_bank_editor(bank_editor_storage::BankEditingState& state, data_source::DataJobSlot& slot,
                       const bank_editor_storage::BankJobSources& sources, std::string_view data_status) {
  using bank_editor_storage::BankJob;
  if (state.overwrite) {
    state.overwrite.reset();
    state.overwrite_prompt_closed = true;
    return false;
  }
  bank_editor_storage::settle_bank_job(state, slot, data_status, sources);
  // A preview's retry of the default bank's file may have started: the leave gives it up below.
  if (state.job == BankJob::LibrarySave) {
    state.return_after_save = true;
    state.status = std::string(kFinishingSave);
    return false;
  }
  if (state.unsaved_return_open) return false;
  if (state.job == BankJob::LibraryLoad) state.library_settled = true;
  if (!slot.empty()) data_source::cancel_data_job(slot);
  state.job = BankJob::None;
  state.sound_read.reset();
  state.job_context.reset();
  state.wav_choice_before.reset();
  if (bank_editor_storage::bank_library_dirty(state)) {
    state.unsaved_return_open = true;
    state.prompt_focus_pending = true;
    return false;
  }
  if (!hand_chosen_bank_to_team(state, sources.game_data.get())) return false;
  bank_editor_storage::discard_bank_edits(state);
  return true;
}

}  // namespace zk::bank_editor_picker
