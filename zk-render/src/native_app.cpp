// The event loop, the window-event translation and the native frame: input in, one UI frame, the
// platform output, presentation through the renderer, and the next repaint deadline.
#include <SDL_syswm.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "input_translation.h"
#include "native_app_handler.h"
#include "portal_dialogs.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/held_textures.h"

namespace zk::render {
namespace {

// The video drivers SDL falls through to when no display can be opened; none of them shows a window.
constexpr std::array<std::string_view, 3> kScreenlessDrivers{"offscreen", "dummy", "evdev"};

// An environment variable's text; empty when it is not set.
[[nodiscard]] std::string_view environment_text(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

constexpr auto kMaxRepaintDelay = std::chrono::seconds(1);
constexpr auto kMinWake = std::chrono::milliseconds(1);
// The display rate frames keep where the swap cannot wait for the display and the display reports
// no rate of its own.
constexpr int kDefaultRefreshRate = 60;
constexpr std::uint64_t kMainViewport = 0;

class NoNativeDialogs final : public NativeDialogs {
 public:
  ui::DialogResult pick_file(const ui::CommandPickFile&) override { return {std::nullopt, true}; }
  ui::DialogResult pick_folder(const ui::CommandPickFolder&) override { return {std::nullopt, true}; }
};

// The portal's name of the window that owns a dialog: "x11:" and the window's id in hexadecimal, or
// empty where the window system is another.
std::string portal_parent(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) return {};
  char text[32];
  std::snprintf(text, sizeof text, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
  return text;
}

bool positive_finite(float v) {
  return v > 0.0F && std::isfinite(v);
}

ui::PointerButton pointer_button_of(Uint8 button, bool& mapped) {
  mapped = true;
  switch (button) {
    case SDL_BUTTON_LEFT:
      return ui::PointerButton::Primary;
    case SDL_BUTTON_RIGHT:
      return ui::PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE:
      return ui::PointerButton::Middle;
    case SDL_BUTTON_X1:
      return ui::PointerButton::Back;
    case SDL_BUTTON_X2:
      return ui::PointerButton::Forward;
    default:
      mapped = false;
      return ui::PointerButton::Primary;
  }
}

std::atomic<bool> g_loop_running{false};

// What SDL_RegisterEvents gives when it has no event type left.
constexpr Uint32 kNoEventType = static_cast<Uint32>(-1);

// The event an accessibility adapter's request for its first tree is posted as, registered once.
Uint32 initial_tree_event_type() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

}  // namespace

std::chrono::steady_clock::duration repaint_wait(ui::RepaintDelay delay) {
  const auto cap = std::chrono::duration_cast<std::chrono::steady_clock::duration>(kMaxRepaintDelay);
  if (delay.seconds >= 1) return cap;
  return std::min(cap, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::nanoseconds(delay.nanos)));
}

std::shared_ptr<NativeDialogs> default_native_dialogs() {
  return std::make_shared<NoNativeDialogs>();
}

NativeAppHandler::NativeAppHandler(std::string app_name, NativeWindowOptions options,
                                   AppConstructor constructor)
    : app_name_(std::move(app_name)),
      options_(std::move(options)),
      constructor_(std::move(constructor)),
      start_(Clock::now()),
      next_repaint_at_(Clock::now()),
      dialogs_(default_native_dialogs()) {
  pending_.viewports[kMainViewport] = {};
  size_query = [this](std::uint32_t& w, std::uint32_t& h) { return window_ && window_->drawable_size(w, h); };
  reset_query = [this] { return window_ && window_->context_reset(); };
}

NativeAppHandler::~NativeAppHandler() {
  app_.reset();
  if (window_) {
    window_->make_current();
    gpu_.reset();
  }
  for (SDL_Cursor* cursor : cursors_) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
  }
}

void NativeAppHandler::ensure_native_window() {
  if (window_) return;
  if (auto created = create_native_window(); !created) fail(std::move(created.error()));
}

