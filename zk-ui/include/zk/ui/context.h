// The frame pass and the context's small readers and writers: one call of `run_ui_frame` per drawn
// frame turns the frame's input into the input state, runs the application's `update` and `draw` in
// one or two passes, and collects everything the platform needs into a `FrameOutput`.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/geometry.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

class Ui;
class TextLayout;
struct Style;

enum class CursorIcon : std::uint8_t { Default = 0, Text = 1, Move = 2, Wait = 3, Hidden = 4 };

// A duration in whole seconds and nanoseconds, compared seconds first.
struct RepaintDelay {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
  friend auto operator<=>(const RepaintDelay&, const RepaintDelay&) = default;
};

// Requests of the UI to the native window, executed after the frame in order.
struct CommandClose {};
struct CommandSetTitle {
  std::string title;
};
struct CommandRequestInnerSize {
  float width = 0.0F;
  float height = 0.0F;
};
struct CommandSetFullscreen {
  bool on = false;
};
struct CommandPickFile {
  std::string title;
  std::string filter_name;
  std::vector<std::string> extensions;
  std::optional<std::string> starting_folder;
};
struct CommandPickFolder {
  std::string title;
  std::optional<std::string> starting_folder;
};
struct CommandSetTextInput {
  bool wanted = false;
};
using PlatformCommand =
    std::variant<CommandClose, CommandSetTitle, CommandRequestInnerSize, CommandSetFullscreen,
                 CommandPickFile, CommandPickFolder, CommandSetTextInput>;

struct ViewportOutput {
  std::vector<PlatformCommand> commands{};
  RepaintDelay repaint_delay{};
};

struct FrameOutput {
  std::string copied_text{};
  std::optional<TreeUpdate> accessibility_update{};
  CursorIcon cursor_icon = CursorIcon::Default;
  TexturesDelta texture_changes{};
  std::vector<ClippedShape> shapes{};
  std::map<std::uint64_t, ViewportOutput> viewport_outputs{};
  float pixels_per_point = 1.0F;
};

struct WindowGeometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
  bool fullscreen = false;
  bool minimized = false;
};

// The renderer's GPU context, opaque to the UI core: the renderer derives its own from this.
class GpuContext {
 public:
  GpuContext() = default;
  GpuContext(const GpuContext&) = delete;
  GpuContext& operator=(const GpuContext&) = delete;
  virtual ~GpuContext() = default;
};

// What the application receives besides the context.
struct FrameEnvironment {
  GpuContext* gpu = nullptr;
  std::optional<WindowGeometry> geometry{};
};

// The application object that the native frame drives.
class DesktopApp {
 public:
  DesktopApp() = default;
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;
  virtual ~DesktopApp() = default;

  // Before the frame pass (and on close, focus loss and occlusion); may remove events.
  virtual void handle_input(const UiContext& context, FrameInput& input) = 0;
  // The first pass of a frame only.
  virtual void update(const UiContext& context, const FrameEnvironment& environment) = 0;
  // Every pass: draws the current page into the root region.
  virtual void draw(Ui& root, const FrameEnvironment& environment) = 0;
  // The GPU context was lost without the program causing it; the runner renews it after this call.
  virtual void device_lost_handler(const UiContext& /*context*/) {}
};

// What the native frame passes to the frame pass.
struct AppBundle {
  bool& first_pass;
  DesktopApp& app;
  const FrameEnvironment& environment;
};

// The frame pass. Called once per drawn frame on the UI thread, never re-entered.
[[nodiscard]] FrameOutput run_ui_frame(const UiContext& context, FrameInput input, AppBundle bundle);

// Small readers and writers, each under the one lock of its field.
[[nodiscard]] Rect screen_rect(const UiContext& context);
void request_repaint(const UiContext& context);
void request_repaint_after(const UiContext& context, RepaintDelay delay);
void push_platform_command(const UiContext& context, PlatformCommand command);
void copy_text_to_clipboard(const UiContext& context, std::string text);
[[nodiscard]] std::uint64_t frame_number(const UiContext& context);
[[nodiscard]] std::uint64_t pass_count(const UiContext& context);
void request_busy(const UiContext& context);
void request_another_pass(const UiContext& context);
void set_max_passes(const UiContext& context, std::uint64_t passes);
[[nodiscard]] std::shared_ptr<const Style> context_style(const UiContext& context);
void set_context_style(const UiContext& context, std::shared_ptr<const Style> style);
// The text layout that the core's own widgets use: the font layout until another is installed.
void set_text_layout(const UiContext& context, std::shared_ptr<TextLayout> layout);
[[nodiscard]] std::shared_ptr<TextLayout> context_text_layout(const UiContext& context);

// Runs `fn` on the frame's input state under the input lock (shortcut handling with consume_key).
template <class F>
auto with_input(const UiContext& context, F&& fn);
void lock_input_and(const UiContext& context, void (*fn)(InputState&, void*), void* user);

