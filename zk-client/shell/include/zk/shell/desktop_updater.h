// The desktop's one updater, which the home hub and the settings page share, can be replaced whole:
// by another updater of the same kind that looks for releases elsewhere (a test's loopback server
// and temporary copy) or installs otherwise.
#pragma once

#include <memory>

namespace zk::menu_hub {
class HubUpdater;
}

namespace zk::shell {

class DesktopState;

// From the next frame on, the hub and the settings page read and start `updater`; the replaced
// updater's workers keep their own share of its status until they end.
void replace_desktop_updater(DesktopState& desktop, std::unique_ptr<menu_hub::HubUpdater> updater);

}  // namespace zk::shell
