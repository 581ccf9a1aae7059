// The small tracking state behind the team markers of the world view: which team is highlighted and
// how far each team's highlight has faded in, the phases of the homing and hover markers, the
// active tumbet's weapon as last tracked with the hover point the pointer offers, and the homing
// target markers the runtime's step places. Plain data: the frame presentation and the runtime's
// step update it, the world queue turns it into marker packets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "zk/sim/trig.h"

namespace zk::presentation {

inline constexpr std::size_t kTeamDrawTeams = 6;

// Per team (entry t - 1 for team t): whether its homing target marker is shown, and where.
struct HomingMarker {
  bool shown = false;
  sim::FixedPair point{};
  friend bool operator==(const HomingMarker&, const HomingMarker&) = default;
};
using HomingMarkerTable = std::array<HomingMarker, kTeamDrawTeams>;

struct TeamDrawState {
  // The team index 0..5 last switched on; it stays recorded after the highlight goes off.
  std::optional<std::uint8_t> highlighted_team;
  // 16.16 levels per team: the one drawn, and the one it moves towards.
  std::array<std::int32_t, kTeamDrawTeams> shown_highlight{};
  std::array<std::int32_t, kTeamDrawTeams> target_highlight{};
  std::array<std::int32_t, kTeamDrawTeams> homing_marker_phase{};
  // The turn is active and its tumbet has a selected weapon.
  bool tracked = false;
  std::uint8_t tracked_team = 0;
  std::uint8_t tracked_member = 0;
  std::int32_t tracked_weapon = 0;
  // The point the pointer would choose, known only while tracked.
  bool hover_present = false;
  sim::FixedPair hover_point{};
  std::int32_t marker_phase = 0;
  std::int32_t marker_phase_target = 0;
  // Per team, 1 while highlighted.
  std::array<std::uint8_t, kTeamDrawTeams> highlight_flags{};
  std::shared_ptr<HomingMarkerTable> homing_markers = std::make_shared<HomingMarkerTable>();

  // The highlighted team's number 1..6 while its highlight is on.
  [[nodiscard]] std::optional<std::uint8_t> highlighted_team_number() const noexcept {
    if (!highlighted_team || *highlighted_team >= kTeamDrawTeams) return std::nullopt;
    if (highlight_flags[*highlighted_team] != 1) return std::nullopt;
    return static_cast<std::uint8_t>(*highlighted_team + 1u);
  }
};

}  // namespace zk::presentation
