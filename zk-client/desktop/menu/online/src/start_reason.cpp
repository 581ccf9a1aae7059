// The host's line beside Go!, shared by the network lobby and the rounds page.
#include "zk/menu_online/start_reason.h"

#include <fmt/format.h>

#include "zk/menu_online/lobby_page_view.h"

namespace zk::menu_online {

std::optional<std::string> start_reason_line(const LobbyPageView& view) {
  if (!view.is_host || view.locked || view.setup_changed || !view.start_blocker) return std::nullopt;
  return fmt::format(fmt::runtime(kStartReasonText), *view.start_blocker);
}

}  // namespace zk::menu_online
