// The state snapshot of a whole local match: the engine projection followed by the runtime's own
// fields (ticks, receipts, the input router's ordinal, held controls, pending inputs), and the
// digests and comparison through which a replay and its rerun, or two peers, prove they agree.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/replay/replay_file.h"
#include "zk/replay/snapshot_writer.h"

namespace zk::runtime {
struct MatchRuntimeState;
}

namespace zk::replay {

inline constexpr std::string_view kRuntimeSnapshotTooLarge = "The runtime snapshot exceeds the replay limit.";
inline constexpr std::string_view kCanonicalLabel = "tumbets2-canonical-projection-v1";

// Named mode (with the field trace) exactly when no cache is given.
[[nodiscard]] std::expected<SnapshotWriter, std::string> project_runtime_state(
    const runtime::MatchRuntimeState& state, ReplayCache* cache);
// The same into a writer the caller holds (see project_engine_state_into).
[[nodiscard]] std::expected<void, std::string> project_runtime_state_into(
    SnapshotWriter& writer, const runtime::MatchRuntimeState& state, ReplayCache* cache);

[[nodiscard]] std::expected<Sha256Digest, ReplayError> canonical_projection_digest(
    const ReplayHeader& header, const ReplaySnapshot& snapshot, const ReplayLimits& limits);
[[nodiscard]] std::expected<Sha256Digest, std::string> runtime_projection_digest(
    const ReplayHeader& header, std::uint64_t tick, const runtime::MatchRuntimeState& state);

// The first place where two snapshot lists differ.
struct SnapshotDivergence {
  std::optional<std::uint64_t> offset{};
  std::uint64_t tick = 0;
  std::optional<std::uint8_t> recorded_byte{};
  std::optional<std::uint8_t> replayed_byte{};
  bool recorded_present = false;
  bool replayed_present = false;
  friend bool operator==(const SnapshotDivergence&, const SnapshotDivergence&) = default;
};

[[nodiscard]] std::expected<std::optional<SnapshotDivergence>, ReplayError> compare_snapshots(
    std::span<const ReplaySnapshot> recorded, std::span<const ReplaySnapshot> replayed,
    const ReplayLimits& limits);

// The name of the projected field that holds `offset`, from a named projection's trace.
[[nodiscard]] std::optional<std::string_view> field_at_offset(std::span<const SnapshotFieldTrace> trace,
                                                              std::uint64_t offset) noexcept;

}  // namespace zk::replay
