// The local match flow's calls over its own state and services.
#include "zk/hotseat/local_match_flow.h"

#include "zk/hotseat/match_start.h"
#include "zk/hotseat/preparation_poll.h"
#include "zk/match_hosting/running_match.h"

namespace zk::hotseat {

LocalMatchFlow::LocalMatchFlow() : LocalMatchFlow(std::make_unique<HotseatServices>()) {}
LocalMatchFlow::LocalMatchFlow(std::unique_ptr<HotseatServices> services) : services_(std::move(services)) {}

std::expected<void, std::string> LocalMatchFlow::begin(shell::DesktopState& desktop) {
  return begin_hotseat_match(desktop, state_, *services_);
}

std::expected<void, std::string> LocalMatchFlow::next_round(shell::DesktopState& desktop, bool same_seed) {
  return start_next_local_round(desktop, state_, *services_, same_seed);
}

void LocalMatchFlow::poll(shell::DesktopState& desktop, const ui::UiContext* context) {
  poll_match_preparation(desktop, state_, *services_, context);
}

// Cancelling the flow stops both what is being prepared and the match that already runs, so that
// no page is left showing a match the user gave up.
void LocalMatchFlow::cancel(shell::DesktopState& desktop) {
  cancel_match_preparation(desktop, state_);
  match_hosting::cancel_running_match(desktop);
}

}  // namespace zk::hotseat
