// The host's operations on its room: applying the room settings and the local setup. The settings
// are checked in a fixed order and the first refusal ends the operation with its sentence, leaving
// what was already applied in place and the draft for the host to correct.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/network_host/network_game.h"

namespace zk::multiplayer_tick {

inline constexpr std::string_view kOnlyHostSettingsText = "Only the host can apply settings.";
inline constexpr std::string_view kTeamsPerPlayerText = "Teams per player must be 1 to 5.";
inline constexpr std::string_view kVictoriesRangeText = "Victories required must be 1 to 9.";
inline constexpr std::string_view kVictoriesFixedText =
    "Victories required stays fixed until a team wins the series.";
inline constexpr std::string_view kSettingsAppliedText = "Settings applied. Every player confirms them again.";
inline constexpr std::string_view kLeaveRoomBeforeCreatingText = "Leave this room before creating another.";
inline constexpr std::string_view kLowerRoomPortText = "Choose a lower port to host a room.";
inline constexpr std::string_view kTypeRoomPasswordText = "Type a password for your room, or clear Password.";
inline constexpr std::string_view kLeftRoomText = "You left the room.";

// Host only. A local setup that differs from the one last applied is prepared again and given to
// the lobby (every slot reset, every player confirming again); then the draft's teams per player
// (members' offers beyond it are cut, each such member's offer queued as changed), victories
// required (fixed while a series runs), password, title and teams allowed; then the own teams are
// synchronised and the advert refreshed. Nothing on success ("Settings applied. Every player
// confirms them again."), or the sentence.
[[nodiscard]] std::optional<std::string> apply_room_settings(multiplayer::MultiplayerState& state,
                                                             network_host::MultiplayerDesktop& desktop,
                                                             multiplayer::HostedSetupDesktop& hosted);

// Creates a room of the lobby service from the room dialog: refused while in a room, for a game
// port that is not 1 to 65535 or leaves no room for the room's port (the game port plus 2), and for
// a password switched on but blank. The room's name is the typed one trimmed, or "{name}'s room".
// Without a relay server the room opens at once (its sentence, if any, is returned); otherwise
// the relay registration starts, and the tick opens the room when it arrives.
[[nodiscard]] std::optional<std::string> create_room(multiplayer::MultiplayerState& state);

// Leaves the room this player is in: the lobby's leave message goes out, the transport is serviced
// once without waiting so that it leaves, and the room is dropped ("You left the room."). Without a
// room nothing happens.
void leave_room(multiplayer::MultiplayerState& state);

// Host only, back in the lobby after a round: the next round's Setup is prepared from the local
// setup (`prepare_hosted_setup`, its seed the draft's own or the seed store's next) and the room
// reopens with it; without the front end's local setup the room's own Setup plays again with its
// seed, when it has one, the next. The room forgets its start and every member confirms again. The
// offer and the snapshot of the local setup follow what was applied; the first failure's sentence
// is returned, and a Setup that could not be prepared or applied leaves the room with its previous
// one.
[[nodiscard]] std::optional<std::string> prepare_room_setup(multiplayer::MultiplayerState& state,
                                                            multiplayer::HostedSetupDesktop* hosted);

}  // namespace zk::multiplayer_tick
