// The lobby page's view: the lobby's per-frame copy turned into what the page shows, every text
// from peers cleaned and bounded, and the title, slot names and flags the page reads.
#include "zk/menu_online/lobby_page_view.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "zk/base/utf8.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/network_host/host_lobby.h"

namespace zk::menu_online {
namespace {

// Builds the one LobbyPageView that the page paints from, without changing the multiplayer state.
// build_lobby_page_view takes a snapshot of the lobby, copies its lists with a cap on each, then
// fills the fields that differ between the host and a joined member. Member, team and chat text
// passes through clean_peer_text, which replaces broken UTF-8, drops control characters and keeps
// to a byte limit. When there is no lobby there is no view either, and the caller gets nullopt.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The byte length a lead byte announces, 0 for a byte that cannot start a character.
[[nodiscard]] std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and bytes from 0xF5 up would pass
  // U+10FFFF, so they give 0 just as the continuation bytes 0x80 to 0xBF do.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Strips plain spaces only, not tabs or other white space. "  Ann " becomes "Ann", and a name made
// of spaces becomes empty.
[[nodiscard]] std::string trimmed_name(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

}  // namespace

// Each round consumes one whole character or one bad byte, so the loop always moves forward. The
// bytes 'A', 0xFF, 'B' come out as 'A', U+FFFD, 'B': three bytes in, five out.
std::string clean_peer_text(std::string_view text, std::size_t max_bytes) {
  std::string out;
  out.reserve(std::min(text.size(), max_bytes));
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = sequence_length(lead);
    std::string_view piece;
    // The length test comes before the UTF-8 check because substr shortens a range that runs past
    // the end instead of failing.
    if (length != 0 && at + length <= text.size() && base::is_utf8(text.substr(at, length))) {
      piece = text.substr(at, length);
      at += length;
    } else {
      piece = kReplacement;
      // Skipping one byte, not the announced length, keeps the good text after a broken character:
      // 0xE2 followed by 'A' gives U+FFFD and then 'A'.
      at += 1;
    }
    // Control characters (C0, DEL and C1) are dropped.
    const auto first = static_cast<unsigned char>(piece[0]);
    if (piece.size() == 1 && (first < 0x20 || first == 0x7F)) continue;
    // U+0080 to U+009F are encoded as 0xC2 0x80 to 0xC2 0x9F. From 0xC2 0xA0, the no-break space,
    // characters are kept.
    if (piece.size() == 2 && first == 0xC2 && static_cast<unsigned char>(piece[1]) < 0xA0) continue;
    // The limit is tested per whole piece, so a character is never cut in half. With a limit of 4,
    // "abc" followed by a three-byte character stops at "abc". Breaking, not skipping, keeps a
    // later short character from slipping in after a gap.
    if (out.size() + piece.size() > max_bytes) break;
    out.append(piece);
  }
  return out;
}

std::optional<LobbyPageView> build_lobby_page_view(const multiplayer::MultiplayerState& state,
                                                   LobbyViewInputs inputs) {
  std::optional<multiplayer_lobby::LobbyPageState> lobby = multiplayer_lobby::lobby_page_state(state);
  if (!lobby) return std::nullopt;
  LobbyPageView view;
  view.is_host = lobby->is_host;
  view.own_member_id = lobby->local_member;
  view.own_ready = lobby->local_ready;
  view.locked = lobby->starting;
  view.setup = lobby->setup;
  // A digest equal to a default-constructed one counts as none and is not copied.
  if (view.setup && lobby->setup_digest != net::DigestRecord{}) view.setup_digest = lobby->setup_digest;
  view.start_blocker = lobby->start_blocker;

  const std::size_t member_count = std::min(lobby->members.size(), kMaxViewMembers);
  view.members.reserve(member_count);
  for (std::size_t i = 0; i < member_count; ++i) {
    const multiplayer_lobby::LobbyMemberEntry& member = lobby->members[i];
    view.members.push_back({clean_peer_text(member.name), member.member_id, member.ready, member.nation});
  }
  // Slots keep the lobby's order and are cut only at the end, so an index into view.slots is also
  // the index into the lobby's team_slots. The page's slot actions carry that index.
  const std::size_t slot_count = std::min(lobby->team_slots.size(), kMaxViewSlots);
  view.slots.reserve(slot_count);
  for (std::size_t i = 0; i < slot_count; ++i) {
    // The name list may be shorter than the slot list, and cleaning may leave nothing of a name;
    // in both cases the third slot becomes "Team 3".
    std::string name = i < lobby->team_names.size() ? clean_peer_text(lobby->team_names[i]) : std::string{};
    if (name.empty()) name = fmt::format("Team {}", i + 1);
    const net::TeamSlot& slot = lobby->team_slots[i];
    view.slots.push_back({std::move(name), slot.kind, slot.owner.value});
  }
  // Keeps the newest lines: five more than the limit means starting at index 5. The comparison
  // comes first because the unsigned subtraction would wrap on a short chat.
  const std::size_t chat_from =
      lobby->chat_lines.size() > kMaxViewChatLines ? lobby->chat_lines.size() - kMaxViewChatLines : 0;
  for (std::size_t i = chat_from; i < lobby->chat_lines.size(); ++i) {
    net::ChatLine line = lobby->chat_lines[i];
    line.text = clean_peer_text(line.text, 4 * kMaxViewTextBytes);
    line.transcript = clean_peer_text(line.transcript, 4 * kMaxViewTextBytes);
    view.chat_lines.push_back(std::move(line));
  }

  // The title: the hosted game's own, else the host's name.
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby);
      host != nullptr && !host->game_title.empty()) {
    view.title = clean_peer_text(host->game_title);
  } else if (lobby->is_host) {
    view.title = fmt::format("{}'s game", trimmed_name(state.player_name));
  } else {
    // Member 1 is the host. The search runs over view.members, whose names are already cleaned;
    // "Host" stands in when the host is not among the copied members.
    const auto host_member = std::ranges::find(view.members, 1U, &LobbyMemberView::member_id);
    view.title =
        fmt::format("{}'s game", host_member != view.members.end() ? host_member->name : std::string("Host"));
  }

  if (lobby->is_host) {
    view.lobby_status = state.status_text.empty() ? std::nullopt : std::optional(state.status_text);
    view.ready_allowed = true;
    view.setup_changed = inputs.setup_changed;
  } else {
    view.lobby_status = std::move(inputs.member_status);
    view.ready_allowed = !inputs.setup_check_pending;
    // The caller's names are moved out of `inputs`, which is this function's own copy. The offered
    // and in-game lists below hold indexes into these names, so indexes past the cut are dropped
    // and the page can use the rest directly.
    const std::size_t own_count = std::min(inputs.own_team_names.size(), kMaxViewOwnTeams);
    view.own_team_names.assign(
        std::make_move_iterator(inputs.own_team_names.begin()),
        std::make_move_iterator(inputs.own_team_names.begin() + static_cast<std::ptrdiff_t>(own_count)));
    for (std::string& name : view.own_team_names) name = clean_peer_text(name);
    for (const std::size_t index : state.offered_own_teams)
      if (index < own_count) view.offered_teams.push_back(index);
    for (const std::size_t index : state.in_game_own_teams)
      if (index < own_count) view.in_game_teams.push_back(index);
  }
  // A member lobby without a view matches neither branch, so the view's teams_per_player stays
  // unset.
  if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
      member != nullptr && member->view) {
    view.teams_per_player = member->view->teams_per_player;
  } else if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    view.teams_per_player = host->teams_per_player;
  }
  view.invite_code = state.join_code;
  view.draft_exists = state.room_settings_draft.has_value();
  view.unlisted = state.hosted_game_private;
  view.local_network = state.multiplayer_tab == multiplayer::kLocalNetworkTab;
  view.via_relay = !state.relay_server_text.empty() && !view.local_network;
  view.shared_replay_available = state.shared_replay.kept.has_value();
  if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
      member != nullptr && member->view) {
    view.room_settings = LobbyRoomSettings{member->view->door_open, member->view->has_password,
                                           member->view->teams_per_player, member->view->victories_required};
  } else if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    view.room_settings = LobbyRoomSettings{host->door_open, host->has_password, host->teams_per_player,
                                           host->victories_required};
    // An unsent draft wins over the current settings, so host_settings carries what is being
    // edited while room_settings above carries the lobby's own values.
    const std::optional<multiplayer::RoomSettings> editable =
        state.room_settings_draft ? state.room_settings_draft : multiplayer::current_room_settings(state);
    if (editable) {
      view.host_settings =
          LobbyHostSettings{editable->password,
                            editable->title ? std::optional(clean_peer_text(*editable->title)) : std::nullopt,
                            host->series_locked,
                            editable->teams_allowed,
                            editable->teams_per_player,
                            editable->victories_required};
    }
  }
  view.connecting_seconds = inputs.connecting_seconds;
  view.password_needed = inputs.password_needed;
  // Names still waited for are passed on only once the lobby is starting.
  if (view.locked) {
    const std::size_t waiting = std::min(state.waiting_for_names.size(), kMaxViewMembers);
    for (std::size_t i = 0; i < waiting; ++i)
      view.waiting_for.push_back(clean_peer_text(state.waiting_for_names[i]));
  }
  return view;
}

}  // namespace zk::menu_online
