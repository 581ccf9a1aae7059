// The state the event loop drives: the pending frame input built from SDL's events, the window with
// its renderer, the UI context and the application, and the one native frame per redraw.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zk/render/gl_window.h"
#include "zk/render/native_app.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::render {

// The one message of a native dialog: the chosen path, none when the user cancelled, or the mark
// that no dialog could be shown.
struct DialogChannel {
  std::mutex lock;
  std::optional<ui::DialogResult> message;
  bool sender_gone = false;
};

// Runs a native dialog to its end on the dialog's own thread.
class NativeDialogs {
 public:
  NativeDialogs() = default;
  NativeDialogs(const NativeDialogs&) = delete;
  NativeDialogs& operator=(const NativeDialogs&) = delete;
  virtual ~NativeDialogs() = default;
  // The chosen path, none when the user cancelled; `unavailable` when no dialog could be shown.
  [[nodiscard]] virtual ui::DialogResult pick_file(const ui::CommandPickFile& request) = 0;
  [[nodiscard]] virtual ui::DialogResult pick_folder(const ui::CommandPickFolder& request) = 0;
};

// Without a dialog facility every dialog ends at once as one that could not be shown; the window
// uses the desktop portal's dialogs (portal_dialogs.h), which end the same way where no portal
// answers.
[[nodiscard]] std::shared_ptr<NativeDialogs> default_native_dialogs();

// How long after a drawn frame the next one is due: the UI's delay, at most one second.
[[nodiscard]] std::chrono::steady_clock::duration repaint_wait(ui::RepaintDelay delay);
// The least time from the start of one frame to the start of the next: zero where the window's swap
// waits for the display, else one refresh of its display (60 hertz where it reports none).
[[nodiscard]] std::chrono::steady_clock::duration unsynchronised_frame_interval(const GlWindow& window);

enum class PresentOutcome : std::uint8_t { Drawn, Skipped };

class NativeAppHandler {
 public:
  using Clock = std::chrono::steady_clock;
  NativeAppHandler(std::string app_name, NativeWindowOptions options, AppConstructor constructor);
  NativeAppHandler(const NativeAppHandler&) = delete;
  NativeAppHandler& operator=(const NativeAppHandler&) = delete;
  ~NativeAppHandler();

  // Creates the window, the renderer and the application when there is no window yet; a failure
  // ends the run with its text.
  void ensure_native_window();
  // Creates the window with its graphics context and renderer, tells the UI context its display
  // scale, builds the application and shows the window; only while there is no window. The error is
  // the text that ends the run.
  [[nodiscard]] std::expected<void, std::string> create_native_window();
  // The answer to an accessibility adapter's first request for a tree, safe to call from the
  // adapter's own thread: posts the request into the event loop and answers that no tree is ready
  // yet. Handling the posted event turns the context's accessibility switch on, so that the next
  // frame builds the tree.
  [[nodiscard]] std::optional<ui::TreeUpdate> request_initial_tree() const;
  // The drawable is the window's surface and follows the window's size by itself: configuring it is
  // drawing at the size the window has now. Writes that size into `width` and `height` when the
  // window exists and both sides are non-zero; otherwise leaves them and returns false, so that a
  // zero-sized surface is never drawn.
  [[nodiscard]] bool configure_surface(std::uint32_t& width, std::uint32_t& height);
  void handle_event(const SDL_Event& event);
  // One native frame; the error is the frame's failure.
  [[nodiscard]] std::expected<void, std::string> run_native_frame();
  // How long the loop may sleep before the next frame is due; none: until the next event.
  [[nodiscard]] std::optional<Clock::duration> wake_after();

  [[nodiscard]] bool exit_requested() const { return exit_requested_; }
  [[nodiscard]] bool redraw_requested() const { return redraw_requested_; }
  void clear_redraw() { redraw_requested_ = false; }
  void fail(std::string text) {
    start_error_ = std::move(text);
    exit_requested_ = true;
  }
  [[nodiscard]] const std::optional<std::string>& start_error() const { return start_error_; }

