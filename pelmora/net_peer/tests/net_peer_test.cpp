// Two and three real programs play the fixture's match over ENet on 127.0.0.1: the test writes the
// game folder and each team's script, opens a link that loses, duplicates, reorders and delays the
// datagrams of each joiner, starts the host and its joiners as zk_net_peer processes, and waits for
// them within a time limit. Every program ends the match with its replay written; their digest logs
// agree line by line, their replays byte for byte, and the host's replay is proven from its Setup.
// Two programs also play a game through the multiplayer tick, from the lobby to the match's end.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "network_start_fixture.h"
#include "players_draft.h"
#include "zk/assets/asset_store.h"
#include "zk/enet_transport/enet_transport.h"
#include "zk/net_testkit/udp_fault_link.h"
#include "zk/network_match/setup_replay_source.h"
#include "zk/network_replay/shared_replay_proof.h"
#include "zk/replay/shared_replay.h"
#include "zk/session_testkit/gameplay_script.h"
#include "zk/testkit/game_folder.h"

extern char** environ;

namespace zk {
namespace {

using namespace std::chrono_literals;

// Each program's own deadline, and the test's wait a little beyond it: a guard against a program
// that never ends, not a measure of speed. A match takes some 30 to 60 s on an idle machine; beside
// a whole test run's other jobs, whose drawing tests start a rendering thread per core, one took
// more than 140 s.
constexpr auto kWaitLimit = 410s;
constexpr std::string_view kDeadlineSeconds = "400";

using net_peer::PlayersDraft;

std::vector<std::uint8_t> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A port on 127.0.0.1 that the system chose and that is free again.
std::uint16_t free_port() {
  auto socket = enet_transport::EnetSocket::open({platform::IpAddress::loopback_v4(), 0}, 1);
  EXPECT_TRUE(socket.has_value());
  if (!socket) return 0;
  const std::optional<platform::SocketAddress> local = socket->local_address();
  return local ? local->port : 0;
}

pid_t spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  EXPECT_EQ(started, 0) << arguments[0];
  return started == 0 ? pid : -1;
}

// The exit codes, or -1 for a program that had to be stopped at the limit.
std::vector<int> wait_for(const std::vector<pid_t>& pids) {
  std::vector<int> codes(pids.size(), -2);
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  std::size_t left = pids.size();
  while (left > 0 && std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; i < pids.size(); ++i) {
      if (codes[i] != -2 || pids[i] <= 0) continue;
      int status = 0;
      if (waitpid(pids[i], &status, WNOHANG) == pids[i]) {
        codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        --left;
      }
    }
    std::this_thread::sleep_for(20ms);
  }
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (codes[i] != -2 || pids[i] <= 0) continue;
    kill(pids[i], SIGKILL);
    int status = 0;
    waitpid(pids[i], &status, 0);
    codes[i] = -1;
  }
  return codes;
}

class NetPeerPrograms : public testing::TestWithParam<std::size_t> {};

TEST_P(NetPeerPrograms, PlayTheMatchAlikeOverFaultyLoopbackLinks) {
  const std::size_t players = GetParam();
  testkit::GameFolder folder;
  folder.add_match_data(preparation::test::preparation_data());
  // The scripts, logs and replays lie apart: a game folder's index refuses to read from a folder that
  // changed since it was built.
  testkit::GameFolder work;
  const std::vector<std::string_view>& scripts = session_testkit::fixture_script_texts();
  for (std::size_t team = 0; team < players; ++team)
    work.add_file("script" + std::to_string(team + 1) + ".txt", scripts.at(team));

  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  net_testkit::UdpFaultSettings faults;
  faults.loss = 0.10;
  faults.duplication = 0.05;
  faults.reorder_depth = 3;
  faults.delay = 40ms;
  faults.jitter = 30ms;
  std::vector<std::unique_ptr<net_testkit::UdpFaultLink>> links;
  for (std::size_t joiner = 1; joiner < players; ++joiner) {
    faults.seed = 0x100E + joiner;
    auto link = net_testkit::UdpFaultLink::start({platform::IpAddress::loopback_v4(), port}, faults);
    ASSERT_TRUE(link.has_value()) << link.error();
    links.push_back(std::move(*link));
  }

  const auto common = [&](std::size_t machine) {
    const std::string n = std::to_string(machine + 1);
    return std::vector<std::string>{"--game-folder",      folder.root(),
                                    "--script",           work.path("script" + n + ".txt"),
                                    "--players",          std::to_string(players),
                                    "--input-delay",      "0",
                                    "--digest-log",       work.path("digests" + n + ".txt"),
                                    "--replay-out",       work.path("replay" + n + ".bin"),
                                    "--deadline-seconds", std::string(kDeadlineSeconds)};
  };
  std::vector<pid_t> pids;
  std::vector<std::string> host = {ZK_NET_PEER, "--host", std::to_string(port)};
  for (std::string& argument : common(0)) host.push_back(std::move(argument));
  pids.push_back(spawn(host));
  for (std::size_t joiner = 1; joiner < players; ++joiner) {
    std::vector<std::string> join = {ZK_NET_PEER, "--join",
                                     "enet://127.0.0.1:" + std::to_string(links[joiner - 1]->address().port)};
    for (std::string& argument : common(joiner)) join.push_back(std::move(argument));
    pids.push_back(spawn(join));
  }
  const std::vector<int> codes = wait_for(pids);
  for (std::size_t i = 0; i < codes.size(); ++i) ASSERT_EQ(codes[i], 0) << "machine " << i + 1;

  const std::vector<std::string> hosted = lines_of(work.path("digests1.txt"));
  ASSERT_GT(hosted.size(), 100u);
  // The scripts end the match in some 1,100 (two players) to 1,600 (three) ticks on an idle machine.
  // A loaded one takes more, since an input takes effect a round trip after its step and the frames
  // that catch up run several ticks: 3,049 were seen beside a full test run on three cores. Turns
  // that ran their whole time instead of the scripts' would take far longer.
  EXPECT_LT(hosted.size(), 6000u);
  const std::vector<std::uint8_t> replay = bytes_of(work.path("replay1.bin"));
  ASSERT_FALSE(replay.empty());
  for (std::size_t i = 1; i < players; ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(lines_of(work.path("digests" + n + ".txt")), hosted) << "machine " << n;
    EXPECT_EQ(bytes_of(work.path("replay" + n + ".bin")), replay) << "machine " << n;
  }
  for (const auto& link : links) EXPECT_GT(link->dropped(), 0u);

  // The host's replay is proven from its Setup on this computer.
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  const auto shared_store = std::make_shared<const assets::AssetStore>(std::move(*store));
  const PlayersDraft draft(players);
  const network_start::test::FixedTerrain terrain;
  const network_match::SetupMessageReplaySource source({draft, terrain});
  auto decoded = replay::decode_shared_replay(replay, network_replay::setup_message_check(source));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
  const network_replay::SharedReplayGameData data{folder.root(), shared_store, {}};
  const auto proven = network_replay::reproduce_shared_replay(*decoded, source, data);
  ASSERT_TRUE(proven.has_value());
  ASSERT_TRUE(proven->has_value()) << proven->error().text();
  EXPECT_EQ((*proven)->ticks, decoded->result_tick);
}

