// The motion row: three toggles, then the redraw-rate drop-down with its four rates.
#include "zk/match_normal/motion_controls.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::match_normal {

// Draws the motion row directly on the caller's settings: the toggles and the rate rows write
// through the bindings, so nothing is returned. The rate is kept as an index into the rate table,
// and an index past its end is shown as the last rate, without changing the stored value.
std::string redraw_rate_text(std::uint8_t index) {
  const std::size_t shown = std::min<std::size_t>(index, kMotionRedrawRates.size() - 1);
  return fmt::format("{} Hz", kMotionRedrawRates[shown]);
}

void match_view_motion_controls(const MotionBindings& bindings, ui::Ui& ui) {
  static_cast<void>(ui::toggle_button(ui, ui::widget_text_from_str("Smooth motion"), bindings.smooth_motion));
  static_cast<void>(
      ui::toggle_button(ui, ui::widget_text_from_str("Reduced motion"), bindings.reduced_motion));
  static_cast<void>(ui::toggle_button(ui, ui::widget_text_from_str("Follow action"), bindings.follow_action));
  // The drop-down's own text is built before its rows run, so a rate picked during this call shows
  // here from the next call on.
  ui::ChoicePopup popup{ui::widget_id_from_key(kRedrawRateDropDownKey),
                        ui::widget_text_from_string(redraw_rate_text(bindings.redraw_rate))};
  static_cast<void>(ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (std::size_t n = 0; n < kMotionRedrawRates.size(); ++n) {
      // The row's value is the table index and not the rate: choosing 240 Hz stores 3.
      static_cast<void>(ui::popup_value_row(list, bindings.redraw_rate, static_cast<std::uint8_t>(n),
                                            redraw_rate_text(static_cast<std::uint8_t>(n))));
    }
  }));
}

}  // namespace zk::match_normal
