// Whole network matches played by the runtimes in one process over real ENet on 127.0.0.1, every
// member and watcher behind a link that spoils its traffic, each play bounded in wall-clock time (240 s
// without a tick applied or a status shown, 480 s in all) and in 3,000 ticks: through links that
// lose, duplicate, reorder and delay datagrams the match is played to its end alike everywhere, a watcher's
// machine included; a blackout of 2 s at tick 800 makes the match wait without a lost connection; and over a
// delay of 150 ms ± 50 ms the members' input lead rises while every input is applied.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "loopback_match.h"
#include "zk/network_session/session_operations.h"

namespace zk::network_match {
namespace {

using namespace std::chrono_literals;
using test::LoopbackMachine;
using test::LoopbackMatch;
using test::LoopbackSettings;

// A play takes about a minute alone; beside other tests on a loaded machine its frames come slower.
// It fails once no machine applied a tick or showed a status for this long, or after twice it.
constexpr std::chrono::seconds kWallClockBound{240};

// What every machine showed and how far it came, for a play that did not end.
std::string progress(LoopbackMatch& play) {
  std::string text;
  for (std::size_t i = 0; i < play.machines().size(); ++i) {
    const LoopbackMachine& machine = play.machines()[i];
    text += "machine " + std::to_string(i) + " applied " + std::to_string(machine.ticks.size()) + ":";
    for (const test::ShownStatus& status : machine.statuses)
      text += " [" + std::to_string(status.tick) + "] " + status.text;
    text += " now: " + machine.runtime->status_line() + "\n";
  }
  return text;
}

session_testkit::EnetLoopbackSettings faulty_links(std::uint64_t seed) {
  session_testkit::EnetLoopbackSettings settings;
  settings.faults.seed = seed;
  settings.faults.loss = 0.10;
  settings.faults.duplication = 0.05;
  settings.faults.reorder_depth = 3;
  settings.faults.delay = 40ms;
  settings.faults.jitter = 30ms;
  // A loaded test machine stretches the handshake; an admitted connection keeps the program's own
  // bound of silence.
  return session_testkit::with_loaded_machine_limits(settings);
}

TEST(EnetNetworkMatch, TheMatchIsPlayedToItsEndAlikeThroughFaultyLinksWithAWatcher) {
  LoopbackSettings settings;
  settings.watchers = 1;
  auto opened = LoopbackMatch::open_enet(settings, faulty_links(0x100B));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  LoopbackMatch& play = **opened;
  ASSERT_TRUE(play.play_for(kWallClockBound)) << progress(play);
  // A lost entry may show as a refused command when its turn is over by the time it is applied.
  (void)test::expect_played_alike(play, false);
  EXPECT_GT(play.loopback().link(0).dropped(), 0u);
  // The watcher, behind its own faulty link, plays no team and applies every tick as the host did.
  ASSERT_EQ(play.machines().size(), 3u);
  const LoopbackMachine& watcher = play.machines().back();
  EXPECT_TRUE(watcher.watcher);
  EXPECT_EQ(watcher.submitted, 0u);
  EXPECT_EQ(watcher.ticks.size(), play.machines()[0].ticks.size());
  EXPECT_EQ(test::first_tick_unlike_host(play.machines(), 2), std::nullopt);
  EXPECT_GT(play.loopback().link(1).dropped(), 0u);
}

TEST(EnetNetworkMatch, ABlackoutAtTick800MakesTheMatchWaitWithoutALostConnection) {
  LoopbackSettings settings;
  settings.members = 2;
  // ENet doubles the retransmission wait of each message the blackout holds up at every attempt, but
  // a connection counts as lost only after the bound of silence, which the 2 s stay well inside.
  auto opened = LoopbackMatch::open_enet(settings, faulty_links(0x100C));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  LoopbackMatch& play = **opened;
  bool blacked_out = false;
  std::uint64_t blackout_tick = 0;
  std::uint64_t tick_after = 0;
  std::chrono::steady_clock::time_point until{};
  play.before_frame = [&](std::size_t index, LoopbackMachine& machine) {
    if (index != 0) return;
    const network_session::LockstepCore* core = network_session::session_core(machine.runtime->session());
    if (core == nullptr) return;
    const std::uint64_t tick = core->records.state.current_tick;
    if (!blacked_out && tick >= 800) {
      play.loopback().link(0).blackout(2000ms);
      play.loopback().link(1).blackout(2000ms);
      blacked_out = true;
      blackout_tick = tick;
      until = std::chrono::steady_clock::now() + 1500ms;
    }
    // The host's ticks stand still while nothing reaches it.
    if (blacked_out && tick_after == 0 && std::chrono::steady_clock::now() >= until) tick_after = tick;
  };
  ASSERT_TRUE(play.play_for(kWallClockBound)) << progress(play);
  ASSERT_TRUE(blacked_out);
  // The host may have had entries for a few ticks in hand; 1.5 s of ticks it did not run.
  EXPECT_LT(tick_after, blackout_tick + 40);
  for (const LoopbackMachine& machine : play.machines()) {
    for (const test::ShownStatus& status : machine.statuses) {
      EXPECT_EQ(status.text.find("lost their connection"), std::string::npos) << status.text;
      EXPECT_NE(status.text, kHostLostText);
    }
  }
  (void)test::expect_played_alike(play, false);
}

TEST(EnetNetworkMatch, OverALongDelayTheInputLeadRisesAndEveryInputIsApplied) {
  session_testkit::EnetLoopbackSettings links;
  links.faults.seed = 0x100D;
  links.faults.delay = 150ms;
  links.faults.jitter = 50ms;
  auto opened = LoopbackMatch::open_enet(LoopbackSettings{}, links);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  LoopbackMatch& play = **opened;
  ASSERT_TRUE(play.play_for(kWallClockBound)) << progress(play);
  const std::optional<network_replay::KeptSharedReplay> hosted = test::expect_played_alike(play, true);
  ASSERT_TRUE(hosted.has_value());
  // A round trip of 200 ms or more is a lead of 13 ticks or more; an unknown one is 8.
  EXPECT_GT(play.machines()[1].longest_lead, 8u);
  std::size_t submitted = 0;
  for (const LoopbackMachine& machine : play.machines()) submitted += machine.submitted;
  EXPECT_EQ(hosted->shared.replay.commands.size(), submitted);
}

}  // namespace
}  // namespace zk::network_match
