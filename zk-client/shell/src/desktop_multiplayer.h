// The desktop as the network game's lobby needs it: whether a game-data folder is open, the chat
// preferences and word list, and the match of a host's Setup prepared from the open game data with
// the network runtime built on it, for Go! and for the recovery of a running session.
#pragma once

#include <memory>

#include "zk/network_host/network_game.h"
#include "zk/network_start/network_match_start.h"
#include "zk/network_terrain/terrain_sharing.h"

namespace zk::shell {

class DesktopState;

// Without the shell's rebuild of a setup draft, which the program's front end installs.
inline constexpr std::string_view kNoSessionSetupRebuildText = "This program cannot prepare a network match.";

class DesktopMultiplayer final : public network_host::MultiplayerDesktop {
 public:
  explicit DesktopMultiplayer(DesktopState& desktop) : desktop_(desktop) {}

  void set_session_setup_rebuild(std::shared_ptr<const network_start::SessionSetupRebuild> rebuild) {
    rebuild_ = std::move(rebuild);
  }

  [[nodiscard]] bool has_game_data() const override;
  // The room settings are not edited on a page yet: the lobby's are always the ones in force.
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override;
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override;
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup& setup) override;
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup& setup) override;

 private:
  DesktopState& desktop_;
  std::shared_ptr<const network_start::SessionSetupRebuild> rebuild_;
  network_terrain::PipelineTerrainRegeneration terrain_;
};

}  // namespace zk::shell
