// The comfort choices as the classic controls read them. The root frame publishes the record in the
// UI context every frame under "normal-ui-comfort-choice"; the controls read it through the comfort
// and display choices' own reader, so that there is one copy of the record and its reader.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/frontend_settings/comfort_display.h"
#include "zk/presentation/view_choices.h"

namespace zk::frontend_controls {

using frontend_settings::kComfortChoiceKey;

// The record published in the context, or one whose `high_contrast` is 2 (nothing stored).
[[nodiscard]] inline presentation::ComfortChoice comfort_choice(const ui::UiContext& context) {
  return frontend_settings::comfort_choice(context).value_or(presentation::ComfortChoice{});
}

// "High contrast controls": a stored record with its contrast flag set.
[[nodiscard]] inline bool high_contrast_controls(const presentation::ComfortChoice& choice) {
  return choice.stored() && choice.high_contrast == 1;
}

}  // namespace zk::frontend_controls
