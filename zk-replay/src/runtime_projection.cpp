/*
 * Flattens a running match into snapshot bytes, hashes a snapshot together with its replay header,
 * and finds the first point where two lists of snapshots part. A projection starts with the
 * engine's fields, then adds the runtime's counters and held inputs, and ends with the pending
 * inputs in the encoding a written replay gives them. Passing a ReplayCache selects compact mode;
 * without one the writer works in named mode. compare_snapshots yields a byte offset, which
 * field_at_offset can turn into a field path given a matching trace.
 */
#include "zk/replay/runtime_projection.h"

#include <fmt/core.h>
#include <algorithm>

#include "zk/base/byte_text.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::replay {
namespace {

// Writes the low width bytes, lowest first: 0x0102 with width 2 gives 02 01. Higher bits are
// dropped, and width must not exceed 8, the size of the local buffer.
void put_runtime_le(SnapshotWriter& writer, std::string_view path, std::uint64_t value, std::size_t width) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  write_snapshot_field(writer, path, std::span<const std::uint8_t>(bytes.data(), width));
}

// The template arrives as a parameter, so fmt::runtime is needed and a malformed one shows up only
// when named mode formats it. Both branches pass on the same bytes.
void put_runtime_named(SnapshotWriter& writer, std::string_view templ, std::size_t index,
                       std::span<const std::uint8_t> bytes) {
  if (writer.named) {
    write_snapshot_field_named(writer, fmt::format(fmt::runtime(templ), index), bytes);
  } else {
    write_snapshot_field(writer, {}, bytes);
  }
}

// Uses the same low-byte-first form as put_runtime_le, so a digest does not depend on the byte
// order of the machine. The width limit of 8 holds here too.
void hash_le(base::Sha256& hash, std::uint64_t value, std::size_t width) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  hash.update(std::span<const std::uint8_t>(bytes.data(), width));
}

// The list checks of the comparison: count, lengths, running size and tick order.
std::expected<void, ReplayError> check_snapshot_list(std::span<const ReplaySnapshot> list,
                                                     const ReplayLimits& limits) {
  if (list.size() > limits.max_snapshots)
    return std::unexpected(replay_limit(list.size(), limits.max_snapshots));
  std::uint64_t running = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint64_t n = list[i].bytes.size();
    if (n > limits.max_snapshot_bytes) return std::unexpected(replay_limit(n, limits.max_snapshot_bytes));
    // Each snapshot counts for its own bytes plus 12, so two of 100 bytes bring the running size
    // to 224. The checked addition reports overflow before a wrapped sum could pass the total
    // limit.
    if (__builtin_add_overflow(running, 12 + n, &running)) {
      return std::unexpected(ReplayError{ReplayErrorKind::kOverflow, 0, 0});
    }
    if (running > limits.max_total_bytes)
      return std::unexpected(replay_limit(running, limits.max_total_bytes));
    // Ticks must rise strictly: 5 after 5 is refused just like 4 after 5. compare_snapshots
    // depends on this when it decides which side lacks a tick.
    if (i > 0 && list[i].tick <= list[i - 1].tick) {
      return std::unexpected(ReplayError{ReplayErrorKind::kTickOrder, list[i - 1].tick, list[i].tick});
    }
  }
  return {};
}

// The header a pending input's record is written under: the cache's, or a fresh projection.
std::expected<ReplayIdentity, std::string> pending_header(const runtime::MatchRuntimeState& state,
                                                          ReplayCache* cache) {
  if (cache == nullptr) return project_configuration_fields(*state.engine);
  std::expected<CachedDigests, std::string> digests = replay_cache_digests(*cache, *state.engine);
  if (!digests) return std::unexpected(std::move(digests).error());
  return digests->identity;
}

// A one-command replay of the pending input, written whole; its record starts after the header.
std::expected<std::vector<std::uint8_t>, ReplayError> pending_record(
    const ReplayIdentity& header, const runtime::AcceptedCommand& pending) {
  std::expected<ReplayCommand, ReplayError> command = record_runtime_input(pending);
  if (!command) return std::unexpected(command.error());
  std::expected<Replay, ReplayError> replay = assemble_replay(header, {*command}, {}, kReplayCeilings);
  if (!replay) return std::unexpected(replay.error());
  return write_replay(*replay, kReplayCeilings);
}

}  // namespace

std::expected<SnapshotWriter, std::string> project_runtime_state(const runtime::MatchRuntimeState& state,
                                                                 ReplayCache* cache) {
  SnapshotWriter writer;
  if (auto projected = project_runtime_state_into(writer, state, cache); !projected)
    return std::unexpected(std::move(projected).error());
  return writer;
}

