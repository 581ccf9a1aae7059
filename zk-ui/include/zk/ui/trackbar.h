// Shared pieces of the numeric controls: the classic horizontal trackbar painted for a value
// fraction, the accessibility tree's increment, decrement and set-value requests applied to a
// control's working value, and the conversion of that f64 working value back to an unsigned integer.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

class Ui;
struct Response;

// Paints only: the caller has allocated `rect` and interacted. `fraction` 0 puts the thumb at the
// left end, 1 at the right end.
void paint_trackbar(const Ui& ui, const Response& response, const Rect& rect, float fraction);

// Applies and removes this frame's increment, decrement and set-value requests aimed at `id`, in
// the order they arrived; a set-value request without a finite number is removed without effect.
// Returns whether any request changed `value`; the caller clamps it to its range.
[[nodiscard]] bool accessibility_value_request(const Ui& ui, WidgetId id, double step, double& value);

template <class T>
concept ControlInteger = std::same_as<T, std::uint8_t> || std::same_as<T, std::uint16_t> ||
    std::same_as<T, std::uint32_t> || std::same_as<T, std::uint64_t>;

// Rounds to the nearest integer (halves away from zero) and clamps to 0 ... the type's maximum; NaN
// gives 0.
template <ControlInteger T>
[[nodiscard]] T integer_from_f64(double x) {
  if (!(x > 0.0)) return 0;
  const double rounded = std::round(x);
  // The maximum of a 64-bit type rounds up to 2^64 as a double, so the comparison catches every
  // value that would not fit.
  constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
  if (rounded >= kMax) return std::numeric_limits<T>::max();
  return static_cast<T>(rounded);
}

}  // namespace zk::ui
