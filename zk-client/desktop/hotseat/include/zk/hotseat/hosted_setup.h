// The Setup a host offers, prepared from its local setup: built from the shell's files, the local
// match settings and the seed, then its match prepared and started once in full here exactly as a
// member would, so that a Setup that cannot start is refused at the host with a readable sentence.
// It runs on the calling thread and takes as long as a match preparation (terrain rebuild included).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/hotseat/hotseat_state.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_start/network_match_start.h"
#include "zk/shell/hosted_setup.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::shell {
struct ShellState;
}

namespace zk::hotseat {

inline constexpr std::string_view kChooseDataBeforeHostingText = "Choose the game data folder before hosting.";
// "Set up teams and schemes in local Setup first: {error}"
inline constexpr std::string_view kSetUpLocalSetupFirstText = "Set up teams and schemes in local Setup first: {}";

// One two-byte control per team position of the Setup: bit 0 of the first byte set for a computer
// team, whose skill level is the second byte.
using HostedTeamControl = std::array<std::uint8_t, 2>;

struct HostedSetup {
  network_lobby::NetworkSetup setup;
  std::vector<HostedTeamControl> teams;
};

// What the preparation reads of the desktop.
struct HostedSetupInputs {
  const shell::ShellState* shell = nullptr;
  std::shared_ptr<const assets::AssetStore> store;
  // The landscape and sprite archive texts and the count bytes (tumbets per team, starting team,
  // grenade fuse) of the local setup.
  const LocalMatchSettings* settings = nullptr;
  // Byte 7 of the count bytes, carried unchanged.
  std::uint8_t further_setting = 0;
  const std::optional<std::vector<std::uint8_t>>* game_configuration = nullptr;
  // The prepared landscape, only when it was prepared from the setup's chosen landscape.
  const shell::PreparedLandscapeView* landscape = nullptr;
  SeedStore* seed = nullptr;
  std::span<const std::string> protected_folders;
};

// The count bytes of a Setup for the local match settings.
[[nodiscard]] std::array<std::uint8_t, 9> setup_count_bytes(const LocalMatchSettings& settings,
                                                            std::uint8_t further_setting) noexcept;

// Without a store kChooseDataBeforeHostingText. The seed is the draft's own or, without one, the
// seed store's next (its refusal returned); the Setup is built (its refusal given as
// kSetUpLocalSetupFirstText), its match prepared and started (the sentence of the step that failed)
// and the started match discarded after its team controls were taken; then a seed taken from the
// store is stepped in it (its refusal returned). A failure changes nothing.
[[nodiscard]] std::expected<HostedSetup, std::string> prepare_hosted_setup_match(
    const HostedSetupInputs& inputs, const network_start::NetworkMatchServices& services);

}  // namespace zk::hotseat
