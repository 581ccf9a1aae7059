// The hosted room's settings, its local-setup snapshot and its advert.
#include "zk/multiplayer/room_setup.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "zk/base/decimal_seed.h"
#include "zk/multiplayer/multiplayer_state.h"

namespace zk::multiplayer {
namespace {

// Gives one pointer that is null both while the game is idle and while the lobby variant holds
// something other than a host's lobby, so the callers below need a single test. It points into
// `state` and must not be kept once `state.game.lobby` is assigned anew.
[[nodiscard]] const network_host::HostLobby* hosted_lobby(const MultiplayerState& state) {
  if (state.game.online == network_host::OnlineState::Idle) return nullptr;
  return std::get_if<network_host::HostLobby>(&state.game.lobby);
}

// Both the settings and the advert build the fallback title here, so they agree on it: " Ann "
// gives "Ann's game".
[[nodiscard]] std::string default_title(std::string_view player_name) {
  return fmt::format("{}'s game", base::trim_unicode_white_space(player_name));
}

// A path's components, empty ones included: "a/" is "a" and "".
[[nodiscard]] std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> components;
  while (true) {
    // "a//b" yields "a", "" and "b", and an empty path yields one empty component. Either slash
    // ends a component.
    const std::size_t end = path.find_first_of("/\\");
    // With no separator left `end` is npos and substr takes the whole rest, so the last component
    // is stored before the return.
    components.push_back(path.substr(0, end));
    if (end == std::string_view::npos) return components;
    path.remove_prefix(end + 1);
  }
}

}  // namespace

// Takes shared ownership of the bytes and hashes them once, so later comparisons need only the
// digest.
KeptLandscape keep_prepared_landscape(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                      std::optional<std::string> source_path) {
  KeptLandscape kept{std::move(bytes), std::move(source_path), {}};
  // Null bytes leave the digest at its default value; current_room_setup checks the bytes again
  // before it uses the digest.
  if (kept.bytes) kept.digest = base::sha256(*kept.bytes);
  return kept;
}

// The comparison is by text: case counts, and "." or ".." are not resolved, so "Data/./Land.lnd"
// differs from "Data/Land.lnd".
bool same_game_path(std::string_view a, std::string_view b) {
  // "Data\\Land.lnd" and "Data/Land.lnd" are one file; "Data//Land.lnd" has an empty component and
  // is another.
  return path_components(a) == path_components(b);
}

// Copies everything out of the view, so a snapshot stored as the applied setup can be compared
// later, whatever happened to the draft since.
RoomSetupSnapshot current_room_setup(const LocalSetupView& local) {
  RoomSetupSnapshot snapshot;
  if (local.draft != nullptr) snapshot.draft = *local.draft;
  snapshot.landscape_text = std::string(local.landscape_text);
  snapshot.sprite_archive_text = std::string(local.sprite_archive_text);
  if (local.game_configuration != nullptr) snapshot.game_configuration = *local.game_configuration;
  if (local.landscape != nullptr && local.landscape->bytes) {
    const std::optional<std::string>& source = local.landscape->source_path;
    // The digest counts only if the kept landscape is the one chosen: both paths absent, or both
    // present and equal. Comparing has_value() first is what makes dereferencing the chosen path
    // valid, because a present source then implies a present choice.
    const bool matches = source.has_value() == local.chosen_landscape_path.has_value() &&
                         (!source || same_game_path(*source, *local.chosen_landscape_path));
    if (matches) snapshot.landscape_digest = local.landscape->digest;
  }
  snapshot.counts = local.counts;
  return snapshot;
}

std::optional<RoomSettings> current_room_settings(const MultiplayerState& state) {
  const network_host::HostLobby* lobby = hosted_lobby(state);
  if (lobby == nullptr) return std::nullopt;
  RoomSettings settings;
  settings.password = lobby->password;
  // A title equal to the player's default is reported as unset, so "Ann's game" hosted by Ann
  // compares equal to settings without a title.
  if (!lobby->game_title.empty() && lobby->game_title != default_title(state.player_name))
    settings.title = lobby->game_title;
  settings.teams_allowed = state.teams_allowed;
  settings.teams_per_player = lobby->teams_per_player;
  settings.victories_required = lobby->victories_required;
  return settings;
}

bool room_setup_changed(const MultiplayerState& state, const RoomSetupSnapshot& current) {
  const std::optional<RoomSettings> in_force = current_room_settings(state);
  if (!in_force) return false;
  // While a settings draft exists it alone decides; the snapshot is compared only without one.
  if (state.room_settings_draft) return *state.room_settings_draft != *in_force;
  // A room to which no setup was applied yet counts as changed.
  return !state.applied_room_setup || *state.applied_room_setup != current;
}

std::optional<network_discovery::ListingUpdate> room_advert(const MultiplayerState& state) {
  const network_host::HostLobby* lobby = hosted_lobby(state);
  if (lobby == nullptr) return std::nullopt;
  // A watcher is a member who owns no member slot: with members 1, 2 and 3 and slots owned by 1
  // and 2, the count is 1.
  const auto watchers = std::count_if(lobby->members.begin(), lobby->members.end(), [&](const net::LobbyMember& member) {
    return std::none_of(lobby->slots.begin(), lobby->slots.end(), [&](const net::TeamSlot& slot) {
      return slot.kind == net::kMemberSlot && slot.owner == member.id;
    });
  });
  network_discovery::ListingUpdate advert;
  network_discovery::LobbyListing& listing = advert.listing;
  listing.name = lobby->game_title.empty() ? default_title(state.player_name) : lobby->game_title;
  listing.host = std::string(base::trim_unicode_white_space(state.player_name));
  listing.rules = network_discovery::kLobbyRulesRevision;
  listing.has_watchers = true;
  listing.watchers = static_cast<std::uint8_t>(watchers);
  listing.protocol = network_discovery::kLobbyProtocolVersion;
  listing.is_protected = lobby->has_password;
  listing.room = false;
  listing.players = static_cast<std::uint8_t>(lobby->members.size() & 0xFF);
  listing.capacity = 8;
  // A started game is advertised with its door shut even if the lobby's flag is still open.
  advert.door_open = lobby->door_open && !lobby->started;
  return advert;
}

void publish_room_advert(MultiplayerState& state) {
  std::optional<network_discovery::ListingUpdate> advert = room_advert(state);
  if (!advert) return;
  // Repeated calls with an unchanged room stop here, so the worker gets an update only when
  // something differs.
  if (state.published_room_advert == advert) return;
  // The send must come before the move below, which takes the advert's contents.
  if (state.lobby_worker) (void)state.lobby_worker->updates.send(*advert);
  state.published_room_advert = std::move(advert);
}

}  // namespace zk::multiplayer
