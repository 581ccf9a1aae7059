// The conversions of local input into recorded inputs and the action gate's rules.
#include "zk/network_match/network_input.h"

#include <algorithm>
#include <variant>

#include "zk/replay/recorded_inputs.h"
#include "zk/replay/shared_replay.h"

namespace zk::network_match {
namespace {

std::unexpected<base::TextError> refuse(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// The local runtime's recording of a command is the one record every machine applies; a command it
// has no record for is not a player's.
std::expected<replay::RecordedInput, base::TextError> recorded(const runtime::RuntimeCommand& command) {
  std::expected<replay::ReplayCommand, replay::ReplayError> made =
      replay::record_runtime_input(runtime::AcceptedCommand{std::nullopt, command, 0, 0, 0});
  if (!made) return refuse(kNotPlayerCommandText);
  return made->input;
}

// The input as every peer decodes it from its wire form (which keeps only what the kind carries),
// or none when a peer may not send it.
std::optional<replay::RecordedInput> peer_form(const replay::RecordedInput& input) {
  std::expected<std::vector<std::uint8_t>, replay::ReplayError> bytes = replay::encode_recorded_input(input);
  if (!bytes) return std::nullopt;
  replay::PeerInputOutcome decoded = replay::decode_peer_input_record(*bytes);
  if (auto* taken = std::get_if<replay::RecordedInput>(&decoded)) return *taken;
  return std::nullopt;
}

constexpr std::uint8_t kLastControlKind = static_cast<std::uint8_t>(runtime::ControlSubKind::kPointerAim);

}  // namespace

std::expected<replay::RecordedInput, base::TextError> control_input_record(std::uint8_t kind,
                                                                           std::uint8_t value) {
  if (kind > kLastControlKind) return refuse(kNotPlayerCommandText);
  // Recorded as 22 − code, a code above 22 would come out as an unrelated shortcut.
  if (kind == kControlPointerButton && value > kLastPointerButtonCode) return refuse(kNotPlayerCommandText);
  return recorded(runtime::RuntimeCommand::control(static_cast<runtime::ControlSubKind>(kind), value));
}

std::expected<replay::RecordedInput, base::TextError> gameplay_action_record(
    const runtime::GameplayAction& action) {
  const auto kind = static_cast<std::uint8_t>(action.kind);
  if (kind <= runtime::kLastGameplayKind) {
    runtime::RuntimeCommand command =
        runtime::RuntimeCommand::gameplay(action.kind, action.byte, action.value);
    if (action.kind == runtime::GameplayKind::kChooseTarget)
      command = runtime::RuntimeCommand::choose_target(action.target);
    return recorded(command);
  }
  if (kind == kControlActionKind) {
    const auto value = static_cast<std::uint8_t>(action.value);
    // Releasing every held control carries no code of its own.
    if (action.byte == static_cast<std::uint8_t>(runtime::ControlSubKind::kReleaseAll))
      return control_input_record(action.byte, 0);
    return control_input_record(action.byte, value);
  }
  // Any other command keeps its values as a point input, which no peer may send.
  replay::RecordedInput point;
  point.kind = kPointKind;
  point.words = {1, static_cast<std::uint32_t>(action.value), action.byte, 0};
  return point;
}

std::optional<std::string_view> reserved_input_refusal(const replay::RecordedInput& input) {
  if ((input.kind == kPressKind || input.kind == kReleaseKind) && input.value == runtime::kPauseControlCode)
    return kNoPauseText;
  if (input.kind == kPauseKind) return kNoPauseText;
  if (input.kind == kDrawKind) return kNoDrawText;
  if (input.kind == kSuddenDeathKind) return kNoSuddenDeathText;
  if (input.kind == kPointKind) return kNotPlayerCommandText;
  // What the host and every member will decode: an input no peer may send is refused here already.
  if (!peer_form(input)) return kNotPlayerCommandText;
  return std::nullopt;
}

std::optional<net::PeerId> turn_player(const net::SessionConfig& config,
                                       const std::optional<net::ActorRef>& actor) noexcept {
  if (!actor || actor->team < 1 || actor->team > 6) return std::nullopt;
  const std::size_t team = actor->team;
  if (config.controllers.size() < team) return std::nullopt;
  const net::TeamController& controller = config.controllers[team - 1];
  if (controller.kind != net::TeamController::Kind::Player) return std::nullopt;
  return controller.player;
}

bool local_turn(const net::SessionConfig& config, net::PeerId own, bool running,
                const std::optional<net::ActorRef>& actor) noexcept {
  return running && turn_player(config, actor) == own;
}

std::vector<bool> team_mask(const net::SessionConfig& config, net::PeerId own) {
  const bool participant = std::ranges::find(config.participants, own) != config.participants.end();
  std::vector<bool> mask;
  mask.reserve(config.controllers.size());
  for (const net::TeamController& controller : config.controllers) {
    mask.push_back(!participant || controller.kind == net::TeamController::Kind::Computer ||
                   controller.player == own);
  }
  return mask;
}

std::expected<void, base::TextError> gate_input(std::vector<replay::RecordedInput>& pending, bool own_turn,
                                                const replay::RecordedInput& input) {
  if (const std::optional<std::string_view> reserved = reserved_input_refusal(input))
    return refuse(*reserved);
  if (!own_turn) return refuse(kWaitForTurnText);
  if (pending.size() >= kMaxPendingActions) return refuse(kTooManyCommandsText);
  // What waits is what every machine will apply: a release keeps no code on the wire, for one.
  pending.push_back(*peer_form(input));
  return {};
}

}  // namespace zk::network_match
