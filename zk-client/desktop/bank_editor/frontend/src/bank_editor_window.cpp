// The window's back handling over the bank editor's state.
#include "zk/bank_frontend/bank_editor_window.h"

#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor_storage/bank_editing_state.h"

namespace zk::bank_frontend {

bool bank_editor_page_shown(std::uint8_t shell_page, std::uint8_t sub_page) {
  // Both numbers must match: page 11 with sub-page 4 passes, page 12 with sub-page 4 does not.
  return (shell_page == kSetupEditorPage || shell_page == kLibraryEditorPage) && sub_page == kBankSubPage;
}

bool bank_window_dialog_up(const bank_editor_storage::BankEditingState& state) {
  // The new scheme, remove bank and bank files flags are left out, so those three do not count
  // here although a back request closes them.
  return state.unsaved_return_open || state.overwrite.has_value() || state.metadata_dialog.has_value() ||
         state.sound_selection_open || state.open_confirm_open || state.open_dirty_confirm_open;
}

bool bank_editor_back(BankWindowDesk& desk) {
  bank_editor_storage::BankEditingState& state = desk.state;
  if (!bank_editor_page_shown(desk.shell_page, desk.sub_page)) return false;
  // The confirmation closes through its own buttons; the request is spent on it.
  if (state.unsaved_return_open) return true;
  // Returns before the tests below, so nothing underneath closes while this confirmation is up.
  if (state.overwrite) return false;
  if (state.metadata_dialog) {
    state.metadata_dialog.reset();
    state.focus_bank_files = true;
    return true;
  }
  if (state.sound_selection_open) {
    state.sound_selection_open = false;
    // Otherwise a preview could play on, or a pending read start one, after the page has closed.
    bank_editor::stop_bank_preview(state, desk.slot, desk.audio);
    state.focus_set_sound = true;
    return true;
  }
  if (state.open_dirty_confirm_open) {
    state.open_dirty_confirm_open = false;
    // Clears both flags; if this one stayed set, a second back request would be needed to close
    // the plain confirmation.
    state.open_confirm_open = false;
    state.focus_open_saved_banks = true;
    return true;
  }
  if (state.open_confirm_open) {
    state.open_confirm_open = false;
    state.focus_open_saved_banks = true;
    return true;
  }
  if (state.new_scheme_open) {
    state.new_scheme_open = false;
    state.focus_save_as = true;
    return true;
  }
  if (state.remove_bank_open) {
    state.remove_bank_open = false;
    state.focus_delete = true;
    return true;
  }
  // Tested last: with the metadata dialog also open, the first request closes that dialog and the
  // second this window.
  if (state.bank_files_open) {
    state.bank_files_open = false;
    state.focus_bank_files = true;
    return true;
  }
  return false;
}

}  // namespace zk::bank_frontend
