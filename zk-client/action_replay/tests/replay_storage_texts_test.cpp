// The sentences of the replay storage's failed steps, each with the system's error text.
#include <gtest/gtest.h>

#include "zk/action_replay/replay_storage.h"

namespace zk::action_replay {
namespace {

// Each expectation compares the whole sentence, so a changed word or colon fails here. The write,
// commit and sync sentences take just the system's text; the open, read and inspect ones take the
// file name first, and swapped arguments would give a different sentence. The system texts are
// literals, so no disk has to fail.
TEST(ReplayStorageTexts, EachStepNamesItselfAndTheFile) {
  EXPECT_EQ(replay_write_error("No space left on device"),
            "Could not write replay file: No space left on device");
  EXPECT_EQ(replay_commit_error("Permission denied"), "Could not commit replay file: Permission denied");
  EXPECT_EQ(replay_sync_error("Input/output error"), "Could not sync replay file: Input/output error");
  EXPECT_EQ(replay_open_error("a.zkreplay", "Permission denied"),
            "Could not open replay file a.zkreplay: Permission denied");
  EXPECT_EQ(replay_read_error("a.zkreplay", "Input/output error"),
            "Could not read replay file a.zkreplay: Input/output error");
  EXPECT_EQ(replay_inspect_error("a.zkreplay", "Permission denied"),
            "Could not inspect replay file a.zkreplay: Permission denied");
}

}  // namespace
}  // namespace zk::action_replay
