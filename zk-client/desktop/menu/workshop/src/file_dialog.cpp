/*
 * Turns a finished file dialog into one outcome, polled by the page on each call: while no result
 * is in the input state the pending flag stays set and another repaint is requested, and once one
 * arrives the flag is cleared before the result is sorted.
 */
#include "zk/workshop/file_dialog.h"

#include <filesystem>
#include <optional>

#include "zk/base/utf8.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::workshop {
namespace {

// How often a page looks for the answer while the dialog is open.
constexpr ui::RepaintDelay kDialogPoll{0, 100'000'000};

}  // namespace

FileDialogOutcome take_file_dialog_answer(const ui::UiContext& context, bool& pending) {
  FileDialogOutcome outcome;
  if (!pending) {
    outcome.answer = FileDialogAnswer::Cancelled;
    return outcome;
  }
  const std::optional<ui::DialogResult> answer =
      ui::with_input(context, [](const ui::InputState& input) { return input.dialog_result; });
  if (!answer) {
    ui::request_repaint_after(context, kDialogPoll);
    return outcome;
  }
  pending = false;
  if (answer->unavailable) {
    outcome.answer = FileDialogAnswer::Unavailable;
    return outcome;
  }
  if (!answer->path) {
    outcome.answer = FileDialogAnswer::Cancelled;
    return outcome;
  }
  const std::filesystem::path chosen(*answer->path);
  outcome.name = chosen.filename().string();
  outcome.folder = chosen.parent_path().string();
  // A bare "a.wav" has no folder and "/" has no file name, so both end as Unusable, with the split
  // parts still filled in.
  const bool usable = !outcome.name.empty() && !outcome.folder.empty() && chosen.is_absolute() &&
                      base::is_utf8(outcome.name) && base::is_utf8(outcome.folder);
  outcome.answer = usable ? FileDialogAnswer::Chosen : FileDialogAnswer::Unusable;
  return outcome;
}

}  // namespace zk::workshop
