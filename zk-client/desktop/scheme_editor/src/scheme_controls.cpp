// The scheme control catalogue, derived from the option range table, the options dialog's caption
// ids, the option labels and the weapon input table; the only tables of its own are the units, the
// choice names and the built-in field lists of the weapon rows.
#include "zk/scheme_editor/scheme_controls.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "zk/formats/option_scheme.h"
#include "zk/formats/option_words.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/option_choice.h"
#include "zk/scheme_editor/weapon_editor.h"

namespace zk::scheme_editor {
namespace {

using frontend_menu::FrontendStringTables;

// Describes the option and weapon controls as data and words the numbers shown beside them. The
// option table is built once from the range table and the caption ids; option_control_views joins
// it with a scheme image to give each requested word a caption, a value text and a kind of
// control. The readout functions pick their wording by control or input id and fall back to the
// bare number when a string is not in the tables. Weapon rows take their field words from a dialog
// template or, without one, from the built-in lists.
constexpr std::string_view kOilDrumsCaption = "Oil drums";

// A slider's unit: the string id for the value 1 and the one for every other value; the percent
// sliders and those without a unit are told apart by `percent`.
struct OptionUnit {
  std::uint16_t control = 0;
  // 0 means there is no unit string; control 2208 has neither string nor percent and so reads as a
  // bare number, like a control that is not listed.
  std::uint16_t singular = 0;
  std::uint16_t plural = 0;
  bool percent = false;
};
// Looked up by control id. Control 2200 uses string 193 for the value 1 and string 189 for 0, 2 or
// any other value.
constexpr std::array<OptionUnit, 15> kOptionUnits = {{
    {2200, 193, 189, false}, {2202, 192, 188, false}, {2204, 192, 188, false}, {2206, 192, 188, false},
    {2210, 192, 188, false}, {2224, 192, 188, false}, {2216, 194, 190, false}, {2220, 194, 190, false},
    {2230, 194, 190, false}, {2232, 194, 190, false}, {2222, 195, 191, false}, {2212, 0, 0, true},
    {2226, 0, 0, true},      {2228, 0, 0, true},      {2208, 0, 0, false},
}};
constexpr std::uint16_t kMineDelayControl = 2210;
constexpr std::uint16_t kMineDelayOffString = 158;

// The field words each weapon row shows without its dialog template.
constexpr std::array<std::initializer_list<std::uint8_t>, formats::kWeaponRowCount> kBuiltinWeaponFields = {{
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 13},
    {0, 1, 2, 5, 7, 8, 9, 10, 11, 12},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 19},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 15, 16, 17, 18, 19},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 15, 16, 17, 18, 19},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 19},
    {0, 1, 2, 5, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 20, 21, 22},
    {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 34},
    {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 34},
    {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 34},
    {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 34},
    {0, 1, 2, 3, 5, 7, 23, 24, 25, 26},
    {0, 1, 2, 3, 5, 7, 27, 28, 29, 30},
    {0, 1, 3, 5, 7, 8, 23, 24, 25, 31},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 19},
    {0, 1, 2, 3, 5, 7, 8, 9, 10},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 16, 17, 18, 19},
    {0, 1, 2, 5, 7, 9, 10, 32, 33},
    {0, 1, 2, 5, 7, 9, 10, 11, 12, 32, 33},
    {0, 1, 2, 5, 7, 9, 10, 20, 21, 22, 32, 33},
    {0, 1, 2, 5, 7, 9, 10, 32, 33},
    {0, 1, 2, 5, 7},
    {0, 1, 2, 3, 5, 7, 23, 24, 25, 31},
    {0, 1, 2, 3, 5, 7, 23, 25},
    {0, 1, 2, 3, 5, 7, 23, 24, 25},
    {0, 1, 2, 5, 7},
    {0, 1, 2, 3, 5, 7},
    {0, 1, 2, 3, 5, 7},
    {0, 1, 2, 3, 5, 7, 13},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 19},
    {0, 1, 2, 3, 5, 7, 8, 9, 10},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 19},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 15, 16, 17, 18},
    {0, 1, 2, 3, 5, 7, 23, 24, 25, 31},
    {0, 1, 2, 5, 7, 8, 9, 10, 11, 12},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 19},
    {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 15, 16, 17, 18},
}};

// The weapon sliders whose readouts append the first or the second imported unit text.
constexpr std::array<std::uint16_t, 11> kFirstUnitInputs = {5036, 5046, 5051, 5066, 5081, 5101,
                                                            5106, 5111, 5116, 5131, 5141};
// Shares no id with the first list, so the order in which the two are searched does not matter.
constexpr std::array<std::uint16_t, 3> kSecondUnitInputs = {5086, 5121, 5171};

