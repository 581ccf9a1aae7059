// The two numeric controls in the middle band of the setup page: how many tumbets each selected team
// brings (caption 1296, slider 1038, value 1298), limited by the number of teams so that a match
// never holds more than 18, and how many round victories win the next local series (caption 1297,
// slider 1034, value 1299).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/setup_roster/roster_actions.h"
#include "zk/setup_roster/setup_inputs.h"

namespace zk::ui {
class Ui;
}

namespace zk::setup_list_layout {

inline constexpr std::uint8_t kFewestVictories = 1;
inline constexpr std::uint8_t kMostVictories = 9;
inline constexpr std::uint32_t kSliderCue = 16;
inline constexpr std::string_view kMixedCounts = "Mixed";

struct SetupCounts {
  setup_roster::TumbetCounts& tumbets_per_team;
  std::uint8_t& victory_target;
  // The length of the draft's team list.
  std::size_t teams = 0;
  bool data_operation_busy = false;
};

// The value text of the tumbet count: position 0's count, or "Mixed" when the positions in use hold
// different counts.
[[nodiscard]] std::string tumbet_value_text(const setup_roster::TumbetCounts& counts, std::size_t teams);

void tumbet_count_and_victory_target(ui::Ui& ui, setup_roster::SetupPageLayout& layout, SetupCounts counts,
                                     const setup_roster::SetupPageLook& look,
                                     setup_roster::SetupCueQueue& cues,
                                     std::optional<std::string>& page_hint);

}  // namespace zk::setup_list_layout
