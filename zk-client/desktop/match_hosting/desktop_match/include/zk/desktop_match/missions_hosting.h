// The missions page of the desktop's local match flow, drawn by the root frame on Play while the
// missions are open, and the flow's missions desk, which the root's pages and result handlers read.
#pragma once

#include <optional>

#include "zk/dialog_geometry/dialog_geometry.h"

namespace zk::hotseat {
class LocalMatchFlow;
}
namespace zk::missions {
class MissionDesk;
}
namespace zk::shell {
class DesktopState;
class TeamPoolService;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}

namespace zk::desktop_match {

// False when the flow holds no missions (a flow of other services), and nothing was drawn.
bool draw_flow_missions_page(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, ui::Ui& ui,
                             const dialog_geometry::FrontendBitmaps& bitmaps);

// The missions' desk of the flow's own services and the team pools its start reads; none for a flow
// of other services.
struct FlowMissions {
  missions::MissionDesk* desk = nullptr;
  const shell::TeamPoolService* pools = nullptr;
};
[[nodiscard]] std::optional<FlowMissions> flow_missions(hotseat::LocalMatchFlow& flow);

}  // namespace zk::desktop_match
