// The working copy of the caption ring that a tick takes at its start.
//
// Every other engine record is a value type: the tick world's working copies copy them whole, and
// their owned lists and optional blocks come along with the copy. The caption ring (the root HUD's
// eight entries) is copied by its own rule instead: an entry that holds no caption keeps only its
// tag, and a caption entry without a caption record (no fuse settings: kind 2) keeps everything but
// its team, so that what the copy carries never depends on what a slot held before it was emptied.
//
// The other record with owned parts that the tick copies at its start, the list-block record, is
// the computer player's state (CpuState): its control list, team words, the optional player record
// (copied deep through TickServices::copy_cpu_record), the decision with its tag (2 = absent) and
// its flag bytes.
#pragma once

namespace zk::engine {

struct RootHud;

// The deep copy of the root HUD with the caption ring's rules; the source is only read.
[[nodiscard]] RootHud copy_caption_ring(const RootHud& source);

}  // namespace zk::engine
