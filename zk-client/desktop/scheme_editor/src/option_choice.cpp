// The named option words' drop-downs. One table of value names per word serves the rows, the
// anchor and the accessible value text, so they always agree.
#include "zk/scheme_editor/option_choice.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/formats/option_scheme.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::scheme_editor {

namespace {

// Turns an option word's number into its display text and draws the drop-down that picks another.
// names_of selects the word's name table and option_value_name looks the value up in it, for the
// anchor text and the rows alike. option_word_dropdown lets a clicked row write into the caller's
// choice, then gives the accessibility node the value as it stands after the click. Captions take
// a separate path, from the string tables to built-in text.
constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);
// The position is the stored value, 0 for "Default" up to 5 for "High", so reordering would rename
// existing schemes' values.
constexpr std::array<std::string_view, 6> kFrictionNames = {"Default", "Low",         "Low-medium",
                                                            "Medium",  "Medium-high", "High"};
constexpr std::array<std::string_view, 3> kTumbetSelectionNames = {"No choice", "CPU decides",
                                                                   "Player decides"};

// The caption control of each option word, in word order.
constexpr std::array<std::uint16_t, formats::kOptionWordCount> kCaptionIds = {
    2031, 2034, 2037, 2040, 2046, 2050, 2048, 2052, 2055, 2063, 2066, 2062, 2076, 2071, 2059, 2077,
    2060, 2073, 2072, 2068, 2082, 2083, 2087, 2088, 2091, 2094, 2097, 2123, 2078, 2084, 2246, 2049};
constexpr std::uint64_t kHazardsWord = 31;
constexpr std::string_view kHazardsCaption = "Oil drums";

[[nodiscard]] std::span<const std::string_view> names_of(std::uint64_t word) {
  if (word == kFrictionWord) return kFrictionNames;
  if (word == kTumbetSelectionWord) return kTumbetSelectionNames;
  // An empty table makes every value of the other words nameless.
  return {};
}

// The template control's id as an integer key: its two little-endian bytes, no terminator.
[[nodiscard]] ui::WidgetId control_key(std::uint16_t control_id) {
  // Depends on the control id alone, so the key stays the same when the value or caption changes.
  return ui::IdHasher().u16(control_id).finish();
}

}  // namespace

std::uint16_t option_caption_id(std::uint64_t word) {
  // 0 stands for no caption control, as for word 32 and above.
  return word < kCaptionIds.size() ? kCaptionIds[word] : 0;
}

std::string option_caption(std::uint64_t word, const frontend_menu::FrontendStringTables& tables) {
  if (word >= kCaptionIds.size()) return {};
  if (auto text = frontend_text(tables, kCaptionIds[word])) return *std::move(text);
  // Reached only when the string tables lack the caption; other words fall back to their format
  // label.
  if (word == kHazardsWord) return std::string(kHazardsCaption);
  return std::string(formats::option_word_label(word));
}

std::optional<std::string_view> option_value_name(std::uint64_t word, std::int32_t value) {
  const std::span<const std::string_view> names = names_of(word);
  // For friction, 5 gives "High", while 6 and -1 give no name.
  if (value < 0 || static_cast<std::size_t>(value) >= names.size()) return std::nullopt;
  return names[static_cast<std::size_t>(value)];
}

std::string option_value_text(const OptionWordChoice& choice) {
  const std::optional<std::string_view> name = option_value_name(choice.word, choice.value);
  // The choice's own limits count as well as the names: a named value outside min to max is still
  // shown as custom, and friction 7 reads "7 (custom)".
  if (choice.value < choice.min || choice.value > choice.max || !name)
    return fmt::format("{} (custom)", choice.value);
  return std::string(*name);
}

ui::Response option_word_dropdown(ui::Ui& ui, std::uint16_t control_id, const ui::Rect& template_rect,
                                  std::string_view caption, OptionWordChoice& choice) {
  const std::string anchor_text = option_value_text(choice);
  ui::ChoicePopup popup{control_key(control_id), ui::widget_text_from_string(anchor_text),
                        template_rect.width()};
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (std::int32_t value = choice.min; value <= choice.max; ++value) {
      const std::optional<std::string_view> name = option_value_name(choice.word, value);
      // A value inside the limits but without a name still gets a row, showing its bare number.
      const std::string label = name ? std::string(*name) : std::to_string(value);
      ui::Response row = ui::popup_row(list, value == choice.value, label);
      // Picking the current value again is no edit. `edited` is only ever set here, so clearing it
      // is up to the caller.
      if (row.clicked && value != choice.value) {
        choice.value = value;
        choice.edited = true;
      }
    }
  });
  ui::set_node_parent(ui.context(), response.anchor.id, ui.id());
  const std::string label(caption);
  // Computed again because a click may have changed the choice after anchor_text was made.
  const std::string value_text = option_value_text(choice);
  ui::update_widget_node(ui.context(), response.anchor.id, [&](ui::AccessNode& node) {
    node.label = label;
    node.value = value_text;
  });
  frontend_controls::paint_focus_cue(ui, response.anchor, kCueBlack, true);
  return response.anchor;
}

}  // namespace zk::scheme_editor
