// The missions page of the desktop's local match flow, drawn by the root frame on Play while the
// missions are open.
#pragma once

#include "zk/dialog_geometry/dialog_geometry.h"

namespace zk::hotseat {
class LocalMatchFlow;
}
namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
}

namespace zk::frontend_root {

// False when the flow holds no missions (a flow of other services), and nothing was drawn.
bool draw_flow_missions_page(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, ui::Ui& ui,
                             const dialog_geometry::FrontendBitmaps& bitmaps);

}  // namespace zk::frontend_root
