// The working copies of the two engine records with owned parts that a tick takes at its start.
//
// Every other engine record is a value type: the tick world's working copies copy them whole, and
// their owned lists and optional blocks come along with the copy. The caption ring (the root HUD's
// eight entries) is copied by its own rule instead: an entry that holds no caption keeps only its
// tag, and a caption entry without a caption record (no fuse settings: kind 2) keeps everything but
// its team, so that what the copy carries never depends on what a slot held before it was emptied.
//
// The other one, the list-block record, is the computer player's state (CpuState): its control list,
// team words, the optional player record (copied deep by the caller's copier, which the tick takes
// from TickServices::copy_cpu_record), the decision with its tag (2 = absent; an absent decision keeps
// only its tag) and its flag bytes.
#pragma once

#include <functional>
#include <memory>

namespace zk::engine {

struct RootHud;
struct CpuState;
struct CpuPlayerRecord;

// The deep copy of the root HUD with the caption ring's rules; the source is only read.
[[nodiscard]] RootHud copy_caption_ring(const RootHud& source);

// Makes the copy of the computer player's record that a working copy owns.
using CpuRecordCopier = std::function<std::shared_ptr<CpuPlayerRecord>(const CpuPlayerRecord&)>;

// The deep copy of the computer player's state with the list-block record's rules; the source is only
// read, and the copy shares no owned part with it.
[[nodiscard]] CpuState copy_list_block_record(const CpuState& source, const CpuRecordCopier& copy_record);

}  // namespace zk::engine
