// The lobby actions of one frame.
#include "zk/network_host/lobby_actions.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "zk/base/sha256.h"
#include "zk/net/digest_record.h"
#include "zk/net/session_frame.h"
#include "zk/network_host/lobby_leave.h"

namespace zk::network_host {
namespace {

using Outcome = std::expected<void, net::NetworkError>;

[[nodiscard]] std::unexpected<net::NetworkError> refused(std::string_view text) {
  return std::unexpected(net::NetworkError::of_message(std::string(text)));
}

// The lines the chat action sends, or the sentence that stops the whole action set.
[[nodiscard]] std::expected<std::vector<std::string>, std::string_view> chat_lines(
    const LobbyPageFields& page, const std::optional<net::LobbyView>& view, std::optional<net::PeerId> own) {
  // On the page between rounds the draft goes out as one unchanged line, even if private_message
  // is set.
  if (page.between_rounds_page || !page.private_message) return std::vector<std::string>{page.chat_draft};
  if (!view) return std::unexpected(kOpenLobbyToChatText);
  std::vector<std::string> lines;
  for (const net::PeerId chosen : page.chosen_players) {
    // The own id and ids that have left the view are passed over, so a choice made up of only
    // those ends in kChooseRecipientsText. Two valid recipients give two /msg lines with the same
    // draft.
    if (own && chosen == *own) continue;
    const auto member = std::find_if(view->members.begin(), view->members.end(),
                                     [&](const net::LobbyMember& m) { return m.id == chosen; });
    if (member == view->members.end()) continue;
    lines.push_back(fmt::format("/msg {} {}", net::compact_machine_name(member->name), page.chat_draft));
  }
  if (lines.empty()) return std::unexpected(kChooseRecipientsText);
  return lines;
}

[[nodiscard]] Outcome host_pick(HostLobby& lobby, std::size_t slot) {
  // Tested before the general availability check so that the host is told the team is reserved. A
  // slot reserved for the host itself passes on to the next test.
  if (slot < lobby.slots.size() && slot_reserved(lobby, slot) && lobby.reservations[slot] != net::kHostPeer)
    return refused(kTeamReservedText);
  if (slot >= lobby.slots.size() || lobby.slots[slot].kind != net::kFreeSlot)
    return refused(kTeamUnavailableText);
  if (!pick_team_slot(lobby, net::kHostPeer, slot)) return refused(kTeamLimitText);
  // Reached only after a successful pick, so a refused one leaves the members' confirmations
  // alone.
  return require_reconfirmation(lobby);
}

}  // namespace

Outcome send_host_chat_line(HostLobby& lobby, std::string_view line) {
  const std::optional<std::string> cleaned = net::normalise_network_text(line);
  if (!cleaned) return refused(kTypeMessageText);
  // The chat's machine list is brought up to date before the line is parsed, because a private
  // message names its recipient.
  sync_host_chat_machines(lobby);
  net::TypedChatOutcome outcome = net::submit_typed_chat(lobby.chat, *cleaned);
  if (const auto* error = std::get_if<net::ChatCommandError>(&outcome)) return refused(error->message());
  const auto* command = std::get_if<net::ChatCommand>(&outcome);
  // Neither an error nor a command means the line was dealt with locally and there is nothing to
  // route.
  if (command == nullptr) return {};
  if (command->kind == net::ChatKind::Say)
    queue_lobby_event(lobby, lobby_event::Chat{command->text, net::kHostPeer});
  return route_chat_message(lobby, net::kHostPeer, *command);
}

namespace {

// Runs the chosen actions in a fixed order, with chat last. A refused action does not hold back
// the later ones, and the returned outcome belongs to the last action that ran.
[[nodiscard]] Outcome run_host(HostLobby& lobby, const LobbyActions& actions,
                               const std::vector<std::string>& lines) {
  Outcome outcome;
  if (actions.dismiss) {
    const net::PeerId id = *actions.dismiss;
    if (id == net::kHostPeer || find_member(lobby, id) == nullptr) {
      outcome = refused(kChooseJoinedPlayerText);
    } else {
      // The refusal is sent while the peer is still a member, and the removal follows only if that
      // send succeeded.
      outcome = refuse_lobby_peer(lobby, id, net::JoinRefusal::RemovedByHost);
      if (outcome) outcome = remove_member(lobby, id);
    }
  }
  if (actions.pick_slot) outcome = host_pick(lobby, *actions.pick_slot);
  if (actions.give_up_slot) {
    outcome = release_team_slot(lobby, net::kHostPeer, *actions.give_up_slot)
                  ? require_reconfirmation(lobby)
                  : Outcome(refused(kNotYourTeamText));
  }
  if (actions.ready) {
    // The host's own entry is taken to be the first member, so the list must not be empty and its
    // front must stay the host.
    lobby.members.front().ready = *actions.ready;
    queue_lobby_event(lobby, lobby_event::LobbyChanged{});
    // A host alone in the lobby has nobody to send the view to, which counts as success.
    outcome = lobby.members.size() >= 2 ? broadcast_lobby_view(lobby) : Outcome{};
  }
  if (actions.send_chat) {
    for (const std::string& line : lines) {
      outcome = send_host_chat_line(lobby, line);
      if (!outcome) break;
    }
  }
  return outcome;
}

// The member holds the Setup its last view names.
[[nodiscard]] bool setup_complete(const MemberLobby& lobby) {
  if (!lobby.view) return false;
  // A view with setup size 0 names no Setup, so there is nothing to wait for.
  if (lobby.view->setup_size == 0) return true;
  // Hashing the bytes held tells the named Setup from an older one left over from an earlier view.
  return lobby.setup.has_value() && !lobby.setup_bytes.empty() &&
         net::digest_record(base::sha256(lobby.setup_bytes)) == lobby.view->setup_digest;
}

}  // namespace

Outcome send_member_chat_line(MemberLobby& lobby, std::string_view line) {
  const std::optional<std::string> cleaned = net::normalise_network_text(line);
  if (!cleaned) return refused(kTypeMessageText);
  // Checked before the line reaches submit_typed_chat, so an unconnected member's line never
  // enters the chat state.
  if (!lobby.endpoint || !lobby.endpoint->local_peer())
    return std::unexpected(net::NetworkError::of_transport(net::TransportError::not_connected()));
  refresh_member_roster(lobby);
  net::TypedChatOutcome outcome = net::submit_typed_chat(lobby.chat, *cleaned);
  if (const auto* error = std::get_if<net::ChatCommandError>(&outcome)) return refused(error->message());
  const auto* command = std::get_if<net::ChatCommand>(&outcome);
  if (command == nullptr) return {};
  // Chat travels as a session frame, not as a lobby message, so it does not go through
  // send_lobby_message like the other member actions.
  auto frame = net::encode_session_frame(net::SessionMessage{*command});
  if (!frame) return std::unexpected(net::NetworkError::of_protocol(frame.error().message()));
  auto sent = lobby.endpoint->send(net::kHostPeer, 0, *frame);
  if (!sent) return std::unexpected(net::NetworkError::of_transport(sent.error()));
  return {};
}

namespace {

// A member changes nothing in its own view here: picks, releases and ready flags are requests to
// the host. They need a first view, whereas chat needs only a connection.
[[nodiscard]] Outcome run_member(MemberLobby& lobby, const LobbyActions& actions,
                                 const std::vector<std::string>& lines) {
  Outcome outcome;
  const auto send = [&](const net::LobbyMessage& message) -> Outcome {
    if (!lobby.endpoint)
      return std::unexpected(net::NetworkError::of_transport(net::TransportError::not_connected()));
    return send_lobby_message(*lobby.endpoint, net::kHostPeer, message);
  };
  // Slot indices past the lobby's six are never sent.
  const auto slot_byte = [](std::size_t slot) {
    // The clamp keeps the cast from wrapping: 256 becomes 255, not 0, which would name the first
    // slot.
    return static_cast<std::uint8_t>(std::min<std::size_t>(slot, 255));
  };
  if (actions.pick_slot)
    outcome =
        lobby.view ? send(net::PickSlot{slot_byte(*actions.pick_slot)}) : Outcome(refused(kStillJoiningText));
  if (actions.give_up_slot)
    outcome = lobby.view ? send(net::ReleaseSlot{slot_byte(*actions.give_up_slot)})
                         : Outcome(refused(kStillJoiningText));
  if (actions.ready) {
    if (!lobby.view) {
      outcome = refused(kStillJoiningText);
    } else if (*actions.ready && !setup_complete(lobby)) {
      // Only giving the ready flag waits for the Setup; taking it back needs just a view.
      outcome = refused(kStillReceivingSetupText);
    } else {
      // Revision and digest tell the host which state of the lobby this flag answers.
      outcome = send(net::SetReady{lobby.view->revision, lobby.view->setup_digest, *actions.ready});
    }
  }
  if (actions.send_chat) {
    for (const std::string& line : lines) {
      outcome = send_member_chat_line(lobby, line);
      if (!outcome) break;
    }
  }
  return outcome;
}

}  // namespace

// Applies one frame's actions to whichever lobby the game holds: chat lines are prepared first,
// then run_host or run_member acts, then the page is updated, and Go! and leaving come last.
// Without a lobby, or while idle, nothing happens and the page stays as it is.
void apply_lobby_actions(NetworkGame& game, MultiplayerDesktop& desktop, const LobbyActions& actions,
                         LobbyPageFields& page) {
  auto* host = std::get_if<HostLobby>(&game.lobby);
  auto* member = std::get_if<MemberLobby>(&game.lobby);
  if (game.online == OnlineState::Idle || (host == nullptr && member == nullptr)) return;
  std::vector<std::string> lines;
  if (actions.send_chat) {
    const std::optional<net::LobbyView> view =
        host ? std::optional(lobby_view_snapshot(*host)) : member->view;
    const std::optional<net::PeerId> own =
        host ? std::optional(net::kHostPeer)
             : (member->endpoint ? member->endpoint->local_peer() : std::nullopt);
    // Recipients are looked up before any action runs, so the lines match the members as they
    // stood before a dismissal in the same frame.
    auto prepared = chat_lines(page, view, own);
    if (!prepared) {
      page.status = std::string(prepared.error());
      return;
    }
    lines = *std::move(prepared);
  }
  const Outcome outcome = host ? run_host(*host, actions, lines) : run_member(*member, actions, lines);
  if (auto text = net::session_result_text(outcome); !text) page.status = text.error();
  // Chat runs last and has at least one line by now, so outcome is the chat's own result. A failed
  // send keeps the draft for another try.
  if (actions.send_chat && outcome) page.chat_draft.clear();
  if (actions.dismiss) page.removal_choice.reset();
  // Comes after the runner, so a ready flag the host sets in this frame already counts in
  // start_blocker.
  if (actions.go) {
    if (std::optional<std::string> text = start_network_match(game, desktop)) page.status = *text;
  }
  if (actions.leave) {
    // host and member point into game.lobby, which this call replaces, so neither may be used
    // afterwards.
    leave_network_game(game);
    page.status = std::string(kLeftGameText);
  }
}

}  // namespace zk::network_host
