// The lockstep tick as a rebuild from a recovery record runs it: the same application of the
// commit to the match and the state, with the digests taken only where the rebuilt core keeps them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zk/network_session/lockstep_core.h"

namespace zk::network_session {

// `apply_commit_to_match` without `rebuild_end`. With it, the tick belongs to a rebuild that ends
// at that tick: the tracker is left alone, and the snapshot and chained digests are taken only for
// the ticks whose records the rebuilt core keeps (the last 512) and, the snapshot digest alone, for
// the checkpoint ticks.
[[nodiscard]] std::expected<AppliedTick, LockstepError> apply_commit_for(
    LockstepCore& core, net::PeerId sender, net::Commit commit, std::optional<std::uint64_t> rebuild_end);

// The tick record, the history and the checkpoint of one applied tick.
void keep_tick(LockstepCore& core, const net::Commit& commit, const net::DigestRecord& snapshot,
               const net::DigestRecord& chained);

}  // namespace zk::network_session
