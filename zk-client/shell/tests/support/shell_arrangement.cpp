// The tests' direct arrangement of a desktop's shell state and its local setup's records.
#include "shell_arrangement.h"

#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::shell::testing {

ShellState& arrange_shell(DesktopState& desktop) {
  return desktop.shell_;
}

setup_selectors::SetupSchemeFields& arrange_setup_schemes(DesktopState& desktop) {
  return *desktop.documents_.setup_schemes;
}

setup_memory::SetupMemoryFields& arrange_setup_memory(DesktopState& desktop) {
  return *desktop.documents_.setup_memory;
}

scheme_editor::SchemeEditorDocuments& arrange_scheme_documents(DesktopState& desktop) {
  return *desktop.documents_.schemes;
}

}  // namespace zk::shell::testing
