// The team markers of the world view, drawn with each team's own sprites: the homing target marker
// where a team aimed a homing weapon (sprite 621 + team); for the active team the target preview of
// its tumbet's weapon at the current world target (a girder preview for the Girder, the team's homing
// marker for the Teleport and the Concrete Donkey); and the active team's hover marker (sprite
// 615 + team) beside the point the pointer would choose. While a team is highlighted its hover
// marker is not queued; paint_team_marker draws the same sprite beside a given screen point instead.
//
// These operations keep the TeamDrawState's tracking of the active tumbet's weapon, turn it into
// world queue packets, and switch the team highlight. The runtime's tick step moves the highlight
// levels and the phases between frames.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/presentation/targeting_engine.h"
#include "zk/presentation/team_draw_state.h"
#include "zk/presentation/world_packets.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::presentation {

struct MarkerSprite;
struct MatchSpriteAtlas;

// Sprite bases: a team's sprite is the base plus its number 1..6.
inline constexpr std::uint32_t kHomingMarkerSpriteBase = 621;
inline constexpr std::uint32_t kHoverMarkerSpriteBase = 615;
// The depth keys of the markers.
inline constexpr std::int32_t kTeamMarkerKey = 0x40001;
inline constexpr std::int32_t kHoverMarkerKey = 0x40000;
// The hover marker sits this many world pixels right of and below the hover point.
inline constexpr std::int32_t kHoverMarkerOffset = 10;
// The hover marker's phase targets: 0xA000, or for a strike the strike direction x 0x2000.
inline constexpr std::int32_t kHoverMarkerPhase = 0xA000;
inline constexpr std::int32_t kStrikeMarkerPhaseStep = 0x2000;
// A highlighted team's level, 1.0 in 16.16.
inline constexpr std::int32_t kFullTeamHighlight = 0x10000;
// The phase at which the highlighted team's marker is painted.
inline constexpr std::int32_t kTeamMarkerPaintPhase = 0xA000;

// Follows the active tumbet's selected weapon; a new tumbet or weapon restarts the hover marker.
void track_team_weapon(TeamDrawState& state, const TargetingEngineFacts& engine);

// Appends team t's markers (none for t = 0 or t > 6): its homing marker, and for the active team
// its target preview and hover marker.
void queue_team_markers(const TeamDrawState& state, const TargetingEngineFacts& engine, std::uint32_t team,
                        WorldQueue& queue);

// Whether team t's markers mark its tumbet's world target: its homing marker is shown, or it is the
// tracked team and its weapon's target preview is a marker (the Girder, the Teleport and the Concrete
// Donkey). The target cursor gives way only to these; a strike's target has no marker of its own.
[[nodiscard]] bool team_markers_show_target(const TeamDrawState& state, std::uint32_t team);

// The hover marker's sprite and phase while it can be shown (no highlighted team hides it).
[[nodiscard]] std::optional<MarkerSprite> team_marker_sprite(const TeamDrawState& state);

// Switches the highlight on for the team whose turn it is, or off for the recorded team (which
// stays recorded).
void set_team_highlight(TeamDrawState& state, const TargetingEngineFacts& engine, bool on);

// Paints the highlighted team's marker 10 points right of and below `point`; false when no team is
// highlighted, the point is not finite, or the sprite has no frame; else true, or the sprite's
// error.
[[nodiscard]] std::expected<bool, base::TextError> paint_team_marker(const TeamDrawState& state,
                                                                     const ui::Painter& painter,
                                                                     MatchSpriteAtlas& atlas, ui::Vec2 point);

}  // namespace zk::presentation
