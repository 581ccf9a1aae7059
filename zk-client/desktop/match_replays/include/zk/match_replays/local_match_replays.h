// The replays of a local match. An action replay is played on a match of its own, standing at the
// first tick: the source here builds it by preparing the live match's setup again through the match
// preparation, from the very inputs the live match was prepared from (the seed already planned, the
// same game data), so that the two engines start alike and the recorded inputs take the replay to the
// recorded states. The live match's sprite atlas, copied without its textures when a replay is asked
// for, lets the replay's presentation skip decoding every sprite again.
#pragma once

#include <memory>

#include "zk/action_replay/replay_preparation.h"
#include "zk/runtime/frame_pacing.h"

namespace zk::preparation {
struct MatchPreparationInputs;
}  // namespace zk::preparation
namespace zk::view_assembly {
class RunningLocalMatch;
}  // namespace zk::view_assembly

namespace zk::match_replays {

// The source of a hotseat match's replays over a copy of its preparation inputs. Its runtimes run on
// no clock (the replay's pacing steps them) and without audio of their own (the live match's output
// is handed to an installed replay).
[[nodiscard]] std::shared_ptr<const action_replay::ReplayRuntimeSource> prepared_match_replay_source(
    const preparation::MatchPreparationInputs& inputs,
    runtime::DisplayRefresh refresh = runtime::DisplayRefresh::k60);

// The live match's sprite atlas as a replay keeps it: every sprite with its decoded pages, without
// the textures, which stay the live match's.
[[nodiscard]] std::shared_ptr<const action_replay::RetainedPresentationAtlas> copy_presentation_atlas(
    const view_assembly::RunningLocalMatch& live);

}  // namespace zk::match_replays