// The state's engine pointer must be set, as it is dereferenced at once. A failure can leave
// fields already appended to the writer, so its contents are not a usable snapshot;
// project_runtime_state returns only the error in that case.
std::expected<void, std::string> project_runtime_state_into(SnapshotWriter& writer,
                                                            const runtime::MatchRuntimeState& state,
                                                            ReplayCache* cache) {
  if (auto projected = project_engine_state_into(writer, *state.engine, cache); !projected) return projected;
  // put_runtime_named reads this flag, so it is settled before the indexed fields below.
  writer.named = cache == nullptr;
  put_runtime_le(writer, "runtime.next_tick", runtime::engine_next_tick(*state.engine), 8);
  put_runtime_le(writer, "runtime.epoch", state.epoch, 8);
  put_runtime_le(writer, "runtime.next_receipt", state.next_receipt, 8);
  // The presence byte separates a missing ordinal from ordinal 0, which both store the value 0.
  // The eight value bytes are written either way, so later fields keep their offsets.
  put_runtime_le(writer, "runtime.input_ordinal.present", state.input_ordinal ? 1 : 0, 1);
  put_runtime_le(writer, "runtime.input_ordinal", state.input_ordinal.value_or(0), 8);
  put_runtime_le(writer, "runtime.requested_pause", state.pacing.requested_pause ? 1 : 0, 1);
  put_runtime_le(writer, "runtime.accepted_history_len", state.accepted_history_len, 8);
  for (std::size_t i = 0; i < state.held.size(); ++i) {
    const std::uint8_t held = state.held[i] ? 1 : 0;
    put_runtime_named(writer, "runtime.held[{}]", i, std::span<const std::uint8_t>(&held, 1));
  }
  // The pointer aim is a signed byte (255 is −1), widened with its sign.
  const auto aim = static_cast<std::int64_t>(static_cast<std::int8_t>(state.pointer_aim));
  // An aim of 255 thus becomes eight FF bytes, while 1 becomes 01 and seven zero bytes.
  put_runtime_le(writer, "runtime.pointer_aim", static_cast<std::uint64_t>(aim), 8);
  put_runtime_le(writer, "runtime.pending.count", state.pending.size(), 8);
  // The header is needed only to encode pending inputs, so it is obtained once for all of them and
  // not at all when none wait. Without a cache that saves projecting the configuration.
  if (!state.pending.empty()) {
    std::expected<ReplayIdentity, std::string> header = pending_header(state, cache);
    if (!header) return std::unexpected(std::move(header).error());
    for (std::size_t i = 0; i < state.pending.size(); ++i) {
      std::expected<std::vector<std::uint8_t>, ReplayError> written =
          pending_record(*header, state.pending[i]);
      if (!written) return std::unexpected(written.error().text());
      // The header part is the same for each pending input, so it is cut off and only the bytes
      // after it enter the snapshot.
      put_runtime_named(writer, "runtime.pending[{}]", i,
                        std::span<const std::uint8_t>(*written).subspan(kReplayHeaderBytes));
    }
  }
  // Measures the whole buffer, engine fields included, once everything is appended. The cache's
  // last_length is updated only after this passes, so a refused projection leaves the earlier
  // length in place.
  if (writer.buffer.size() > kReplayCeilings.max_snapshot_bytes) {
    return std::unexpected(std::string(kRuntimeSnapshotTooLarge));
  }
  if (cache != nullptr) cache->last_length = writer.buffer.size();
  return {};
}

std::expected<Sha256Digest, ReplayError> canonical_projection_digest(const ReplayHeader& header,
                                                                     const ReplaySnapshot& snapshot,
                                                                     const ReplayLimits& limits) {
  if (auto checked = check_replay_limits(limits); !checked) return std::unexpected(checked.error());
  if (snapshot.bytes.size() > limits.max_snapshot_bytes) {
    return std::unexpected(replay_limit(snapshot.bytes.size(), limits.max_snapshot_bytes));
  }
  base::Sha256 hash;
  // The label and a zero byte come first, so the digest differs from a plain hash of the same
  // fields. The header values tie it to one configuration and one set of resources; equal snapshot
  // bytes under another seed or tick give different hash input.
  hash.update(base::text_bytes(kCanonicalLabel));
  hash_le(hash, 0, 1);
  hash_le(hash, header.profile, 8);
  hash_le(hash, header.seed, 4);
  hash.update(header.configuration_digest);
  hash.update(header.resources_digest);
  hash_le(hash, header.schema_version, 4);
  hash_le(hash, snapshot.tick, 8);
  hash_le(hash, snapshot.bytes.size(), 4);
  hash.update(snapshot.bytes);
  return hash.finish();
}

