// The sentence the shell shows when an option scheme arrives for the Setup option editor after that
// editor has been closed.
#pragma once

#include <string>

namespace zk::shell {

// "The Setup option editor is no longer open." (42 bytes).
[[nodiscard]] std::string option_editor_closed_text();

}  // namespace zk::shell
