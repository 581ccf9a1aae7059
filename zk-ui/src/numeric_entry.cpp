// The type-independent part of the numeric entry: accessibility requests and step keys, the text
// of the number, the draft kept while the user types, parsing decimal and hexadecimal text, drags,
// the range and the accessibility description. The working value is an f64 throughout.
#include "zk/ui/numeric_entry.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "context_state.h"
#include "text_decode.h"
#include "zk/base/crash.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/trackbar.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui {

namespace {

constexpr std::uint32_t kNumericMaxHexWidth = 65'535;
constexpr float kNumericFieldWidth = 100.0F;

// Whether no modal layer is set or the region's layer is the modal one.
bool numeric_layer_takes_input(const Ui& ui) {
  ContextState& state = ui.context().state();
  std::scoped_lock locks(state.memory_lock, state.frame_lock);
  std::optional<LayerId> modal = state.frame.pass_modal;
  if (!modal) modal = state.frame.carried_modal;
  if (!modal) modal = state.memory.modal_request;
  return !modal || *modal == ui.layer();
}

std::string numeric_hex_text(double v, const HexFormat& hex) {
  ZK_CHECK(hex.width <= kNumericMaxHexWidth, "hexadecimal widths stay within 65,535 digits");
  std::uint64_t n = 0;
  if (v >= 18446744073709551616.0) {
    n = std::numeric_limits<std::uint64_t>::max();
  } else if (v > 0.0) {
    n = static_cast<std::uint64_t>(v);
  }
  return hex.uppercase ? fmt::format("{:0{}X}", n, hex.width) : fmt::format("{:0{}x}", n, hex.width);
}

// The text without leading and trailing white space (Unicode White_Space).
std::string_view numeric_trimmed(std::string_view text) {
  std::vector<DecodedChar> decoded;
  decode_text(text, decoded);
  std::size_t first = 0;
  while (first < decoded.size() && is_unicode_whitespace(decoded[first].c)) ++first;
  std::size_t last = decoded.size();
  while (last > first && is_unicode_whitespace(decoded[last - 1].c)) --last;
  if (first == last) return {};
  const std::size_t begin = decoded[first].byte;
  const std::size_t end = last < decoded.size() ? decoded[last].byte : text.size();
  return text.substr(begin, end - begin);
}

bool numeric_is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number: sign, digits with an optional point and at least one digit, an optional
// exponent; accepted only when its nearest f64 is finite.
std::optional<double> numeric_parse_decimal(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t body = at;
  std::size_t digits = 0;
  while (at < text.size() && numeric_is_digit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && numeric_is_digit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent_digits = 0;
    while (at < text.size() && numeric_is_digit(text[at])) ++at, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  const std::string_view number = text.substr(body);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too small rounds to zero (or a subnormal), too large is infinite and refused.
    const std::string copy(number);
    value = std::strtod(copy.c_str(), nullptr);
  } else if (error != std::errc() || end != number.data() + number.size()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// A hexadecimal number: any number of leading "0x", an optional "+", one or more hexadecimal digits
// whose value fits in 64 bits.
std::optional<double> numeric_parse_hex(std::string_view text) {
  while (text.starts_with("0x")) text.remove_prefix(2);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<double>(value);
}

}  // namespace

NumericEntryPass numeric_entry_pass(Ui& ui, const NumericEntryCall& call) {
  const UiContext& context = ui.context();
  const WidgetId id = ui_next_auto_id(ui);
  const WidgetId draft_id = widget_id_with_key(id, "numeric-draft");
  const bool focused = focused_widget(context) == id;
  double v = call.old_value;
  bool changed = false;

  // Requests and step keys come before the text edit, so that plain ArrowUp and ArrowDown never
  // reach it.
  if (ui.enabled() && numeric_layer_takes_input(ui)) {
    if (accessibility_value_request(ui, id, 1.0, v)) changed = true;
    if (focused) {
      const auto [up, down] = with_input(context, [](InputState& input) {
        return std::pair{consume_key(input, Modifiers{}, Key::ArrowUp),
                         consume_key(input, Modifiers{}, Key::ArrowDown)};
      });
      if (up > 0) {
        v += 1.0;
        changed = true;
      }
      if (down > 0) {
        v -= 1.0;
        changed = true;
      }
    }
  }

  std::string text = call.hex ? numeric_hex_text(v, *call.hex) : call.type.decimal_text(v);
  if (focused && v == call.old_value) {
    WidgetMemoryGuard guard(context);
    if (std::optional<std::string> draft = widget_state_get_text(guard.memory(), draft_id))
      text = std::move(*draft);
  }

  StringTextBuffer buffer(text);
  TextEditOptions options{.text = &buffer, .desired_width = kNumericFieldWidth};
  NumericEntryPass pass;
  pass.response = text_edit_show(ui, std::move(options));
  const Response& response = pass.response;

  if (response.changed) {
    const std::string_view trimmed = numeric_trimmed(text);
    if (const std::optional<double> parsed =
            call.hex ? numeric_parse_hex(trimmed) : numeric_parse_decimal(trimmed)) {
      v = *parsed;
      changed = true;
    }
  }

  if (response.interactive && response.dragged) {
    const auto step = with_input(context, [](InputState& input) -> std::optional<float> {
      if ((input.buttons_pressed & 1U) != 0 || !input.pointer || !input.previous_pointer) return std::nullopt;
      return input.pointer->x - input.previous_pointer->x;
    });
    if (step) {
      v += static_cast<double>(*step);
      changed = true;
    }
  }

  if (changed) {
    if (call.range && (call.clamp_on_any_edit || v != call.old_value)) {
      ZK_CHECK(call.range->min <= call.range->max, "numeric ranges are not reversed");
      v = std::min(call.range->max, std::max(call.range->min, v));
    }
    pass.write = v;
  }

  {
    WidgetMemoryGuard guard(context);
    widget_state_put_text(guard.memory(), draft_id, std::move(text));
  }
  return pass;
}

void numeric_entry_describe(const Ui& ui, const Response& response, const NumericEntryCall& call,
                            double value) {
  ControlInfo info;
  info.numeric_value = value;
  if (!call.label.empty()) info.label = call.label;
  info.enabled = response.interactive;
  info.kind = kKindValueB;
  describe_widget_node(ui.context(), response.id, response.rect, std::move(info));
  const std::optional<NumericRange<double>> range = call.range;
  update_widget_node(ui.context(), response.id, [&](AccessNode& node) {
    node.action_increment = true;
    node.action_decrement = true;
    node.action_set_value = true;
    node.numeric_step = 1.0;
    if (range) {
      node.min_numeric_value = range->min;
      node.max_numeric_value = range->max;
    }
  });
}

}  // namespace zk::ui
