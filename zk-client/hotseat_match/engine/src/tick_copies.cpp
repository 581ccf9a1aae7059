// The working copies of the caption ring and the computer player's state.
#include "zk/engine/tick_copies.h"

#include <cstddef>

#include "zk/engine/cpu_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/root_hud.h"

namespace zk::engine {

RootHud copy_caption_ring(const RootHud& source) {
  RootHud copy;
  copy.teams = source.teams;
  for (std::size_t n = 0; n < kRootHudEntries; ++n) {
    const RootHudEntry& from = source.entries[n];
    RootHudEntry& to = copy.entries[n];
    to.tag = from.tag;
    if (from.tag == kRootHudEmptyTag) continue;  // an absent entry keeps only its tag
    to.team_word = from.team_word;
    // Without a caption record (kind 2) the team belongs to no caption and is not carried over.
    if (from.fuse) {
      to.team = from.team;
      to.fuse = from.fuse;
    }
    to.caption_word = from.caption_word;
    to.text = from.text;
  }
  copy.write = source.write;
  copy.read = source.read;
  copy.timer = source.timer;
  copy.order = source.order;
  return copy;
}

CpuState copy_list_block_record(const CpuState& source, const CpuRecordCopier& copy_record) {
  // The control list, team words, commit and flag bytes are plain values and come along whole; an
  // empty control list allocates nothing.
  CpuState copy = source;
  // The player record is the one owned block: the copy gets a record of its own, never the source's.
  copy.record.reset();
  if (source.record != nullptr) copy.record = copy_record(*source.record);
  // An absent decision keeps only its tag.
  if (source.decision_tag == kNoCpuDecision) copy.decision = CpuControl{};
  return copy;
}

}  // namespace zk::engine
