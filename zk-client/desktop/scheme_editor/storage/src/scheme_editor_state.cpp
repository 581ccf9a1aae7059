// The pending storage operation's code for the page-leave protocol, and the dialog state an
// editor opens with.
#include "zk/scheme_editor_storage/scheme_editor_state.h"

namespace zk::scheme_editor_storage {

std::optional<std::uint8_t> pending_storage_code(const PendingSchemeStorage& pending) noexcept {
  if (std::holds_alternative<NoSchemeStorage>(pending)) return std::nullopt;
  return static_cast<std::uint8_t>(pending.index() - 1);
}

bool pending_storage_writes(const PendingSchemeStorage& pending) noexcept {
  return std::holds_alternative<LibrarySavePending>(pending) ||
         std::holds_alternative<SaveAfterLoadPending>(pending) ||
         std::holds_alternative<LegacyExportPending>(pending);
}

void reset_scheme_dialog_state(SchemeEditorState& state) noexcept {
  state.tools_open = false;
  state.delete_choice.reset();
  state.reserved_name_notice = kReservedNoticeHidden;
  state.replace_confirmation.reset();
  state.pending_save.reset();
  state.user_scheme_selection.reset();
}

}  // namespace zk::scheme_editor_storage
