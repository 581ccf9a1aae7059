// The production form of the computer players' terrain probes: the engine's AiTerrainProbes answered
// by the simulation's pixel probes on the same plane.
#pragma once

#include <cstdint>

#include "zk/engine/terrain_adapters.h"

namespace zk::engine {

class CpuTerrainProbes final : public AiTerrainProbes {
 public:
  [[nodiscard]] bool ring_touches_terrain(const AiTerrainPlane& plane, std::int32_t x,
                                          std::int32_t y) const override;
  [[nodiscard]] AiGroundStep ai_ground_probe(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y,
                                             std::int32_t dx, std::int32_t steps) const override;
};

}  // namespace zk::engine
