// Inputs received from a network peer, decoded as recorded input records with the kinds a peer may
// not send refused, and the shared replay record ("ZKSR"): the host's setup message, the whole
// command stream as a replay byte form without snapshots, and the recorded result (a tick and the
// state digest there). The encoder refuses everything its decoder would refuse.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/replay/replay_file.h"

namespace zk::replay {

inline constexpr std::string_view kSharedReplayMagic = "ZKSR";
inline constexpr std::uint16_t kSharedReplayVersion = 1;
inline constexpr std::uint16_t kNetworkProtocolVersion = 11;
inline constexpr std::uint64_t kSharedReplayLimit = 8'388'608;
inline constexpr std::uint64_t kResultTickLimit = 1'000'000;

enum class SharedReplayErrorKind : std::uint8_t {
  kInvalid,
  kVersion,
  kMissingData,
  kRulesDiffer,
  kDiverged,
  kTooLarge
};

struct SharedReplayError {
  SharedReplayErrorKind kind = SharedReplayErrorKind::kInvalid;
  std::string detail;       // Invalid and MissingData
  std::uint64_t value = 0;  // Version and Diverged
  [[nodiscard]] std::string text() const;
  friend bool operator==(const SharedReplayError&, const SharedReplayError&) = default;
};

struct SharedReplay {
  std::vector<std::uint8_t> setup_bytes;
  ReplayHeader header{};
  Replay replay{};
  std::uint64_t result_tick = 0;
  Sha256Digest result_digest{};
};

// Checks the network setup message a shared replay carries; answers the setup decoder's text.
using SetupMessageCheck = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;

struct PeerInputRefused {
  friend bool operator==(const PeerInputRefused&, const PeerInputRefused&) = default;
};
// An accepted input, a refusal (a kind a peer may not send) or an error text.
using PeerInputOutcome = std::variant<RecordedInput, PeerInputRefused, std::string>;

[[nodiscard]] PeerInputOutcome decode_peer_input_record(std::span<const std::uint8_t> record);
// Each batch's accepted inputs in order, or the first refusal or error.
[[nodiscard]] std::variant<std::vector<std::vector<RecordedInput>>, PeerInputRefused, std::string>
decode_peer_input_batches(std::span<const std::vector<std::vector<std::uint8_t>>> batches);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, SharedReplayError> encode_shared_replay(
    std::span<const std::uint8_t> setup_bytes, const Replay& replay, std::uint64_t result_tick,
    const Sha256Digest& result_digest, const SetupMessageCheck& setup_check);
[[nodiscard]] std::expected<SharedReplay, SharedReplayError> decode_shared_replay(
    std::span<const std::uint8_t> bytes, const SetupMessageCheck& setup_check);

}  // namespace zk::replay