std::expected<void, std::string> NativeAppHandler::create_native_window() {
  GlWindowOptions options;
  options.title = options_.title;
  options.width = static_cast<std::uint32_t>(std::max(options_.inner_width, 1.0F));
  options.height = static_cast<std::uint32_t>(std::max(options_.inner_height, 1.0F));
  options.min_width = static_cast<std::uint32_t>(std::max(options_.min_width, 0.0F));
  options.min_height = static_cast<std::uint32_t>(std::max(options_.min_height, 0.0F));
  options.maximized = options_.maximized;
  auto window = GlWindow::create(options);
  if (!window) return std::unexpected(window.error());
  auto renderer = create_native_renderer(false);
  if (!renderer) return std::unexpected("GPU initialization failed: " + renderer.error());
  auto gpu = std::make_unique<RenderGpuContext>(std::move(*renderer));
  pending_.max_texture_side = static_cast<float>(gpu->renderer().max_texture_side());
  window_ = std::move(*window);
  gpu_ = std::move(gpu);
  const float scale = window_->scale_factor();
  if (positive_finite(scale)) ui::set_native_scale(context_, 1.0F, scale);
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  if (!size_query(w, h)) w = h = 0;
  (void)ui::set_display_choice(context_, ui::kDisplayAutomatic);
  ui::update_presentation_scale(context_, w, h);
  ui::set_accessibility_active(context_);
  environment_.gpu = gpu_.get();
  environment_.geometry = native_window_state();
  applied_cursor_ = 255;
  if (!constructor_) return std::unexpected(std::string("The native app was already initialized"));
  auto constructor = std::exchange(constructor_, nullptr);
  auto app = constructor(context_, *gpu_);
  if (!app) return std::unexpected(app.error());
  app_ = std::move(*app);
  cursors_ = {
      SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW), SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM),
      SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL), SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT)};
  // SDL delivers typed text only while text input is on; composition windows follow it too.
  SDL_StartTextInput();
  ime_allowed_ = true;
  if (!dialogs_set_) dialogs_ = portal_native_dialogs(portal_parent(window_->window()));
  refresh_text_input();
  window_->show();
  redraw_requested_ = true;
  return {};
}

float NativeAppHandler::points_per_pixel_scale() const {
  const float p = ui::display_scale(context_);
  return positive_finite(p) ? p : 1.0F;
}

ui::WindowGeometry NativeAppHandler::native_window_state() const {
  ui::WindowGeometry g;
  if (!window_) return g;
  float scale = window_->scale_factor();
  if (!positive_finite(scale)) scale = 1.0F;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  if (!window_->drawable_size(w, h)) w = h = 0;
  const auto logical = [scale](std::uint32_t v) {
    return static_cast<std::uint32_t>(
        std::clamp(std::round(static_cast<double>(v) / scale), 0.0, 4294967295.0));
  };
  g.width = logical(w);
  g.height = logical(h);
  const Uint32 flags = SDL_GetWindowFlags(window_->window());
  g.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  g.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  g.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
  return g;
}

void NativeAppHandler::call_handle_input_now() {
  if (app_) app_->handle_input(context_, pending_);
}

void NativeAppHandler::refresh_text_input() {
  // SDL has no switch for the input method alone: the composition stays available while text input
  // runs, and what the UI wants decides only where typed text goes. The state is tracked so that
  // the window is told only of changes.
  const bool allowed = composition_allowed(window_focused_, ime_wanted_);
  if (allowed == ime_allowed_) return;
  ime_allowed_ = allowed;
}

void NativeAppHandler::update_modifiers(Uint16 mod) {
  ui::Modifiers m;
  m.alt = (mod & KMOD_ALT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.mac_cmd = false;
  m.command = m.ctrl;
  modifiers_ = m;
  pending_.modifiers = m;
}

void NativeAppHandler::handle_key(const SDL_KeyboardEvent& event) {
  update_modifiers(event.keysym.mod);
  const bool pressed = event.state == SDL_PRESSED;
  const std::uint8_t key = key_from_sdl(event.keysym.sym);
  if (pressed && modifiers_.command && key != ui::kNoKey) {
    const auto k = static_cast<ui::Key>(key);
    if (k == ui::Key::X) pending_.events.push_back({.kind = ui::EventKind::Cut});
    if (k == ui::Key::C) pending_.events.push_back({.kind = ui::EventKind::Copy});
    if (k == ui::Key::V && clipboard_available_ && SDL_HasClipboardText() == SDL_TRUE) {
      char* text = SDL_GetClipboardText();
      if (text != nullptr) {
        pending_.events.push_back({.kind = ui::EventKind::Paste, .text = bounded_event_text(text)});
        SDL_free(text);
      }
    }
  }
  if (key != ui::kNoKey) {
    pending_.events.push_back(
        ui::InputEvent::key_event(static_cast<ui::Key>(key), pressed, modifiers_, event.repeat != 0));
  }
  redraw_requested_ = true;
}

void NativeAppHandler::handle_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
      // SDL reports no scale change of its own: the scale is the drawable size over the window size,
      // compared after every resize and move between displays.
      const float scale = window_->scale_factor();
      if (positive_finite(scale)) ui::set_native_scale(context_, 1.0F, scale);
      break;
    }
    case SDL_WINDOWEVENT_CLOSE:
      pending_.focused = false;
      call_handle_input_now();
      exit_requested_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      const bool focused = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      window_focused_ = focused;
      refresh_text_input();
      pending_.viewports[kMainViewport].focused = focused;
      pending_.events.push_back(ui::InputEvent::window_focus(focused));
      pending_.focused = focused;
      if (!focused) call_handle_input_now();
      break;
    }
    // SDL reports no occlusion: a hidden or minimised window counts as fully hidden, and showing,
    // exposing or restoring it ends that.
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
      occluded_ = true;
      minimized_ = event.event == SDL_WINDOWEVENT_MINIMIZED;
      pending_.viewports[kMainViewport].occluded = true;
      call_handle_input_now();
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      occluded_ = false;
      minimized_ = false;
      pending_.viewports[kMainViewport].occluded = false;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      pointer_inside_ = false;
      pending_.events.push_back(ui::InputEvent::pointer_gone());
      break;
    default:
      break;
  }
  redraw_requested_ = true;
}

