// The program's start: reads the command line and does what it asks. A run opens the desktop window
// described from the stored window record and returns when the window closes; a window that could
// not open takes the start-up failure path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk::shell {

inline constexpr std::string_view kApplicationName = "pelmora";
inline constexpr std::string_view kWindowTitle = "Pelmora";
inline constexpr std::uint32_t kDefaultWindowWidth = 1280;
inline constexpr std::uint32_t kDefaultWindowHeight = 800;
inline constexpr float kMinWindowWidth = 640.0F;
inline constexpr float kMinWindowHeight = 480.0F;

// The window as stored: whole logical points and the maximized flag.
struct StoredWindow {
  std::uint32_t width = kDefaultWindowWidth;
  std::uint32_t height = kDefaultWindowHeight;
  bool maximized = false;
};

// What the native runner opens, fields in the runner's order.
struct WindowDescription {
  std::string title{kWindowTitle};
  float inner_width = static_cast<float>(kDefaultWindowWidth);
  float inner_height = static_cast<float>(kDefaultWindowHeight);
  float min_width = kMinWindowWidth;
  float min_height = kMinWindowHeight;
  bool maximized = false;
  friend bool operator==(const WindowDescription&, const WindowDescription&) = default;
};

// The window record of the user data folder; none without a folder, a file or a record that passes
// its checks.
[[nodiscard]] std::optional<StoredWindow> read_stored_window_record();

// The stored window, or 1280 x 800 not maximized without one.
[[nodiscard]] WindowDescription window_description(const std::optional<StoredWindow>& stored);

// What the program hands its window to: opens the window on the description with a desktop for the
// asset-root option and runs until it closes; the error is the runner's display text.
using DesktopWindowRunner = std::function<std::expected<void, std::string>(
    const WindowDescription& description, std::optional<std::string> asset_root)>;

// Shows one error dialog and returns when it is dismissed.
using ErrorDialogShower = std::function<void(const std::string& title, const std::string& text)>;

// How a run opens its window: the runner, the stored window record's reader, the crash log's place
// and the dialog of a failed start.
struct ProgramWindow {
  DesktopWindowRunner run_window;
  std::function<std::optional<StoredWindow>()> read_stored_window = [] { return std::nullopt; };
  std::optional<std::filesystem::path> crash_log{};
  ErrorDialogShower show_error_dialog = [](const std::string&, const std::string&) {};
};

// `args` are the arguments after the program name. Help and version go to `out`, refusals to `err`.
// A run opens the window through `window`. Returns the process exit status, 0 or 1.
[[nodiscard]] int run_program(std::span<const std::string_view> args, std::FILE* out, std::FILE* err,
                              const ProgramWindow& window);

// Opens the window: the description from the stored record, then the runner; a failed start writes
// the crash log and the lines to `err`, shows the dialog and gives 1.
[[nodiscard]] int run_desktop_window(std::optional<std::string> asset_root, std::FILE* err,
                                     const ProgramWindow& window);

}  // namespace zk::shell
