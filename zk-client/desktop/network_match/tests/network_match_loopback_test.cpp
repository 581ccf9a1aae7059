// Whole network matches played by the runtimes in one process over the in-memory network: a host
// and a member, and two members with a watcher, play the fixture's match by the committed scripts to
// its end. Every machine applies the same ticks with the same digests, no tracker records a
// mismatch, every session ends with the match over, every runtime answers the same result, every
// machine keeps the same shared replay, and the host's replay is proven from its Setup. Golden: the
// host's last chained digest and the shared replay's result digest. A member whose match stops
// agreeing is rebuilt while the match waits, and agrees again on every later tick.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "loopback_match.h"
#include "zk/network_match/setup_replay_source.h"
#include "zk/network_session/session_operations.h"
#include "zk/replay/shared_replay.h"
#include "zk/runtime/round_outcome.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_match {
namespace {

using test::LoopbackMachine;
using test::LoopbackMatch;
using test::LoopbackSettings;

constexpr std::size_t kFrameBound = 5000;

struct LoopbackGolden {
  std::size_t members;
  std::size_t watchers;
  std::string_view final_chained_digest;
  std::string_view result_digest;
};

class NetworkMatchLoopbackGolden : public testing::TestWithParam<LoopbackGolden> {};

TEST_P(NetworkMatchLoopbackGolden, TheMatchIsPlayedToItsEndAlikeOnEveryMachine) {
  LoopbackSettings settings;
  settings.members = GetParam().members;
  settings.watchers = GetParam().watchers;
  auto opened = LoopbackMatch::open(settings);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  LoopbackMatch& play = **opened;
  ASSERT_TRUE(play.play(kFrameBound));

  ASSERT_EQ(play.machines().size(), 1 + settings.members + settings.watchers);
  const std::optional<network_replay::KeptSharedReplay> hosted = test::expect_played_alike(play, true);
  ASSERT_TRUE(hosted.has_value());
  // Every scripted input was applied.
  std::size_t submitted = 0;
  for (const LoopbackMachine& machine : play.machines()) submitted += machine.submitted;
  EXPECT_EQ(hosted->shared.replay.commands.size(), submitted);
  EXPECT_EQ(test::hex_of(play.machines()[0].ticks.rbegin()->second.chained.bytes),
            GetParam().final_chained_digest);
  EXPECT_EQ(test::hex_of(hosted->shared.result_digest), GetParam().result_digest);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, NetworkMatchLoopbackGolden,
    testing::Values(LoopbackGolden{1, 0, "15a159b8abab65aeb397390e0108ba96cc04f94b3639d47c2edbd69e00b9d04a",
                                   "6945f4126255187797573231fe49cef594df1ee877fdf329da7816fb79aaab1e"},
                    LoopbackGolden{2, 1, "d956c5904565060ec4116180a22b6f4e181249eb03d81c93414d821f49171c33",
                                   "6975de4af91a388ca0eb26553f96d7f6fdf1db99fd714b4695ed2c1fd723bfc9"}));

TEST(NetworkMatchLoopback, AMemberWhoseGameDivergedIsRebuiltAndAgreesOnEveryLaterTick) {
  auto opened = LoopbackMatch::open(LoopbackSettings{});
  ASSERT_TRUE(opened.has_value()) << opened.error();
  LoopbackMatch& play = **opened;
  // One word of the member's random stream changes after tick 600.
  constexpr std::uint64_t kChangedAfter = 600;
  bool changed = false;
  play.before_frame = [&](std::size_t index, LoopbackMachine& machine) {
    network_session::LockstepCore* core = network_session::session_core(machine.runtime->session());
    if (index != 1 || changed || core == nullptr || core->records.state.current_tick <= kChangedAfter) return;
    core->match->network_start()->runtime->state().engine->trailer.random.play.state ^= 0x5A5A;
    changed = true;
  };
  ASSERT_TRUE(play.play(kFrameBound));
  ASSERT_TRUE(changed);

  std::vector<LoopbackMachine>& machines = play.machines();
  const std::vector<test::ShownStatus>& shown = machines[0].statuses;
  const auto diverged = std::ranges::find_if(shown, [](const test::ShownStatus& status) {
    return status.text.starts_with("Player 2's game diverged at tick ");
  });
  ASSERT_NE(diverged, shown.end());
  const std::string_view tail = "; the match waits while it is rebuilt.";
  ASSERT_TRUE(diverged->text.ends_with(tail)) << diverged->text;
  const std::uint64_t at = std::stoull(diverged->text.substr(33, diverged->text.size() - 33 - tail.size()));
  EXPECT_GT(at, kChangedAfter);
  const auto rejoined = std::find_if(diverged, shown.end(), [](const test::ShownStatus& status) {
    return status.text == "Player 2 rejoined the match.";
  });
  ASSERT_NE(rejoined, shown.end());
  EXPECT_EQ(test::first_tick_unlike_host(machines, 1, rejoined->tick), std::nullopt);
  EXPECT_LT(machines[0].ticks.rbegin()->first, test::kLoopbackTickBound);
  for (const LoopbackMachine& machine : machines) {
    EXPECT_EQ(end_reason(*machine.runtime->cells()), kMatchOverReason);
    EXPECT_EQ(*machine.runtime->winning_team(), *machines[0].runtime->winning_team());
  }
  // The member saw its own rebuild.
  const std::vector<test::ShownStatus>& own = machines[1].statuses;
  EXPECT_TRUE(std::ranges::any_of(own, [](const test::ShownStatus& s) { return s.text == kOwnRejoinText; }));
}

}  // namespace
}  // namespace zk::network_match
