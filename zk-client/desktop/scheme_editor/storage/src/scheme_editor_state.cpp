// The pending storage operation's code for the page-leave protocol.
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

}  // namespace zk::scheme_editor_storage
