// The raw weapon word editor's selector and rows over the weapon working copy.
#include "zk/scheme_editor_modern/raw_weapon_word_editor.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "page_controls.h"
#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::scheme_editor_modern {

namespace {

// Draws one weapon row of the working copy as editable words: a row selector, the weapon's name,
// then a line for each word in the editor's order. A line reads its word afresh each time it is
// drawn, lets the entry change a local copy, and passes a changed value to the document functions,
// whose result goes to the status. Slider words take the checked input path as signed numbers; the
// rest are edited as raw 32-bit hexadecimal. The entries are disabled while the storage slot holds
// a job.
constexpr std::uint16_t kWord4Key = 0xFFFF;

}  // namespace

void raw_weapon_word_editor(SchemePageDesk& desk, ui::Ui& ui) {
  scheme_editor_storage::SchemeStorageDesk& storage = desk.storage;
  if (storage.documents.weapons == nullptr) return;
  formats::WeaponSchemeDocument& document = *storage.documents.weapons;
  scheme_editor_storage::SchemeFocusMemory& focus = storage.state.focus_memory;
  const bool idle = scheme_page_idle(desk);

  // The row selector writes the clamped row straight into the shared selection.
  {
    const ui::Response caption = ui::ui_label(ui, "Weapon row");
    std::uint64_t& selected = storage.documents.selected_row;
    // The selection is shared state, so it is brought into range before the entry or any word read
    // uses it: of 38 rows the last is 37, and a stored 38 becomes 37.
    if (selected >= formats::kWeaponRowCount) selected = formats::kWeaponRowCount - 1;
    ui.set_enabled(idle);
    const ui::Response entry =
        ui::numeric_entry(ui, ui::NumericEntry<std::uint64_t>{
                                  .value = &selected,
                                  .label = "Weapon row",
                                  .range = ui::NumericRange<std::uint64_t>{0, formats::kWeaponRowCount - 1}});
    ui.set_enabled(true);
    (void)ui::set_widget_labelled_by(entry, caption.id);
    const bool applied = scheme_navigation::track_control_focus(entry, focus);
    centre_span_when_focused(ui, caption.rect, entry.rect, entry.gained_focus || applied);
  }
  // Read after the entry, so a row typed in this frame already decides the name and words drawn
  // below.
  const std::uint64_t row = storage.documents.selected_row;
  (void)ui::ui_label(ui, std::string(formats::game_weapon_name_for_frontend_slot(row)));

  for (const std::uint8_t word : scheme_editor::weapon_editor_word_order()) {
    const std::optional<scheme_editor::WeaponField> field = scheme_editor::weapon_field(word);
    ui::UiBuilder builder;
    // The key is the field's input number, or 0xFFFF for the word without a field. It leaves out
    // the selected row, so a line keeps its identity when the row changes.
    builder.id =
        ui::widget_id_with_key(ui::widget_id_with_index(ui.id(), field ? field->input : kWord4Key), "row");
    builder.layout = 0;
    ui::Ui line = ui::ui_new_child(ui, builder);
    const std::string label_text = !field          ? std::string(kUnclassifiedWord4)
                                   : field->slider ? std::string(field->default_caption)
                                                   : fmt::format("Unknown checkbox word{} (raw bits)", word);
    const ui::Response label = ui::ui_label(line, label_text);
    const std::int32_t value = formats::weapon_word(document.working, row, word);
    line.set_enabled(idle);
    ui::Response entry;
    std::optional<std::expected<void, base::TextError>> outcome;
    if (field && field->slider) {
      // The entry writes to a copy, so a refused number never reaches the document. No range is
      // given to the entry, which lets an imported out-of-range word show as it is; the check
      // comes with the edit call.
      std::int32_t typed = value;
      entry = ui::numeric_entry(
          line,
          ui::NumericEntry<std::int32_t>{
              .value = &typed,
              .label = fmt::format("WEP word{} input{}; verified {}..={}. Imported out-of-range words stay "
                                   "exact until deliberately edited.",
                                   word, field->input, field->minimum, field->maximum)});
      if (entry.changed && typed != value)
        outcome = formats::set_weapon_editor_input(document, row, field->input, typed);
    } else {
      // Unsigned, so a negative word shows its bits: -1 reads FFFFFFFF. The cast back below
      // restores the same 32 bits.
      std::uint32_t typed = static_cast<std::uint32_t>(value);
      entry = ui::numeric_entry(
          line,
          ui::NumericEntry<std::uint32_t>{
              .value = &typed,
              .label =
                  "Explicit raw32-bit edit. No checkbox conversion, alias or gameplay meaning is inferred.",
              .hex = ui::HexFormat{8, true}});
      if (entry.changed && typed != static_cast<std::uint32_t>(value)) {
        // Addressed by word index, since a word without a field has no input number to go by.
        const formats::WeaponWordEdit edit{row, word, static_cast<std::int32_t>(typed)};
        outcome = formats::apply_weapon_word_edits(document, std::span(&edit, 1));
      }
    }
    line.set_enabled(true);
    const bool applied = scheme_navigation::track_control_focus(entry, focus);
    centre_span_when_focused(line, label.rect, entry.rect, entry.gained_focus || applied);
    // Empty unless this frame made an edit, so an idle line leaves the status alone.
    if (outcome) report_refusal(storage.status, *outcome);
    close_child(ui, line);
  }
}

}  // namespace zk::scheme_editor_modern
