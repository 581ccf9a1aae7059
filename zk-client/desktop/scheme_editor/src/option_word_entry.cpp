// Holding an option word's number while it is still being typed.
#include "zk/scheme_editor/option_word_entry.h"

#include <fmt/format.h>

#include <charconv>
#include <string>
#include <system_error>

#include "zk/formats/option_scheme.h"
#include "zk/ui/context.h"
#include "zk/ui/status_line.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::scheme_editor {
namespace {

constexpr std::string_view kHeldValueKey = "held-option-value";

std::optional<std::int32_t> held_value(const ui::UiContext& context, ui::WidgetId id) {
  ui::WidgetMemoryGuard guard(context);
  const std::optional<std::string> text = ui::widget_state_get_text(guard.memory(), id);
  if (!text || text->empty()) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

void hold(const ui::UiContext& context, ui::WidgetId id, std::optional<std::int32_t> value) {
  ui::WidgetMemoryGuard guard(context);
  ui::widget_state_put_text(guard.memory(), id, value ? std::to_string(*value) : std::string());
}

}  // namespace

std::string option_word_range_sentence(std::uint64_t word) {
  if (word >= formats::kOptionWordCount) return "Unknown option word";
  const formats::OptionWordRange& row = formats::option_word_range_table()[static_cast<std::size_t>(word)];
  return fmt::format("Option word {}: allowed input {} through {}; previous draft retained.", word,
                     row.minimum, row.maximum);
}

void clear_option_range_refusal(const ui::StatusLine& status, std::uint64_t word) {
  if (status.text() == option_word_range_sentence(word)) status.show(std::string());
}

bool option_value_on_the_way(std::uint64_t word, std::int32_t value) {
  if (word >= formats::kOptionWordCount) return false;
  const formats::OptionWordRange& row = formats::option_word_range_table()[static_cast<std::size_t>(word)];
  const std::int64_t minimum = row.minimum;
  const std::int64_t maximum = row.maximum;
  if (value >= minimum && value <= maximum) return false;
  // A zero leads no number, and a number beyond the range only grows away from it. With k more
  // digits a positive number becomes one of value·10^k … value·10^k + 10^k − 1, a negative one the
  // mirror of that; a 32-bit number has at most ten digits.
  if (value == 0) return false;
  std::int64_t scale = 1;
  for (int digits = 1; digits <= 10; ++digits) {
    scale *= 10;
    const std::int64_t near = static_cast<std::int64_t>(value) * scale;
    const std::int64_t low = value > 0 ? near : near - (scale - 1);
    const std::int64_t high = value > 0 ? near + (scale - 1) : near;
    if (low <= maximum && high >= minimum) return true;
    if (value > 0 ? low > maximum : high < minimum) return false;
  }
  return false;
}

std::optional<OptionWordEdit> option_entry_edit(const ui::UiContext& context, const ui::Response& entry,
                                                std::uint64_t word, std::int32_t stored, std::int32_t typed) {
  const ui::WidgetId held_id = ui::widget_id_with_key(entry.id, kHeldValueKey);
  const bool focused = ui::focused_widget(context) == entry.id;
  if (entry.changed) {
    if (typed == stored) {
      // Typed back to the stored number, or to text that is no number: nothing is held.
      hold(context, held_id, std::nullopt);
      return std::nullopt;
    }
    if (focused && option_value_on_the_way(word, typed)) {
      hold(context, held_id, typed);
      return std::nullopt;
    }
    hold(context, held_id, std::nullopt);
    return OptionWordEdit{word, typed};
  }
  if (focused) return std::nullopt;
  const std::optional<std::int32_t> held = held_value(context, held_id);
  if (!held) return std::nullopt;
  hold(context, held_id, std::nullopt);
  return OptionWordEdit{word, *held};
}

}  // namespace zk::scheme_editor
