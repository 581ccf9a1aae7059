// The desktop as the network game's lobby needs it: whether a game-data folder is open, whether a
// host has room settings or a local setup to apply, the chat preferences and word list, and the match of a host's Setup prepared from the open game data with
// the network runtime built on it, for Go! and for the recovery of a running session.
#pragma once

#include <memory>

#include "zk/multiplayer/room_setup.h"
#include "zk/network_host/network_game.h"
#include "zk/network_start/network_match_start.h"
#include "zk/network_terrain/terrain_sharing.h"

namespace zk::shell {

class DesktopState;

class DesktopMultiplayer final : public network_host::MultiplayerDesktop {
 public:
  explicit DesktopMultiplayer(DesktopState& desktop) : desktop_(desktop) {}

  void set_session_setup_rebuild(std::shared_ptr<const network_start::SessionSetupRebuild> rebuild) {
    rebuild_ = std::move(rebuild);
  }
  [[nodiscard]] const std::shared_ptr<const network_start::SessionSetupRebuild>& session_setup_rebuild() const {
    return rebuild_;
  }

  void set_hosted_setup(std::shared_ptr<multiplayer::HostedSetupDesktop> hosted) { hosted_ = std::move(hosted); }
  [[nodiscard]] multiplayer::HostedSetupDesktop* hosted_setup() const { return hosted_.get(); }

  [[nodiscard]] bool has_game_data() const override;
  // A host's room settings draft or local setup against those in force (multiplayer::room_setup_changed);
  // false without the front end's local setup.
  [[nodiscard]] bool room_setup_changed() const override;
  [[nodiscard]] bool censor_chat() const override;
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override;
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup& setup) override;
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup& setup) override;

 private:
  DesktopState& desktop_;
  std::shared_ptr<const network_start::SessionSetupRebuild> rebuild_;
  std::shared_ptr<multiplayer::HostedSetupDesktop> hosted_;
  network_terrain::PipelineTerrainRegeneration terrain_;
};

}  // namespace zk::shell
