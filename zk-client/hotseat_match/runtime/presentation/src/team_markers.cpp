// The team markers: tracking of the active tumbet's weapon, the marker packets, the hover marker's
// sprite and the team highlight.
#include "zk/presentation/team_markers.h"

#include <cmath>

#include "zk/base/crash.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/target_cursor.h"

namespace zk::presentation {

namespace {

// Decides in track_team_weapon whether the marker's phase follows the strike direction or heads
// for the fixed kHoverMarkerPhase.
[[nodiscard]] bool tm_strike_marker_weapon(std::uint8_t id) noexcept {
  switch (id) {
    case kAirStrikeWeapon:
    case kHomingStrikeWeapon:
    case kNapalmStrikeWeapon:
    case kMailStrikeWeapon:
    case kSheepStrikeWeapon:
    case kCarpetBombWeapon:
      return true;
    default:
      return false;
  }
}

// Shared by queue_team_markers and team_markers_show_target, so an id added here changes both what
// is drawn and what is reported as shown.
[[nodiscard]] bool tm_preview_weapon(std::int32_t id) noexcept {
  return id == kGirderWeapon || id == kTeleportWeapon || id == kConcreteDonkeyWeapon;
}

// 16.16 sums wrap as the engine's words do, for points far outside the world.
[[nodiscard]] std::int32_t tm_wrapping_add(std::int32_t a, std::int32_t b) noexcept {
  // The sum goes through unsigned words because signed overflow is undefined: 0x7FFFFFFF + 1
  // becomes the lowest negative value.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

[[nodiscard]] WorldPacket tm_effect_sprite(std::uint32_t sprite, std::int32_t phase, sim::FixedPair point,
                                           std::int32_t key) {
  WorldPacket packet;
  packet.payload = EffectSpritePacket{sprite, phase, WorldPoint{point.x, point.y}};
  packet.key = key;
  return packet;
}

[[nodiscard]] WorldPacket tm_girder_preview(std::int32_t variant, sim::FixedPair point) {
  WorldPacket packet;
  packet.payload = GirderPreviewPacket{static_cast<std::uint32_t>(variant), WorldPoint{point.x, point.y}};
  packet.key = kTeamMarkerKey;
  return packet;
}

// No team is highlighted: none recorded, or the recorded one's flag is clear.
[[nodiscard]] bool tm_no_highlight(const TeamDrawState& state) {
  if (!state.highlighted_team) return true;
  ZK_CHECK(*state.highlighted_team < kTeamDrawTeams, "a highlighted team index comes from a team 1..6");
  return state.highlight_flags[*state.highlighted_team] == 0;
}

// Teams count from 1 and the array from 0, so both callers reject team 0 and teams above
// kTeamDrawTeams first; team 0 would wrap to a huge index. The pointer refers into the state's own
// marker array and is null when that team shows nothing.
[[nodiscard]] const HomingMarker* tm_homing_marker(const TeamDrawState& state, std::uint32_t team) {
  if (state.homing_markers == nullptr) return nullptr;
  const HomingMarker& marker = (*state.homing_markers)[team - 1u];
  return marker.shown ? &marker : nullptr;
}

}  // namespace

void track_team_weapon(TeamDrawState& state, const TargetingEngineFacts& engine) {
  const std::optional<std::size_t> slot = engine.turn_active ? targeting_active_slot(engine) : std::nullopt;
  const TargetingWeaponFacts* weapon = slot ? selected_weapon_facts(engine, engine.slots[*slot]) : nullptr;
  if (weapon == nullptr) {
    // The target is cleared on each call without a weapon, but the phase and the hover only on the
    // first one after tracking, while `tracked` is still set. That is why `tracked` is cleared
    // last.
    state.marker_phase_target = 0;
    if (state.tracked) {
      state.marker_phase = 0;
      state.hover_present = false;
    }
    state.tracked = false;
    return;
  }

  std::int32_t target = kHoverMarkerPhase;
  std::int32_t reset = 0;
  if (tm_strike_marker_weapon(weapon->id)) {
    // The direction is multiplied as an unsigned word, so -1 gives minus one step without signed
    // overflow. A direction of 0 counts as 1.
    const std::int32_t s = engine.slots[*slot].strike_direction;
    target = s != 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(s) *
                                                static_cast<std::uint32_t>(kStrikeMarkerPhaseStep))
                    : kStrikeMarkerPhaseStep;
    // A newly selected strike weapon starts at its target phase, while other weapons start at 0
    // and have kHoverMarkerPhase as their target.
    reset = target;
  }
  // The strike direction is not part of this comparison. Turning the strike around only moves the
  // target below and keeps the current phase and the hover.
  const bool unchanged = state.tracked && state.tracked_team == engine.team &&
                         state.tracked_member == engine.member && state.tracked_weapon == weapon->id;
  if (!unchanged) {
    state.marker_phase = reset;
    state.hover_present = false;
    state.tracked = true;
    state.tracked_team = engine.team;
    state.tracked_member = engine.member;
    state.tracked_weapon = weapon->id;
  }
  state.marker_phase_target = target;
}

void queue_team_markers(const TeamDrawState& state, const TargetingEngineFacts& engine, std::uint32_t team,
                        WorldQueue& queue) {
  if (team == 0 || team > kTeamDrawTeams) return;
  const std::int32_t homing_phase = state.homing_marker_phase[team - 1u];
  const HomingMarker* homing = tm_homing_marker(state, team);
  // The homing marker is queued before the active-team test, so a team's marker is drawn outside
  // its own turn as well.
  if (homing != nullptr) {
    queue.push_back(
        tm_effect_sprite(kHomingMarkerSpriteBase + team, homing_phase, homing->point, kTeamMarkerKey));
  }
  if (team != engine.team || !engine.turn_active) return;
  const std::optional<std::size_t> slot = targeting_active_slot(engine);

  // A shown homing marker replaces the preview for this team. Without one, the preview needs both
  // a current world target and an active slot, since the girder variant is read from the slot.
  if (homing == nullptr && state.tracked && tm_preview_weapon(state.tracked_weapon)) {
    if (const std::optional<sim::FixedPair> p = current_world_target(engine); p && slot) {
      if (state.tracked_weapon == kGirderWeapon) {
        queue.push_back(tm_girder_preview(engine.slots[*slot].girder_variant, *p));
      } else {
        queue.push_back(tm_effect_sprite(kHomingMarkerSpriteBase + team, homing_phase, *p, kTeamMarkerKey));
      }
    }
  }

  // The hover marker is independent of the homing marker and the preview above, but a lit team
  // highlight suppresses it. A girder queues two packets here: its preview at the hover point
  // itself, then the offset marker sprite under its own key.
  if (state.hover_present && tm_no_highlight(state) && state.tracked) {
    if (state.tracked_weapon == kGirderWeapon && slot)
      queue.push_back(tm_girder_preview(engine.slots[*slot].girder_variant, state.hover_point));
    const sim::FixedPair at{tm_wrapping_add(state.hover_point.x, kHoverMarkerOffset * kWorldPixel),
                            tm_wrapping_add(state.hover_point.y, kHoverMarkerOffset * kWorldPixel)};
    queue.push_back(tm_effect_sprite(kHoverMarkerSpriteBase + team, state.marker_phase, at, kHoverMarkerKey));
  }
}

// Answers from the draw state alone, so it does not ask whether the engine currently has a world
// target.
bool team_markers_show_target(const TeamDrawState& state, std::uint32_t team) {
  if (team == 0 || team > kTeamDrawTeams) return false;
  if (tm_homing_marker(state, team) != nullptr) return true;
  return state.tracked && state.tracked_team == team && tm_preview_weapon(state.tracked_weapon);
}

std::optional<MarkerSprite> team_marker_sprite(const TeamDrawState& state) {
  // These are the conditions under which queue_team_markers draws its hover marker; keep the two
  // in step.
  if (!state.hover_present || !state.tracked || !tm_no_highlight(state)) return std::nullopt;
  return MarkerSprite{kHoverMarkerSpriteBase + state.tracked_team, state.marker_phase};
}

// Keeps at most one team lit. Switching off clears the recorded team's flag and highlight value
// but keeps the record, which tm_no_highlight then treats as no highlight.
void set_team_highlight(TeamDrawState& state, const TargetingEngineFacts& engine, bool on) {
  std::optional<std::uint8_t> candidate;
  // The candidate is a zero-based index, so team 3 becomes 2. The range test also keeps team 0
  // from wrapping below zero.
  if (engine.turn_active && engine.team >= 1 && engine.team <= kTeamDrawTeams)
    candidate = static_cast<std::uint8_t>(engine.team - 1u);
  const auto light = [&state](std::uint8_t index, bool lit) {
    state.target_highlight[index] = lit ? kFullTeamHighlight : 0;
    state.highlight_flags[index] = lit ? 1 : 0;
  };

  if (!state.highlighted_team) {
    if (on && candidate) {
      state.highlighted_team = candidate;
      light(*candidate, true);
    }
    return;
  }
  const std::uint8_t recorded = *state.highlighted_team;
  ZK_CHECK(recorded < kTeamDrawTeams, "a highlighted team index comes from a team 1..6");
  // An empty candidate never equals the recorded index, so asking for the highlight outside an
  // active turn falls through and darkens the recorded team.
  if (on && candidate == recorded) {
    light(recorded, true);
    return;
  }
  // The old team goes dark before the new one is lit and recorded, so moving from index 1 to index
  // 4 leaves only 4 lit.
  light(recorded, false);
  if (on && candidate) {
    state.highlighted_team = candidate;
    light(*candidate, true);
  }
}

std::expected<bool, base::TextError> paint_team_marker(const TeamDrawState& state, const ui::Painter& painter,
                                                       MatchSpriteAtlas& atlas, ui::Vec2 point) {
  if (!state.highlighted_team) return false;
  const std::uint8_t index = *state.highlighted_team;
  ZK_CHECK(index < kTeamDrawTeams, "a highlighted team index comes from a team 1..6");
  // False without an error means that nothing was painted. A non-finite point is turned away
  // before it reaches the painter.
  if (state.highlight_flags[index] != 1 || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  // The pointer sprite's paint: the phase 0xA000 frame, 10 points right of and below the point.
  static_assert(kTeamMarkerPaintPhase == kPointerSpritePhase);
  const std::uint32_t sprite = kPointerSpriteWithoutTeam + index;
  return draw_pointer_sprite(painter, atlas, point, static_cast<std::int32_t>(sprite));
}

}  // namespace zk::presentation
