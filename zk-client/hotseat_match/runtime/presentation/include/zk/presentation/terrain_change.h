// How a match view follows the engine's terrain after it changed during the match (a crater, a
// girder): the retained match image is made again from the terrain's current indexed plane, and the
// presentation textures are marked dirty, so that the next frame's texture pass rebuilds the normal
// terrain palette image from that plane and replaces the live terrain texture's image with it.
#pragma once

#include <cstdint>

namespace zk::presentation {

struct MatchPresentation;
struct NormalTerrainInputs;

// What the view last drew of the engine's terrain: the engine's count of terrain rebuilds.
struct DrawnTerrainRevision {
  std::uint64_t revision = 0;
};

// Brings the view in line with a terrain that the engine rebuilt since `drawn` (its revision differs
// from `engine_revision`), and records the revision as drawn. `terrain` is the engine's terrain as
// the textures read it. An unchanged terrain costs nothing.
void follow_terrain_change(MatchPresentation& presentation, const NormalTerrainInputs& terrain,
                           std::uint64_t engine_revision, DrawnTerrainRevision& drawn);

}  // namespace zk::presentation
