// The scheme editor's loads for both kinds and the display texts of weapon settings.
#include "zk/scheme_editor/weapon_editor.h"

#include "zk/scheme_editor/scheme_controls.h"

#include <fmt/format.h>

#include <array>

#include "zk/base/try.h"
#include "zk/scheme_library/scheme_library.h"

namespace zk::scheme_editor {
namespace {

using base::TextError;
using frontend_menu::DialogTemplate;
using frontend_menu::DialogTemplates;
using frontend_menu::FrontendStringTables;
using frontend_menu::OriginalStringTable;

// The document is assigned only after opening succeeded, so refused bytes leave the editor as it
// was.
std::expected<void, TextError> open_into(SchemeEditorDocuments& editor, SchemeKind kind, base::Bytes bytes) {
  if (kind == SchemeKind::Options) {
    editor.options = ZK_TRY(open_option_scheme_document(bytes));
    return {};
  }
  editor.weapons = ZK_TRY_WITH(formats::open_weapon_scheme_document(bytes),
                               [](const formats::WeaponSchemeError& e) { return TextError(e.message()); });
  return {};
}

// The label of a field without the earlier game's text for its control: the word's built-in label,
// and for the two switches, which have none and would both read the same, that caption with their
// word.
std::string builtin_field_label(std::size_t word) {
  const std::string_view label = formats::weapon_word_label(word);
  if (!label.empty()) return std::string(label);
  return fmt::format("{} (word {})", kUnidentifiedControl, word);
}

}  // namespace

// Serves both kinds despite its name, and only checks: no document is opened or changed.
std::expected<void, TextError> check_weapon_scheme_bytes(SchemeKind kind, base::Bytes bytes) {
  auto checked = scheme_library::check_scheme_payload(kind, bytes);
  if (!checked) return std::unexpected(TextError(std::move(checked).error()));
  return {};
}

// With an option document open, the bytes become an undoable draft under the rules of
// set_option_draft, and the original stays, so the load counts as an unapplied edit if it differs.
// Without a document of the kind, a new one is opened.
std::expected<void, TextError> load_weapon_scheme_into_editor(SchemeEditorDocuments& editor, SchemeKind kind,
                                                              base::Bytes bytes) {
  if (kind == SchemeKind::Options && editor.options) return set_option_draft(*editor.options, bytes);
  if (kind == SchemeKind::Weapons && editor.weapons)
    return formats::load_weapon_draft(*editor.weapons, bytes);
  return open_into(editor, kind, bytes);
}

// For an open option document this differs from the load above by skipping the completeness guard,
// so an incomplete image may replace a complete draft. Without a document, both do the same.
std::expected<void, TextError> replace_weapon_scheme_in_editor(SchemeEditorDocuments& editor, SchemeKind kind,
                                                               base::Bytes bytes) {
  if (kind == SchemeKind::Options && editor.options) return import_option_bytes(*editor.options, bytes);
  if (kind == SchemeKind::Weapons && editor.weapons)
    return formats::replace_weapon_draft(*editor.weapons, bytes);
  return open_into(editor, kind, bytes);
}

std::optional<std::string> reserved_weapon_scheme_name(const FrontendStringTables& tables) {
  return frontend_text(tables, kReservedWeaponSchemeNameString);
}

// One table is chosen for the whole lookup: a text that the imported table lacks is not sought in
// the base table. An empty imported text counts as missing, while an empty base text is returned
// as it is.
std::optional<std::string> frontend_text(const FrontendStringTables& tables, std::uint16_t id) {
  // Id 3500 is read from the base table even when an imported one is present.
  const bool imported = id != 3500 && tables.imported;
  const OriginalStringTable& table = imported ? *tables.imported : tables.base;
  const auto found = table.find(id);
  if (found == table.end()) return std::nullopt;
  // A language that leaves a text empty has none of its own for it.
  if (imported && found->second.empty()) return std::nullopt;
  return found->second;
}

std::span<const std::uint8_t, formats::kWeaponWordCount> weapon_editor_word_order() noexcept {
  // Derived once from the input table, whose sliders and check boxes are in word order, so that the
  // list cannot drift from the fields it shows; word 4 has no input and comes last.
  static const std::array<std::uint8_t, formats::kWeaponWordCount> order = [] {
    std::array<std::uint8_t, formats::kWeaponWordCount> words{};
    std::size_t n = 0;
    // Two passes put all sliders before all check boxes. A table of slider 0, check box 1, slider
    // 2 would give 0, 2, 1.
    for (const bool sliders : {true, false}) {
      for (const formats::WeaponInput& input : formats::weapon_input_table())
        if (input.slider == sliders) words[n++] = input.word;
    }
    // Relies on the input table having at most one entry fewer than there are words; a longer
    // table would write past the array.
    words[n] = kUnclassifiedWeaponWord;
    return words;
  }();
  // The array is static, so the returned span stays valid after the call.
  return order;
}

// Rows follow the order of the requested words, but words without an input are skipped, so a
// position in the result need not match the position in words. An unknown weapon row gives an
// empty list.
std::vector<WeaponFieldRow> weapon_field_rows(const formats::WeaponSchemeDocument& document, std::size_t row,
                                              std::span<const std::size_t> words,
                                              const FrontendStringTables& tables,
                                              const DialogTemplates* dialogs) {
  std::vector<WeaponFieldRow> rows;
  if (row >= formats::kWeaponRowCount) return rows;
  // Stays null both when no dialogs were supplied and when they lack this row's dialog; the check
  // box test below tells the two cases apart.
  const DialogTemplate* dialog = nullptr;
  if (dialogs != nullptr) {
    const auto found = dialogs->find(static_cast<std::uint16_t>(formats::kWeaponDialogBase + row));
    if (found != dialogs->end()) dialog = &found->second;
  }
  for (const std::size_t word : words) {
    const formats::WeaponInput* input = formats::weapon_input_for_word(word);
    if (input == nullptr) continue;
    WeaponFieldRow out;
    // The label is looked up by the control's id, whereas the readout and the check box test use
    // the input's id.
    out.label = frontend_text(tables, input->control).value_or(builtin_field_label(word));
    out.value = formats::weapon_word(document.working, row, word);
    out.input = input->input;
    if (input->slider) {
      out.presentation = WeaponFieldRow::Presentation::Slider;
      // The readout is built from the tables as well as the value, so it can change with the
      // language.
      out.value_text = weapon_readout_text(input->input, out.value, tables);
    } else if ((out.value == 0 || out.value == 1) &&
               (dialogs == nullptr ||
                (dialog != nullptr && dialog->contains(input->input, frontend_menu::kDialogCheckboxKind)))) {
      // A check box can show only 0 or 1, and supplied dialogs must also have a check box for the
      // input. Without dialogs the value alone decides. A switch holding 2 is shown raw as
      // 0x00000002, so the unusual value stays visible.
      out.presentation = WeaponFieldRow::Presentation::Checkbox;
    } else {
      out.presentation = WeaponFieldRow::Presentation::Raw;
      out.value_text = fmt::format("{:#010x}", static_cast<std::uint32_t>(out.value));
    }
    rows.push_back(std::move(out));
  }
  return rows;
}

// Keeps the input table's order and drops inputs whose control is absent from the row's dialog. If
// the dialog itself is missing, the whole table is returned, whereas weapon_field_rows then shows
// its switches raw.
std::vector<formats::WeaponInput> weapon_dialog_controls(const DialogTemplates& dialogs, std::size_t row) {
  const auto inputs = formats::weapon_input_table();
  const auto found = dialogs.find(static_cast<std::uint16_t>(formats::kWeaponDialogBase + row));
  if (found == dialogs.end()) return {inputs.begin(), inputs.end()};
  std::vector<formats::WeaponInput> out;
  for (const formats::WeaponInput& input : inputs)
    if (found->second.contains(input.control)) out.push_back(input);
  return out;
}

}  // namespace zk::scheme_editor
