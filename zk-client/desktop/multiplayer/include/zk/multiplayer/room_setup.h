// The hosted game as a room: its settings (password, title, teams allowed, teams per player,
// victories required) that the host edits and applies, the copy of the local setup it last applied,
// the Setup prepared from that local setup, and the advert the lobby service lists it by.
//
// The local setup lives in the desktop; the room reads it through `HostedSetupDesktop`, which the
// shell implements and tests fake. A prepared landscape is kept with its SHA-256, computed once when
// it is installed, so that comparing the local setup never hashes the landscape.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/base/sha256.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::multiplayer {

struct MultiplayerState;

// The settings of a hosted room, as the host edits them and as the lobby holds them.
struct RoomSettings {
  std::optional<std::string> password;  // none: no password
  std::optional<std::string> title;     // none: "{player name}'s game"
  std::uint8_t teams_allowed = 6;
  std::uint8_t teams_per_player = 1;     // 1 to 5
  std::uint8_t victories_required = 1;   // 1 to 9
  friend bool operator==(const RoomSettings&, const RoomSettings&) = default;
};

// A landscape the terrain jobs prepared, with the path it was prepared from and its SHA-256.
struct KeptLandscape {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::optional<std::string> source_path;
  base::Digest digest{};
};

// Keeps a prepared landscape with its digest: the one place its bytes are hashed.
[[nodiscard]] KeptLandscape keep_prepared_landscape(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                    std::optional<std::string> source_path);

// Whether two game-data paths name the same file: compared component by component, with forward
// and backward slashes both separating components.
[[nodiscard]] bool same_game_path(std::string_view a, std::string_view b);

// What the local setup held when the host applied it, copied so that it can be compared later.
struct RoomSetupSnapshot {
  app::SetupDraft draft;
  std::string landscape_text;
  std::string sprite_archive_text;
  std::optional<std::vector<std::uint8_t>> game_configuration;
  // Only when a landscape is prepared from the setup's chosen landscape (both paths absent, or both
  // present and the same path).
  std::optional<base::Digest> landscape_digest;
  std::array<std::uint8_t, 9> counts{};
  friend bool operator==(const RoomSetupSnapshot&, const RoomSetupSnapshot&) = default;
};

// The local setup's parts a snapshot copies.
struct LocalSetupView {
  const app::SetupDraft* draft = nullptr;
  std::string_view landscape_text;
  std::string_view sprite_archive_text;
  const std::optional<std::vector<std::uint8_t>>* game_configuration = nullptr;
  std::optional<std::string_view> chosen_landscape_path;
  const KeptLandscape* landscape = nullptr;
  std::array<std::uint8_t, 9> counts{};
};
[[nodiscard]] RoomSetupSnapshot current_room_setup(const LocalSetupView& local);

// The Setup to offer with one two-byte team control per team (bit 0 of the first byte: a computer
// team).
struct PreparedHostSetup {
  network_lobby::NetworkSetup setup;
  std::vector<network_host::SetupTeamEntry> teams;
};

// What the room needs of the desktop's local setup.
class HostedSetupDesktop {
 public:
  HostedSetupDesktop() = default;
  HostedSetupDesktop(const HostedSetupDesktop&) = delete;
  HostedSetupDesktop& operator=(const HostedSetupDesktop&) = delete;
  virtual ~HostedSetupDesktop() = default;

  [[nodiscard]] virtual RoomSetupSnapshot current_room_setup() const = 0;
  // The local setup as a Setup to offer, its match prepared once in full as a member would; or the
  // sentence of the step that failed.
  [[nodiscard]] virtual std::expected<PreparedHostSetup, std::string> prepare_hosted_setup() = 0;
};

// The room settings in force: password and title from the host's lobby, teams allowed from the
// state. None unless this player hosts.
[[nodiscard]] std::optional<RoomSettings> current_room_settings(const MultiplayerState& state);

// Host only: whether there is anything to apply: a settings draft that differs from the settings in
// force, or a local setup that differs from the one last applied (or none applied yet).
[[nodiscard]] bool room_setup_changed(const MultiplayerState& state, const RoomSetupSnapshot& current);

// The advert of the hosted room: its title, the host, the fixed rules and protocol, the watchers
// (members that hold no slot), the password flag, the members, the capacity of 8 and whether it is
// open (the door open and the match not started).
[[nodiscard]] std::optional<network_discovery::ListingUpdate> room_advert(const MultiplayerState& state);

// Sends the hosted room's advert to the lobby-service worker when it changed; a failed send is
// ignored. Nothing outside a hosted game.
void publish_room_advert(MultiplayerState& state);

}  // namespace zk::multiplayer
