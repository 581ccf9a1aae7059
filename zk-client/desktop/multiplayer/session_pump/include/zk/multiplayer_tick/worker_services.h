// The host's trial of a Setup with its members' teams and a member's check of the host's Setup, as
// the desktop runs them on their workers ("zk-host-dry-run" and "zk-setup-check"). Each service
// holds its own share of the opened game data and of the shell's setup rebuild, both of which only
// read, and works on the copy of the Setup it is given: nothing it touches belongs to the main
// thread, so the desktop may change its folder, its setup or its lobby while a worker runs.
#pragma once

#include <cstdint>
#include <memory>

#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/own_teams.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::network_start {
class SessionSetupRebuild;
}
namespace zk::shell {
class DesktopState;
}
namespace zk::preparation {
class PreparedLocalMatch;
}
namespace zk::ui {
struct ColorImage;
}

namespace zk::multiplayer_tick {

// The Setup's match prepared from `store` and its network runtime built, giving one team control
// per team of the match (bit 0 of the first byte: a computer team, its skill the second), or the
// sentence of the step that failed. An empty service without game data.
[[nodiscard]] HostDryRunService host_dry_run_service(std::shared_ptr<const assets::AssetStore> store,
                                                     std::shared_ptr<const network_start::SessionSetupRebuild> rebuild);

// The Setup's match prepared from `store` (the host's terrain rebuilt from its record): passed with
// the picture of its landscape (`landscape_preview_image`), or the sentence of the step that failed. An
// empty service without game data.
[[nodiscard]] SetupCheckService setup_check_service(std::shared_ptr<const assets::AssetStore> store,
                                                    std::shared_ptr<const network_start::SessionSetupRebuild> rebuild);

// The lobby's picture of a prepared match's landscape: the landscape thumbnail of its colour plane in
// its own palette, as the Play setup draws it (480 x 174); none for a landscape without a full-size
// colour plane.
[[nodiscard]] std::shared_ptr<const ui::ColorImage> landscape_preview_image(
    const preparation::PreparedLocalMatch& prepared);

// Both over the desktop's opened game data and installed rebuild, as they are now.
[[nodiscard]] HostDryRunService host_dry_run_service(const shell::DesktopState& desktop);
[[nodiscard]] SetupCheckService setup_check_service(const shell::DesktopState& desktop);

}  // namespace zk::multiplayer_tick
