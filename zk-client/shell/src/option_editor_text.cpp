// The closed option editor sentence.
#include "zk/shell/option_editor_text.h"

namespace zk::shell {

std::string option_editor_closed_text() {
  return "The Setup option editor is no longer open.";
}

}  // namespace zk::shell
