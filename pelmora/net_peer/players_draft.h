// The setup every machine of a loopback network match rebuilds from the Setup it is sent: the
// preparation tests' hotseat setup with one team per player. The peer program plays it, and its test
// proves the host's replay over it.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>

#include "initial_world_fixture.h"
#include "preparation_fixture.h"
#include "zk/network_start/network_match_start.h"

namespace zk::net_peer {

class PlayersDraft final : public network_start::SessionSetupRebuild {
 public:
  explicit PlayersDraft(std::size_t players) : players_(players) {}
  [[nodiscard]] std::expected<network_start::SessionSetupDraft, std::string> rebuild_session_setup(
      const network_lobby::NetworkSetup&) const override {
    auto services = std::make_shared<preparation::test::ThreadNotingServices>();
    network_start::SessionSetupDraft draft;
    draft.setup = start_order::test::valid_setup(players_, players_ == 2 ? 3 : 2, services->inner);
    draft.setup_services = std::move(services);
    return draft;
  }

 private:
  std::size_t players_;
};

}  // namespace zk::net_peer
