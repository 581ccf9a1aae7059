/*
 * Builds the match engine from the prepared match, then its control block, which needs the
 * finished engine to work on.
 */
#include "zk/factory/match_start.h"

#include <utility>

#include "zk/controls/initial_control_state.h"

namespace zk::factory {

std::unique_ptr<engine::MatchEngine> start_match_engine(engine::PreparedMatch prepared) {
  std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(std::move(prepared));
  controls::build_engine_control_block(*engine);
  return engine;
}

}  // namespace zk::factory
