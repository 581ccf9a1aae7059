/*
 * Packs a setup message, a command replay and the match's final tick and digest into one byte
 * sequence, and unpacks it again; it also decodes input records received from peers. Encoder and
 * decoder share check_result and take the setup check from the caller, which keeps their rules in
 * step. The header fields are stored outside the replay bytes, so the decoder rebuilds the header
 * first and passes it to read_replay. Peer input has its own path, where a well-formed record of a
 * forbidden kind is kept apart from a malformed one.
 */
#include "zk/replay/shared_replay.h"

#include <fmt/core.h>
#include <algorithm>
#include <limits>
#include <new>

#include "replay_bytes.h"

namespace zk::replay {
namespace {

constexpr std::string_view kTruncatedDetail = "truncated";
constexpr std::string_view kNoSnapshotsDetail = "a shared replay carries no state snapshots";
constexpr std::string_view kResultBeforeCommandDetail = "its recorded result comes before its last command";

// Returns the std::unexpected wrapper, so functions with different value types can return it
// directly. What value means depends on the kind: a version for kVersion, a tick for kDiverged.
std::unexpected<SharedReplayError> shared_fail(SharedReplayErrorKind kind, std::string detail = {},
                                               std::uint64_t value = 0) {
  return std::unexpected(SharedReplayError{kind, std::move(detail), value});
}

// The kinds a peer may not send: the pause request, kinds 16, 17 and the point command, and the
// press and release of control 11.
bool peer_refused(const RecordedInput& input) noexcept {
  // These four kinds are refused whatever their value. Kinds 0 and 1 depend on it: value 11 is
  // refused and value 10 passes.
  if (input.kind == 13 || input.kind == 16 || input.kind == 17 || input.kind == 20) return true;
  return input.kind <= 1 && input.value == 11;
}

// What the decoder checks of the replay beside its byte form, in the decoder's order.
std::expected<void, SharedReplayError> check_result(const Replay& replay, std::uint64_t result_tick) {
  if (!replay.snapshots.empty())
    return shared_fail(SharedReplayErrorKind::kInvalid, std::string(kNoSnapshotsDetail));
  if (result_tick > kResultTickLimit) return shared_fail(SharedReplayErrorKind::kTooLarge);
  // A result on the tick of the last command is accepted: with that command at 500, a result at
  // 500 passes and 499 fails. Only the last command is looked at, so it is taken to have the
  // highest tick. With no commands, the upper limit alone applies.
  if (!replay.commands.empty() && result_tick < replay.commands.back().tick) {
    return shared_fail(SharedReplayErrorKind::kInvalid, std::string(kResultBeforeCommandDetail));
  }
  return {};
}

}  // namespace

std::string SharedReplayError::text() const {
  // Without a default label, compilers can warn when a new kind has no text; the empty return
  // after the switch covers values outside the enumeration.
  switch (kind) {
    case SharedReplayErrorKind::kInvalid:
      return fmt::format("this is not a valid shared replay ({})", detail);
    case SharedReplayErrorKind::kVersion:
      return fmt::format("this replay was saved by an incompatible version ({})", value);
    case SharedReplayErrorKind::kMissingData:
      return fmt::format("this replay needs game data that differs or is missing here: {}", detail);
    case SharedReplayErrorKind::kRulesDiffer:
      return "this replay was recorded with different rules or match settings";
    case SharedReplayErrorKind::kDiverged:
      return fmt::format("this replay does not reproduce its recorded result (it differs at tick {})", value);
    case SharedReplayErrorKind::kTooLarge:
      return "this replay is too large to load";
  }
  return {};
}

// The record must hold exactly one input. Its size is tested before decoding, and bytes left in
// the cursor afterwards are an error. The refusal test comes last, so a malformed record of a
// forbidden kind is reported as malformed.
PeerInputOutcome decode_peer_input_record(std::span<const std::uint8_t> record) {
  if (record.size() > kMaxInputRecordBytes) return replay_limit(record.size(), kMaxInputRecordBytes).text();
  std::span<const std::uint8_t> cursor = record;
  std::expected<RecordedInput, ReplayError> input = decode_recorded_input(cursor);
  if (!input) return input.error().text();
  if (!cursor.empty()) return ReplayError{ReplayErrorKind::kTrailingData, 0, 0}.text();
  if (peer_refused(*input)) return PeerInputRefused{};
  return *input;
}

// All or nothing: the first refused or malformed record ends the work and the inputs decoded so
// far are dropped. An empty batch stays as an empty entry, so positions in the result match those
// in the argument.
std::variant<std::vector<std::vector<RecordedInput>>, PeerInputRefused, std::string>
decode_peer_input_batches(std::span<const std::vector<std::vector<std::uint8_t>>> batches) {
  std::vector<std::vector<RecordedInput>> out;
  out.reserve(batches.size());
  for (const std::vector<std::vector<std::uint8_t>>& batch : batches) {
    std::vector<RecordedInput> inputs;
    inputs.reserve(batch.size());
    for (const std::vector<std::uint8_t>& record : batch) {
      PeerInputOutcome outcome = decode_peer_input_record(record);
      if (auto* refused = std::get_if<PeerInputRefused>(&outcome)) return *refused;
      if (auto* error = std::get_if<std::string>(&outcome)) return std::move(*error);
      inputs.push_back(std::get<RecordedInput>(outcome));
    }
    out.push_back(std::move(inputs));
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, SharedReplayError> encode_shared_replay(
    std::span<const std::uint8_t> setup_bytes, const Replay& replay, std::uint64_t result_tick,
    const Sha256Digest& result_digest, const SetupMessageCheck& setup_check) {
  std::expected<std::vector<std::uint8_t>, ReplayError> written = write_replay(replay, kReplayCeilings);
  if (!written) return shared_fail(SharedReplayErrorKind::kInvalid, written.error().text());
  constexpr std::uint64_t kLengthMax = std::numeric_limits<std::uint32_t>::max();
  // Both lengths are stored in four bytes, so a larger size would be cut off. The bound also keeps
  // the 64-bit total below from overflowing.
  if (setup_bytes.size() > kLengthMax || written->size() > kLengthMax)
    return shared_fail(SharedReplayErrorKind::kTooLarge);
  // The decoder's own checks come first, so that nothing is written that it would refuse.
  if (auto setup = setup_check(setup_bytes); !setup)
    return shared_fail(SharedReplayErrorKind::kInvalid, setup.error());
  if (auto result = check_result(replay, result_tick); !result) return std::unexpected(result.error());
  // 136 is the size of the fixed fields: 4 + 2 + 2 + 8 + 4 + 32 + 32 + 4 up to the schema version,
  // two lengths of 4, then 8 and 32 for the result. A setup of 100 bytes and a replay of 1000 make
  // 1236.
  const std::uint64_t total = 136 + setup_bytes.size() + written->size();
  if (total > kSharedReplayLimit) return shared_fail(SharedReplayErrorKind::kTooLarge);
  std::vector<std::uint8_t> out;
  try {
    // Reserving the full size here turns a failed allocation into an error value, and the appends
    // below then fit without growing the buffer.
    out.reserve(total);
  } catch (const std::bad_alloc&) {
    return shared_fail(SharedReplayErrorKind::kTooLarge);
  }
  const ReplayHeader& h = replay.header;
  out.insert(out.end(), kSharedReplayMagic.begin(), kSharedReplayMagic.end());
  detail::append_le(out, kSharedReplayVersion, 2);
  detail::append_le(out, kNetworkProtocolVersion, 2);
  detail::append_le(out, h.profile, 8);
  detail::append_le(out, h.seed, 4);
  out.insert(out.end(), h.configuration_digest.begin(), h.configuration_digest.end());
  out.insert(out.end(), h.resources_digest.begin(), h.resources_digest.end());
  detail::append_le(out, h.schema_version, 4);
  detail::append_le(out, setup_bytes.size(), 4);
  out.insert(out.end(), setup_bytes.begin(), setup_bytes.end());
  detail::append_le(out, written->size(), 4);
  out.insert(out.end(), written->begin(), written->end());
  detail::append_le(out, result_tick, 8);
  out.insert(out.end(), result_digest.begin(), result_digest.end());
  return out;
}

std::expected<SharedReplay, SharedReplayError> decode_shared_replay(std::span<const std::uint8_t> bytes,
                                                                    const SetupMessageCheck& setup_check) {
  if (bytes.size() > kSharedReplayLimit) return shared_fail(SharedReplayErrorKind::kTooLarge);
  const std::uint64_t length = bytes.size();
  std::uint64_t at = 0;
  // Each field must be present; offsets are bounded by the 8 MiB limit, so the sums cannot overflow
  // 64 bits, but a length field is checked against what is left before it is added.
  const auto take = [&](std::uint64_t width) -> std::expected<std::uint64_t, SharedReplayError> {
    // The position never passes the length, so the subtraction cannot wrap, whereas adding a huge
    // width to the position could. With 20 bytes left, a width of 21 is refused and the position
    // stays where it was.
    if (width > length - at)
      return shared_fail(SharedReplayErrorKind::kInvalid, std::string(kTruncatedDetail));
    const std::uint64_t start = at;
    at += width;
    return start;
  };
  // std::equal reads as many input bytes as the magic has, so the length is tested first.
  if (length < 4) return shared_fail(SharedReplayErrorKind::kInvalid, std::string(kTruncatedDetail));
  if (!std::equal(kSharedReplayMagic.begin(), kSharedReplayMagic.end(), bytes.begin())) {
    return shared_fail(SharedReplayErrorKind::kInvalid, "missing ZKSR header");
  }
  at = 4;
  std::expected<std::uint64_t, SharedReplayError> field = take(2);
  if (!field) return std::unexpected(field.error());
  // Both versions are tested as soon as they are read, so data from another version is reported as
  // such and not as truncated or invalid because of a layout that differs further on.
  if (const std::uint64_t v = detail::load_le(bytes, *field, 2); v != kSharedReplayVersion) {
    return shared_fail(SharedReplayErrorKind::kVersion, {}, v);
  }
  if (field = take(2); !field) return std::unexpected(field.error());
  if (const std::uint64_t v = detail::load_le(bytes, *field, 2); v != kNetworkProtocolVersion) {
    return shared_fail(SharedReplayErrorKind::kVersion, {}, v);
  }
  SharedReplay out;
  if (field = take(8); !field) return std::unexpected(field.error());
  out.header.profile = detail::load_le(bytes, *field, 8);
  if (field = take(4); !field) return std::unexpected(field.error());
  out.header.seed = static_cast<std::uint32_t>(detail::load_le(bytes, *field, 4));
  if (field = take(32); !field) return std::unexpected(field.error());
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(*field), 32,
              out.header.configuration_digest.begin());
  if (field = take(32); !field) return std::unexpected(field.error());
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(*field), 32, out.header.resources_digest.begin());
  if (field = take(4); !field) return std::unexpected(field.error());
  out.header.schema_version = static_cast<std::uint32_t>(detail::load_le(bytes, *field, 4));
  if (field = take(4); !field) return std::unexpected(field.error());
  const std::uint64_t setup_length = detail::load_le(bytes, *field, 4);
  // The claimed length is tested against the remaining bytes before it is used, so a false one
  // fails here without any allocation. The replay length is handled the same way.
  std::expected<std::uint64_t, SharedReplayError> setup_at = take(setup_length);
  if (!setup_at) return std::unexpected(setup_at.error());
  if (field = take(4); !field) return std::unexpected(field.error());
  const std::uint64_t replay_length = detail::load_le(bytes, *field, 4);
  std::expected<std::uint64_t, SharedReplayError> replay_at = take(replay_length);
  if (!replay_at) return std::unexpected(replay_at.error());
  if (field = take(8); !field) return std::unexpected(field.error());
  out.result_tick = detail::load_le(bytes, *field, 8);
  if (field = take(32); !field) return std::unexpected(field.error());
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(*field), 32, out.result_digest.begin());
  // The digest must end exactly at the last byte; a single extra one makes the message invalid.
  if (at != length) return shared_fail(SharedReplayErrorKind::kInvalid, "trailing data");

  // Both ranges were bounded by take, so the subspans stay inside the input. The setup is checked
  // before the replay is parsed, so if both are bad the setup's error is the one returned.
  const std::span<const std::uint8_t> setup = bytes.subspan(*setup_at, setup_length);
  if (auto checked = setup_check(setup); !checked)
    return shared_fail(SharedReplayErrorKind::kInvalid, checked.error());
  std::expected<Replay, ReplayError> replay =
      read_replay(bytes.subspan(*replay_at, replay_length), out.header, kReplayCeilings);
  if (!replay) return shared_fail(SharedReplayErrorKind::kInvalid, replay.error().text());
  if (auto result = check_result(*replay, out.result_tick); !result) return std::unexpected(result.error());
  // The setup is still a view of the caller's bytes, so it is copied for the result to outlive
  // them. This waits until every check has passed.
  out.setup_bytes.assign(setup.begin(), setup.end());
  out.replay = std::move(*replay);
  return out;
}

}  // namespace zk::replay