std::array<OptionControlRow, formats::kOptionWordCount> build_option_control_table() {
  std::array<OptionControlRow, formats::kOptionWordCount> rows{};
  const auto ranges = formats::option_word_range_table();
  for (std::size_t w = 0; w < rows.size(); ++w) {
    const formats::OptionWordRange& range = ranges[w];
    OptionControlType type = OptionControlType::Slider;
    // Tested before the range, so a word with named values stays a choice whatever its limits are.
    // Of the rest, a range of exactly 0 to 1 becomes a toggle and anything else a slider.
    if (w == kFrictionWord || w == kTumbetSelectionWord)
      type = OptionControlType::Choice;
    else if (range.minimum == 0 && range.maximum == 1)
      type = OptionControlType::Toggle;
    // Rows are stored at their word's index, which lets option_control_views use a word directly
    // as a subscript.
    rows[w] = OptionControlRow{range.word,   formats::option_word_label(w), type, range.minimum, range.maximum,
                               range.control, option_caption_id(w)};
  }
  return rows;
}

// Word `word` of a checked image (131 or 135 bytes after the signature) that holds it.
std::optional<std::int32_t> present_word(base::Bytes image, std::uint64_t word) {
  // An image that fails the check and a valid one that lacks the word both end in nullopt, so
  // callers cannot tell them apart.
  if (!formats::check_option_scheme_bytes(image)) return std::nullopt;
  return formats::option_word_held(image, static_cast<std::size_t>(word));
}

}  // namespace

std::span<const OptionControlRow> option_control_table() {
  // Built on the first call and kept for the rest of the program, so the returned span stays
  // valid.
  static const std::array<OptionControlRow, formats::kOptionWordCount> table = build_option_control_table();
  return table;
}

std::string option_choice_text(std::uint32_t word, std::int32_t value) {
  // Looks only at the names, not at the row's range.
  if (const auto name = option_value_name(word, value)) return std::string(*name);
  return fmt::format("{} (custom)", value);
}

std::string option_readout_text(std::uint16_t control, std::int32_t value, const FrontendStringTables& tables) {
  // Has to come before the unit lookup: this control is in kOptionUnits too, and -1 would
  // otherwise be printed as a number with the plural unit. Without string 158 the text is "-1".
  if (control == kMineDelayControl && value == -1)
    return frontend_text(tables, kMineDelayOffString).value_or(std::string("-1"));
  const auto unit = std::ranges::find(kOptionUnits, control, &OptionUnit::control);
  if (unit != kOptionUnits.end() && unit->percent) return fmt::format("{} %", value);
  if (unit != kOptionUnits.end() && unit->singular != 0) {
    // Only the value 1 takes the singular. For control 2206, 1 uses string 192, while 0 and 5 use
    // 188. A missing string drops through to the bare number below.
    if (auto text = frontend_text(tables, value == 1 ? unit->singular : unit->plural))
      return fmt::format("{} {}", value, *text);
  }
  return fmt::format("{}", value);
}

std::vector<OptionControlView> option_control_views(base::Bytes image, const FrontendStringTables& tables,
                                                    std::span<const std::uint64_t> words) {
  std::vector<OptionControlView> views;
  const auto table = option_control_table();
  for (const std::uint64_t w : words) {
    // Unknown words are skipped, so the result can be shorter than `words`; the order is kept, and
    // a word given twice yields two views.
    if (w >= table.size()) continue;
    const OptionControlRow& row = table[w];
    // Starts out unavailable with value 0, so a word the image does not hold can be returned as it
    // is, with its caption only.
    OptionControlView view{row.word, option_caption(w, tables), 0, {}, OptionUnavailable{}};
    if (view.caption.empty()) view.caption = std::string(w == 31 ? kOilDrumsCaption : row.default_caption);
    const std::optional<std::int32_t> present = present_word(image, w);
    if (!present) {
      views.push_back(std::move(view));
      continue;
    }
    const std::int32_t value = *present;
    view.value = value;
    switch (row.type) {
      case OptionControlType::Choice: {
        OptionChoice choice;
        // Values without a name are left out of the options. The current value may therefore match
        // no option, and its text then says "(custom)".
        for (std::int32_t v = row.minimum; v <= row.maximum; ++v)
          if (const auto name = option_value_name(w, v)) choice.options.emplace_back(v, std::string(*name));
        view.value_text = option_choice_text(row.word, value);
        view.kind = std::move(choice);
        break;
      }
      case OptionControlType::Slider:
        // A stored value outside the range is shown as a plain number without a unit. The special
        // text for -1 thus appears only where the range includes -1.
        view.value_text = value < row.minimum || value > row.maximum ? fmt::format("{}", value)
                                                                      : option_readout_text(row.control, value, tables);
        // The limits come from the row and are not widened to take in the stored value.
        view.kind = OptionSlider{row.minimum, row.maximum};
        break;
      case OptionControlType::Toggle:
        // The cast turns negative values into large ones, so one comparison admits just 0 and 1:
        // -1 becomes 4294967295 and is shown as a raw number. A proper toggle leaves value_text
        // empty.
        if (static_cast<std::uint32_t>(value) <= 1) {
          view.kind = OptionToggle{};
        } else {
          view.value_text = fmt::format("{}", value);
          view.kind = OptionRawToggle{};
        }
        break;
    }
    views.push_back(std::move(view));
  }
  return views;
}

