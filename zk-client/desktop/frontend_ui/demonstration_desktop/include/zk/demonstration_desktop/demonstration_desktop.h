// The automatic demonstration's desktop side: the user's whole state parked at the launch and put
// back at the stop, the demonstration's match started through the local match flow, and the
// program's own demonstration setup. The program hands it to the root frame's parts.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "zk/frontend_ui/demonstration.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat

namespace zk::demonstration_desktop {

// Builds the demonstration's own setup once the user's state is parked on the home page: it opens
// the local setup with its computer teams and starts its landscape, which when prepared is the
// setup's landscape file "UserTerrain/Selected.lnd". The error text when it cannot.
using DemonstrationSetup = std::function<std::expected<void, std::string>(
    shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, std::uint32_t seed)>;

// The program's demonstration setup: the shell's launch on the parked desktop (two computer teams,
// the default options, the game data's supplied weapons, a seed from the user's seed plan that the
// plan does not consume), then the earlier game's landscape file adopted on the data worker as the
// user's selected terrain.
[[nodiscard]] DemonstrationSetup program_demonstration_setup();

// The demonstration's desktop side over the desktop's local match flow, which must outlive it: the
// launch parks the whole user state (the shell state with its setup draft, the status lines, the
// local match settings with the flow's preparation and demonstration flags, and the stored
// next-match seed file), marks the flow's matches as the demonstration's, prepared on the worker,
// and hands the parked desktop to `setup`; the match starts through the flow's real start, and the
// stop puts all of it back.
[[nodiscard]] std::unique_ptr<frontend_ui::DemonstrationServices> desktop_demonstration(
    shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow, DemonstrationSetup setup);

}  // namespace zk::demonstration_desktop