// Focus and the modal layers.
[[nodiscard]] std::optional<WidgetId> focused_widget(const UiContext& context);
// Whether the keyboard focus is moving in this frame: the focused widget is another than at the
// frame's start (keyboard navigation, a click or a request carried out in this pass).
[[nodiscard]] bool focus_moved_in_frame(const UiContext& context);
void request_focus(const UiContext& context, WidgetId id);
// Takes the keyboard focus off the widget when it holds it; nothing otherwise.
void surrender_focus(const UiContext& context, WidgetId id);
// The bits of a focus-lock filter word: the keys that the locked widget keeps for itself while it
// holds the focus, instead of having them move the focus.
inline constexpr std::uint32_t kFocusLockTab = 1;
inline constexpr std::uint32_t kFocusLockHorizontalArrows = 2;
inline constexpr std::uint32_t kFocusLockVerticalArrows = 4;
inline constexpr std::uint32_t kFocusLockEscape = 8;
// Stores (id, filter) as this frame's focus-lock filter, replacing an earlier one; the focus
// navigation at the start of the next frame obeys it when that widget still holds the focus.
void set_focus_lock_filter(const UiContext& context, WidgetId id, std::uint32_t filter);
void set_modal_layer(const UiContext& context, LayerId layer);
// Whether a modal layer holds the input now: one set in this pass or carried from the last frame.
[[nodiscard]] bool modal_layer_active(const UiContext& context);
void set_layer_rect(const UiContext& context, LayerId layer, const Rect& rect);
[[nodiscard]] bool layer_accepts_pointer_now(const UiContext& context, LayerId layer, Vec2 pointer);
void request_cursor_icon(const UiContext& context, WidgetId id, CursorIcon icon);
void set_focus_order(const UiContext& context, const std::vector<WidgetId>& ids);
// Puts the ids of `list` that occur in `order` back into the positions they hold, sorted by their
// place in `order`; every other entry stays where it is.
void reorder_focus_ids(std::vector<WidgetId>& list, const std::vector<WidgetId>& order);
[[nodiscard]] std::vector<WidgetId> copy_frame_id_list(const UiContext& context);
[[nodiscard]] std::vector<WidgetId> focus_candidates(const UiContext& context);
[[nodiscard]] bool wants_keyboard_input(const UiContext& context);

// The popup layer: at most one popup is open, kept as its opener's id.
[[nodiscard]] WidgetId popup_key();
[[nodiscard]] LayerId popup_layer(WidgetId opener);
[[nodiscard]] WidgetId popup_content_id(WidgetId opener);
void open_popup(const UiContext& context, WidgetId opener);
[[nodiscard]] bool is_popup_open(const UiContext& context);
[[nodiscard]] std::optional<WidgetId> open_popup_id(const UiContext& context);
void close_popup(const UiContext& context);

// Throws away the rest of the frame's input: the events, the buttons pressed and released in the
// frame and its wheel movement; the pointer stops moving for this frame. A widget drawn afterwards
// sees no click, key, drag step or wheel movement.
void consume_frame_input(const UiContext& context);

// The display choice: how the 640 x 480 design is scaled to the window.
using DisplayChoice = std::uint32_t;
inline constexpr DisplayChoice kDisplayAutomatic = 0;
inline constexpr DisplayChoice kDisplayNone = 255;
[[nodiscard]] constexpr DisplayChoice display_choice_percent(std::uint16_t percent) {
  return 1U | static_cast<std::uint32_t>(percent) << 16;
}
[[nodiscard]] constexpr DisplayChoice display_choice_fixed(std::uint8_t scale) {
  return 2U | static_cast<std::uint32_t>(scale) << 8;
}

struct PresentationScale {
  float requested = 0.0F;
  float effective = 0.0F;
  Vec2 logical_size{};
  // 0 in force, 1 reduced to fit or a window under 640 x 480, 2 no result.
  std::uint8_t status = 2;
  friend bool operator==(const PresentationScale&, const PresentationScale&) = default;
};

[[nodiscard]] bool set_display_choice(const UiContext& context, DisplayChoice choice);
[[nodiscard]] DisplayChoice display_choice(const UiContext& context);
[[nodiscard]] PresentationScale presentation_scale_result(const UiContext& context);
void update_presentation_scale(const UiContext& context, std::uint32_t width, std::uint32_t height);
[[nodiscard]] float display_scale(const UiContext& context);
// The window's zoom factor and native pixels per point.
void set_native_scale(const UiContext& context, float zoom, float native);

}  // namespace zk::ui

template <class F>
auto zk::ui::with_input(const UiContext& context, F&& fn) {
  using R = decltype(fn(std::declval<InputState&>()));
  if constexpr (std::is_void_v<R>) {
    auto call = [&](InputState& s) { fn(s); };
    lock_input_and(
        context, [](InputState& s, void* u) { (*static_cast<decltype(call)*>(u))(s); }, &call);
  } else {
    std::optional<R> result;
    auto call = [&](InputState& s) { result.emplace(fn(s)); };
    lock_input_and(
        context, [](InputState& s, void* u) { (*static_cast<decltype(call)*>(u))(s); }, &call);
    return std::move(*result);
  }
}
