// The terrain screens' three drop-downs over the generic drop-down.
#include "zk/terrain_editor/terrain_choice_popups.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "zk/data_source/data_job.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/hints/accessible_text.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::terrain_editor {

namespace {

// Each key is turned into the widget id of its drop-down, so the three must stay different from
// one another.
constexpr std::string_view kLandscapeKindKey = "drawing-landscape-kind";
constexpr std::string_view kFamilyTypeKey = "terrain-family-type-choice";
constexpr std::string_view kSavedTerrainKey = "original-saved-terrain-choice";
constexpr ui::Color32 kFocusCueColour = ui::Color32::rgba(0, 0, 0, 255);

// One row of a drop-down over a one-byte value: chosen, it writes the value when that changes it.
void value_row(ui::Ui& list, std::uint8_t& edited, std::uint8_t value, bool selected,
               std::string_view label) {
  const ui::Response row = ui::popup_row(list, selected, label);
  if (row.clicked && edited != value) edited = value;
}

// The frame every popup shares: the region's flag narrowed to `usable` for the control, the
// drop-down at the anchor's width, its description, an optional help text and the focus cue.
template <class Rows, class Value>
void popup_frame(ui::Ui& ui, const ui::Rect& anchor, std::string_view key, bool usable,
                 std::string current_text, std::string_view label, Rows&& rows, Value&& value_text,
                 const std::optional<std::string>& help = std::nullopt) {
  // The flag is saved here and put back at the end, so that later widgets in the region are not
  // disabled along with this control. Joining it with `usable` means that a disabled region cannot
  // be switched on again by a popup.
  const bool before = ui.enabled();
  ui.set_enabled(before && usable);
  ui::ChoicePopup popup{ui::widget_id_from_key(key), ui::widget_text_from_str(current_text), anchor.width()};
  // The rows run inside this call and may change the edited value. `current_text` was built before
  // it, while `value_text` is called after it, so the accessible value can already be the new
  // choice while the closed control still shows the old one.
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), std::forward<Rows>(rows));
  const ui::Response& control = response.anchor;
  ui::describe_widget_node(
      ui.context(), control.id, control.rect,
      frontend_controls::control_info_enabled(std::string(label), control.interactive, value_text()));
  if (help) hints::accessible_text_node(ui, control, help);
  frontend_controls::paint_focus_cue(ui, control, kFocusCueColour, true);
  ui.set_enabled(before);
}

// A slot that holds a job counts as busy, which disables the drop-downs that edit terrain values.
[[nodiscard]] bool data_operation_idle(const data_source::DataJobSlot& slot) {
  return slot.empty();
}

}  // namespace

// `cavern` is the value being edited, while `shown_kind` only decides the text on show, by its
// lowest bit. A choice made in this frame therefore appears once the caller passes the new kind.
void drawing_landscape_kind_popup(ui::Ui& ui, const ui::Rect& anchor,
                                  const frontend_menu::FrontendStringTables& texts, std::uint8_t& cavern,
                                  const data_source::DataJobSlot& slot, std::uint8_t shown_kind) {
  // The built-in texts at 1 and 2 stand in when the string tables have no entry for open or
  // cavern.
  const std::string open = terrain_editor::frontend_text_or(texts, kOpenTerrainText, kFamilyTypeTexts[1]);
  const std::string cave = terrain_editor::frontend_text_or(texts, kCavernTerrainText, kFamilyTypeTexts[2]);
  // Both the closed control and its value follow the kind shown before this frame's choice.
  const std::string shown = (shown_kind & 1U) != 0 ? cave : open;
  std::optional<std::string> help = hints::original_string(texts, kLandscapeKindHelpText);
  // An empty help string is treated as none, so that no blank accessible text is added to the
  // control.
  if (help && help->empty()) help.reset();
  popup_frame(
      ui, anchor, kLandscapeKindKey, data_operation_idle(slot), shown, "Drawing landscape type",
      [&](ui::Ui& list) {
        // A cavern value other than zero selects the second row. Clicking that row while the value
        // is 2 stores 1, because `value_row` compares the exact values.
        value_row(list, cavern, 0, cavern == 0, open);
        value_row(list, cavern, 1, cavern != 0, cave);
      },
      [&] { return shown; }, help);
}

// The row number is the stored value, so the order of `kFamilyTypeTexts` must match the family
// types. An unknown value such as 7 shows the text at 1, as `family_type_text` decides, but
// selects no row.
void terrain_family_type_popup(ui::Ui& ui, const ui::Rect& anchor, const data_source::DataJobSlot& slot,
                               std::uint8_t family_ready, std::uint8_t& family_type) {
  popup_frame(
      ui, anchor, kFamilyTypeKey, data_operation_idle(slot) && family_ready != 0,
      std::string(family_type_text(family_type)), "Landscape type",
      [&](ui::Ui& list) {
        for (std::uint8_t value = 0; value < kFamilyTypeTexts.size(); ++value)
          value_row(list, family_type, value, family_type == value, kFamilyTypeTexts[value]);
      },
      [&] { return std::string(family_type_text(family_type)); });
}

// `current` may name a terrain that is not in `names`: its text is still shown, with no row
// selected. An absent choice shows as empty text, and the control is disabled when there are no
// names or `ready` is not exactly 1.
void saved_terrain_choice_popup(ui::Ui& ui, const ui::Rect& anchor, std::uint8_t ready,
                                const std::vector<std::string>& names, std::optional<std::string>& current) {
  popup_frame(
      ui, anchor, kSavedTerrainKey, ready == 1 && !names.empty(), current.value_or(std::string()),
      "Current saved terrain",
      [&](ui::Ui& list) {
        for (const std::string& name : names) {
          const bool selected = current.has_value() && *current == name;
          const ui::Response row = ui::popup_row(list, selected, name);
          // The name is copied, so the choice outlives a later change to the list. Clicking the
          // selected row leaves it untouched.
          if (row.clicked && !selected) current = name;
        }
      },
      [&] { return current.value_or(std::string()); });
}

}  // namespace zk::terrain_editor
