// Applying the host's room settings and local setup.
#include "zk/multiplayer_tick/room_operations.h"

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/base/decimal_seed.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/room_connection.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/net/network_error.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/room_round.h"

namespace zk::multiplayer_tick {
namespace {

// Teams per player: the members' offers beyond the new limit are cut (each such member's offer is
// queued as changed), then the slots follow and every player confirms again.
[[nodiscard]] std::optional<std::string> apply_teams_per_player(network_host::HostLobby& lobby, std::uint8_t limit) {
  // Limits outside 1 to 5 are refused before anything is touched, and an equal limit returns
  // early, so applying the same settings again asks nobody to confirm anew.
  if (limit < 1 || limit > 5) return std::string(kTeamsPerPlayerText);
  if (limit == lobby.teams_per_player) return std::nullopt;
  lobby.teams_per_player = limit;
  for (network_host::OfferedTeamsEntry& offer : lobby.offered_teams) {
    if (offer.teams.size() <= limit) continue;
    // The earliest teams of an offer survive: with a limit of 2, an offer of four keeps its first
    // two. The queued event later makes the tick rebuild the Setup from the shortened offers.
    offer.teams.resize(limit);
    network_host::queue_lobby_event(lobby, network_host::lobby_event::TeamsOffered{offer.member});
  }
  network_host::apply_team_limit(lobby);
  if (auto confirmed = network_host::require_reconfirmation(lobby); !confirmed)
    return net::transport_error_text(confirmed.error());
  return std::nullopt;
}

[[nodiscard]] std::optional<std::string> apply_victories(network_host::HostLobby& lobby, std::uint8_t victories) {
  if (victories < 1 || victories > 9) return std::string(kVictoriesRangeText);
  // This test comes before the started and locked tests, so settings that leave the victories
  // alone still go through during a match or a fixed series.
  if (victories == lobby.victories_required) return std::nullopt;
  if (lobby.started) return std::string(network_host::kMatchAlreadyStartedText);
  if (lobby.series_locked) return std::string(kVictoriesFixedText);
  lobby.victories_required = victories;
  if (auto confirmed = network_host::require_reconfirmation(lobby); !confirmed)
    return net::transport_error_text(confirmed.error());
  return std::nullopt;
}

}  // namespace

// Works through its steps in order and returns the first refusal as text. Until the snapshot is
// stored near the end, a refusal keeps the draft and the old snapshot, so the next call takes the
// same steps again.
std::optional<std::string> apply_room_settings(multiplayer::MultiplayerState& state,
                                               network_host::MultiplayerDesktop& desktop,
                                               multiplayer::HostedSetupDesktop& hosted) {
  auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  if (lobby == nullptr || state.game.online != network_host::OnlineState::LobbyOpen)
    return std::string(kOnlyHostSettingsText);

  std::optional<multiplayer::PreparedHostSetup> prepared;
  // The Setup is prepared only when none was applied yet or the host's choices differ from the
  // applied ones. A change of title or password alone therefore skips the slot reset below.
  if (!state.applied_room_setup || *state.applied_room_setup != hosted.current_room_setup()) {
    auto ready = hosted.prepare_hosted_setup();
    if (!ready) return std::move(ready.error());
    prepared = std::move(*ready);
  }
  // Taken after the preparation, so the snapshot records the choices as they stand once that has
  // run.
  multiplayer::RoomSetupSnapshot applied = hosted.current_room_setup();
  const std::optional<multiplayer::RoomSettings> draft = state.room_settings_draft;

  if (prepared) {
    if (auto given = network_host::host_reset_slots_and_apply_setup(*lobby, prepared->setup, prepared->teams);
        !given)
      return std::move(given.error());
    // This offer is the base onto which sync_host_setup merges the members' teams, so it is
    // replaced only after the lobby has accepted the same Setup.
    state.room_offer = multiplayer::RoomOffer{std::move(prepared->setup), std::move(prepared->teams)};
  }
  if (draft) {
    if (auto refused = apply_teams_per_player(*lobby, draft->teams_per_player)) return refused;
    if (auto refused = apply_victories(*lobby, draft->victories_required)) return refused;
    if (auto set = network_host::set_room_password(*lobby, draft->password); !set)
      return net::transport_error_text(set.error());
    lobby->game_title = multiplayer::room_title(draft->title.value_or(std::string{}), state.player_name);
    // Must be set before sync_host_setup below, whose merge reads it.
    state.teams_allowed = draft->teams_allowed;
  }
  state.applied_room_setup = std::move(applied);
  state.room_settings_draft.reset();
  // Brings the members' offers, perhaps just cut, into the Setup. A refusal here returns before
  // the advert and the status line are renewed, but the settings already count as applied.
  if (auto refused = sync_host_setup(state, desktop)) return refused;
  multiplayer::publish_room_advert(state);
  state.status_text = std::string(kSettingsAppliedText);
  return std::nullopt;
}

std::optional<std::string> create_room(multiplayer::MultiplayerState& state) {
  if (state.room_connection) return std::string(kLeaveRoomBeforeCreatingText);
  const std::optional<std::uint16_t> port = parse_game_port(state.drafts.game_port_text);
  if (!port) return std::string(kPortRangeText);
  // The room uses the typed port plus 2, which has to fit 16 bits: 65533 gives 65535, while 65534
  // would wrap to 0.
  if (*port >= 65'534) return std::string(kLowerRoomPortText);
  multiplayer::RoomCreationRequest request;
  const std::string_view typed_name = base::trim_unicode_white_space(state.drafts.room_name_text);
  // A blank name falls back to the player's: with the player name "Ana" the room is called "Ana's
  // room".
  request.name = typed_name.empty()
                     ? fmt::format("{}'s room", base::trim_unicode_white_space(state.player_name))
                     : std::string(typed_name);
  // No field means a room without a password. A field that is present must hold more than white
  // space, yet it is passed on untrimmed, so spaces around the password belong to it.
  if (state.drafts.room_password_field) {
    if (base::trim_unicode_white_space(*state.drafts.room_password_field).empty())
      return std::string(kTypeRoomPasswordText);
    request.password = *state.drafts.room_password_field;
  }
  request.port = static_cast<std::uint16_t>(*port + 2);
  // Without a relay the room opens here and any refusal is returned. With one, an empty result
  // says only that relay hosting was asked for.
  if (state.relay_server_text.empty()) return open_room(state, request);
  start_relay_hosting(state, state.relay_server_text, std::move(request));
  return std::nullopt;
}

void leave_room(multiplayer::MultiplayerState& state) {
  if (!state.room_connection) return;
  // The connection moves to a local first, so the state already has no room while the farewell is
  // sent. The endpoint pointer below points into this local, which lives until the function
  // returns.
  multiplayer::RoomConnection room = std::move(*state.room_connection);
  state.room_connection.reset();
  network_transport::SessionEndpoint* endpoint = nullptr;
  if (auto* host = std::get_if<network_host::HostLobby>(&room.role)) endpoint = host->endpoint.get();
  if (auto* member = std::get_if<network_host::MemberLobby>(&room.role)) endpoint = member->endpoint.get();
  if (endpoint != nullptr) {
    (void)network_host::send_lobby_message(*endpoint, std::nullopt, net::Leave{});
    // Servicing the transport once sends the message on its way; whatever arrived meanwhile goes.
    std::vector<net::TransportEvent> arrived;
    (void)endpoint->receive(arrived);
  }
  state.status_text = std::string(kLeftRoomText);
}

// Readies the room for the next round, with a freshly prepared Setup when `hosted` is given and
// otherwise with the last offer under a new seed. The room is reopened even when the preparation
// failed, then without a Setup.
std::optional<std::string> prepare_room_setup(multiplayer::MultiplayerState& state,
                                              multiplayer::HostedSetupDesktop* hosted) {
  auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  if (lobby == nullptr) return std::string(kOnlyHostSettingsText);
  std::optional<std::string> failure;
  std::optional<network_host::NextRoundSetup> next;
  std::optional<multiplayer::RoomSetupSnapshot> snapshot;
  if (hosted != nullptr) {
    if (auto prepared = hosted->prepare_hosted_setup()) {
      next = network_host::NextRoundSetup{std::move(prepared->setup), std::move(prepared->teams)};
      snapshot = hosted->current_room_setup();
    } else {
      failure = std::move(prepared.error());
    }
  } else if (state.room_offer) {
    // Every round of a series plays a match of its own.
    next = network_host::NextRoundSetup{state.room_offer->setup, state.room_offer->teams};
    // Only the copy's seed moves on: from 41 the round is offered 42. The stored offer takes over
    // 42 once the lobby holds that Setup, so a refused attempt tries 42 again.
    if (next->setup.seed_present) ++next->setup.seed;
  }
  std::optional<multiplayer::RoomOffer> offer;
  // Copied now because `next` is moved into the reopening call, and the comparison after it needs
  // the Setup.
  if (next) offer = multiplayer::RoomOffer{next->setup, next->teams};
  std::optional<std::string> reopened = network_host::reopen_room_after_round(*lobby, state.game.series, std::move(next));
  // The offer follows the Setup only when the room took it.
  if (offer && lobby->setup && *lobby->setup == offer->setup) {
    state.room_offer = std::move(offer);
    if (snapshot) state.applied_room_setup = std::move(snapshot);
  }
  // A failed preparation outranks a refused reopening, whose text is then dropped.
  if (!failure) failure = std::move(reopened);
  return failure;
}

}  // namespace zk::multiplayer_tick
