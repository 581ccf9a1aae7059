// The network game's match on the desktop: once the tick reports the session's match prepared, the
// match is started as the shell starts a local one and its network runtime becomes the desktop's
// running match; every frame after that the end reason the runtime shares goes into the tick, and
// the shared replay it leaves is kept in the multiplayer state.
//
// The start, in order: the session is taken out of the game; the shell state of the host's Setup is
// rebuilt on a fresh shell of its own; the game-data folder must be open; the match gets the cue
// audio of its tumbets; the runtime is built over the session with the Setup, the clock and three
// cells it shares with this record; the shell starts the match from the rebuilt state and the
// runtime is installed through the match hosting, as a local match's is. The desktop's shell state
// before the start is kept for the return from a match that ends early.
//
// A start that fails drops what was built and leaves the game with the failure's text, taking its
// leave of the peers through the session first: the host's match already waits for a member, and
// a host's members already wait for its match.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/platform/clock.h"

namespace zk::shell {
class DesktopState;
struct ShellState;
}  // namespace zk::shell
namespace zk::runtime {
class MatchRuntime;
}  // namespace zk::runtime
namespace zk::network_match {
struct NetworkMatchCells;
}  // namespace zk::network_match

namespace zk::multiplayer_tick {

inline constexpr std::string_view kChooseOriginalGameDataText =
    "Choose the original game-data folder before starting.";
inline constexpr std::string_view kNoMatchSetupText = "The host's Setup of this match is missing.";

class DesktopNetworkMatch {
 public:
  // `clock` is the match's time (the steady clock when none); it must outlive every match started.
  explicit DesktopNetworkMatch(const platform::MonotonicClock* clock = nullptr);
  DesktopNetworkMatch(const DesktopNetworkMatch&) = delete;
  DesktopNetworkMatch& operator=(const DesktopNetworkMatch&) = delete;
  ~DesktopNetworkMatch();

  // One frame of the desktop's network game: the answer of a shared replay's proof taken
  // (poll_shared_replay), the tick with the running match's end reason, the match start once the
  // tick reports it prepared, the shared replay kept, and the running match ended with the game.
  // A match the desktop dropped while the game still plays it (the player quit it) leaves the game:
  // the peers are told, the shell state before the match is put back and the outcome is Ended.
  TickOutcome frame(shell::DesktopState& desktop);

  // After a round of the network match this record started: the round is counted into the series,
  // the kept shared replay saved, the finished match ended and the player's shell state before it
  // put back, and the game is in its lobby again. The host reopens its room for the next round
  // with the Setup prepared from its local setup (prepare_room_setup) and every member confirms
  // again. Then, while the status line is empty, it tells where the series stands, and this
  // machine's own teams are entered for the next round (enter_own_teams). False (and nothing done)
  // when no network match of this record runs.
  bool continue_after_round(shell::DesktopState& desktop);

  // Whether the desktop's running match is the network match this record started.
  [[nodiscard]] bool running(shell::DesktopState& desktop) const;
  // The cells shared with the running network match, if one runs.
  [[nodiscard]] const std::shared_ptr<network_match::NetworkMatchCells>& cells() const noexcept {
    return cells_;
  }

 private:
  // The start of the prepared match; the failure's text.
  [[nodiscard]] std::optional<std::string> start_match(shell::DesktopState& desktop);
  void keep_shared_replay(shell::DesktopState& desktop);
  void end_match(shell::DesktopState& desktop);

  const platform::MonotonicClock* clock_;
  std::shared_ptr<network_match::NetworkMatchCells> cells_;
  // The runtime installed, compared by address only.
  const runtime::MatchRuntime* installed_ = nullptr;
  // The desktop's shell state that the match's replaced.
  std::unique_ptr<shell::ShellState> before_;
  // On a member, the host's announcement this match was started on.
  std::optional<network_host::MemberStart> member_start_;
  // On the host, the players admitted while the match was starting, caught up once it runs.
  std::vector<net::PeerId> admitted_while_starting_;
};

}  // namespace zk::multiplayer_tick
