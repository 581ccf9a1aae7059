// The engine's computer-player probes answered by the simulation's pixel probes.
#include "zk/engine/cpu_probe_adapter.h"

#include "zk/sim/cpu_probes.h"

namespace zk::engine {

bool CpuTerrainProbes::ring_touches_terrain(const AiTerrainPlane& plane, std::int32_t x,
                                            std::int32_t y) const {
  return sim::ring_touches_terrain(plane, x, y);
}

AiGroundStep CpuTerrainProbes::ai_ground_probe(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y,
                                               std::int32_t dx, std::int32_t steps) const {
  return sim::ai_ground_probe(plane, x, y, dx, steps);
}

}  // namespace zk::engine
