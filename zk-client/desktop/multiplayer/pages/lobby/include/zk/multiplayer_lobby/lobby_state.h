// The lobby as the pages of a network game read it: once a frame, after the record's owner kept the
// lobby's Setup share (`multiplayer::keep_lobby_setup_share`), `lobby_page_state` copies the members, the
// team slots, the Setup's team names, the chat, the host's start blocker, the Setup and who the local player
// is out of the multiplayer state into one record. The host reads its own lobby; a member reads the host's
// last view and the Setup the host sent. The Setup itself is not copied every frame: the record shares the
// one immutable copy of the installed Setup.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/net/chat.h"
#include "zk/net/digest_record.h"
#include "zk/net/lobby_message.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::multiplayer {
struct MultiplayerState;
}

namespace zk::multiplayer_lobby {

// One member of the lobby: its name, id (the host is 1), whether it confirmed the current Setup and
// its nation (0 none, 1 to 49 a flag).
struct LobbyMemberEntry {
  std::string name;
  std::uint32_t member_id = 0;
  bool ready = false;
  std::uint8_t nation = 0;
  friend bool operator==(const LobbyMemberEntry&, const LobbyMemberEntry&) = default;
};

struct LobbyPageState {
  std::vector<LobbyMemberEntry> members;     // in the lobby's order
  std::vector<net::TeamSlot> team_slots;     // one per team of the Setup, in slot order
  std::vector<std::string> team_names;       // the Setup's team names in slot order
  std::vector<net::ChatLine> chat_lines;     // oldest first
  std::optional<std::string> start_blocker;  // host only: why the match cannot start yet
  // The lobby's installed Setup, shared and never changed: a new Setup is a new copy.
  std::shared_ptr<const network_lobby::NetworkSetup> setup;
  // The SHA-256 of the Setup's shared encoding; all zero without a Setup or a digest of it.
  net::DigestRecord setup_digest{};
  std::uint64_t chat_total = 0;    // lines ever added to the chat log
  std::uint32_t local_member = 0;  // 1 for the host; a member's id, 0 until it has one
  bool is_host = false;
  bool local_ready = false;
  // The host announced the start and the match is being prepared, or (for a member) the host's
  // view says its match started.
  bool starting = false;
};

// The names of the Setup's teams in slot order, as the network game's record keeps them with its
// copy of the Setup.
using multiplayer::setup_team_names;

// This frame's copy of the lobby, or nothing outside a lobby (no game, or a match running), read
// from the record with the shared Setup copy the record's owner keeps (a copy that no longer matches
// the lobby's Setup reads as a fresh one).
[[nodiscard]] std::optional<LobbyPageState> lobby_page_state(const multiplayer::MultiplayerState& state);

}  // namespace zk::multiplayer_lobby
