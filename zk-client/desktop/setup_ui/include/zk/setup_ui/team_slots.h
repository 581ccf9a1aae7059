// The team-pool import section of the local setup page: six slot drop-downs, each choosing one
// record of the imported team pool or no team. The entries take effect only when the page's
// "Apply selected teams" button hands them on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zk::formats {
class TeamPool;
}
namespace zk::ui {
class Ui;
}

namespace zk::setup_ui {

inline constexpr std::size_t kTeamSlots = 6;
inline constexpr std::int32_t kNoPoolTeam = -1;

// What the section reads and writes: per slot the chosen record's position in the pool counted
// from 0, or -1 for no team.
struct TeamSlotEntries {
  std::array<std::int32_t, kTeamSlots> entries{kNoPoolTeam, kNoPoolTeam, kNoPoolTeam,
                                               kNoPoolTeam, kNoPoolTeam, kNoPoolTeam};
};

// The label of each record of the pool, in pool order: its name shown through the legacy text
// escape, or a placeholder for an empty name or a name without its terminating NUL byte.
[[nodiscard]] std::vector<std::string> pool_team_labels(const formats::TeamPool& pool);

// The drop-down of one slot (below 6) in a child region after its label "Team slot {}".
void setup_team_dropdown(ui::Ui& ui, std::size_t slot, const std::vector<std::string>& labels,
                         TeamSlotEntries& state);

}  // namespace zk::setup_ui
