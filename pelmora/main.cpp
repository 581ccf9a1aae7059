// Pelmora's entry point: hands the arguments after the program name to the shell, which opens the
// program's window with the desktop, with or without a game-data folder, and returns when the user
// closes it. A run first makes sure there is a display to open the window on. Once the command line
// is read, every fatal error goes to the crash handler; the handler starts this same executable with
// the private dialog argument to show the error dialog, which is answered here before anything else.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/demonstration_desktop/demonstration_desktop.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/platform/audio.h"
#include "zk/render/native_app.h"
#include "zk/render/sdl_audio.h"
#include "zk/render/sdl_gamepads.h"
#include "zk/shell/command_line.h"
#include "zk/shell/crash_report.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/program.h"
#include "zk/ui/context.h"

namespace {

// The desktop creator the runner calls once, on the main thread, when the window is up: the desktop
// for the command line's folder with the program's gamepads, audio device and front end.
std::expected<std::unique_ptr<zk::ui::DesktopApp>, std::string> create_desktop(
    std::optional<std::string> asset_root) {
  auto desktop = zk::shell::DesktopState::new_desktop(std::move(asset_root));
  desktop->set_gamepad_opener([] { return zk::render::open_sdl_gamepads(); });
  // SDL's audio is set up here, on the main thread. Without it the run has no device: the
  // desktop's audio then says so on its status line and the game runs silent.
  auto audio = zk::render::open_sdl_audio();
  std::shared_ptr<zk::platform::AudioOutput> output;
  if (audio) {
    output = *std::move(audio);
  } else {
    std::fprintf(stderr, "Audio output is unavailable: %s\n", audio.error().c_str());
    output = std::make_shared<zk::platform::NullAudioOutput>();
  }
  zk::frontend_root::RootFrameParts parts;
  parts.audio = zk::frontend_root::desktop_frontend_audio(std::move(output));
  // After two idle minutes on Home the front end plays a computer match over the desktop's
  // own local match flow.
  parts.local_match = zk::desktop_match::desktop_local_match_flow(desktop->user_folder(), nullptr,
                                                                  parts.audio->desktop_audio());
  parts.demonstration = zk::demonstration_desktop::desktop_demonstration(
      *desktop, parts.local_match, zk::demonstration_desktop::program_demonstration_setup());
  zk::frontend_root::install_frontend_root(*desktop, std::move(parts));
  // An update that was cut off is finished or put back before the first frame, and the user is
  // told which.
  desktop->recover_interrupted_update();
  return desktop;
}

std::expected<void, std::string> open_window(const zk::shell::WindowDescription& description,
                                             std::optional<std::string> asset_root) {
  const zk::render::NativeWindowOptions options{
      .title = description.title,
      .inner_width = description.inner_width,
      .inner_height = description.inner_height,
      .min_width = description.min_width,
      .min_height = description.min_height,
      .maximized = description.maximized,
  };
  return zk::render::run_native_app(zk::shell::kApplicationName, options,
                                    [&asset_root](const zk::ui::UiContext&, zk::render::RenderGpuContext&) {
                                      return create_desktop(std::move(asset_root));
                                    });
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
  // A run needs a display; without one it stops before anything is read, instead of running a
  // window nobody can see.
  if (opens_window) {
    if (auto display = zk::render::require_display(); !display) {
      std::fprintf(stderr, "%s\n", display.error().c_str());
      return 1;
    }
  }
  const std::optional<std::filesystem::path> log_path =
      zk::shell::crash_log_path(zk::shell::LocatedUserDataFolder());
  if (opens_window) {
    zk::shell::install_crash_handler({.log_path = log_path,
                                      .dialog_program = zk::shell::own_executable(),
                                      .dialog_suppressed = zk::shell::error_dialog_suppressed()});
  }
  const zk::shell::ProgramWindow window{
      .run_window = open_window,
      .read_stored_window = zk::shell::read_stored_window_record,
      .crash_log = log_path,
      .show_error_dialog = [](const std::string& title,
                              const std::string& text) { zk::render::show_error_dialog(title, text); },
  };
  return zk::shell::run_program(args, stdout, stderr, window);
}
