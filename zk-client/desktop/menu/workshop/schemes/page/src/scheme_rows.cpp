// The value rows of the scheme card: the option words of the seven groups and the fields of a
// weapon slot, read from the scheme editor's documents.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/option_words.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/scheme_editor/option_choice.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_page/scheme_page.h"

namespace zk::scheme_page {
namespace {

using workshop_controls::SchemeRowKind;
using workshop_controls::SchemeValueRow;

// The front-end strings of the earlier game's own weapon scheme name and of its refusal.
constexpr std::uint16_t kReservedNameRefusalString = 157;

// The choices of a named option word in stepping order.
std::vector<workshop_controls::SchemeChoice> named_choices(std::uint8_t word, std::int32_t min,
                                                           std::int32_t max) {
  // Values without a name are skipped, so the list can have gaps: with names for 0 and 2 only, a
  // range of 0 to 2 gives two choices. A choice must be matched by its stored value, not by its
  // position.
  std::vector<workshop_controls::SchemeChoice> choices;
  for (std::int32_t v = min; v <= max; ++v) {
    if (const auto name = scheme_editor::option_value_name(word, v))
      choices.push_back({v, std::string(*name)});
  }
  return choices;
}

}  // namespace

// Each group holds a fallback title, the id of its front-end string and its option words. The
// words 0 to 31 each appear in exactly one group, and a word added to two would be editable from
// two rows. The table is built on the first call and shared by reference afterwards.
const std::vector<OptionGroup>& option_groups() {
  static const std::vector<OptionGroup> kGroups{
      {"Weapons menu", 2086, {22, 27, 26, 23, 24, 25}},
      {"Timing", 2244, {0, 14, 1, 2, 3, 21}},
      {"Land mines", 2043, {4, 5, 6, 31}},
      {"General options", 2069, {19, 18, 17, 20, 29, 13, 12, 28}},
      {"Sudden death", 2058, {30, 16, 15}},
      {"Action replays", 2061, {11, 9, 10}},
      {"Environment", 2051, {7, 8}},
  };
  return kGroups;
}

std::string option_group_title(const OptionGroup& group, const frontend_menu::FrontendStringTables& tables) {
  // The string table wins; the built-in title is used only when the lookup yields nothing.
  if (auto text = scheme_editor::frontend_text(tables, group.string_id)) return *std::move(text);
  return std::string(group.title);
}

std::optional<std::string> frontend_reserved_scheme_name(const frontend_menu::FrontendStringTables& tables) {
  return scheme_editor::reserved_weapon_scheme_name(tables);
}

std::optional<std::string> frontend_reserved_name_refusal(const frontend_menu::FrontendStringTables& tables) {
  return scheme_editor::frontend_text(tables, kReservedNameRefusalString);
}

// Builds one row per listed word, in the order given, so the order inside a group is the order of
// its rows. The image supplies the values and the range table decides how each is presented.
std::vector<SchemeValueRow> option_scheme_rows(const std::vector<std::uint8_t>& words,
                                               const std::vector<std::uint8_t>& image,
                                               const frontend_menu::FrontendStringTables& tables) {
  const auto ranges = formats::option_word_range_table();
  std::vector<SchemeValueRow> rows;
  rows.reserve(words.size());
  for (const std::uint8_t word : words) {
    // This check guards the index into the range table below. A word past the end gives no row at
    // all, so the result can be shorter than the input.
    if (word >= formats::kOptionWordCount) continue;
    const formats::OptionWordRange& range = ranges[word];
    SchemeValueRow row;
    row.label = scheme_editor::option_caption(word, tables);
    row.control_id = word;
    // A word the image does not hold (word 31 of a short scheme) is shown as absent.
    const std::optional<std::int32_t> value = formats::option_word_held(base::Bytes(image), word);
    // An absent row keeps its label and control id but gets no value or range.
    if (!value) {
      row.kind = SchemeRowKind::Absent;
      row.value_text = std::string(workshop_controls::kAbsentValueText);
      rows.push_back(std::move(row));
      continue;
    }
    row.value = *value;
    // These two words are tested before the ranges, so they stay choices whatever their limits
    // are.
    if (word == scheme_editor::kFrictionWord || word == scheme_editor::kTumbetSelectionWord) {
      row.kind = SchemeRowKind::Choice;
      row.choices = named_choices(word, range.minimum, range.maximum);
      const auto name = scheme_editor::option_value_name(word, *value);
      // A held value with no name still has to be shown: an unnamed 7 reads "7 (custom)".
      row.value_text = name ? std::string(*name) : fmt::format("{} (custom)", *value);
    } else if (range.minimum == 0 && range.maximum == 1) {
      // A switch can show only 0 or 1. If the image holds 5 in such a word, the row becomes text
      // reading "5", so the stored value stays visible.
      row.kind = (*value == 0 || *value == 1) ? SchemeRowKind::Toggle : SchemeRowKind::Text;
      if (row.kind == SchemeRowKind::Text) row.value_text = fmt::format("{}", *value);
    } else {
      // The value is not clamped here, so it can lie outside min and max when the image holds such
      // a number.
      row.kind = SchemeRowKind::Number;
      row.min = range.minimum;
      row.max = range.maximum;
      row.value_text = fmt::format("{}", *value);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string weapon_slot_name(const frontend_menu::FrontendStringTables& tables, std::size_t slot) {
  // A slot past the end is treated as the last one.
  slot = std::min(slot, kWeaponSlots - 1);
  // String ids run in step with the slots from 4900, so slot 3 reads string 4903.
  if (auto text = scheme_editor::frontend_text(tables, static_cast<std::uint16_t>(4900 + slot)))
    return *std::move(text);
  return std::string(formats::game_weapon_name_for_frontend_slot(slot));
}

// Without templates the list covers the whole weapon input table; with them it is limited to the
// controls of this slot's dialog.
std::vector<std::size_t> weapon_field_list(std::size_t slot,
                                           const frontend_menu::DialogTemplates* templates) {
  std::vector<std::size_t> words;
  slot = std::min(slot, kWeaponSlots - 1);
  if (templates == nullptr) {
    for (const formats::WeaponInput& input : formats::weapon_input_table()) words.push_back(input.word);
  } else {
    for (const formats::WeaponInput& input : scheme_editor::weapon_dialog_controls(*templates, slot))
      words.push_back(input.word);
  }
  // Sorting comes first because std::unique removes only neighbouring duplicates: 7, 3, 7 becomes
  // 3, 7.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

std::vector<SchemeValueRow> weapon_scheme_rows(SchemePageDesktop& desktop, std::size_t slot) {
  const scheme_editor::SchemeEditorDocuments& documents = desktop.documents();
  std::vector<SchemeValueRow> rows;
  // With no weapon document loaded the card gets an empty list.
  if (!documents.weapons) return rows;
  slot = std::min(slot, kWeaponSlots - 1);
  const frontend_menu::DialogTemplates* templates = desktop.weapon_page_templates();
  const std::vector<std::size_t> words = weapon_field_list(slot, templates);
  // The label and value text are moved out of each field, so they must not be read from it later
  // in the loop.
  for (scheme_editor::WeaponFieldRow& field : scheme_editor::weapon_field_rows(
           *documents.weapons, slot, words, desktop.string_tables(), templates)) {
    SchemeValueRow row;
    row.label = std::move(field.label);
    row.value = field.value;
    row.control_id = field.input;
    row.value_text = std::move(field.value_text);
    const formats::WeaponInput* input = formats::find_weapon_input(field.input);
    switch (field.presentation) {
      case scheme_editor::WeaponFieldRow::Presentation::Slider:
        row.kind = SchemeRowKind::Number;
        row.min = input != nullptr ? input->minimum : 0;
        // The upper limit is never below the lower one: limits of 5 and 3 give 5 to 5. A field
        // without a known input gets 0 to 0.
        row.max = input != nullptr ? std::max(input->minimum, input->maximum) : 0;
        break;
      case scheme_editor::WeaponFieldRow::Presentation::Checkbox:
        row.kind = SchemeRowKind::Toggle;
        break;
      case scheme_editor::WeaponFieldRow::Presentation::Raw:
        row.kind = SchemeRowKind::Text;
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace zk::scheme_page
