// The raw option word editor's rows over the option working copy.
#include "zk/scheme_editor_modern/raw_option_word_editor.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "page_controls.h"
#include "zk/base/bytes.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/option_words.h"
#include "zk/scheme_editor/option_choice.h"
#include "zk/scheme_editor/option_word_entry.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::scheme_editor_modern {

namespace {

// Word i is shown only in a complete image of one of the two profiles that holds it.
[[nodiscard]] std::optional<std::int32_t> present_word(const std::vector<std::uint8_t>& image,
                                                       std::size_t word) {
  // The whole image is checked before the word is read, so one failed check makes all rows read as
  // absent, not just the row at fault. In a valid 131-byte image only word 31 has no value.
  if (!formats::check_option_scheme_bytes(image)) return std::nullopt;
  return formats::option_word_held(image, word);
}

}  // namespace

// Draws the two buttons first and then one row per word. Each row reads the working copy afresh,
// so a replacement by a button, or an edit stored by an earlier row, already shows in the rows
// drawn after it in the same frame.
void raw_option_word_editor(SchemePageDesk& desk, ui::Ui& ui) {
  scheme_editor_storage::SchemeStorageDesk& storage = desk.storage;
  if (!storage.documents.options) return;
  scheme_editor::SchemeDocument& document = *storage.documents.options;
  scheme_editor_storage::SchemeFocusMemory& focus = storage.state.focus_memory;
  const bool idle = scheme_page_idle(desk);

  // Clicks are only noted while the button row is drawn and acted on once it is closed, so that
  // both are known before one is chosen.
  bool defaults = false;
  bool migrate = false;
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), "option-word-buttons");
    builder.layout = 0;
    ui::Ui row = ui::ui_new_child(ui, builder);
    defaults = tracked_button(row, "Frontend defaults preset", idle, focus).clicked;
    migrate = tracked_button(row, "Migrate legacy options to frontend profile", idle, focus).clicked;
    close_child(ui, row);
  }
  // The migration wins when both were clicked in one frame.
  if (migrate) {
    report_refusal(storage.status, scheme_editor::extend_option_draft(document));
  } else if (defaults) {
    report_refusal(storage.status, scheme_editor::reset_option_draft(document));
  }

  const auto ranges = formats::option_word_range_table();
  const auto controls = scheme_editor::option_control_table();
  // Row ids hang on the word index, not on captions or values, so an entry keeps its id from frame
  // to frame; a half-typed number is remembered under that id.
  const ui::WidgetId rows_id = ui::widget_id_with_key(ui.id(), "option-word");
  // The index is the word number in both tables, so each must stay in word order and cover every
  // word.
  for (std::size_t word = 0; word < formats::kOptionWordCount; ++word) {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_index(rows_id, word);
    builder.layout = 0;
    ui::Ui row = ui::ui_new_child(ui, builder);
    const ui::Response label = ui::ui_label(row, std::string(controls[word].default_caption));
    const std::optional<std::int32_t> value = present_word(document.working, word);
    if (!value) {
      (void)ui::ui_label(row, std::string(kOptionWordAbsent));
      close_child(ui, row);
      continue;
    }
    // The entry writes into this local copy; the working copy changes only through
    // `apply_option_word_edits` below.
    std::int32_t typed = *value;
    // Only the entry is disabled while a data job runs; the row is enabled again before the
    // value's name is drawn.
    row.set_enabled(idle);
    const ui::Response entry = ui::numeric_entry(
        row,
        ui::NumericEntry<std::int32_t>{
            .value = &typed,
            .label = fmt::format("OPT word {} / control {:#x}; verified input {}..={}. Unedited raw values "
                                 "stay exact; units/effects are only those recovered in OPTION_PROJECTION.",
                                 word, ranges[word].control, ranges[word].minimum, ranges[word].maximum)});
    row.set_enabled(true);
    const bool applied = scheme_navigation::track_control_focus(entry, focus);
    centre_span_when_focused(row, label.rect, entry.rect, entry.gained_focus || applied);
    // The name belongs to the stored value read above, so after an edit it follows in the next
    // frame.
    if (const std::optional<std::string_view> name = scheme_editor::option_value_name(word, *value))
      (void)ui::ui_label(row, std::string(*name));
    // A number still being typed towards the word's range waits for more digits.
    if (const std::optional<scheme_editor::OptionWordEdit> edit =
            scheme_editor::option_entry_edit(row.context(), entry, word, *value, typed)) {
      const auto stored = scheme_editor::apply_option_word_edits(document, std::span(&*edit, 1));
      // A stored edit clears this word's old refusal, and the report below then writes nothing. A
      // refused edit skips the clearing and shows its own sentence.
      if (stored) scheme_editor::clear_option_range_refusal(storage.status, word);
      report_refusal(storage.status, stored);
    }
    close_child(ui, row);
  }
}

}  // namespace zk::scheme_editor_modern
