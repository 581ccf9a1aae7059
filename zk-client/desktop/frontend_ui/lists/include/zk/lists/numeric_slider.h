// The classic horizontal trackbar over an integer of the page: one family, `numeric_slider`, with an
// 8-bit and a 32-bit member that behave alike and differ only in the number type they store. The
// page calls it once per frame; the value changes by pointer, by the arrow keys, Home and End while
// the slider holds the keyboard focus, and by the accessibility tree's increment, decrement and
// set-value requests. Nothing is kept between frames beyond the focus the UI library records.
#pragma once

#include <cstdint>
#include <string>

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::lists {

// What the page hands the slider each frame; `value` is the page's own number.
template <class T>
struct NumericSliderArgs {
  // The caption text and the accessible label; may be empty.
  std::string label;
  T& value;
  T min;
  // Every page passes `min` <= `max`.
  T max;
  // The caption also shows the value.
  bool show_value = false;
  // 0: a new value is not clamped to the range; any other value clamps it.
  std::uint8_t clamping = 1;
  // False: no caption over the track, for a page that shows the label and the value beside the
  // slider itself; the label is still the accessible label.
  bool show_caption = true;
};

// The changed flag of the response tells the page that the stored value changed in this frame.
ui::Response numeric_slider(ui::Ui& ui, const NumericSliderArgs<std::uint8_t>& args);
ui::Response numeric_slider(ui::Ui& ui, const NumericSliderArgs<std::int32_t>& args);

}  // namespace zk::lists