std::optional<ui::TreeUpdate> NativeAppHandler::request_initial_tree() const {
  const Uint32 type = initial_tree_event_type();
  if (type != kNoEventType) {
    SDL_Event event{};
    event.type = type;
    event.user.windowID = window_ ? window_->id() : 0;
    (void)SDL_PushEvent(&event);
  }
  return std::nullopt;
}

void NativeAppHandler::handle_event(const SDL_Event& event) {
  if (event.type == initial_tree_event_type() && event.type != kNoEventType) {
    ui::set_accessibility_active(context_);
    redraw_requested_ = true;
    return;
  }
  if (!window_) return;
  const std::uint32_t id = window_->id();
  switch (event.type) {
    case SDL_QUIT:
      pending_.focused = false;
      call_handle_input_now();
      exit_requested_ = true;
      return;
    case SDL_WINDOWEVENT:
      if (event.window.windowID == id) handle_window_event(event.window);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (event.key.windowID == id) handle_key(event.key);
      return;
    case SDL_TEXTINPUT: {
      if (event.text.windowID != id) return;
      const std::string_view text(event.text.text);
      if (!text.empty() && !modifiers_.alt && !modifiers_.ctrl && !modifiers_.command &&
          !has_control_character(text)) {
        pending_.events.push_back(ui::InputEvent::text_event(bounded_event_text(text)));
      }
      redraw_requested_ = true;
      return;
    }
    case SDL_TEXTEDITING: {
      if (event.edit.windowID != id) return;
      std::string text = bounded_event_text(event.edit.text);
      const auto range = sdl_preedit_byte_range(text, event.edit.start, event.edit.length);
      pending_.events.push_back(ime_preedit_event(std::move(text), range));
      redraw_requested_ = true;
      return;
    }
    case SDL_MOUSEMOTION: {
      if (event.motion.windowID != id) return;
      float scale = window_->scale_factor();
      if (!positive_finite(scale)) scale = 1.0F;
      last_cursor_x_ = static_cast<float>(event.motion.x) * scale;
      last_cursor_y_ = static_cast<float>(event.motion.y) * scale;
      pointer_inside_ = true;
      const float p = points_per_pixel_scale();
      pending_.events.push_back(ui::InputEvent::pointer_moved({last_cursor_x_ / p, last_cursor_y_ / p}));
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.windowID != id) return;
      // SDL gives wheel motion in lines, fractional for smooth devices; pixel-precise deltas do not
      // reach it, so every wheel event is a line delta.
      float dx = event.wheel.preciseX;
      float dy = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      pending_.events.push_back(ui::InputEvent::wheel({dx, dy}, ui::WheelUnit::Line, modifiers_));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.windowID != id) return;
      bool mapped = false;
      const auto button = pointer_button_of(event.button.button, mapped);
      redraw_requested_ = true;
      if (!mapped) return;
      const float p = points_per_pixel_scale();
      pending_.events.push_back(ui::InputEvent::pointer_button(
          {last_cursor_x_ / p, last_cursor_y_ / p}, button, event.button.state == SDL_PRESSED, modifiers_));
      break;
    }
    default:
      break;
  }
  redraw_requested_ = true;
}