  // Exposed to tests.
  [[nodiscard]] ui::FrameInput& pending_input() { return pending_; }
  [[nodiscard]] const ui::UiContext& context() const { return context_; }
  [[nodiscard]] GlWindow* window() const { return window_.get(); }
  [[nodiscard]] RenderGpuContext* gpu() const { return gpu_.get(); }
  [[nodiscard]] bool text_input_allowed() const { return ime_allowed_; }
  [[nodiscard]] std::uint8_t applied_cursor() const { return applied_cursor_; }
  [[nodiscard]] bool dialog_open() const { return dialog_ != nullptr; }
  [[nodiscard]] Clock::time_point next_repaint_at() const { return next_repaint_at_; }
  // Replaces the window's own dialogs (the desktop portal's).
  void set_dialogs(std::shared_ptr<NativeDialogs> dialogs) {
    dialogs_ = std::move(dialogs);
    dialogs_set_ = true;
  }
  void set_clipboard_available(bool available) { clipboard_available_ = available; }
  // The drawable size query; tests replace it to model failed or zero-sized queries.
  std::function<bool(std::uint32_t&, std::uint32_t&)> size_query;
  // Runs the frame's platform commands (tests call it directly).
  void execute_commands(const std::vector<ui::PlatformCommand>& commands);
  // Whether the window's graphics context was reset (lost) since it was made: the driver's reset
  // status. Tests replace it to model a lost context.
  std::function<bool()> reset_query;
  // The frame's presentation (tests call it directly).
  [[nodiscard]] std::expected<PresentOutcome, std::string> present(ui::FrameOutput& output,
                                                                   std::uint32_t width, std::uint32_t height,
                                                                   float ppp);
  // Hands the window over, leaving the handler without one (tests model a handler whose window is
  // gone while its renderer stays).
  [[nodiscard]] std::unique_ptr<GlWindow> release_window() { return std::move(window_); }

 private:
  void call_handle_input_now();
  void handle_window_event(const SDL_WindowEvent& event);
  void handle_key(const SDL_KeyboardEvent& event);
  void update_modifiers(Uint16 mod);
  void refresh_text_input();
  void apply_cursor(ui::CursorIcon icon);
  [[nodiscard]] float points_per_pixel_scale() const;
  // The window's inner size in points and its maximized, fullscreen and minimized flags.
  [[nodiscard]] ui::WindowGeometry native_window_state() const;
  [[nodiscard]] std::expected<PresentOutcome, std::string> recover_lost_context(NativeRenderer& renderer);
  void start_dialog(std::function<ui::DialogResult(NativeDialogs&)> run);

  std::string app_name_;
  NativeWindowOptions options_;
  AppConstructor constructor_;
  ui::UiContext context_;
  ui::FrameInput pending_;
  Clock::time_point start_;
  Clock::time_point next_repaint_at_;
  float last_cursor_x_ = 0.0F;  // physical pixels
  float last_cursor_y_ = 0.0F;
  bool pointer_inside_ = false;
  ui::Modifiers modifiers_{};
  bool occluded_ = false;
  bool minimized_ = false;
  bool clipboard_available_ = true;
  bool ime_wanted_ = false;
  bool ime_allowed_ = false;
  bool window_focused_ = true;
  std::uint8_t applied_cursor_ = 255;
  std::unique_ptr<GlWindow> window_;
  std::unique_ptr<RenderGpuContext> gpu_;
  ui::FrameEnvironment environment_{};
  std::unique_ptr<ui::DesktopApp> app_;
  std::shared_ptr<DialogChannel> dialog_;
  std::shared_ptr<NativeDialogs> dialogs_;
  bool dialogs_set_ = false;
  std::array<SDL_Cursor*, 4> cursors_{};
  bool exit_requested_ = false;
  bool redraw_requested_ = true;
  std::optional<std::string> start_error_;
};

}  // namespace zk::render
