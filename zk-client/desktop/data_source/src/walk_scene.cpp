// The operation that keeps a prepared walk scene.
#include "zk/data_source/walk_scene.h"

#include <utility>

#include "data_source_access.h"

namespace zk::data_source {

void keep_walk_scene(DataSourceState& state, std::shared_ptr<const PreparedWalkScene> scene) {
  folder_derived(state).walk_scene = std::move(scene);
}

}  // namespace zk::data_source