std::optional<NativeAppHandler::Clock::duration> NativeAppHandler::wake_after() {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  if (occluded_ || (window_ && (!size_query(w, h) || w == 0 || h == 0))) return std::nullopt;
  const auto now = Clock::now();
  if (window_ && now >= next_repaint_at_) redraw_requested_ = true;
  return std::max(next_repaint_at_ - now, std::chrono::duration_cast<Clock::duration>(kMinWake));
}

void NativeAppHandler::apply_cursor(ui::CursorIcon icon) {
  const auto value = static_cast<std::uint8_t>(icon);
  if (value == applied_cursor_) return;
  applied_cursor_ = value;
  if (icon == ui::CursorIcon::Hidden) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  if (value < cursors_.size() && cursors_[value] != nullptr) SDL_SetCursor(cursors_[value]);
  SDL_ShowCursor(SDL_ENABLE);
}

void NativeAppHandler::start_dialog(std::function<ui::DialogResult(NativeDialogs&)> run) {
  if (dialog_) return;  // one dialog at a time: later requests are dropped
  auto channel = std::make_shared<DialogChannel>();
  try {
    std::thread([channel, dialogs = dialogs_, run = std::move(run)] {
      ui::DialogResult result = dialogs ? run(*dialogs) : ui::DialogResult{std::nullopt, true};
      std::lock_guard lock(channel->lock);
      channel->message = std::move(result);
      channel->sender_gone = true;
    }).detach();
  } catch (const std::system_error&) {
    // No thread: keep no receiver, so that later dialogs are not dropped for ever, and answer at
    // once that no dialog could be shown, so that the page asking does not wait for ever.
    pending_.dialog_result = ui::DialogResult{std::nullopt, true};
    return;
  }
  dialog_ = std::move(channel);
}

void NativeAppHandler::execute_commands(const std::vector<ui::PlatformCommand>& commands) {
  for (const auto& command : commands) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, ui::CommandClose>) {
            exit_requested_ = true;
          } else if constexpr (std::is_same_v<T, ui::CommandSetTitle>) {
            if (window_) SDL_SetWindowTitle(window_->window(), c.title.c_str());
          } else if constexpr (std::is_same_v<T, ui::CommandRequestInnerSize>) {
            if (window_ && positive_finite(c.width) && positive_finite(c.height)) {
              SDL_SetWindowSize(window_->window(), static_cast<int>(std::min(c.width, 32768.0F)),
                                static_cast<int>(std::min(c.height, 32768.0F)));
            }
          } else if constexpr (std::is_same_v<T, ui::CommandSetFullscreen>) {
            if (window_) SDL_SetWindowFullscreen(window_->window(), c.on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          } else if constexpr (std::is_same_v<T, ui::CommandSetTextInput>) {
            ime_wanted_ = c.wanted;
          } else if constexpr (std::is_same_v<T, ui::CommandPickFile>) {
            ui::CommandPickFile request = c;
            if (request.starting_folder && request.starting_folder->empty()) request.starting_folder.reset();
            start_dialog([request](NativeDialogs& d) { return d.pick_file(request); });
          } else if constexpr (std::is_same_v<T, ui::CommandPickFolder>) {
            ui::CommandPickFolder request = c;
            if (request.starting_folder && request.starting_folder->empty()) request.starting_folder.reset();
            start_dialog([request](NativeDialogs& d) { return d.pick_folder(request); });
          }
        },
        command);
  }
}

std::expected<PresentOutcome, std::string> NativeAppHandler::present(ui::FrameOutput& output,
                                                                     std::uint32_t width,
                                                                     std::uint32_t height, float ppp) {
  // The context is the window's surface: without the renderer built on it nothing can be drawn.
  if (!gpu_ || (window_ && !window_->has_context())) {
    return std::unexpected(std::string("The native GPU surface is absent"));
  }
  std::unique_lock lock(gpu_->lock());
  NativeRenderer& renderer = gpu_->renderer();
  if (window_) window_->make_current();
  for (const auto& [id, changes] : output.texture_changes.changes) {
    for (const auto& change : changes) renderer.apply_texture_change(id, change);
  }
  renderer.run_pending_expansions();
  const auto free_textures = [&] {
    for (const auto& id : output.texture_changes.free_list) renderer.remove_texture(DrawTexture{id});
  };
  // A reset context is a lost surface: its objects are gone and it draws nothing more. The frame's
  // frees still apply before the context is made anew.
  if (reset_query && reset_query()) {
    if (app_) app_->device_lost_handler(context_);
    free_textures();
    return recover_lost_context(renderer);
  }
  if (!window_) return std::unexpected(std::string("The native GPU surface is absent"));
  // A size that no longer matches is configured anew; a size of zero cannot be drawn and retries.
  if (!configure_surface(width, height)) {
    free_textures();
    redraw_requested_ = true;
    return PresentOutcome::Skipped;
  }
  renderer.prepare_frame(output.shapes, {width, height, ppp});
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
  glClear(GL_COLOR_BUFFER_BIT);
  renderer.draw_frame();
  window_->swap();
  free_textures();
  // Driver errors go to the driver's own channel; they do not stop the frame.
  while (glGetError() != GL_NO_ERROR) {
  }
  return PresentOutcome::Drawn;
}

