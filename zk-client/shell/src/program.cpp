// Start-up: the command line first (help, version and refusals end the program before anything else
// is set up), then the desktop window, whose runner returns when the window is closed.
#include "zk/shell/program.h"

#include <fmt/format.h>

#include <utility>

#include "zk/preferences/window_record.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"
#include "zk/shell/command_line.h"
#include "zk/shell/crash_report.h"

namespace zk::shell {

// Each obstacle, from an unknown user folder to an unreadable record, gives an empty result and no
// message, so the window's size is not a reason for a failed start. The last test covers both a
// failed read and a record that was not saved yet.
std::optional<StoredWindow> read_stored_window_record() {
  const auto folder = settings_file::locate_user_data_folder();
  if (!folder) return std::nullopt;
  const auto storage = settings_file::open_record_storage(*folder, settings_file::kWindowRecord);
  if (!storage) return std::nullopt;
  const auto stored = preferences::read_window_record(*storage);
  if (!stored || !*stored) return std::nullopt;
  return StoredWindow{
      .width = (*stored)->width, .height = (*stored)->height, .maximized = (*stored)->maximized};
}

// Without a stored window the description keeps its own defaults.
WindowDescription window_description(const std::optional<StoredWindow>& stored) {
  WindowDescription description;
  if (stored) {
    description.inner_width = static_cast<float>(stored->width);
    description.inner_height = static_cast<float>(stored->height);
    description.maximized = stored->maximized;
  }
  return description;
}

// Returns the process exit code: 0 after a normal close, 1 when the window could not run. The
// failure is reported first, and the error dialog appears only if the report hands one back.
int run_desktop_window(std::optional<std::string> asset_root, std::FILE* err, const ProgramWindow& window) {
  const WindowDescription description = window_description(window.read_stored_window());
  const std::expected<void, std::string> run = window.run_window(description, std::move(asset_root));
  if (run) return 0;
  if (const auto dialog = report_startup_failure(run.error(), window.crash_log, err)) {
    window.show_error_dialog(dialog->title, dialog->text);
  }
  return 1;
}

// Requested texts go to out with code 0, a refused command line to err with code 1. Texts are
// passed as arguments to "{}", so braces in them are printed as they are.
int run_program(std::span<const std::string_view> args, std::FILE* out, std::FILE* err,
                const ProgramWindow& window) {
  const CommandLine line = parse_command_line(args);
  switch (line.action) {
    case CommandLine::Action::Help:
      fmt::print(out, "{}", usage_text());
      return 0;
    case CommandLine::Action::Version:
      fmt::print(out, "{}\n", kVersionLine);
      return 0;
    case CommandLine::Action::Error:
      fmt::print(err, "{}\n", line.message);
      return 1;
    case CommandLine::Action::Run:
      break;
  }
  return run_desktop_window(line.asset_root, err, window);
}

}  // namespace zk::shell