std::optional<WeaponField> weapon_field(std::uint8_t word) {
  const formats::WeaponInput* input = formats::weapon_input_for_word(word);
  // A word without an entry in the input table has no control to describe.
  if (input == nullptr) return std::nullopt;
  std::string_view caption = formats::weapon_word_label(word);
  if (caption.empty()) caption = kUnidentifiedControl;
  // A slider carries a second id one above its input id, so input 5036 gives 5037; a field that is
  // no slider has none.
  return WeaponField{word,
                     input->slider,
                     input->minimum,
                     input->maximum,
                     input->control,
                     input->input,
                     input->slider ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(input->input + 1))
                                   : std::nullopt,
                     caption};
}

std::vector<std::uint8_t> weapon_row_fields(std::uint8_t row, const frontend_menu::DialogTemplate* row_template) {
  std::vector<std::uint8_t> words;
  // A template takes precedence and `row` is then not looked at: a field is shown if the template
  // has a rectangle for its control. Without a template, a row beyond the built-in lists gives an
  // empty result.
  if (row_template != nullptr) {
    for (const formats::WeaponInput& input : formats::weapon_input_table())
      if (row_template->control_rects.contains(input.control)) words.push_back(input.word);
  } else if (row < kBuiltinWeaponFields.size()) {
    words.assign(kBuiltinWeaponFields[row].begin(), kBuiltinWeaponFields[row].end());
  }
  // The input table is not relied on to be in word order, so both sources end up ascending.
  std::ranges::sort(words);
  return words;
}

std::string weapon_readout_text(std::uint16_t input, std::int32_t value, const FrontendStringTables& tables,
                                const std::optional<ImportedUnitTexts>& unit_texts) {
  auto text = [&](std::uint16_t id) { return frontend_text(tables, id); };
  // At certain values a string replaces the number altogether. If it is missing, the code goes on
  // to the later rules; inputs 5001 and 5011 are in neither unit list, so they end as the bare
  // number.
  if (input == 5001 && value == 10) {
    if (auto alone = text(4950)) return *alone;
  }
  if (input == 5011 && value == 0) {
    if (auto alone = text(99)) return *alone;
  }
  // Input 5011 has such a text at both 0 and 10; the values between are plain numbers.
  if (input == 5011 && value == 10) {
    if (auto alone = text(4951)) return *alone;
  }
  if (input == 5041) {
    // The value 1 takes string 194 and every other value 190.
    if (auto unit = text(value == 1 ? 194 : 190)) return fmt::format("{} {}", value, *unit);
  }
  if (input == 5056 || input == 5061 || input == 5151 || input == 5156) {
    // These values are shown in thousandths, so the singular belongs to exactly 1000, which reads
    // "1.000" and the unit; 1500 reads "1.500" with the plural.
    if (auto unit = text(value == 1000 ? 192 : 188)) {
      const std::int64_t whole = std::int64_t{value};
      // Widened to 64 bits first, because the smallest 32-bit number has no positive counterpart
      // in 32 bits. The sign is printed separately: -500 / 1000 is 0, which would lose it, whereas
      // this gives "-0.500".
      const std::int64_t magnitude = whole < 0 ? -whole : whole;
      return fmt::format("{}{}.{:03} {}", whole < 0 ? "-" : "", magnitude / 1000, magnitude % 1000, *unit);
    }
  }
  // Without imported texts, the inputs of both lists show just the number.
  if (!unit_texts) return fmt::format("{}", value);
  if (std::ranges::find(kFirstUnitInputs, input) != kFirstUnitInputs.end())
    return fmt::format("{} {}", value, unit_texts->first);
  if (std::ranges::find(kSecondUnitInputs, input) != kSecondUnitInputs.end())
    return fmt::format("{} {}", value, unit_texts->second);
  return fmt::format("{}", value);
}

}  // namespace zk::scheme_editor