bool NativeAppHandler::configure_surface(std::uint32_t& width, std::uint32_t& height) {
  if (!window_) return false;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  if (!size_query(w, h) || w == 0 || h == 0) return false;
  width = w;
  height = h;
  return true;
}

std::expected<PresentOutcome, std::string> NativeAppHandler::recover_lost_context(NativeRenderer& renderer) {
  // The window stands where the graphics instance would: a new context is made for it.
  if (!window_) return std::unexpected(std::string("The graphics instance is absent"));
  // The old names are deleted while the old context is still current, where a lost context ignores
  // them, so that none is deleted by mistake in the new one.
  renderer.release_gpu_objects();
  if (auto renewed = window_->renew_context(); !renewed) return std::unexpected(renewed.error());
  if (auto rebuilt = renderer.rebuild_gpu_objects(); !rebuilt) return std::unexpected(rebuilt.error());
  // Every texture the UI still holds is uploaded again from its current image; changes queued for
  // the next frame apply on top of it as they would have.
  for (const auto& held : ui::held_textures(context_)) {
    renderer.apply_texture_change(held.id, ui::TextureChange{held.image, std::nullopt, held.options});
  }
  renderer.run_pending_expansions();
  pending_.max_texture_side = static_cast<float>(renderer.max_texture_side());
  // The new context draws into the window's drawable at its current size, which configures it; the
  // frame itself is lost and the next one draws again.
  while (glGetError() != GL_NO_ERROR) {
  }
  redraw_requested_ = true;
  return PresentOutcome::Skipped;
}

std::chrono::steady_clock::duration unsynchronised_frame_interval(const GlWindow& window) {
  if (window.synchronised()) return std::chrono::steady_clock::duration::zero();
  const int reported = window.refresh_rate();
  const int rate = reported > 0 ? reported : kDefaultRefreshRate;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) / rate;
}

