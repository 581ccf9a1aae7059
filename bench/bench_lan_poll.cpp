// Cost of one frame's local-network polls at their bounds: 128 datagrams waiting (64 presence answers
// to the current query and 64 player beacons) against a table of 64 games and one of 64 players, as
// the multiplayer tick polls every frame while browsing. Goal: at most 100 µs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/network_lan/lan_discovery.h"

namespace bench_lan_poll {
namespace {

using namespace zk::network_lan;
using zk::platform::IpAddress;
using zk::platform::SocketAddress;
using zk::platform::UdpSocket;

// Puts the low 16 bits of n in the first two bytes, low byte first, and leaves the rest zero: 1000
// becomes 0xE8, 0x03. Ids are distinct for n up to 65535.
LanInstanceId id_of(std::size_t n) {
  LanInstanceId id{};
  id[0] = static_cast<std::uint8_t>(n);
  id[1] = static_cast<std::uint8_t>(n >> 8);
  return id;
}

void BM_LanPoll(benchmark::State& state) {
  auto search = open_lan_search(IpAddress::loopback_v4(), kLanProtocolVersion);
  auto beacons = open_player_beacons(SocketAddress{IpAddress::loopback_v4(), 0});
  auto sender = UdpSocket::bind(SocketAddress{IpAddress::loopback_v4(), 0});
  if (!search || !beacons || !sender) {
    state.SkipWithError("no loopback sockets");
    return;
  }
  // The beacon socket was bound to port 0, which lets the system choose a port, so the real
  // addresses have to be read back before anything can be sent.
  const SocketAddress browser = *search->socket.local_address();
  const SocketAddress listener = *beacons->socket.local_address();
  std::vector<std::vector<std::uint8_t>> presences;
  std::vector<std::vector<std::uint8_t>> players;
  for (std::size_t n = 0; n < kLanTableLimit; ++n) {
    LanPresenceFields fields;
    fields.name = "Game number " + std::to_string(n) + " on the local network";
    fields.game_port = static_cast<std::uint16_t>(4000 + n);
    fields.players = 3;
    fields.open = true;
    // The presence carries the nonce of this search, so it can only be written once the search is
    // open.
    presences.push_back(write_lan_presence(kLanProtocolVersion, search->nonce, id_of(n), fields));
    // Player ids start at 1000, which keeps them apart from the game ids 0 to 63.
    players.push_back(*write_player_beacon(id_of(1000 + n), "Player number " + std::to_string(n)));
  }
  // Taken once and passed to every poll, so to the tables no time passes between passes, however
  // long the run takes.
  const LanInstant now = LanClock::now();
  for (auto _ : state) {
    state.PauseTiming();
    // The same datagrams go out in each pass, so after the first one the polls meet tables that
    // already hold these games and players.
    for (std::size_t n = 0; n < kLanTableLimit; ++n) {
      (void)sender->send_to(browser, zk::base::Bytes(presences[n].data(), presences[n].size()));
      (void)sender->send_to(listener, zk::base::Bytes(players[n].data(), players[n].size()));
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(poll_lan_presence(*search, now));
    auto events = poll_player_beacons(*beacons, now);
    benchmark::DoNotOptimize(events);
  }
  // Lost datagrams would make the polls look cheaper than they are, so a run whose tables are not
  // exactly full reports an error instead of a time.
  if (search->games.size() != kLanTableLimit || beacons->players.size() != kLanTableLimit)
    state.SkipWithError("the tables did not fill");
}
BENCHMARK(BM_LanPoll)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_lan_poll
