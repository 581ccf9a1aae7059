// The comfort choices as the classic controls read them. The root frame stores the record in the UI
// context every frame under "normal-ui-comfort-choice"; `comfort_choice` reads it. The reader
// belongs to the comfort and display choices, which define it; the controls only declare it, so that
// they never keep a second copy of the record or its reader.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/presentation/match_frame.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::frontend_controls {

inline constexpr std::string_view kComfortChoiceKey = "normal-ui-comfort-choice";

// The record stored in the context, or one whose `high_contrast` is 2 (nothing stored).
[[nodiscard]] presentation::ComfortChoice comfort_choice(const ui::UiContext& context);

// "High contrast controls": a stored record with its contrast flag set.
[[nodiscard]] inline bool high_contrast_controls(const presentation::ComfortChoice& choice) {
  return choice.stored() && choice.high_contrast == 1;
}

}  // namespace zk::frontend_controls
