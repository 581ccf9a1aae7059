// The desktop's local setup as the hosted room reads it: the shell's draft, the local match
// settings of the hotseat (landscape, sprite archive and the count bytes), the GAME configuration
// the setup imported (the setup memory's) and the landscape the terrain jobs prepared, kept with
// its digest and its build request. The front end installs one on the desktop
// (shell::DesktopState::set_hosted_setup) and hands the prepared landscape to it where the terrain
// jobs install one.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/hotseat/hosted_setup.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/shell/team_pool_service.h"
#include "zk/terrain/generated_terrain.h"

namespace zk::shell {
class DesktopState;
}

namespace zk::hotseat {

class DesktopHostedSetup final : public multiplayer::HostedSetupDesktop {
 public:
  DesktopHostedSetup(shell::DesktopState& desktop, LocalMatchFlow& flow) : desktop_(desktop), flow_(flow) {}
  // The same, keeping the flow for as long as this record lives.
  DesktopHostedSetup(shell::DesktopState& desktop, std::shared_ptr<LocalMatchFlow> flow)
      : desktop_(desktop), flow_(*flow), owned_flow_(std::move(flow)) {}

  // The landscape the terrain jobs installed as the selected user terrain, with the request they
  // built it from (none for a landscape held without one, such as an adopted editor terrain); none:
  // no landscape is prepared. It counts only while it is still the desktop's installed user terrain.
  void keep_landscape(std::optional<multiplayer::KeptLandscape> landscape,
                      std::optional<terrain::TerrainBuildRequest> request);

  [[nodiscard]] multiplayer::RoomSetupSnapshot current_room_setup() const override;
  // prepare_hosted_setup_match over the desktop's store, shell, settings and seed store, with the
  // prepared landscape only when it was prepared from the setup's chosen landscape. A local setup
  // that is not ready to host is first made the default one (create_default_local_setup), which
  // stays even when the preparation then fails.
  [[nodiscard]] std::expected<multiplayer::PreparedHostSetup, std::string> prepare_hosted_setup() override;

 private:
  // The kept landscape while the desktop still holds it as its user terrain.
  [[nodiscard]] const multiplayer::KeptLandscape* installed_landscape() const;
  // The GAME configuration the setup imported, if any.
  [[nodiscard]] const std::optional<std::vector<std::uint8_t>>& game_configuration() const;

  shell::DesktopState& desktop_;
  LocalMatchFlow& flow_;
  std::shared_ptr<LocalMatchFlow> owned_flow_;
  std::optional<multiplayer::KeptLandscape> landscape_;
  std::optional<terrain::TerrainBuildRequest> request_;
  shell::LibraryPoolTeams pool_teams_;
  ShellSessionSetupRebuild rebuild_;
  network_terrain::PipelineTerrainRegeneration terrain_;
};

}  // namespace zk::hotseat
