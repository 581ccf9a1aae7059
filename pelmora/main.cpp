// Pelmora's entry point: hands the arguments after the program name to the shell. A run then opens
// the program's window with the desktop (on the command line's data folder, or on the one its
// startup search finds), which stays until the user closes it; it
// first makes sure there is a display to open it on. Once the command line is read, every fatal error
// goes to the crash handler; the handler starts this same executable with the private dialog
// argument to show the error dialog, which is answered here before anything else.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/render/native_app.h"
#include "zk/shell/command_line.h"
#include "zk/shell/crash_report.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/program.h"
#include "zk/ui/context.h"

namespace {

int open_window(std::optional<std::string> asset_root, const std::optional<std::filesystem::path>& log_path) {
  const auto run =
      zk::render::run_native_app("Pelmora", {},
                                 [&asset_root](const zk::ui::UiContext&, zk::render::RenderGpuContext&)
                                     -> std::expected<std::unique_ptr<zk::ui::DesktopApp>, std::string> {
                                   return zk::shell::DesktopState::new_desktop(std::move(asset_root));
                                 });
  if (run) return 0;
  if (const auto dialog = zk::shell::report_startup_failure(run.error(), log_path, stderr)) {
    zk::render::show_error_dialog(dialog->title, dialog->text);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  args.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (!args.empty() && args.front() == zk::shell::kErrorDialogArgument) {
    const auto dialog = zk::shell::parse_error_dialog_request(args);
    if (!dialog) return 1;
    zk::render::show_error_dialog(dialog->title, dialog->text);
    return 0;
  }
  const auto line = zk::shell::parse_command_line(args);
  const bool opens_window = line.action == zk::shell::CommandLine::Action::Run;
  // A run that will open the window needs a display; without one it stops before the folder is
  // read, instead of indexing it for a window nobody can see.
  if (opens_window) {
    if (auto display = zk::render::require_display(); !display) {
      std::fprintf(stderr, "%s\n", display.error().c_str());
      return 1;
    }
  }
  const std::optional<std::filesystem::path> log_path = zk::shell::crash_log_path(zk::shell::LocatedUserDataFolder());
  if (line.action == zk::shell::CommandLine::Action::Run) {
    zk::shell::install_crash_handler({.log_path = log_path,
                                      .dialog_program = zk::shell::own_executable(),
                                      .dialog_suppressed = zk::shell::error_dialog_suppressed()});
  }
  const int status = zk::shell::run_program(args, stdout, stderr);
  if (status != 0 || !opens_window) return status;
  return open_window(line.asset_root, log_path);
}
