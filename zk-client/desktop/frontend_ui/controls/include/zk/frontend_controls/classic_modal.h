// The frame of the original-style front end's modal windows: a dimmed screen that takes the clicks
// behind the window, the window centred on the size it measured in the frame before (the screen less
// a margin at the most), its content, and its frame painted once the content is known.
// `original_modal_frame` is the whole frame of one dialog for one frame: the window, its content, and
// its two dismissals (Escape, and a click outside it after its opening frame), which forget the
// measured size so that the next opening starts again from the default size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zk/ui/ui.h"

namespace zk::frontend_controls {

// The ids a modal window keeps its state under, all but the content's derived from the window's.
struct ClassicModalIds {
  explicit ClassicModalIds(ui::WidgetId window);
  ClassicModalIds(ui::WidgetId window, ui::WidgetId content);
  ui::WidgetId window;
  ui::WidgetId presence;
  ui::WidgetId size;
  ui::WidgetId backdrop;
  ui::WidgetId content;
};

struct ClassicModalLook {
  // Between the window's frame and its content.
  float inner_margin = 12.0F;
  ui::Color32 backdrop = ui::Color32::rgba(0, 0, 0, 160);
  // Whether the content may grow down to the screen's margin (it scrolls within) rather than stop
  // at the window's measured height.
  bool reaches_screen_bottom = true;
  // Whether the frame is filled and outlined in the content's window colours.
  bool painted_frame = true;
  bool disabled = false;
};

// The window's size from the one it measured (or the default), within the screen less its margins.
[[nodiscard]] ui::Vec2 classic_modal_size(std::optional<ui::Vec2> measured, const ui::Rect& screen);

class ClassicModal {
 public:
  ClassicModal(const ui::UiContext& context, const ClassicModalIds& ids, const ClassicModalLook& look);

  [[nodiscard]] ui::Ui& content() noexcept { return *content_; }
  // True in the first frame of an opening, when the click that opened the window must not close it.
  [[nodiscard]] bool first_frame() const noexcept { return first_frame_; }
  [[nodiscard]] const ui::Response& backdrop() const noexcept { return backdrop_; }

  // After the content: remembers the measured size for the next frame's placement, paints the frame
  // and bounds the window's layer by it. Returns the frame. A window placed by another size than the
  // one measured now (its first frame, or a content that changed size) asks for the next frame at
  // once, so that it never waits at its old placement for the next input.
  ui::Rect finish();
  // A click on the backdrop outside `frame`, not in the first frame.
  [[nodiscard]] bool clicked_outside(const ui::Rect& frame) const;
  // Whether the pointer is away or outside `frame`.
  [[nodiscard]] bool pointer_outside(const ui::Rect& frame) const;
  // Forgets the showing, so that the next opening counts as a first frame again.
  void forget_presence() const;
  // Forgets the measured size, so that the next opening is placed by the default size.
  void forget_size() const;

 private:
  const ui::UiContext& context_;
  ClassicModalIds ids_;
  ClassicModalLook look_;
  bool first_frame_ = false;
  ui::LayerId layer_;
  ui::Response backdrop_;
  std::size_t frame_slot_ = 0;
  // The measured size this frame's placement was computed from; none before the first measure.
  std::optional<ui::Vec2> placed_by_;
  std::optional<ui::Ui> content_;
};

// Takes every Escape press of this frame; true when there was one.
[[nodiscard]] bool consume_escape(const ui::UiContext& context);

// The window size a modal window starts from when it has measured none, and what each side of the
// screen keeps free around it.
inline constexpr ui::Vec2 kModalDefaultSize{480.0F, 240.0F};
inline constexpr float kModalScreenMargin = 12.0F;

enum class ModalDismissal : std::uint8_t { None = 0, Escape = 1, Outside = 2 };

// What one frame of a dialog came to besides its content's result.
struct ModalFrameOutcome {
  ModalDismissal dismissal = ModalDismissal::None;
  // The window's frame rectangle of this frame.
  ui::Rect frame{};
  // The frame in which the dialog opened.
  bool first_frame = false;
  // The content's used area as a hover-only widget of the content region: whether the pointer is
  // over the dialog's controls.
  ui::Response hover{};
  [[nodiscard]] bool dismissed() const noexcept { return dismissal != ModalDismissal::None; }
};

template <class Result>
struct ModalFrameResult {
  Result result;
  ModalFrameOutcome outcome;
  [[nodiscard]] bool dismissed() const noexcept { return outcome.dismissed(); }
};

// One frame of the original-style dialog under `key`, called every frame while the dialog is open
// and never while it is closed. `content` draws the dialog's controls into the window (in the
// classic look); dialogs drawn later in a frame lie above earlier ones. Escape presses are taken
// after the content, so the first dialog drawn in a frame takes them all. The frame never closes a
// dialog: the caller decides what a dismissal means.
ModalFrameOutcome original_modal_frame(const ui::UiContext& context, std::string_view key,
                                       const std::function<void(ui::Ui& content)>& content,
                                       const ClassicModalLook& look = {});

// The same for a content that returns a result (a button's click, an answer).
template <class Content>
requires(!std::is_void_v<std::invoke_result_t<Content&, ui::Ui&>>) auto original_modal_frame(
    const ui::UiContext& context, std::string_view key, Content&& content, const ClassicModalLook& look = {})
    -> ModalFrameResult<std::invoke_result_t<Content&, ui::Ui&>> {
  std::optional<std::invoke_result_t<Content&, ui::Ui&>> result;
  const ModalFrameOutcome outcome = original_modal_frame(
      context, key, [&](ui::Ui& ui) { result.emplace(content(ui)); }, look);
  return {std::move(*result), outcome};
}

}  // namespace zk::frontend_controls
