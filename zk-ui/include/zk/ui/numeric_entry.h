// The numeric entry: a single-line text field for one integer variable of the caller, in decimal
// or hexadecimal. The variable changes when the user types a number, presses ArrowUp or ArrowDown
// while the field has the focus, drags sideways across the field, or the accessibility tree asks
// for a new value or a step; an optional inclusive range clamps the result. Between frames the
// entry keeps only the text being typed (its draft), in the context's widget memory.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "zk/ui/trackbar.h"
#include "zk/ui/ui.h"

namespace zk::ui {

// Hexadecimal text: at least `width` digits (at most 65,535), zero-padded, digits above 9 in the
// chosen case.
struct HexFormat {
  std::uint32_t width = 0;
  bool uppercase = false;
};

template <class T>
concept NumericEntryValue =
    std::same_as<T, std::uint8_t> || std::same_as<T, std::uint16_t> || std::same_as<T, std::uint32_t> ||
    std::same_as<T, std::uint64_t> || std::same_as<T, std::int16_t> || std::same_as<T, std::int32_t>;

// An inclusive range; `min` must not exceed `max`.
template <class T>
struct NumericRange {
  T min{};
  T max{};
};

template <NumericEntryValue T>
struct NumericEntry {
  // The caller's variable; required. Written only when this frame changed the entry.
  T* value = nullptr;
  // When not empty, the label of the accessibility node (the visible caption is the page's).
  std::string label{};
  std::optional<HexFormat> hex{};
  std::optional<NumericRange<T>> range{};
  // Whether an edit that leaves the number as it was still brings it into the range.
  bool clamp_on_any_edit = false;
};

// What the type-independent part of the entry needs of T.
struct NumericEntryType {
  // The conversion back to T (numeric_from_f64) written in decimal.
  std::string (*decimal_text)(double value) = nullptr;
};

struct NumericEntryCall {
  double old_value = 0.0;
  std::string label{};
  std::optional<HexFormat> hex{};
  std::optional<NumericRange<double>> range{};
  bool clamp_on_any_edit = false;
  NumericEntryType type{};
};

// The entry over the working value in f64: returns the response (its changed flag not yet the
// final one) and, when the frame changed the entry, the value to convert back and store.
struct NumericEntryPass {
  Response response{};
  std::optional<double> write{};
};
[[nodiscard]] NumericEntryPass numeric_entry_pass(Ui& ui, const NumericEntryCall& call);
// The accessibility description once the variable holds its value for the frame.
void numeric_entry_describe(const Ui& ui, const Response& response, const NumericEntryCall& call,
                            double value);

// Rounds halves away from zero and saturates to T; NaN gives 0.
template <NumericEntryValue T>
[[nodiscard]] T numeric_from_f64(double x);

// Shows the entry and applies this frame's input; the response's changed flag tells whether the
// variable now holds another value than before the call.
template <NumericEntryValue T>
Response numeric_entry(Ui& ui, NumericEntry<T> entry);

}  // namespace zk::ui

template <zk::ui::NumericEntryValue T>
T zk::ui::numeric_from_f64(double x) {
  if constexpr (std::is_unsigned_v<T>) {
    return integer_from_f64<T>(x);
  } else {
    if (std::isnan(x)) return 0;
    const double rounded = std::round(x);
    // Both bounds of the signed types are exact in f64.
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
  }
}

template <zk::ui::NumericEntryValue T>
zk::ui::Response zk::ui::numeric_entry(Ui& ui, NumericEntry<T> entry) {
  T& variable = *entry.value;
  const T old = variable;
  NumericEntryCall call;
  call.old_value = static_cast<double>(old);
  call.label = std::move(entry.label);
  call.hex = entry.hex;
  if (entry.range)
    call.range =
        NumericRange<double>{static_cast<double>(entry.range->min), static_cast<double>(entry.range->max)};
  call.clamp_on_any_edit = entry.clamp_on_any_edit;
  call.type.decimal_text = [](double x) { return std::to_string(numeric_from_f64<T>(x)); };
  NumericEntryPass pass = numeric_entry_pass(ui, call);
  if (pass.write) variable = numeric_from_f64<T>(*pass.write);
  pass.response.changed = variable != old;
  numeric_entry_describe(ui, pass.response, call, static_cast<double>(variable));
  return pass.response;
}
