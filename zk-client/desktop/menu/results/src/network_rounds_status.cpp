// The network rounds panel's status line.
#include "zk/menu_results/network_rounds_status.h"

namespace zk::menu_results {

// Takes the first text that applies: the start, then a status message, then the hint, and last a
// default that depends on being host.
std::string network_rounds_status_text(const NetworkRoundsStatus& status) {
  if (status.starting) return std::string(kStartingNextRoundText);
  if (!status.status_message.empty()) return std::string(status.status_message);
  if (status.hint) return std::string(*status.hint);
  return std::string(status.host ? kPressGoText : kWaitingForHostText);
}

}  // namespace zk::menu_results
