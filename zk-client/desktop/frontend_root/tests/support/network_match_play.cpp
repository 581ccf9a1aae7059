// The turn inputs and digests of a walk's network matches.
#include "network_match_play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/session_state.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"

namespace zk::frontend_root::testing {

// The previous time starts at the clock's zero point, so a thread's first call normally returns at
// once. Storing the later of now and the due time keeps a steady beat without a burst of catching
// up: with 100 ms stored, a call at 105 sleeps to 116 and stores 116, while a call at 150 returns
// at once and stores 150.
void pace_network_frames() {
  thread_local std::chrono::steady_clock::time_point previous{};
  const auto now = std::chrono::steady_clock::now();
  const auto next = previous + std::chrono::milliseconds(kNetworkFramePeriodMs);
  if (now < next) std::this_thread::sleep_until(next);
  previous = std::max(now, next);
}

network_match::NetworkMatchRuntime* network_match_of(shell::DesktopState& desktop) {
  return dynamic_cast<network_match::NetworkMatchRuntime*>(desktop.match_runtime());
}

bool plays_on_for(const network_match::NetworkMatchRuntime& host_match, net::PeerId member) {
  const network_session::LockstepCore* core = network_session::session_core(host_match.session());
  if (core == nullptr) return false;
  const net::SessionState& state = core->records.state;
  return net::is_host_driven(state, member) && !state.paused;
}

void MatchPlay::play_own_turn(shell::DesktopState& desktop, TurnPlay play) {
  network_match::NetworkMatchRuntime* match = network_match_of(desktop);
  if (match == nullptr) return;
  // An input tick from an earlier match would hold back the first input in a new one, whose ticks
  // count afresh.
  if (match != playing) {
    playing = match;
    played_at.reset();
  }
  const std::uint64_t tick = match->world_tick().value_or(0);
  // The submission stands last, so it is tried only when every other condition holds, and a
  // refused one leaves the spacing untouched and is tried again on the next call. After an input
  // accepted at tick 40, the next can go in at tick 65.
  if (tick > 0 && match->local_turn() && match->pending_actions().empty() &&
      (!played_at || tick >= *played_at + kTurnInputSpacing) &&
      match->submit_gameplay_action(runtime::GameplayAction{
          play == TurnPlay::kSkip ? runtime::GameplayKind::kSkipTurn : runtime::GameplayKind::kSurrender, 0}))
    played_at = tick;
}

void MatchPlay::after_frame(shell::DesktopState& desktop) {
  network_match::NetworkMatchRuntime* running = network_match_of(desktop);
  if (running == nullptr) return;
  const network_session::LockstepCore* core = network_session::session_core(running->session());
  const multiplayer::MultiplayerState& state = desktop.multiplayer_state();
  if (core == nullptr || !state.game.match_setup) return;
  // Walking from the newest record back to the first known key costs only the new ticks per frame.
  // This relies on the records standing in tick order and on earlier calls having stored
  // everything older. The seed in the key keeps equal ticks of different matches apart.
  for (auto record = core->records.tick_records.rbegin(); record != core->records.tick_records.rend();
       ++record)
    if (!digests
             .try_emplace({state.game.match_setup->seed, record->tick}, record->snapshot_digest,
                          record->chained_digest)
             .second)
      break;  // the older ones are in already
}

void expect_equal_digests(const MatchPlay& first, const MatchPlay& second, std::string_view other) {
  std::size_t compared = 0;
  for (const auto& [tick, digests] : first.digests) {
    const auto found = second.digests.find(tick);
    if (found == second.digests.end()) continue;
    ++compared;
    EXPECT_EQ(digests, found->second) << "tick " << tick.second << " on " << other;
  }
  // Ticks that only one side has are skipped above, so without this check two plays with nothing
  // in common would pass.
  EXPECT_GT(compared, 0U) << "no tick that both played, on " << other;
}

}  // namespace zk::frontend_root::testing
