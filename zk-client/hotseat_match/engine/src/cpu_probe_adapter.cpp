// The engine's computer-player probes answered by the simulation's pixel probes.
#include "zk/engine/cpu_probe_adapter.h"

#include "zk/sim/cpu_probes.h"

namespace zk::engine {

namespace {

sim::AiTerrainPlane to_sim_probe_plane(const AiTerrainPlane& plane) noexcept {
  return sim::AiTerrainPlane{plane.plane, plane.height};
}

}  // namespace

bool CpuTerrainProbes::ring_touches_terrain(const AiTerrainPlane& plane, std::int32_t x,
                                            std::int32_t y) const {
  return sim::ring_touches_terrain(to_sim_probe_plane(plane), x, y);
}

AiGroundStep CpuTerrainProbes::ai_ground_probe(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y,
                                               std::int32_t dx, std::int32_t steps) const {
  const sim::GroundStep step = sim::ai_ground_probe(to_sim_probe_plane(plane), x, y, dx, steps);
  return AiGroundStep{step.x, step.y, step.status};
}

}  // namespace zk::engine
