// The replay file ("ZKREPLAY", version 1): a match recorded as the stream of its admitted commands,
// each stamped with the tick, receipt and epoch of its admission, and optional state snapshots. The
// reader, the writer, the validation both apply, the record of one recorded input and the recorder
// that collects a running match. Every count, length and bound is checked against the four limits
// before memory is taken, and a failure returns nothing partial.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/replay/state_projection.h"

namespace zk::replay {

// The match a replay belongs to is the one the configuration projection identifies.
using ReplayHeader = ReplayIdentity;

inline constexpr std::string_view kReplayMagic = "ZKREPLAY";
inline constexpr std::uint16_t kReplayFormatVersion = 1;
inline constexpr std::uint16_t kReplayTickRate = 50;
inline constexpr std::uint64_t kReplayHeaderBytes = 100;
inline constexpr std::uint32_t kMinCommandBody = 26;
inline constexpr std::uint32_t kMaxCommandBody = 50;
inline constexpr std::size_t kMaxInputRecordBytes = 17;
inline constexpr std::string_view kReplayErrorPrefix = "invalid or incompatible replay: ";

struct ReplayLimits {
  std::uint64_t max_total_bytes = 536'870'912;
  std::uint64_t max_commands = 262'144;
  std::uint64_t max_snapshots = 4'096;
  std::uint64_t max_snapshot_bytes = 2'097'152;
};
// The ceilings every caller passes.
inline constexpr ReplayLimits kReplayCeilings{};

enum class ReplayErrorKind : std::uint8_t {
  kMagic,
  kVersion,
  kTickRate,
  kIncompatibleHeader,
  kTruncated,  // first: offset, second: requested
  kLimit,      // first: actual, second: maximum
  kOverflow,
  kAllocation,
  kTrailingData,
  kCountLength,
  kInvalidTag,
  kInvalidBoolean,
  kReceiptOrder,  // first: previous, second: actual
  kTickOrder,     // first: previous, second: actual
};

struct ReplayError {
  ReplayErrorKind kind = ReplayErrorKind::kMagic;
  std::uint64_t first = 0;  // the number of Version, TickRate, InvalidTag and InvalidBoolean
  std::uint64_t second = 0;

  // "invalid or incompatible replay: " followed by the variant and its values.
  [[nodiscard]] std::string text() const;
  friend bool operator==(const ReplayError&, const ReplayError&) = default;
};

[[nodiscard]] ReplayError replay_truncated(std::uint64_t offset, std::uint64_t requested) noexcept;
[[nodiscard]] ReplayError replay_limit(std::uint64_t actual, std::uint64_t maximum) noexcept;

// One recorded input: a kind 0..22, a byte value and up to four 32-bit words. Kind 20 keeps its
// optional point as a presence word (`words[0]`, 1 or 0) and the signed x and y (`words[1]`,
// `words[2]`).
struct RecordedInput {
  std::uint8_t kind = 0;
  std::uint8_t value = 0;
  std::array<std::uint32_t, 4> words{};
  friend bool operator==(const RecordedInput&, const RecordedInput&) = default;
};

struct ReplayCommand {
  std::optional<std::uint64_t> input_ordinal{};
  std::uint64_t tick = 0;
  std::uint64_t receipt = 0;
  std::uint64_t epoch = 0;
  RecordedInput input{};
  friend bool operator==(const ReplayCommand&, const ReplayCommand&) = default;
};

struct ReplaySnapshot {
  std::uint64_t tick = 0;
  std::vector<std::uint8_t> bytes{};
  friend bool operator==(const ReplaySnapshot&, const ReplaySnapshot&) = default;
};

struct Replay {
  ReplayHeader header{};
  std::vector<ReplayCommand> commands{};
  std::vector<ReplaySnapshot> snapshots{};
  friend bool operator==(const Replay&, const Replay&) = default;
};

// Each bound against its ceiling, in the order of the fields.
[[nodiscard]] std::expected<void, ReplayError> check_replay_limits(const ReplayLimits& limits) noexcept;

// The record of one input (1 to 17 bytes); the encoder decodes what it produced before answering.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, ReplayError> encode_recorded_input(
    const RecordedInput& input);
// Decodes one record at the front of `cursor` and advances it past the record. Truncation offsets
// count from `base`, the cursor's position inside its body.
[[nodiscard]] std::expected<RecordedInput, ReplayError> decode_recorded_input(
    std::span<const std::uint8_t>& cursor, std::uint64_t base = 0);
// The record's length: 1, 2, 5, 10 or 17 bytes (0 for a kind above 22).
[[nodiscard]] std::size_t recorded_input_size(const RecordedInput& input) noexcept;

[[nodiscard]] std::expected<std::uint64_t, ReplayError> encoded_replay_size(const Replay& replay) noexcept;
[[nodiscard]] std::expected<void, ReplayError> validate_replay(const Replay& replay,
                                                               const ReplayLimits& limits);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, ReplayError> write_replay(const Replay& replay,
                                                                                 const ReplayLimits& limits);
[[nodiscard]] std::expected<Replay, ReplayError> read_replay(std::span<const std::uint8_t> bytes,
                                                             const ReplayHeader& expected,
                                                             const ReplayLimits& limits);
[[nodiscard]] std::expected<Replay, ReplayError> assemble_replay(const ReplayHeader& header,
                                                                 std::vector<ReplayCommand> commands,
                                                                 std::vector<ReplaySnapshot> snapshots,
                                                                 const ReplayLimits& limits);

// A replay under construction while its match runs. A failed push leaves it as it was.
class ReplayRecorder {
 public:
  [[nodiscard]] static std::expected<ReplayRecorder, ReplayError> create(const ReplayHeader& header,
                                                                         const ReplayLimits& limits);

  [[nodiscard]] std::expected<void, ReplayError> push_command(const ReplayCommand& command);
  [[nodiscard]] std::expected<void, ReplayError> push_snapshot(ReplaySnapshot snapshot);
  // Keeps the latest snapshot at or before `tick` and every later one.
  void prune_snapshots(std::uint64_t tick);

  [[nodiscard]] const Replay& replay() const noexcept { return replay_; }
  [[nodiscard]] Replay take() && noexcept { return std::move(replay_); }
  [[nodiscard]] std::uint64_t encoded_size() const noexcept { return encoded_size_; }
  [[nodiscard]] std::uint64_t snapshot_total() const noexcept { return snapshot_total_; }

 private:
  ReplayRecorder(const ReplayHeader& header, const ReplayLimits& limits);

  Replay replay_;
  ReplayLimits limits_;
  std::uint64_t encoded_size_ = kReplayHeaderBytes;
  std::uint64_t snapshot_total_ = 0;
};

}  // namespace zk::replay
