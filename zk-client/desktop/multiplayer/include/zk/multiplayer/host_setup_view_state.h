// What a joiner's view of the host's Setup keeps between frames: the Setup received last with its
// digest and the one shown before the host's last change, and the host's room settings as shown
// with the ones shown before. The panels compare each shown value with the one before it to mark
// what the host changed last; nothing is marked before the second value arrives.
#pragma once

#include <cstdint>
#include <optional>

#include "zk/net/digest_record.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::multiplayer {

// The room settings without their revision counter.
struct RoomSettingsBytes {
  bool door_open = false;
  bool has_password = false;
  std::uint8_t teams_per_player = 1;
  std::uint8_t victories_required = 1;
  friend bool operator==(const RoomSettingsBytes&, const RoomSettingsBytes&) = default;
};

// The host's room settings as the lobby view carries them, with the view's revision counter.
struct RoomSettingsView {
  std::uint32_t revision = 0;
  RoomSettingsBytes settings{};
  friend bool operator==(const RoomSettingsView&, const RoomSettingsView&) = default;
};

struct HostSetupViewState {
  std::optional<network_lobby::NetworkSetup> shown_host_setup;
  // The digest of the shown Setup's encoding, checked by the lobby when it arrived: a Setup with
  // the same digest is the same Setup; one with another digest is compared as a whole.
  net::DigestRecord shown_setup_digest{};
  std::optional<network_lobby::NetworkSetup> previous_host_setup;
  std::optional<RoomSettingsView> shown_room_settings;
  std::optional<RoomSettingsBytes> previous_room_settings;
  friend bool operator==(const HostSetupViewState&, const HostSetupViewState&) = default;
};

}  // namespace zk::multiplayer
