// The multiplayer tick, once a frame on the main thread, in this order: a hosted game answers the
// local network's game queries; with no game and the local-network tab shown the player presence
// and the game browser run, otherwise their sockets close; the entered or hosted room's traffic is
// taken in; a relay join that its worker finished goes on; a private game's join code and the background
// job's answer are taken in; a running match that reports an end leaves the game with its text; the
// connecting line counts the seconds; the lobby traffic is taken in (the host then refreshes its room's
// advert when its lobby changed, catches up a player it admitted while its match starts or runs, and brings
// its Setup up to date with its members' offered teams once when any member offered or left, and a member
// asks for frontend sound 14 once for each own team that newly entered the host's Setup); a member starts its
// match once the host announced the start; and a starting session is pumped until it runs, with the names of
// whom it waits for (the host tells its members whenever that list changes). Sounds go to
// `frontend_sound_requests`, which the desktop plays. The tick never waits: every transport and socket is
// polled without blocking and every channel is read with a try-receive.
//
// The running network match is not the tick's: the desktop reads the end reason its runtime shares
// and hands it in, and it builds and installs the runtime once the tick reports the match prepared.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/network_host/network_game.h"
#include "zk/network_session/network_session.h"
#include "zk/platform/clock.h"

namespace zk::network_match {
struct NetworkMatchCells;
}  // namespace zk::network_match

namespace zk::multiplayer_tick {

inline constexpr std::uint8_t kMatchOverReason = 3;

// What the desktop tells the tick about this frame.
struct TickInput {
  // The tick's clock: read once for the connecting line, and the pump's clock.
  const platform::MonotonicClock* clock = nullptr;
  // The end reason the running match shares with the tick (none while it runs or when no match
  // runs).
  std::uint8_t running_end_reason = network_session::kNoEndReason;
  // The player's team pool, whose records a member offers as its own teams (none without one).
  const formats::TeamPool* team_pool = nullptr;
  // The host's trial of a Setup with its members' teams, run on a worker; none tries it in the frame.
  const HostDryRunService* host_dry_run = nullptr;
  // The cells the running network match shares, while one runs: a player the host admits then is
  // caught up by the match.
  network_match::NetworkMatchCells* running_cells = nullptr;
  // The players the host admitted while its match was starting: the starting session could send
  // them its configuration only, so the match catches them up once it runs (none kept without it).
  std::vector<net::PeerId>* admitted_while_starting = nullptr;
};

enum class TickOutcome : std::uint8_t {
  Continue,       // nothing for the desktop to do
  Ended,          // the game was left this frame; the running match, if any, goes
  MatchPrepared,  // the session runs its match: the desktop takes it and installs the runtime
};

// The end text of a match end reason: 0 to 5, none for anything else (3 included reads "The match
// is over.").
[[nodiscard]] std::optional<std::string_view> match_end_text(std::uint8_t reason);

// The between-round page after a frame: dropped once the game is over, its rows otherwise made
// from the Setup the room shares now and the series' victories (kept while there is no Setup).
void keep_between_round_page(multiplayer::MultiplayerState& state);

// One frame of the network game, a joiner's view of the host's Setup and the between-round page's
// rows last. Texts replace `status_text`
// whole; a failure never stops the tick.
// A member whose start fails after the host's announcement leaves the game with the failure's
// text, so that the host, whose match already waits for that member, removes it.
TickOutcome tick_network_game(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                              const TickInput& input);

}  // namespace zk::multiplayer_tick