INSTANTIATE_TEST_SUITE_P(Joiners, NetPeerPrograms, testing::Values(std::size_t{2}, std::size_t{3}));

// Two programs play a network game through the desktop's multiplayer tick, from hosting and joining
// over a faulty link on 127.0.0.1 to the end of the match started from the lobby: both end with the
// same digest log.
TEST(NetPeerLobby, TwoProgramsPlayFromTheLobbyToTheEndAlike) {
  testkit::GameFolder folder;
  folder.add_match_data(preparation::test::preparation_data());
  testkit::GameFolder work;
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  net_testkit::UdpFaultSettings faults;
  faults.loss = 0.05;
  faults.duplication = 0.02;
  faults.reorder_depth = 2;
  faults.delay = 20ms;
  faults.jitter = 10ms;
  faults.seed = 0x10BB;
  auto link = net_testkit::UdpFaultLink::start({platform::IpAddress::loopback_v4(), port}, faults);
  ASSERT_TRUE(link.has_value()) << link.error();

  const auto common = [&](std::size_t machine) {
    return std::vector<std::string>{"--lobby",
                                    "--game-folder",
                                    folder.root(),
                                    "--players",
                                    "2",
                                    "--digest-log",
                                    work.path("lobby" + std::to_string(machine + 1) + ".txt"),
                                    "--deadline-seconds",
                                    std::string(kDeadlineSeconds)};
  };
  std::vector<std::string> host = {ZK_NET_PEER, "--host", std::to_string(port)};
  for (std::string& argument : common(0)) host.push_back(std::move(argument));
  std::vector<std::string> join = {ZK_NET_PEER, "--join", "enet://127.0.0.1:" + std::to_string((*link)->address().port)};
  for (std::string& argument : common(1)) join.push_back(std::move(argument));
  const std::vector<pid_t> pids{spawn(host), spawn(join)};
  const std::vector<int> codes = wait_for(pids);
  for (std::size_t i = 0; i < codes.size(); ++i) ASSERT_EQ(codes[i], 0) << "machine " << i + 1;
  const std::vector<std::string> hosted = lines_of(work.path("lobby1.txt"));
  ASSERT_GT(hosted.size(), 10u);
  EXPECT_EQ(lines_of(work.path("lobby2.txt")), hosted);
}

// Asked for its usage, the program prints it and ends well; a flag without its value names the flag
// and shows the usage too.
TEST(NetPeerCommandLine, HelpPrintsTheUsageAndAMissingValueIsNamed) {
  const auto run = [](const std::string& arguments) {
    FILE* pipe = ::popen(("'" + std::string(ZK_NET_PEER) + "' " + arguments + " 2>&1").c_str(), "r");
    std::string out;
    if (pipe == nullptr) return std::pair(out, -1);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = ::pclose(pipe);
    return std::pair(out, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  };
  const auto [help, help_exit] = run("--help");
  EXPECT_EQ(help_exit, 0);
  EXPECT_TRUE(help.starts_with("Usage: zk_net_peer")) << help;
  const auto [missing, missing_exit] = run("--host");
  EXPECT_EQ(missing_exit, 1);
  EXPECT_TRUE(missing.starts_with("zk_net_peer: no value for --host\nUsage: zk_net_peer")) << missing;
}

}  // namespace
}  // namespace zk
