// The tests' direct arrangement of a desktop's shell state.
#include "shell_arrangement.h"

#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::shell::testing {

ShellState& arrange_shell(DesktopState& desktop) {
  return desktop.shell_;
}

frontend_languages::DesktopLanguage& arrange_language(DesktopState& desktop) {
  return desktop.folder_.language;
}

MatchPageFields& arrange_match_fields(DesktopState& desktop) {
  return desktop.match_.fields;
}

}  // namespace zk::shell::testing
