// The player's comfort and display choices as the desktop publishes them in the UI context's memory
// each frame, with their keys. The records are plain values, so that the desktop and the settings
// pages can hold and save them without the match view's frame and page controls, which read them.
#pragma once

#include <cstdint>
#include <string_view>

namespace zk::presentation {

// The key of the comfort choice record in the UI context's memory.
inline constexpr std::string_view kComfortChoiceKey = "normal-ui-comfort-choice";

// The comfort choice the desktop stores each frame. `high_contrast` holds 2 when nothing is stored.
struct ComfortChoice {
  static constexpr std::uint8_t kNothingStored = 2;
  std::uint64_t revision = 0;
  std::uint16_t text_percent = 100;  // 100..200
  std::uint8_t reduced_motion = 0;
  std::uint8_t reduce_flashing = 0;
  std::uint8_t captions = 0;
  std::uint8_t smooth_motion = 0;
  std::uint8_t follow_action = 0;
  std::uint8_t high_contrast = kNothingStored;
  [[nodiscard]] bool stored() const noexcept { return high_contrast != kNothingStored; }
};

// The key of the display choice record in the UI context's memory.
inline constexpr std::string_view kDisplayChoiceKey = "normal-ui-display-choice";

// The display choice the desktop stores each frame; `stored_flag` holds 2 when nothing is stored.
// Stored, it is the player's display preferences: `word` the whole UI size factor (kept while the
// size is Auto), `index` the world zoom, `stored_flag` 1 for a whole UI size and 0 for Auto, and
// `revision` the change counter that readers compare to notice a change.
struct DisplayChoice {
  static constexpr std::uint8_t kNothingStored = 2;
  std::uint32_t word = 0;
  std::uint8_t index = 0;  // 0..2
  std::uint8_t stored_flag = kNothingStored;
  std::uint64_t revision = 0;
  [[nodiscard]] bool stored() const noexcept { return stored_flag != kNothingStored; }
};

}  // namespace zk::presentation
