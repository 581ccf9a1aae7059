// The answer of the native file dialog that a workshop page opened, taken on a later frame.
#pragma once

#include <cstdint>
#include <string>

namespace zk::ui {
class UiContext;
}

namespace zk::workshop {

enum class FileDialogAnswer : std::uint8_t {
  Waiting = 0,      // no answer yet: a repaint has been asked for, so that it is looked for again
  Cancelled = 1,    // closed without a file
  Chosen = 2,       // `folder` and `name` hold the file
  Unusable = 3,     // a path that is not absolute, has no folder or name, or is not UTF-8
  Unavailable = 4,  // no desktop file dialog could be shown
};

struct FileDialogOutcome {
  FileDialogAnswer answer = FileDialogAnswer::Waiting;
  std::string folder;
  std::string name;
};

// While `pending`, takes the dialog's answer once it has come and clears `pending`; without
// `pending` the answer is `Cancelled`.
[[nodiscard]] FileDialogOutcome take_file_dialog_answer(const ui::UiContext& context, bool& pending);

}  // namespace zk::workshop
