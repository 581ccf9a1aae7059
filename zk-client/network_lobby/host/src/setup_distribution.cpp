// The host's installation of a new Setup: its encoding and digest, the team slots rebuilt for its
// positions, the per-player limit and the Setup sent to every member in parts.
#include <algorithm>
#include <map>

#include "zk/base/sha256.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/setup_message.h"

namespace zk::network_host {

namespace {

// Reservations and slots hold only a peer id, which can outlast the member, so each is looked up
// before it is carried over.
bool present(const HostLobby& lobby, net::PeerId id) {
  return find_member(lobby, id) != nullptr;
}

}  // namespace

// Reserved slots are counted first, wherever they lie, and are not freed here even above the
// limit. With a limit of 2 and a member in slots 0, 1 and 3, of which 3 is reserved, the count
// starts at 1: slot 0 makes it 2 and stays, slot 1 makes it 3 and is freed.
void apply_team_limit(HostLobby& lobby) {
  std::map<std::uint32_t, std::size_t> counts;
  for (std::size_t i = 0; i < lobby.slots.size(); ++i) {
    const net::TeamSlot& slot = lobby.slots[i];
    if (slot_reserved(lobby, i) && slot.kind == net::kMemberSlot) ++counts[slot.owner.value];
  }
  for (std::size_t i = 0; i < lobby.slots.size(); ++i) {
    net::TeamSlot& slot = lobby.slots[i];
    if (slot.kind != net::kMemberSlot || slot_reserved(lobby, i)) continue;
    if (++counts[slot.owner.value] > lobby.teams_per_player) slot = net::TeamSlot{};
  }
}

// The checks and the encoding come before the first change to the lobby, so a Setup refused there
// leaves the old one whole. An error from the reconfirmation or from a send is different: by then
// the new Setup is installed.
static std::expected<void, std::string> apply_setup(HostLobby& lobby, network_lobby::NetworkSetup setup,
                                                    std::span<const SetupTeamEntry> teams,
                                                    bool reset_reservations) {
  if (lobby.started) return std::unexpected(std::string(kMatchAlreadyStartedText));
  if (teams.size() > net::kMaxTeamSlots)
    return std::unexpected(net::SessionError::of(net::SessionError::Kind::Bounds).message());
  auto bytes = network_lobby::encode_setup_message(setup);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const net::DigestRecord digest = net::digest_record(base::sha256(*bytes));

  // Without the clear, resize would keep the earlier reservations of the positions that remain.
  if (reset_reservations) lobby.reservations.clear();
  lobby.reservations.resize(teams.size());
  std::vector<net::TeamSlot> slots(teams.size());
  for (std::size_t i = 0; i < teams.size(); ++i) {
    // The order of the cases is the precedence: a team fixed by the Setup, then a present member's
    // reservation, then the slot as it was held at the same position.
    if ((teams[i][0] & 1) != 0) {
      slots[i] = net::TeamSlot{net::kSetupSlot, {}};
    } else if (lobby.reservations[i] && present(lobby, *lobby.reservations[i])) {
      slots[i] = net::TeamSlot{net::kMemberSlot, *lobby.reservations[i]};
    } else if (lobby.reservations[i]) {
      // The member who entered this team has left: the slot is free to anyone. Kept, the
      // reservation would leave a free slot that no pick or claim may take, and the start
      // blocked on it until the next Setup.
      lobby.reservations[i].reset();
    } else if (i < lobby.slots.size() && lobby.slots[i].kind == net::kMemberSlot &&
               present(lobby, lobby.slots[i].owner)) {
      slots[i] = lobby.slots[i];
    }
  }
  lobby.slots = std::move(slots);
  apply_team_limit(lobby);
  const bool host_holds = std::any_of(lobby.slots.begin(), lobby.slots.end(), [](const net::TeamSlot& slot) {
    return slot.kind == net::kMemberSlot && slot.owner == net::kHostPeer;
  });
  // Runs after the limit, which may have freed a slot. No free slot is still reserved at this
  // point, so the first one can go to the host.
  if (!host_holds) {
    for (net::TeamSlot& slot : lobby.slots) {
      if (slot.kind == net::kFreeSlot) {
        slot = net::TeamSlot{net::kMemberSlot, net::kHostPeer};
        break;
      }
    }
  }
  lobby.setup = std::move(setup);
  lobby.setup_bytes = std::move(*bytes);
  lobby.setup_digest = digest;
  if (auto confirmed = require_reconfirmation(lobby); !confirmed)
    return std::unexpected(net::transport_error_text(confirmed.error()));
  // Member 0 is the host, which already has the Setup.
  for (std::size_t i = 1; i < lobby.members.size(); ++i) {
    if (auto sent = send_setup_chunks(lobby, lobby.members[i].id); !sent)
      return std::unexpected(net::transport_error_text(sent.error()));
  }
  return {};
}

std::expected<void, std::string> host_apply_setup(HostLobby& lobby, network_lobby::NetworkSetup setup,
                                                  std::span<const SetupTeamEntry> teams) {
  return apply_setup(lobby, std::move(setup), teams, false);
}

// Only the reservations are dropped: a present member's slot still carries over by position, but
// now counts as unreserved under the team limit.
std::expected<void, std::string> host_reset_slots_and_apply_setup(HostLobby& lobby,
                                                                  network_lobby::NetworkSetup setup,
                                                                  std::span<const SetupTeamEntry> teams) {
  return apply_setup(lobby, std::move(setup), teams, true);
}

}  // namespace zk::network_host
