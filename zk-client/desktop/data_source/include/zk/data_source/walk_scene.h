// The named operation that keeps a prepared walk scene as the one the scene preview shows, beside
// the walk scene that the result pump keeps when a scene preview load ends.
#pragma once

#include <memory>

namespace zk::data_source {

struct DataSourceState;
struct PreparedWalkScene;

// `scene` is the walk scene the scene preview shows; its caption and terrain stay as they are.
void keep_walk_scene(DataSourceState& state, std::shared_ptr<const PreparedWalkScene> scene);

}  // namespace zk::data_source
