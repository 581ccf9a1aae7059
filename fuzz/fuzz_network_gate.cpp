// Local input of a network match from arbitrary bytes: each four bytes are one control input or
// gameplay action (a selector byte, a kind, a byte and a value), taken on this machine's turn or on
// another's (the selector's top bit). Whatever the conversions and the action gate accept waits as
// every peer decodes it, and never more than eight wait; on another machine's turn nothing is
// accepted, and a pointer button above 22 never is.
#include <cstdint>
#include <variant>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/network_match/network_input.h"
#include "zk/replay/shared_replay.h"

using namespace zk;
using namespace zk::network_match;

namespace {

constexpr std::size_t kOperationBytes = 4;

std::expected<replay::RecordedInput, base::TextError> converted(const std::uint8_t* op) {
  if ((op[0] & 1) == 0) return control_input_record(op[1], op[2]);
  runtime::GameplayAction action;
  action.kind = static_cast<runtime::GameplayKind>(op[1]);
  action.byte = op[2];
  action.value = static_cast<std::int8_t>(op[3]);
  action.target = runtime::TargetChoice{0, 0, op[2], op[3], op[3] * 17, -op[3]};
  return gameplay_action_record(action);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<replay::RecordedInput> pending;
  for (std::size_t at = 0; at + kOperationBytes <= size; at += kOperationBytes) {
    const std::uint8_t* op = data + at;
    const bool own_turn = (op[0] & 0x80) == 0;
    const std::size_t before = pending.size();
    const std::expected<replay::RecordedInput, base::TextError> input = converted(op);
    if (!input) {
      require(!input.error().message().empty());
      continue;
    }
    const std::expected<void, base::TextError> gated = gate_input(pending, own_turn, *input);
    if (!gated) {
      require(pending.size() == before && !gated.error().message().empty());
      continue;
    }
    require(own_turn && pending.size() == before + 1 && pending.size() <= kMaxPendingActions);
    require(!((op[0] & 1) == 0 && op[1] == kControlPointerButton && op[2] > kLastPointerButtonCode));
    // What waits is the input of the same kind as every peer decodes it, unchanged by another trip.
    const replay::RecordedInput& waiting = pending.back();
    require(waiting.kind == input->kind);
    const auto bytes = replay::encode_recorded_input(waiting);
    require(bytes.has_value());
    const replay::PeerInputOutcome decoded = replay::decode_peer_input_record(*bytes);
    const auto* taken = std::get_if<replay::RecordedInput>(&decoded);
    require(taken != nullptr && *taken == waiting);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // Controls of every kind, the pointer buttons at their edge, on and off the turn.
  seeds.push_back({0, 0, 6,  0, 0, 1, 6, 0, 0, 2, 7, 0, 0,    3, 4, 0, 0, 3, 22, 0,
                   0, 3, 23, 0, 0, 4, 0, 0, 0, 5, 1, 0, 0x80, 0, 6, 0, 0, 0, 11, 0});
  // Gameplay actions of every kind, the control action and a command no peer may send.
  std::vector<std::uint8_t> actions;
  for (std::uint8_t kind = 0; kind <= 18; ++kind) actions.insert(actions.end(), {1, kind, 3, 4});
  seeds.push_back(actions);
  // Nine inputs in one moment.
  std::vector<std::uint8_t> nine;
  for (std::uint8_t i = 0; i < 9; ++i) nine.insert(nine.end(), {0, 0, i, 0});
  seeds.push_back(nine);
  return seeds;
}
