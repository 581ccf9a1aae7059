// The basic widgets: the label, the general button with its check box, radio and drop-down arrow
// indicators, the check box over a flag (`toggle_button`), the radio-style option
// (`selectable_label`) and the image, with the classic two-ring bevel that check boxes, trackbars and
// scroll bars share. Each widget takes its space from the region, interacts through `ui_interact`,
// paints into the region's painter and describes its accessibility node, in that order.
#pragma once

#include <cstdint>
#include <optional>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::ui {

class Ui;
struct Painter;
struct Response;

// What a button draws before its text.
enum class ButtonIndicator : std::uint8_t { CheckBox = 0, Radio = 1, DropDownArrow = 2, None = 255 };

// A button as the caller describes it for one frame.
struct ButtonParams {
  // Absent: the region's next automatic id.
  std::optional<WidgetId> id{};
  // Its colour override is the button's text colour.
  WidgetText text{};
  Vec2 min_size{};
  std::optional<Stroke> stroke{};
  ButtonIndicator indicator = ButtonIndicator::None;
  // Checked for the check box and the radio circle, open for the arrow.
  bool indicator_state = false;
  bool selected = false;
  // The node then carries the selected flag as its checked state.
  bool describe_as_toggle = false;
  bool frame = true;
  // No minimum interactive height and less padding.
  bool small = false;
  std::optional<Color32> fill{};
  // 255: the style's wrap mode, else wrapping at the room given.
  std::uint8_t wrap_mode = 255;
};

// A texture shown at a size in points.
struct UiImage {
  TextureId texture{};
  Vec2 size{};
};

// The image of a texture at the size its metadata records ([0, 0] without metadata).
[[nodiscard]] UiImage ui_image_from_texture(const UiContext& context, TextureId texture);

// A text without interaction; `wrap_mode` 255 takes the style's mode, else wrapping.
Response ui_label(Ui& ui, WidgetText text, std::uint8_t wrap_mode);
Response ui_button(Ui& ui, ButtonParams params);
// A check box; a click flips `flag` and marks the response changed.
Response toggle_button(Ui& ui, WidgetText text, bool& flag);
// A radio option; the caller changes `selected` when the response is clicked.
Response selectable_label(Ui& ui, WidgetText text, bool selected);
Response ui_image(Ui& ui, const UiImage& image);

// Two rings of one-pixel lines inside `rect`: light top-left and dark bottom-right when raised, the
// other way round when sunken.
void paint_bevel_rings(const Painter& painter, const Rect& rect, bool sunken);

}  // namespace zk::ui
