// The program's window and event loop: `run_native_app` opens the SDL window with its OpenGL
// renderer on the main thread, turns window events into each frame's input, runs one UI frame per
// redraw, executes the UI's platform commands and presents the frame, until the window closes.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "zk/render/renderer.h"
#include "zk/ui/context.h"

namespace zk::render {

struct NativeWindowOptions {
  std::string title = "Pelmora";
  float inner_width = 1280.0F;  // points
  float inner_height = 800.0F;
  float min_width = 640.0F;
  float min_height = 480.0F;
  bool maximized = false;
};

// The renderer behind its read-write lock, handed to the application in `update` and `draw`.
class RenderGpuContext final : public ui::GpuContext {
 public:
  explicit RenderGpuContext(std::unique_ptr<NativeRenderer> renderer) : renderer_(std::move(renderer)) {}
  [[nodiscard]] std::shared_mutex& lock() { return lock_; }
  // Only under the write lock, on the main thread.
  [[nodiscard]] NativeRenderer& renderer() { return *renderer_; }

 private:
  std::shared_mutex lock_;
  std::unique_ptr<NativeRenderer> renderer_;
};

using AppConstructor = std::function<std::expected<std::unique_ptr<ui::DesktopApp>, std::string>(
    const ui::UiContext& context, RenderGpuContext& gpu)>;

inline constexpr std::string_view kNoDisplayText =
    "Pelmora needs a display to open its window; set DISPLAY or WAYLAND_DISPLAY to one.";

// Starts the video subsystem and checks that it reaches a screen. Without an X11 or Wayland display
// SDL falls through to a driver that has none (its offscreen or dummy driver), where a window is never
// seen and the event loop would wait on it forever. Neither DISPLAY nor WAYLAND_DISPLAY set (and no
// driver asked for in SDL_VIDEODRIVER), a video subsystem that cannot start, or a driver without a
// screen that was not asked for by name gives kNoDisplayText.
[[nodiscard]] std::expected<void, std::string> require_display();

// Runs until the window closes. The error is the text of what ended the run: no display
// (kNoDisplayText), the event loop could not be made (a second one in one process is refused), or
// the window, the graphics device, the application or a frame failed.
[[nodiscard]] std::expected<void, std::string> run_native_app(std::string_view app_name,
                                                              NativeWindowOptions options,
                                                              AppConstructor constructor);

// A modal error message box; returns when the user dismisses it.
void show_error_dialog(const std::string& title, const std::string& text);

}  // namespace zk::render
