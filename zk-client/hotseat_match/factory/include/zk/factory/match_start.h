// The engine of a match as it starts: built from the prepared match, with the control block the
// match's configuration gives every tumbet (ammunition and delays, each team's first weapon, level
// aims, the scheme's fuse and the default control records). Every assembly that starts a match
// builds its engine here, so that a replay or a network peer that prepares the same match starts
// from the same block.
#pragma once

#include <memory>

#include "zk/engine/match_engine.h"

namespace zk::factory {

[[nodiscard]] std::unique_ptr<engine::MatchEngine> start_match_engine(engine::PreparedMatch prepared);

}  // namespace zk::factory
