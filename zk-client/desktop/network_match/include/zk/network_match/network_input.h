// How local input enters a network match. Every control input and gameplay action becomes the
// recorded input that the local runtime would record for it; the action gate then refuses what only
// a local match may do (pause, a forced draw, Sudden Death, commands that are not the player's) and
// everything on a turn that is not this machine's, and keeps at most eight inputs for the next
// entry. The rules here are pure; the network runtime applies them to its session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/net/session_frame.h"
#include "zk/replay/replay_file.h"
#include "zk/runtime/match_runtime.h"

namespace zk::network_match {

inline constexpr std::string_view kNoPauseText = "Network games cannot be paused.";
inline constexpr std::string_view kNoDrawText = "A draw cannot be forced in a network game.";
inline constexpr std::string_view kNoSuddenDeathText = "Sudden Death cannot be requested in a network game.";
inline constexpr std::string_view kNotPlayerCommandText = "That is not a player command.";
inline constexpr std::string_view kWaitForTurnText = "Wait for your turn.";
inline constexpr std::string_view kTooManyCommandsText = "Too many commands for this moment; try again.";
inline constexpr std::string_view kNotCameraCommandText = "This is not a match camera command.";

// Inputs waiting for this machine's next entry.
inline constexpr std::size_t kMaxPendingActions = 8;

// The recorded input kinds the gate looks at.
inline constexpr std::uint8_t kPressKind = 0;
inline constexpr std::uint8_t kReleaseKind = 1;
inline constexpr std::uint8_t kReleaseAllKind = 2;
inline constexpr std::uint8_t kPauseKind = 13;
inline constexpr std::uint8_t kDrawKind = 16;
inline constexpr std::uint8_t kSuddenDeathKind = 17;
inline constexpr std::uint8_t kShortcutKind = 19;
inline constexpr std::uint8_t kPointKind = 20;
// The pointer button is recorded as shortcut 22 − code; a larger code would wrap into another one.
inline constexpr std::uint8_t kLastPointerButtonCode = 22;
// The control kinds of `runtime::ControlInput`.
inline constexpr std::uint8_t kControlShortcutKey = 2;
inline constexpr std::uint8_t kControlPointerButton = 3;
// A gameplay action that carries a control: its sub-kind in `byte`, its value in `value`.
inline constexpr std::uint8_t kControlActionKind = 17;

// The recorded input of a control input of kind 0 to 5 with its value. The shortcut keys (kind 2)
// become shortcut inputs here; the runtime first offers them to the camera. A kind above 5, and a
// pointer button above 22, is not a player command.
[[nodiscard]] std::expected<replay::RecordedInput, base::TextError> control_input_record(std::uint8_t kind,
                                                                                         std::uint8_t value);

// The recorded input of a gameplay action: kinds 0 to 16 as the local runtime records them, kind 17
// as the control its byte and value name, anything else an input the gate refuses.
[[nodiscard]] std::expected<replay::RecordedInput, base::TextError> gameplay_action_record(
    const runtime::GameplayAction& action);

// The refusal of an input that only a local match may run, if it is one; also of any input a peer
// could not send, so that nothing the gate accepts is refused later for its kind.
[[nodiscard]] std::optional<std::string_view> reserved_input_refusal(const replay::RecordedInput& input);

// Whether the turn in progress is this machine's: the session runs, a team 1 to 6 is in turn, the
// configuration holds that team and a player plays it, and that player is `own`.
[[nodiscard]] bool local_turn(const net::SessionConfig& config, net::PeerId own, bool running,
                              const std::optional<net::ActorRef>& actor) noexcept;

// The player whose team is in turn: none while no team 1 to 6 is, when the configuration does not
// hold that team, and when the computer plays it.
[[nodiscard]] std::optional<net::PeerId> turn_player(const net::SessionConfig& config,
                                                     const std::optional<net::ActorRef>& actor) noexcept;

// One flag per configured team: every flag for a machine that only watches; otherwise the
// computer teams and this machine's own.
[[nodiscard]] std::vector<bool> team_mask(const net::SessionConfig& config, net::PeerId own);

// The gate over the inputs waiting for the next entry: reserved kinds, then the turn, then the
// count; an accepted input is appended as every peer will decode it.
[[nodiscard]] std::expected<void, base::TextError> gate_input(std::vector<replay::RecordedInput>& pending,
                                                              bool own_turn,
                                                              const replay::RecordedInput& input);

}  // namespace zk::network_match
