// The captions of the earlier game's executable reach a prepared match: with the fixture's executable
// in the game folder the turn activation and the other root captions of the first turns are its
// texts, without it the match runs without captions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preparation_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"

namespace zk::preparation {
namespace {

// The captions the root HUD received while the match ran `ticks` ticks without input. The entries
// that carry the fuse settings of a tumbet's selected weapon hold no text and are left out.
std::vector<std::string> captions_shown(PreparedLocalMatch& match, int ticks) {
  std::vector<std::string> shown;
  engine::MatchEngine& engine = match.engine();
  std::uint8_t carry = 0;
  std::uint64_t seen = engine.root_hud.write;
  for (int t = 0; t < ticks; ++t) {
    auto output = engine::advance_match_tick(engine, {}, carry, match.tick_services());
    EXPECT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    if (!output) break;
    carry = output->marks.carry;
    for (; seen != engine.root_hud.write; seen = (seen + 1) % engine::kRootHudEntries) {
      const engine::RootHudEntry& entry = engine.root_hud.entries[seen];
      if (!entry.fuse.has_value()) shown.emplace_back(entry.caption());
    }
  }
  return shown;
}

TEST(MatchCaptions, ExecutableCaptionsReachTheMatch) {
  test::PreparationFolder folder;
  auto prepared = prepare_local_match(test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const std::vector<std::string> shown = captions_shown(*prepared, 100);
  ASSERT_FALSE(shown.empty());
  for (const std::string& caption : shown) EXPECT_NE(caption.find("caption "), std::string::npos) << caption;
}

TEST(MatchCaptions, WithoutTheExecutableNoCaptionIsShown) {
  test::PreparationFolder folder;
  folder.folder.remove(testkit::kMatchCaptionExecutable);
  folder.open();
  auto prepared = prepare_local_match(test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_TRUE(captions_shown(*prepared, 100).empty());
}

}  // namespace
}  // namespace zk::preparation
