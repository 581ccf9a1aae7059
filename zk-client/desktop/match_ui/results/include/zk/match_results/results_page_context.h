// What the results report reads for one pass: the results context the hosting page builds from the
// desktop, and the earlier game's front-end resources (string tables, bitmaps and dialog templates),
// absent until the player has imported them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/results_controls/results_control_state.h"

namespace zk::app {
struct RoundSeries;
}  // namespace zk::app

namespace zk::match_results {

struct FrontendResources {
  frontend_menu::FrontendStringTables strings{};
  dialog_geometry::FrontendBitmaps bitmaps{};
  frontend_menu::DialogTemplates templates{};
};

// One team of the match, in the match's team order.
struct ResultsTeam {
  std::string name{};
  std::uint64_t id = 0;
  std::int32_t health = 0;
};

struct ResultsPageContext {
  std::vector<ResultsTeam> teams{};
  // The round's winner; none for a draw.
  std::optional<std::uint64_t> winning_team{};
  // The identity of the round that has just ended (its session).
  std::uint64_t round_identity = 0;
  results_controls::RoundKey round{};
  // Borrowed for the pass; none when no series is kept.
  const app::RoundSeries* series = nullptr;
  bool has_runtime = false;
  std::uint32_t completed_seed = 0;
  std::string status_text{};
  bool engine_available = true;
  bool resource_operation_busy = false;
  // One-shot: a prepared round has started since the last pass.
  bool new_results = false;
};

// The series' winner test: a team with more than one win (first to two), whose wins reach the
// target (first to N), or with a win (one win); no other mode decides.
[[nodiscard]] bool series_has_winner(const app::RoundSeries* series);

// The display name of a team: its name in the list (first 128 characters), else "Team {id}".
[[nodiscard]] std::string team_display_name(const ResultsPageContext& context, std::uint64_t id);

}  // namespace zk::match_results
