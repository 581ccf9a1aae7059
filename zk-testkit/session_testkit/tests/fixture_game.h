// The fixture game of the session rig's tests: the preparation tests' game folder and a hotseat
// setup with three teams, one for each participant, from which every machine prepares its own match.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "network_start_fixture.h"
#include "zk/network_session/session_start.h"
#include "zk/session_testkit/session_rig.h"

namespace zk::session_testkit::test {

// The preparation tests' hotseat setup with three teams, one for each participant.
class ThreeTeamDraft final : public network_start::SessionSetupRebuild {
 public:
  [[nodiscard]] std::expected<network_start::SessionSetupDraft, std::string> rebuild_session_setup(
      const network_lobby::NetworkSetup&) const override {
    auto services = std::make_shared<preparation::test::ThreadNotingServices>();
    network_start::SessionSetupDraft draft;
    draft.setup = start_order::test::valid_setup(3, 2, services->inner);
    draft.setup_services = std::move(services);
    return draft;
  }
};

struct FixtureGame {
  preparation::test::PreparationFolder folder;
  ThreeTeamDraft draft;
  network_start::test::FixedTerrain terrain;
  network_lobby::NetworkSetup setup = [this] {
    network_lobby::NetworkSetup made = network_start::test::host_setup(folder);
    made.team_selection = {0, 1, 2, -1, -1, -1};
    return made;
  }();

  MatchFactory factory() {
    return [this] {
      auto started = network_start::start_network_match(setup, folder.store, {draft, terrain});
      EXPECT_TRUE(started.has_value()) << (started ? "" : started.error());
      if (!started) return network_session::PreparedLockstepMatch{};
      return network_session::prepared_lockstep_match(std::move(*started), setup);
    };
  }
};

inline std::string hex_of(const net::DigestRecord& digest) {
  std::string text;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const std::uint8_t byte : digest.bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace zk::session_testkit::test
