// The desktop's shell state for a test or a benchmark to arrange directly: a page, a pool, a seed
// or a model put in place where the scenario starts, without the walk through the pages that would
// lead there. The program has no such way: its pages change the shell only through the desktop's
// named transitions.
#pragma once

#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::shell::testing {

[[nodiscard]] ShellState& arrange_shell(DesktopState& desktop);
// The accepted front-end language, put in place or dropped without a language job.
[[nodiscard]] frontend_languages::DesktopLanguage& arrange_language(DesktopState& desktop);
// The match and results pages' fields, put in place where a scenario needs them without the match
// that would have left them so.
[[nodiscard]] MatchPageFields& arrange_match_fields(DesktopState& desktop);

}  // namespace zk::shell::testing
