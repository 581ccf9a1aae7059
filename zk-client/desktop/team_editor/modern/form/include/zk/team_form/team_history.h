// The modern team editor's read-only view of a team's imported history: the team's statistics, then
// a collapsible section with every history word of its 412-byte record as the earlier game wrote
// it, so that the user can see that editing a team keeps them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zk/team_library/team_library.h"

namespace zk::ui {
class Ui;
}
namespace zk::team_frontend_files {
struct TeamPageResources;
}

namespace zk::team_form {

inline constexpr std::string_view kTeamHistoryTitle = "Imported team history";
inline constexpr std::string_view kTeamHistoryKey = "legacy-team-history";
inline constexpr std::string_view kTeamHistoryIntro =
    "Read-only original history words. Editing names, CPU or speech keeps these values unchanged.";
inline constexpr std::string_view kTeamHistoryNamedNote =
    "Named competition values are shown above; this complete raw view also preserves the independent "
    "original words. None is a team colour or match slot.";
inline constexpr std::string_view kTeamHistoryIndexNote =
    "The legacy index is not used to select this team. Match selections resolve the library ID against "
    "the current pool.";

// The history words' record offsets in the order shown, and the two legacy bookkeeping words.
inline constexpr std::array<std::size_t, 9> kHistoryWordOffsets{360, 364, 368, 372, 376, 380, 400, 404, 408};
inline constexpr std::size_t kLegacyActivityOffset = 392;
inline constexpr std::size_t kLegacyIndexOffset = 396;

// The section's lines for a record, in the order shown: one "History +0x{}: {} (0x{})" line per
// history word, then "Legacy activity: 0x{}" and "Serialized legacy index: 0x{}".
[[nodiscard]] std::vector<std::string> team_history_lines(const team_library::TeamRecord& record);

// Draws the team's statistics, then the section (closed until opened; its state is kept in the UI
// memory under "legacy-team-history"). Changes nothing.
void draw_team_history(ui::Ui& ui, const team_library::LibraryTeam& team,
                       const team_frontend_files::TeamPageResources& resources);

}  // namespace zk::team_form
