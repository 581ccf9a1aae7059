// The user bank picker over the generic drop-down.
#include "zk/bank_frontend/user_bank_picker.h"

#include <algorithm>
#include <string>

#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/widget_id.h"

namespace zk::bank_frontend {
namespace {

// Control 1001's rectangle when the template lacks it, in dialog units.
constexpr dialog_geometry::DialogUnitsRect kPickerRect{64, 12, 117, 65};
// Taken off the template's width before the clamp in user_bank_picker, so a control 200 points
// wide yields a popup 191 wide when the region has room.
constexpr float kAnchorInset = 9.0F;

}  // namespace

// Reads two identities that may differ: desk.current decides the text on the closed control,
// desk.chosen decides the highlighted row and receives a click. Only desk.chosen is written here,
// so the caption changes once the caller moves desk.current.
void user_bank_picker(UserBankPickerDesk& desk, ui::Ui& region) {
  const std::vector<bank_library::SoundBank>& banks = desk.history.working_library.banks;
  const auto current = std::ranges::find_if(banks, [&](const bank_library::SoundBank& bank) {
    return desk.current && bank.identity == *desk.current;
  });
  // With no current bank, or an identity that is no longer in the library, the prompt text stands
  // in for a name.
  const std::string shown = current != banks.end() ? current->name : std::string(kChooseAUserBank);
  const float template_width =
      dialog_geometry::template_control_rect(desk.geometry, kUserBankPickerControl, kPickerRect).width();
  // The smaller of template and free width wins, and the floor of 1 keeps the width positive in a
  // region narrower than the inset: 191 wanted with 150 free gives 150, and 0 free gives 1.
  const float width = std::max(1.0F, std::min(template_width - kAnchorInset, region.available_width()));

  // The region belongs to the caller, so its enabled flag is saved here and put back at the end;
  // otherwise a busy picker would leave later controls disabled.
  const bool was_enabled = region.enabled();
  if (desk.busy) region.set_enabled(false);
  ui::ChoicePopup popup{ui::widget_id_from_key(kUserBankPickerKey), ui::widget_text_from_string(shown),
                        width};
  const ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    for (const bank_library::SoundBank& bank : banks) {
      const bool selected = desk.chosen && *desk.chosen == bank.identity;
      if (!ui::popup_row(list, selected, bank.name).clicked) continue;
      // Clicking the row that is already chosen writes nothing, but still reopens the list below.
      if (!selected) desk.chosen = bank.identity;
      // A click keeps the list open: another row may still replace the choice.
      if (const std::optional<ui::WidgetId> opener = list.popup_id()) ui::open_popup(list.context(), *opener);
    }
  });
  const ui::Response& anchor = response.anchor;
  ui::ControlInfo info =
      frontend_controls::control_info_enabled(std::string(kUserBankPickerLabel), anchor.interactive, shown);
  info.kind = ui::kKindComboBox;
  ui::describe_widget_node(region.context(), anchor.id, anchor.rect, std::move(info));
  ui::update_widget_node(region.context(), anchor.id,
                         [&](ui::AccessNode& node) { node.description = shown; });
  frontend_controls::paint_focus_cue(region, anchor, ui::Color32::rgba(0, 0, 0, 255), false);
  // A disabled picker is left out of the tab order, so the keyboard cannot land on it.
  if (anchor.interactive) dialog_geometry::register_tab_stop(desk.geometry, kUserBankPickerControl, anchor);
  if (desk.anchor_response != nullptr) *desk.anchor_response = anchor;
  region.set_enabled(was_enabled);
}

}  // namespace zk::bank_frontend
