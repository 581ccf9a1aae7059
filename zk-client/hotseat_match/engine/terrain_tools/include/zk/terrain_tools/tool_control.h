// The per-tick control of a tumbet's terrain-tool action as far as the girder goes: the tool
// requests a tool pushes to an actor, and the firing of an admitted girder (its two stamps, its
// impact sound, the turn's retreat time and the tool requests). A refused run leaves the change log,
// the actors and the journal as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::sim {
struct TurnRecord;
}  // namespace zk::sim

namespace zk::engine {
struct ActorTable;
struct MeleeWorld;
struct TerrainToolState;
}  // namespace zk::engine

namespace zk::terrain_tools {

struct GirderBank;

inline constexpr std::string_view kDiggingRosterOutside =
    "The digging roster identity is outside the physical match.";
inline constexpr std::string_view kGirderNeedsPlacement =
    "Girder requires an admitted placement before firing.";

// The request code of a tool request is 27 plus its offset.
inline constexpr std::uint32_t kToolRequestBase = 27;
// The girder's impact: the melee host's effect request with sound 78 (GirderImpact.wav), kind 3.
inline constexpr std::uint32_t kGirderImpactSound = 78;
inline constexpr std::uint32_t kGirderImpactKind = 3;

// Appends a tool request (code 27 + offset, the actor's handle word and the value) to the actor of
// the roster identity (team 1 to team count, member 1 to 8; slot team x 8 + member - 9). An identity
// outside the match, a vacant slot or a full request list (64) refuses and changes nothing.
[[nodiscard]] std::expected<void, base::TextError> push_tool_request(engine::ActorTable& actors,
                                                                     std::uint32_t team_count,
                                                                     std::uint32_t team, std::uint32_t member,
                                                                     std::uint32_t offset,
                                                                     std::uint32_t value);

// What firing a girder works on: the melee world (its actors, journal, turn and change log), the
// girder bank, the number of teams, and the engine's flag that the slot used its weapon this turn.
struct GirderToolWorld {
  engine::MeleeWorld* melee = nullptr;
  const GirderBank* bank = nullptr;
  std::uint32_t team_count = 0;
  std::uint8_t* weapon_used = nullptr;
};

// The tool's retreat settings: its retreat word (milliseconds; negative for none) and whether the
// acting tumbet has the retreat bonus (its bonus word 1 with a positive bonus count).
struct ToolRetreat {
  std::int32_t retreat_ms = 0;
  bool bonus = false;
};

// Fires the admitted girder of the slot: flushes the actors' requests; for the tumbet whose turn it
// is, raises the turn's retreat time (to the tool's retreat word, 0 for a negative word, and with the
// bonus to at least the turn's retreat seconds); then queues the solid and the colour pass, the
// impact sound and the tool requests (offset 0, value 3) and (offset 1, value 10), and marks the
// weapon used. Without an admitted placement it refuses with kGirderNeedsPlacement.
[[nodiscard]] std::expected<void, base::TextError> run_girder_tool(GirderToolWorld& world, std::uint64_t slot,
                                                                   const engine::TerrainToolState& placement,
                                                                   const ToolRetreat& retreat);

}  // namespace zk::terrain_tools
