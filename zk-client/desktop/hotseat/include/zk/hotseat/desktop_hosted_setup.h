// The desktop's local setup as the hosted room reads it: the shell's draft, the local match
// settings of the hotseat (landscape, sprite archive and the count bytes), the imported GAME
// configuration and the landscape the terrain jobs prepared, kept with its digest and its build
// request. The front end installs one on the desktop (shell::DesktopState::set_hosted_setup) and
// hands the prepared landscape to it where the terrain jobs install one.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zk/hotseat/hosted_setup.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/terrain/generated_terrain.h"

namespace zk::shell {
class DesktopState;
}

namespace zk::hotseat {

class DesktopHostedSetup final : public multiplayer::HostedSetupDesktop {
 public:
  DesktopHostedSetup(shell::DesktopState& desktop, LocalMatchFlow& flow) : desktop_(desktop), flow_(flow) {}

  // The landscape the terrain jobs installed, with the request they built it from (none for a
  // landscape held without one, such as an imported file); none: no landscape is prepared.
  void keep_landscape(std::optional<multiplayer::KeptLandscape> landscape,
                      std::optional<terrain::TerrainBuildRequest> request);
  void set_game_configuration(std::optional<std::vector<std::uint8_t>> configuration) {
    game_configuration_ = std::move(configuration);
  }

  [[nodiscard]] multiplayer::RoomSetupSnapshot current_room_setup() const override;
  // prepare_hosted_setup_match over the desktop's store, shell, settings and seed store, with the
  // prepared landscape only when it was prepared from the setup's chosen landscape.
  [[nodiscard]] std::expected<multiplayer::PreparedHostSetup, std::string> prepare_hosted_setup() override;

 private:
  shell::DesktopState& desktop_;
  LocalMatchFlow& flow_;
  std::optional<multiplayer::KeptLandscape> landscape_;
  std::optional<terrain::TerrainBuildRequest> request_;
  std::optional<std::vector<std::uint8_t>> game_configuration_;
  ShellSessionSetupRebuild rebuild_;
  network_terrain::PipelineTerrainRegeneration terrain_;
};

}  // namespace zk::hotseat