std::expected<void, std::string> NativeAppHandler::run_native_frame() {
  if (!window_) return {};
  const Clock::time_point started = Clock::now();
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // A failed size query skips the frame like a zero-sized window; the next event retries.
  if (!size_query(width, height) || width == 0 || height == 0 || occluded_) return {};
  const float old_ppp = ui::display_scale(context_);
  ui::update_presentation_scale(context_, width, height);
  const float new_ppp = ui::display_scale(context_);

  ui::FrameInput input = pending_;
  input.events = std::exchange(pending_.events, {});
  input.dialog_result = std::exchange(pending_.dialog_result, std::nullopt);
  if (dialog_) {
    std::lock_guard lock(dialog_->lock);
    if (dialog_->message) {
      input.dialog_result = *dialog_->message;
    } else if (dialog_->sender_gone) {
      // The dialog's thread ended without a word: no dialog was shown.
      input.dialog_result = ui::DialogResult{std::nullopt, true};
    }
  }
  if (input.dialog_result && dialog_) dialog_.reset();
  if (old_ppp != new_ppp && positive_finite(old_ppp) && positive_finite(new_ppp)) {
    const float factor = old_ppp / new_ppp;
    for (auto& e : input.events) {
      if (e.kind == ui::EventKind::PointerMoved || e.kind == ui::EventKind::PointerButton) {
        e.pos = {e.pos.x * factor, e.pos.y * factor};
      } else if (e.kind == ui::EventKind::Wheel && e.unit == ui::WheelUnit::Point) {
        e.delta = {e.delta.x * factor, e.delta.y * factor};
      }
    }
  }
  const float ppp = positive_finite(new_ppp) ? new_ppp : 1.0F;
  if (pointer_inside_)
    input.events.push_back(ui::InputEvent::pointer_moved({last_cursor_x_ / ppp, last_cursor_y_ / ppp}));
  input.screen_rect =
      ui::Rect{{0.0F, 0.0F}, {static_cast<float>(width) / ppp, static_cast<float>(height) / ppp}};
  const auto elapsed = Clock::now() - start_;
  input.time = elapsed.count() < 0 ? 0.0 : std::chrono::duration<double>(elapsed).count();
  input.modifiers = modifiers_;
  // A text field that held the keyboard last frame wants text input as much as a page that asked
  // for it: SDL keeps composing while the window has the keyboard, and the field keeps the result.
  input.composition_allowed =
      composition_allowed(window_focused_, ime_wanted_ || ui::wants_keyboard_input(context_));
  auto& info = input.viewports[kMainViewport];
  info.focused = input.focused;
  info.minimized = minimized_;
  info.occluded = occluded_;
  if (!app_) return {};
  environment_.geometry = native_window_state();
  app_->handle_input(context_, input);
  bool first_pass = true;
  ui::FrameOutput output = ui::run_ui_frame(context_, std::move(input), {first_pass, *app_, environment_});

  apply_cursor(output.cursor_icon);
  if (!output.copied_text.empty() && clipboard_available_)
    (void)SDL_SetClipboardText(output.copied_text.c_str());
  // No accessibility adapter exists for this window facility: the tree update is dropped.
  ui::RepaintDelay delay{};
  if (auto found = output.viewport_outputs.find(kMainViewport); found != output.viewport_outputs.end()) {
    delay = found->second.repaint_delay;
    auto commands = std::move(found->second.commands);
    output.viewport_outputs.erase(found);
    execute_commands(commands);
  }
  refresh_text_input();
  const auto presented = present(output, width, height, ppp);
  if (!presented) return std::unexpected(presented.error());
  if (*presented == PresentOutcome::Skipped) return {};
  // A swap that does not wait for the display returns at once, and a UI that asks for its next frame
  // straight away would be drawn as fast as the processor allows: its frames keep the display's
  // pace instead, as they do where the swap waits.
  next_repaint_at_ =
      std::max(Clock::now() + repaint_wait(delay), started + unsynchronised_frame_interval(*window_));
  return {};
}

std::expected<void, std::string> require_display() {
  const std::string_view asked = environment_text("SDL_VIDEODRIVER");
  // Without a driver asked for and without a display named, SDL would only probe its way to a
  // driver without a screen (and its probes print their own complaints): stop before it starts.
  if (asked.empty() && environment_text("DISPLAY").empty() && environment_text("WAYLAND_DISPLAY").empty()) {
    return std::unexpected(std::string(kNoDisplayText));
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return std::unexpected(std::string(kNoDisplayText));
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return std::unexpected(std::string(kNoDisplayText));
  const std::string_view chosen(driver);
  if (std::ranges::find(kScreenlessDrivers, chosen) == kScreenlessDrivers.end()) return {};
  // A driver without a screen that was asked for by name (a headless tool) is what the user wants;
  // one that SDL fell through to, because the named display could not be opened, is not.
  if (asked.find(chosen) != std::string_view::npos) return {};
  return std::unexpected(std::string(kNoDisplayText));
}

std::expected<void, std::string> run_native_app(std::string_view app_name, NativeWindowOptions options,
                                                AppConstructor constructor) {
  if (g_loop_running.exchange(true)) return std::unexpected(std::string("An event loop is already running"));
  struct Release {
    ~Release() { g_loop_running = false; }
  } release;
  if (auto display = require_display(); !display) return std::unexpected(display.error());
  std::optional<std::string> error;
  {
    NativeAppHandler handler(std::string(app_name), std::move(options), std::move(constructor));
    handler.ensure_native_window();
    while (!handler.exit_requested()) {
      const auto wait = handler.wake_after();
      SDL_Event event;
      bool have = false;
      if (!handler.redraw_requested()) {
        const int ms = wait ? static_cast<int>(std::clamp<long long>(
                                  std::chrono::ceil<std::chrono::milliseconds>(*wait).count(), 1, 1000))
                            : -1;
        have = (ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, ms)) != 0;
      } else {
        have = SDL_PollEvent(&event) != 0;
      }
      while (have) {
        handler.handle_event(event);
        have = SDL_PollEvent(&event) != 0;
      }
      (void)handler.wake_after();
      if (handler.exit_requested() || !handler.redraw_requested()) continue;
      handler.clear_redraw();
      if (auto frame = handler.run_native_frame(); !frame) handler.fail(frame.error());
    }
    error = handler.start_error();
  }
  if (error) return std::unexpected(*error);
  return {};
}

void show_error_dialog(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace zk::render
