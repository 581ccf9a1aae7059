// A member's own teams in a network game: the records of the player's team pool that it offers the
// host, which of them the host's Setup holds for it, the hint for a member who only watches, and on
// the host the Setup rebuilt from its own teams and every member's offer.
//
// Everything here runs on the main thread. An own team is named by its record index in the team pool
// (0-based); two records are the same team when all 412 bytes are equal.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/network_game.h"

namespace zk::multiplayer_tick {

inline constexpr std::string_view kStillJoiningText = "Still joining the game.";
inline constexpr std::string_view kWatchingFreeSlotText = "You are watching. Choose an open team to play it.";
inline constexpr std::string_view kWatchingEveryTeamTakenText =
    "Every team is taken, so you will watch as a spectator unless you enter a team of your own.";
inline constexpr std::string_view kChooseGameDataBeforeHostingText = "Choose the game data folder before hosting.";
inline constexpr std::string_view kEnteredTeamsMismatchText = "The entered teams do not match the Setup.";

// The pool a player's own teams are numbered in: the setup's team pool when the setup has one (the
// game folder's team file, or the teams the setup took from the team library), else the user's team
// library as the state keeps it; none when neither holds a team.
[[nodiscard]] const formats::TeamPool* own_team_pool(const multiplayer::MultiplayerState& state,
                                                     const std::optional<formats::TeamPool>& setup_pool);

// One name per pool record, in pool order: its bytes up to the zero byte, one character per byte,
// or "Team {n}" (n counted from 1) for a record whose name fills its 66 bytes. Empty without a pool.
[[nodiscard]] std::vector<std::string> own_team_names(const formats::TeamPool* pool);

// The records of the Setup teams whose slots this member holds, in slot order; none unless a member
// in the lobby holds the host's view and the Setup that view names.
[[nodiscard]] std::optional<std::vector<std::vector<std::uint8_t>>> held_setup_teams(
    const multiplayer::MultiplayerState& state);

// Offers the host exactly the pool records of `selection`, in its order, replacing the previous
// offer (an empty selection withdraws it). Nothing on success, or the sentence, with the previous
// offer kept: "Join a game first." outside a joined lobby, a record without a name, "Still joining
// the game." before the host's view, an index outside the pool, or the send failure.
[[nodiscard]] std::optional<std::string> pack_own_teams(multiplayer::MultiplayerState& state,
                                                        const formats::TeamPool* pool,
                                                        std::vector<std::size_t> selection);

// A member gives up its own teams to watch: the offer withdrawn and every held slot released.
// Nothing on success, or the failure's sentence.
[[nodiscard]] std::optional<std::string> watch_instead(multiplayer::MultiplayerState& state,
                                                       const formats::TeamPool* pool);

// Once a frame: the offered teams whose records the host's Setup now holds for this member become
// `in_game_own_teams`. Returns how many of them newly entered the game (one sound each).
[[nodiscard]] std::size_t match_in_game_own_teams(multiplayer::MultiplayerState& state,
                                                  const formats::TeamPool* pool);

// The hint for a member who holds no slot and offered nothing before the match started, or none.
[[nodiscard]] std::optional<std::string> spectator_hint(const multiplayer::MultiplayerState& state);

// The trial of a Setup with members' teams as the desktop runs it on a worker thread: the Setup's
// match prepared from the game data and its network runtime built, giving the runtime's team
// controls or the sentence of the step that failed. It must be safe to call on any thread.
using HostDryRunService = std::function<multiplayer::HostDryRunAnswer(const network_lobby::NetworkSetup&)>;

// Host only: the lobby's Setup rebuilt from the room's own Setup and the members' offers, and
// applied when it differs from the lobby's (every member then confirms again). A Setup with a
// member's team is first tried as a match for its team controls: with `dry_run` on the worker
// "zk-host-dry-run" (one at a time; the newest request waits, replacing an older waiting one; see
// `poll_host_dry_run`), without it in the frame through the desktop. Nothing when there is nothing to
// do, the new Setup was applied or its trial started, or the sentence, with the lobby as it was.
[[nodiscard]] std::optional<std::string> sync_host_setup(multiplayer::MultiplayerState& state,
                                                         network_host::MultiplayerDesktop& desktop,
                                                         const HostDryRunService* dry_run = nullptr);

// Once a frame: a finished trial's Setup is given to the lobby, but only while the room's Setup and
// the members' offers are still those it was built from and no newer request waits; then the
// waiting request's trial starts. The sentence of a failed trial or of a refused Setup, or none.
[[nodiscard]] std::optional<std::string> poll_host_dry_run(multiplayer::MultiplayerState& state,
                                                           const HostDryRunService* dry_run);

// Back in the lobby after a round, this machine's own teams are entered for the next one: a
// member offers its offered own teams again (nothing when it offered none); the host brings the
// reopened room's Setup up to date with its members' offers (`sync_host_setup`). Nothing, or the
// sentence.
[[nodiscard]] std::optional<std::string> enter_own_teams(multiplayer::MultiplayerState& state,
                                                         network_host::MultiplayerDesktop& desktop,
                                                         const formats::TeamPool* pool,
                                                         const HostDryRunService* dry_run);

}  // namespace zk::multiplayer_tick
