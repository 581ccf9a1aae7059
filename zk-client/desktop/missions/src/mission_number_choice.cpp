// The rows of the mission-number choice.
#include "zk/missions/mission_number_choice.h"

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/missions/mission_choices.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"

namespace zk::missions {

// Draws the mission popup with one row per mission and writes the player's pick straight into the
// selection. Locked missions stay listed but disabled, and the response reports a change only when
// the selection really moved.
ui::ChoicePopupResponse mission_number_choice(ui::Ui& ui, mission_progress::OriginalMissionNumber& selected,
                                              const mission_progress::MissionProgress& progress) {
  static_cast<void>(ui::ui_label(ui, "Mission"));
  ui::ChoicePopup popup{ui::widget_id_from_key(kMissionNumberKey),
                        ui::widget_text_from_string(fmt::format("Mission {}", selected.value()))};
  bool changed = false;
  ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (std::uint64_t n = 1; n <= mission_progress::kMissionCount; ++n) {
      const auto mission = mission_progress::original_mission_number(n);
      // The loop stays within 1 to kMissionCount, so a missing value would mean the number type
      // and the count disagree.
      ZK_CHECK(mission.has_value(), "bounded mission list");
      const bool available = mission_available(*mission, progress);
      ui::UiBuilder builder;
      builder.disabled = !available;
      ui::Ui row = ui::ui_new_child(list, builder);
      const ui::Response picked =
          ui::popup_row(row, *mission == selected, mission_row_text(*mission, progress));
      // pick_mission applies the unlock rule again, so the selection does not depend on the
      // disabled row alone, and a click on the current mission is no change.
      if (picked.clicked && pick_mission(selected, *mission, progress)) changed = true;
      // The row was drawn in a child, so its size is claimed in the list to place the next row
      // below it.
      static_cast<void>(ui::ui_allocate_space(list, row.used_rect().width(), row.used_rect().height()));
    }
  });
  if (changed) response.anchor.changed = true;
  return response;
}

}  // namespace zk::missions
