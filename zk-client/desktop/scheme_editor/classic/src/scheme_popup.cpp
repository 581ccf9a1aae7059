// The saved and supplied schemes drop-down: its rows and what a chosen row does.
#include "zk/scheme_frontend/scheme_popup.h"

#include <utility>

#include "zk/scheme_editor/weapon_editor.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scheme_frontend {

// Draws the drop-down of saved and supplied schemes and, as a separate step, carries out the
// choice made in it. The first function changes no scheme data: it returns a saved row as an index
// and a supplied row as its path. apply_scheme_popup_choice must then get the same saved list, or
// the index names another scheme. A saved scheme is loaded at once from its bytes, while a
// supplied one starts a data job whose result comes later.
SchemePopupChoice saved_and_supplied_schemes_popup(ui::Ui& ui, const ui::Rect& rect, const SchemePopupRows& rows) {
  SchemePopupChoice choice;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "saved-and-supplied-schemes-area");
  builder.max_rect = rect;
  ui::Ui region = ui::ui_new_child(ui, builder);
  // Makes the closed drop-down as tall as the rectangle it was given.
  ui::ui_style_mut(region).interact_size.y = rect.height();
  ui::ChoicePopup popup{ui::widget_id_from_key(kSchemePopupKey),
                        ui::widget_text_from_string(rows.preset_name.value_or(std::string(kCustomScheme))),
                        rect.width()};
  choice.anchor = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    for (std::size_t i = 0; i < rows.saved.size(); ++i) {
      // Rows are matched by name, and with no preset name none is marked.
      const bool selected = rows.preset_name && *rows.preset_name == rows.saved[i].name;
      if (ui::popup_row(list, selected, rows.saved[i].name).clicked) choice.saved = i;
    }
    if (!rows.saved.empty() && !rows.supplied.empty()) (void)ui::ui_separator(list);
    for (const std::string& path : rows.supplied) {
      // Supplied rows are greyed while there are unapplied edits, and saved rows are not. The
      // list's state is put back after each row, so the change does not reach what is drawn next.
      const bool before = list.enabled();
      list.set_enabled(before && !rows.unapplied_edits);
      // A plain button: the list stays open while the file loads.
      const ui::Response button = ui::ui_button(list, ui::ButtonParams{.text = ui::widget_text_from_string(path)});
      list.set_enabled(before);
      if (button.clicked && !rows.unapplied_edits) choice.supplied = path;
    }
    if (rows.saved.empty() && rows.supplied.empty()) (void)ui::ui_label(list, std::string(kNoSavedSchemes));
  }).anchor;
  return choice;
}

void apply_scheme_popup_choice(scheme_editor_storage::SchemeStorageDesk& desk, const SchemePopupServices& services,
                               SchemeKind kind, std::span<const SchemeRecord> saved, const SchemePopupChoice& choice) {
  const bool weapons = kind == SchemeKind::Weapons;
  // Only weapon choices make a sound, and only if the caller gave a callback for it.
  auto cue = [&] {
    if (weapons && services.request_frontend_sound) services.request_frontend_sound(kWeaponChoiceCue);
  };
  // The bounds check guards against an index from a list longer than the one passed here.
  if (choice.saved && *choice.saved < saved.size()) {
    cue();
    const SchemeRecord& record = saved[*choice.saved];
    // The selection is recorded only after the bytes have loaded. A refused scheme shows its error
    // and leaves the earlier selection in place.
    if (auto loaded = scheme_editor::load_weapon_scheme_into_editor(desk.documents, kind, record.payload); !loaded) {
      desk.status.show(loaded.error().message());
    } else {
      desk.state.user_scheme_selection = record;
      desk.status.show(std::string(kSchemeSelected));
    }
  }
  if (choice.supplied) {
    // Without game data the choice changes nothing, not even the file name.
    if (services.game_data == nullptr) return;
    cue();
    // A reference into the state, so the assignment stores the name there. It is stored before the
    // job starts and stays even if the start is refused.
    std::string& file_name = weapons ? desk.state.weapon_file_name : desk.state.option_file_name;
    file_name = *choice.supplied;
    if (services.setup_fingerprint) desk.setup_fingerprint = services.setup_fingerprint();
    // The job records the setup's fingerprint as it starts, so that a changed setup cancels it.
    auto started = weapons ? scheme_editor_storage::start_supplied_weapon_load(desk, services.game_data, file_name)
                           : scheme_editor_storage::start_supplied_option_load(desk, services.game_data, file_name);
    // Success here means that the job has started, not that the scheme has arrived, hence the
    // loading text.
    desk.status.show(started ? std::string(kLoadingSuppliedScheme) : std::move(started).error());
  }
}

}  // namespace zk::scheme_frontend
