// What the factory's step services read of the prepared match besides the engine's own records: the
// match footprints, the sprite table and the girder bank. Every pointer outlives the services.
#pragma once

namespace zk::masks {
struct MatchFootprints;
}
namespace zk::sim {
class MatchSpriteTable;
}
namespace zk::engine {
class GirderStamper;
class HolderFootprints;
}

namespace zk::factory {

struct MatchStepResources {
  const masks::MatchFootprints* footprints = nullptr;
  // The engine's view of the same footprints (masks::MatchHolderFootprints over them).
  const engine::HolderFootprints* holder_footprints = nullptr;
  sim::MatchSpriteTable* sprites = nullptr;
  const engine::GirderStamper* girders = nullptr;  // null: the match has no girder bank
};

}  // namespace zk::factory
