// The network session's reading of the Setup a shared replay carries: the game-data files it names
// (the landscape, unless the host made the terrain, and the sprite archive), and the match it
// prepares on this computer as every machine of the network match prepared its own.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/network_replay/shared_replay_proof.h"
#include "zk/network_start/network_match_start.h"

namespace zk::network_match {

class SetupMessageReplaySource final : public network_replay::SharedReplaySetupSource {
 public:
  // The setup rebuild and the terrain generator the services name must outlive the source; they
  // are used on the proof's worker thread.
  explicit SetupMessageReplaySource(network_start::NetworkMatchServices services)
      : services_(std::move(services)) {}

  [[nodiscard]] std::expected<std::vector<network_replay::SetupFile>, std::string> decode_setup(
      std::span<const std::uint8_t> setup) const override;
  [[nodiscard]] std::expected<std::unique_ptr<network_replay::SharedReplayMatch>, std::string> build_match(
      std::span<const std::uint8_t> setup, const network_replay::SharedReplayGameData& data) const override;

 private:
  const network_start::NetworkMatchServices services_;
};

}  // namespace zk::network_match