std::expected<Sha256Digest, std::string> runtime_projection_digest(const ReplayHeader& header,
                                                                   std::uint64_t tick,
                                                                   const runtime::MatchRuntimeState& state) {
  // Compact mode through a cache of its own: the same bytes as the named projection, without the
  // field names.
  ReplayCache cache;
  std::expected<SnapshotWriter, std::string> projected = project_runtime_state(state, &cache);
  if (!projected) return std::unexpected(std::move(projected).error());
  const ReplaySnapshot snapshot{tick, std::move(projected->buffer)};
  std::expected<Sha256Digest, ReplayError> digest =
      canonical_projection_digest(header, snapshot, kReplayCeilings);
  if (!digest) return std::unexpected(digest.error().text());
  return *digest;
}

// An empty optional means both lists agree, a filled one describes the first difference, and an
// error means the limits or one of the lists failed their checks.
std::expected<std::optional<SnapshotDivergence>, ReplayError> compare_snapshots(
    std::span<const ReplaySnapshot> recorded, std::span<const ReplaySnapshot> replayed,
    const ReplayLimits& limits) {
  if (auto checked = check_replay_limits(limits); !checked) return std::unexpected(checked.error());
  if (auto valid = check_snapshot_list(recorded, limits); !valid) return std::unexpected(valid.error());
  if (auto valid = check_snapshot_list(replayed, limits); !valid) return std::unexpected(valid.error());
  // Runs to the longer length, so extra snapshots at the end of either list count as a divergence.
  for (std::size_t i = 0; i < std::max(recorded.size(), replayed.size()); ++i) {
    SnapshotDivergence d;
    if (i >= replayed.size()) {
      d.tick = recorded[i].tick;
      d.recorded_present = true;
      return d;
    }
    if (i >= recorded.size()) {
      d.tick = replayed[i].tick;
      d.replayed_present = true;
      return d;
    }
    const ReplaySnapshot& a = recorded[i];
    const ReplaySnapshot& b = replayed[i];
    // The smaller tick is the missing one. With recorded ticks 10, 20 and replayed ticks 10, 30,
    // tick 20 is reported as present only in the recording, because rising ticks rule out a later
    // 20 on the other side.
    if (a.tick != b.tick) {
      d.tick = std::min(a.tick, b.tick);
      d.recorded_present = a.tick < b.tick;
      d.replayed_present = b.tick < a.tick;
      return d;
    }
    if (a.bytes == b.bytes) continue;
    // std::mismatch is not told where the second range ends, so the first is cut to the shorter
    // length. When one snapshot is a prefix of the other, k equals that length: {1, 2} against {1,
    // 2, 3} gives offset 2, sets replayed_byte to 3 and leaves recorded_byte unset.
    const std::size_t shorter = std::min(a.bytes.size(), b.bytes.size());
    const auto mismatch = std::mismatch(
        a.bytes.begin(), a.bytes.begin() + static_cast<std::ptrdiff_t>(shorter), b.bytes.begin());
    const auto k = static_cast<std::size_t>(mismatch.first - a.bytes.begin());
    d.offset = k;
    d.tick = a.tick;
    if (k < a.bytes.size()) d.recorded_byte = a.bytes[k];
    if (k < b.bytes.size()) d.replayed_byte = b.bytes[k];
    d.recorded_present = true;
    d.replayed_present = true;
    return d;
  }
  return std::optional<SnapshotDivergence>{};
}

std::optional<std::string_view> field_at_offset(std::span<const SnapshotFieldTrace> trace,
                                                std::uint64_t offset) noexcept {
  // Finds the first field that starts after the offset and steps back one, which needs a trace
  // sorted by offset. With fields at 0 (length 4) and 4 (length 8), offset 5 falls in the second,
  // while 12 lies past its end and gives no result.
  const auto it = std::upper_bound(trace.begin(), trace.end(), offset,
                                   [](std::uint64_t o, const SnapshotFieldTrace& t) { return o < t.offset; });
  if (it == trace.begin()) return std::nullopt;
  const SnapshotFieldTrace& field = *(it - 1);
  if (offset >= field.offset + field.length) return std::nullopt;
  return field.path;
}

}  // namespace zk::replay
