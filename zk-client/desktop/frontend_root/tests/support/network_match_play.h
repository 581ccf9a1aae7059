// What a walk's desktop does in a network match and what it keeps of it: on its own turns its
// player surrenders the team in turn or skips the turn, the way a player's input reaches the match,
// and after each frame the digests of every tick the match applied are kept, so that the walk can
// check that the desktops played the same match.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "zk/net/integrity.h"

namespace zk::network_match {
class NetworkMatchRuntime;
}  // namespace zk::network_match

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::frontend_root::testing {

// A turn input is given again at the earliest this many ticks later (a player may hold two teams).
inline constexpr std::uint64_t kTurnInputSpacing = 25;

// What the player gives on each of its own turns: a surrender, which ends the match quickly, or a
// skip of the turn, so that its team stays in the match and wins once the others gave up.
enum class TurnPlay : std::uint8_t { kSurrender, kSkip };

// The frame period of a walk whose desktops wait on loopback traffic: about a display's refresh, as
// a program runs its frames.
inline constexpr int kNetworkFramePeriodMs = 16;

// Waits until a frame period has passed since the previous call on this thread (at once when the
// frames took that long themselves). A walk that waits on the network calls it after each round of
// frames: frames run as fast as the machine goes only take the processor from the sessions' own
// threads, which the walk is waiting for, and from the tests that run beside it.
void pace_network_frames();

// The network match the desktop runs, if it runs one.
[[nodiscard]] network_match::NetworkMatchRuntime* network_match_of(shell::DesktopState& desktop);

// Whether the host's match plays on for a member that left it: the member's teams are the host's to
// play (they surrender on their turns) and the match is not held for anyone.
[[nodiscard]] bool plays_on_for(const network_match::NetworkMatchRuntime& host_match, net::PeerId member);

struct MatchPlay {
  // The snapshot and the chained digest of every tick the desktop's matches applied, by match seed
  // and tick.
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::pair<net::DigestRecord, net::DigestRecord>> digests;
  // The match the player last gave a turn input in, and the world tick it gave it at.
  const network_match::NetworkMatchRuntime* playing = nullptr;
  std::optional<std::uint64_t> played_at;

  // On the desktop's own turn, `play` given through the runtime's gameplay action, again after a
  // while if the turn goes on.
  void play_own_turn(shell::DesktopState& desktop, TurnPlay play);
  // After a frame of the desktop: the digests of the ticks its match applied since the last one.
  void after_frame(shell::DesktopState& desktop);
};

// Every tick both plays applied has the same digests, and they share at least one; `other` names
// the second desktop in a failure's message.
void expect_equal_digests(const MatchPlay& first, const MatchPlay& second, std::string_view other);

}  // namespace zk::frontend_root::testing
