// The integrity digests and the recovery and divergence records, written and read field by field in
// the order of their wire tables; every count is tested against its limit before anything of its list
// is read or reserved.
#include "zk/net/integrity.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "wire_fields.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"

namespace zk::net {
namespace {

using Kind = SessionError::Kind;
using wire::fail;

// Shared by the recovery record and the divergence capture, so a change affects both.
// decode_recovery_record accepts exactly this value.
constexpr std::uint16_t kRecordVersion = 11;

// Meant to be wrapped in ZK_TRY, which leaves the caller on failure. The condition is an ordinary
// argument and is evaluated in full before the call.
std::expected<void, SessionError> record_require(bool condition, Kind kind) {
  if (!condition) return fail(kind);
  return {};
}

std::expected<void, SessionError> write_checked_entry(base::ByteWriter& out, const Entry& entry) {
  // Tested before the write, so an entry outside its limits adds no bytes to the record.
  if (!check_entry(entry)) return fail(Kind::Bounds);
  write_journal_entry(out, entry);
  return {};
}

std::expected<std::vector<Entry>, SessionError> read_entries(base::ByteReader& in, std::size_t count,
                                                             std::size_t reserve) {
  std::vector<Entry> entries;
  // `count` may come from received bytes, so it does not decide alone how much memory is taken up
  // front. Beyond `reserve` the vector grows only as entries are really read.
  entries.reserve(std::min(count, reserve));
  for (std::size_t i = 0; i < count; ++i) entries.push_back(ZK_TRY(read_journal_entry(in)));
  return entries;
}

// Identifies an entry by tick and author, tick first. check_recovery_record uses it both for the
// order of the history and for comparing the pending set.
EntryKey record_key(const Entry& entry) {
  return EntryKey{entry.apply_tick, entry.author.value};
}

// The part's header fields, which decide whether it continues the assembly in progress.
bool same_header(const RecoveryPart& a, const RecoveryPart& b) {
  // `part_index` and `bytes` are left out because they differ between the parts of one record.
  return a.session == b.session && a.record_tick == b.record_tick && a.record_digest == b.record_digest &&
         a.part_count == b.part_count && a.record_length == b.record_length;
}

}  // namespace

AssetIdentity asset_identity(std::uint16_t id, std::span<const std::uint8_t> bytes) {
  return AssetIdentity{id, bytes.size(), digest_record(base::sha256(bytes))};
}

// Machines whose states agree must get the same bytes here, so the order and width of the fields
// are part of the digest. Adding, dropping or reordering one changes every digest.
std::expected<std::vector<std::uint8_t>, SessionError> integrity_digest_input(const SessionState& state) {
  const DigestRecord configuration = ZK_TRY(config_digest(state.configuration));
  base::ByteWriter out(64);
  write_digest(out, configuration);
  write_u64(out, state.current_tick);
  write_u64(out, state.last_control_sequence);
  out.u8(state.paused ? 1 : 0);
  out.u8(static_cast<std::uint8_t>(state.phase.kind));
  // The reason is written only for an ended session and is 0 otherwise, so a leftover value in
  // another phase cannot make two digests differ.
  out.u8(state.phase.kind == SessionPhase::Kind::Ended ? state.phase.reason : 0);
  // The count is written as one byte, and a larger one would be cut silently by the cast below.
  ZK_TRY(record_require(state.disconnected.size() <= 255, Kind::Bounds));
  out.u8(static_cast<std::uint8_t>(state.disconnected.size()));
  for (const PeerId peer : state.disconnected) write_u32(out, peer.value);

  // Only the entries a commit has announced and no tick has applied yet.
  std::size_t announced = 0;
  for (const auto& [key, entry] : state.pending)
    if (entry.issued_tick < state.current_tick) ++announced;
  ZK_TRY(record_require(announced <= std::numeric_limits<std::uint16_t>::max(), Kind::Bounds));
  write_u16(out, static_cast<std::uint16_t>(announced));
  for (const auto& [key, entry] : state.pending) {
    // Must select the same entries as the counting loop above, or the count written would not fit
    // the frames that follow.
    if (entry.issued_tick >= state.current_tick) continue;
    const std::vector<std::uint8_t> frame = ZK_TRY(encode_session_frame(SessionMessage{entry}));
    ZK_TRY(record_require(frame.size() <= std::numeric_limits<std::uint16_t>::max(), Kind::Bounds));
    // The length before each frame keeps neighbouring frames apart, so different lists cannot run
    // together into the same bytes.
    write_u16(out, static_cast<std::uint16_t>(frame.size()));
    out.raw(frame);
  }
  return std::move(out).take();
}

std::expected<DigestRecord, SessionError> integrity_digest(const SessionState& state) {
  const std::vector<std::uint8_t> input = ZK_TRY(integrity_digest_input(state));
  return digest_record(base::sha256(input));
}

// The integrity digest fills bytes 0 to 31 and the snapshot digest bytes 32 to 63. The order
// matters: swapping the two gives another result.
DigestRecord chain_digests(const DigestRecord& integrity, const DigestRecord& snapshot_digest) {
  std::array<std::uint8_t, 64> both{};
  std::ranges::copy(integrity.bytes, both.begin());
  std::ranges::copy(snapshot_digest.bytes, both.begin() + 32);
  return digest_record(base::sha256(both));
}

std::expected<DigestRecord, SessionError> chained_digest(const SessionState& state,
                                                         const DigestRecord& snapshot_digest) {
  return chain_digests(ZK_TRY(integrity_digest(state)), snapshot_digest);
}

// Writes the fields in the order in which decode_recovery_record reads them, so the two must
// change together. Only sizes and single entries are tested here; whether the record fits a
// session is for check_recovery_record.
std::expected<std::vector<std::uint8_t>, SessionError> encode_recovery_record(const RecoveryRecord& record) {
  // All four counts are tested before anything is written, because they are narrowed to one, two
  // or four bytes further down.
  ZK_TRY(record_require(record.history.size() <= kMaxHistoryEntries, Kind::Bounds));
  ZK_TRY(record_require(record.pending.size() <= kMaxRecordPending, Kind::Bounds));
  ZK_TRY(record_require(record.checkpoints.size() <= kMaxCheckpoints, Kind::Bounds));
  ZK_TRY(record_require(record.disconnected.size() <= kMaxRecordDisconnected, Kind::Bounds));
  base::ByteWriter out(256 + 80 * (record.history.size() + record.pending.size()) +
                       40 * record.checkpoints.size());
  out.raw(kRecoveryRecordMagic);
  write_u16(out, kRecordVersion);
  out.raw(record.session.identity);
  write_u64(out, record.session.revision);
  write_digest(out, record.configuration_digest);
  write_u64(out, record.tick);
  write_u64(out, record.last_control_sequence);
  out.u8(record.paused ? 1 : 0);
  out.u8(static_cast<std::uint8_t>(record.disconnected.size()));
  for (const PeerId peer : record.disconnected) write_u32(out, peer.value);
  write_u32(out, static_cast<std::uint32_t>(record.history.size()));
  for (const Entry& entry : record.history) ZK_TRY(write_checked_entry(out, entry));
  out.u8(static_cast<std::uint8_t>(record.pending.size()));
  for (const Entry& entry : record.pending) ZK_TRY(write_checked_entry(out, entry));
  write_u16(out, static_cast<std::uint16_t>(record.checkpoints.size()));
  for (const Checkpoint& checkpoint : record.checkpoints) {
    write_u64(out, checkpoint.tick);
    write_digest(out, checkpoint.snapshot_digest);
  }
  write_digest(out, record.snapshot_digest);
  write_digest(out, record.chained_digest);
  // Lists that each keep to their limit can still add up to too much, so the total is tested once
  // it is known. The decoder refuses anything longer.
  if (out.size() > kMaxRecoveryRecordBytes) return fail(Kind::Exhausted);
  return std::move(out).take();
}

// Tests the form only: size, version, counts and the end of the data. A record that decodes may
// still not belong to the session, so check_recovery_record has to follow, as it does in
// accept_recovery_part.
std::expected<RecoveryRecord, SessionError> decode_recovery_record(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxRecoveryRecordBytes) return fail(Kind::Bounds);
  // Needed before the next line, since taking the first four bytes of a shorter span is undefined.
  if (bytes.size() < 4) return fail(Kind::Truncated);
  if (!std::ranges::equal(bytes.first(4), kRecoveryRecordMagic)) return fail(Kind::Version);
  base::ByteReader in(bytes.subspan(4));
  if (ZK_TRY(read_u16(in)) != kRecordVersion) return fail(Kind::Version);

  RecoveryRecord record;
  std::ranges::copy(ZK_TRY(wire::take(in, 16)), record.session.identity.begin());
  record.session.revision = ZK_TRY(read_u64(in));
  record.configuration_digest = ZK_TRY(read_digest(in));
  record.tick = ZK_TRY(read_u64(in));
  record.last_control_sequence = ZK_TRY(read_u64(in));
  record.paused = ZK_TRY(wire::read_bool(in));
  const std::size_t disconnected = ZK_TRY(wire::read_count(in, kMaxRecordDisconnected));
  for (std::size_t i = 0; i < disconnected; ++i) record.disconnected.push_back(PeerId{ZK_TRY(read_u32(in))});
  const std::uint32_t history = ZK_TRY(read_u32(in));
  // This count is four bytes wide and could ask for billions of entries, so it is tested before
  // the list is read.
  ZK_TRY(record_require(history <= kMaxHistoryEntries, Kind::Bounds));
  // The reservation is capped apart from the count: a short input that claims a long history fails
  // at the missing entry without having taken memory for all of it.
  record.history = ZK_TRY(read_entries(in, history, kHistoryReservation));
  const std::size_t pending = ZK_TRY(wire::read_count(in, kMaxRecordPending));
  record.pending = ZK_TRY(read_entries(in, pending, kMaxRecordPending));
  const std::uint16_t checkpoints = ZK_TRY(read_u16(in));
  ZK_TRY(record_require(checkpoints <= kMaxCheckpoints, Kind::Bounds));
  record.checkpoints.reserve(checkpoints);
  for (std::size_t i = 0; i < checkpoints; ++i) {
    Checkpoint checkpoint;
    checkpoint.tick = ZK_TRY(read_u64(in));
    checkpoint.snapshot_digest = ZK_TRY(read_digest(in));
    record.checkpoints.push_back(checkpoint);
  }
  record.snapshot_digest = ZK_TRY(read_digest(in));
  record.chained_digest = ZK_TRY(read_digest(in));
  // Bytes left over mean that the input is not exactly one record, so it is refused even though
  // every field was read.
  if (in.remaining() != 0) return fail(Kind::TrailingData);
  return record;
}

// Compares a decoded record with this machine's own configuration. The cheap identity tests come
// first, and the lists are examined only once the record is known to be for the same session,
// revision and configuration.
std::expected<void, SessionError> check_recovery_record(const RecoveryRecord& record,
                                                        const SessionState& state) {
  const SessionConfig& config = state.configuration;
  ZK_TRY(record_require(record.session.identity == config.session.identity, Kind::SessionMismatch));
  ZK_TRY(record_require(record.session.revision == config.session.revision, Kind::RevisionMismatch));
  const DigestRecord configuration = ZK_TRY(config_digest(config));
  ZK_TRY(record_require(record.configuration_digest == configuration, Kind::InitialStateMismatch));
  ZK_TRY(record_require(record.tick <= kMaxRecordTick && record.history.size() <= kMaxHistoryEntries &&
                            record.checkpoints.size() <= kMaxCheckpoints &&
                            record.disconnected.size() <= kMaxRecordDisconnected,
                        Kind::Bounds));

  for (std::size_t i = 0; i < record.disconnected.size(); ++i) {
    const PeerId peer = record.disconnected[i];
    // The host cannot be listed as disconnected, and neither can an id that is not a participant.
    ZK_TRY(record_require(
        peer != config.host && std::ranges::find(config.participants, peer) != config.participants.end(),
        Kind::InvalidConfig));
    // Strictly rising ids exclude repeats as well as disorder: {2, 5} passes, {5, 2} and {2, 2} do
    // not.
    if (i > 0) ZK_TRY(record_require(record.disconnected[i - 1].value < peer.value, Kind::InvalidConfig));
  }

  const std::uint8_t delay = config.input_delay;
  for (std::size_t i = 0; i < record.history.size(); ++i) {
    const Entry& entry = record.history[i];
    ZK_TRY(check_session_entry(entry, state));
    // The history holds only entries that carry actions and have been applied already, so their
    // ticks run from the input delay up to but not including the record's tick.
    ZK_TRY(record_require(
        !entry.body.actions.empty() && entry.apply_tick >= delay && entry.apply_tick < record.tick,
        Kind::Sequence));
    // Strictly rising keys allow several authors in one tick but at most one entry per author and
    // tick.
    if (i > 0) ZK_TRY(record_require(record_key(record.history[i - 1]) < record_key(entry), Kind::Sequence));
  }

  std::set<EntryKey> pending;
  for (const Entry& entry : record.pending) {
    // Repeats are caught while the set is filled. Afterwards they would be invisible, because a
    // set drops them and the comparison with `expected` would still succeed.
    ZK_TRY(record_require(pending.insert(record_key(entry)).second, Kind::Duplicate));
  }
  for (const Entry& entry : record.pending) ZK_TRY(check_session_entry(entry, state));
  // Exactly one announced entry per active participant for every tick from the record's tick (or the
  // delay, when the record is younger) up to the last tick already announced.
  std::set<EntryKey> expected;
  const std::vector<PeerId> active = active_participants(config);
  // With a delay of 3, a record at tick 10 and two active participants, ticks 10, 11 and 12 give
  // six entries. At tick 1 only tick 3 is expected, and at tick 0 nothing is, since both bounds
  // are then 3.
  for (std::uint64_t tick = std::max<std::uint64_t>(record.tick, delay); tick < record.tick + delay; ++tick)
    for (const PeerId peer : active) expected.insert(EntryKey{tick, peer.value});
  // Equality refuses missing entries as well as surplus ones. Sets are compared, so the order of
  // the pending list does not matter.
  ZK_TRY(record_require(pending == expected, Kind::Sequence));

  for (std::size_t i = 0; i < record.checkpoints.size(); ++i) {
    const std::uint64_t tick = record.checkpoints[i].tick;
    // A checkpoint must lie before the record's own tick, whose snapshot digest is held in a
    // separate field.
    ZK_TRY(record_require(tick < record.tick && is_checkpoint_tick(tick), Kind::Sequence));
    if (i > 0) ZK_TRY(record_require(record.checkpoints[i - 1].tick < tick, Kind::Sequence));
  }
  return {};
}

// Each part repeats the same header, so whichever part arrives first can start the assembly in
// accept_recovery_part.
std::expected<std::vector<RecoveryPart>, SessionError> split_recovery_record(const RecoveryRecord& record) {
  const std::vector<std::uint8_t> bytes = ZK_TRY(encode_recovery_record(record));
  // Taken over the whole encoded record, not over the single part, so it can be verified only when
  // all parts are joined.
  const DigestRecord digest = digest_record(base::sha256(bytes));
  // Division rounded up: one byte more than a full part gives two parts, the second holding a
  // single byte.
  const std::size_t count =
      std::max<std::size_t>(1, (bytes.size() + kMaxRecoveryPartBytes - 1) / kMaxRecoveryPartBytes);
  std::vector<RecoveryPart> parts;
  parts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    RecoveryPart part;
    part.session = record.session;
    part.record_tick = record.tick;
    part.record_digest = digest;
    part.part_index = static_cast<std::uint32_t>(i);
    part.part_count = static_cast<std::uint32_t>(count);
    part.record_length = static_cast<std::uint32_t>(bytes.size());
    const std::size_t begin = i * kMaxRecoveryPartBytes;
    // The last part ends with the record and may be shorter than the others.
    const std::size_t end = std::min(begin + kMaxRecoveryPartBytes, bytes.size());
    part.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                      bytes.begin() + static_cast<std::ptrdiff_t>(end));
    parts.push_back(std::move(part));
  }
  return parts;
}

// Takes one part at a time and returns an empty optional until the last missing one arrives. Then
// it joins, verifies, decodes and checks the record before handing it out.
std::expected<std::optional<RecoveryRecord>, SessionError> accept_recovery_part(RecoveryAssembly& assembly,
                                                                                const SessionState& state,
                                                                                PeerId sender,
                                                                                const RecoveryPart& part) {
  const SessionConfig& config = state.configuration;
  // These tests come before the assembly is touched, so a part refused here does not disturb the
  // parts already collected.
  ZK_TRY(record_require(sender == config.host, Kind::HostOnly));
  ZK_TRY(record_require(part.session.identity == config.session.identity, Kind::SessionMismatch));
  ZK_TRY(record_require(part.session.revision == config.session.revision, Kind::RevisionMismatch));
  // The product is computed in 64 bits so that it cannot wrap. It refuses a record length that the
  // announced number of parts could not hold.
  ZK_TRY(record_require(
      part.part_count >= 1 && part.part_count <= kMaxRecoveryParts && part.part_index < part.part_count &&
          part.record_length <= kMaxRecoveryRecordBytes && part.bytes.size() <= kMaxRecoveryPartBytes &&
          std::uint64_t{part.part_count} * kMaxRecoveryPartBytes >= part.record_length,
      Kind::Bounds));

  // A part of another record starts the assembly again.
  if (!assembly.in_progress || !same_header(assembly.header, part)) {
    assembly.parts.clear();
    assembly.received = 0;
    assembly.header = part;
    // The header is kept for comparison only. Its bytes go into `parts` below, as they do for
    // every other part.
    assembly.header.bytes.clear();
    assembly.in_progress = true;
  }
  // A repeated index is refused before it is counted, so `received` stays the sum of the pieces
  // held.
  if (assembly.parts.contains(part.part_index)) return fail(Kind::Duplicate);
  // A part that would overrun the record is refused and counts for nothing, so that the host's
  // next sending of the same record can still complete it.
  if (assembly.received + part.bytes.size() > part.record_length) return fail(Kind::Bounds);
  assembly.received += part.bytes.size();
  assembly.parts.emplace(part.part_index, part.bytes);
  // Indexes are below `part_count` and not repeated, so once that many pieces are held, none is
  // missing.
  if (assembly.parts.size() < part.part_count) return std::optional<RecoveryRecord>{};

  std::vector<std::uint8_t> bytes;
  bytes.reserve(assembly.received);
  // Parts may arrive in any order. The joining relies on `parts` being walked by rising index.
  for (const auto& [index, piece] : assembly.parts) bytes.insert(bytes.end(), piece.begin(), piece.end());
  // The header is taken out and the assembly emptied before the tests below. If one of them fails,
  // the next part starts afresh instead of meeting a full set of bad pieces.
  const RecoveryPart header = std::move(assembly.header);
  assembly = RecoveryAssembly{};
  // The digest covers the joined bytes, so pieces that each passed their own tests but do not make
  // up the announced record are caught before decoding.
  ZK_TRY(record_require(
      bytes.size() == header.record_length && digest_record(base::sha256(bytes)) == header.record_digest,
      Kind::InitialStateMismatch));
  RecoveryRecord record = ZK_TRY(decode_recovery_record(bytes));
  // The tick in the header was only a claim until now, and it must agree with the one inside the
  // record.
  ZK_TRY(record_require(record.tick == header.record_tick, Kind::Sequence));
  ZK_TRY(check_recovery_record(record, state));
  return std::optional<RecoveryRecord>(std::move(record));
}

// Writes a capture in one pass and returns either all of it or an error. An entry or count outside
// its limit stops the writing, and the bytes gathered so far are dropped.
std::expected<std::vector<std::uint8_t>, SessionError> encode_divergence_capture(
    const DivergenceCapture& capture) {
  ZK_TRY(record_require(capture.tick_records.size() <= kMaxCaptureTickRecords, Kind::Bounds));
  base::ByteWriter out(256);
  out.raw(kDivergenceCaptureMagic);
  write_u16(out, kRecordVersion);
  out.raw(capture.session.identity);
  write_u64(out, capture.session.revision);
  write_digest(out, capture.configuration_digest);
  write_rules_identity(out, capture.rules);
  write_u32(out, capture.writer.value);
  write_u32(out, capture.participant.value);
  write_u64(out, capture.tick);
  write_digest(out, capture.writer_digest);
  write_digest(out, capture.participant_digest);
  // The flag tells a last match at tick 0 from no match at all, since both write 0 as the tick.
  // The tick is written in either case, so the fields after it keep their positions.
  out.u8(capture.last_match ? 1 : 0);
  write_u64(out, capture.last_match.value_or(0));
  out.u8(static_cast<std::uint8_t>(capture.tick_records.size()));
  for (const TickRecord& record : capture.tick_records) {
    // Tested for each tick record because the number of applied entries is narrowed to one byte
    // below.
    ZK_TRY(record_require(record.applied.size() <= kMaxCommitEntries, Kind::Bounds));
    write_u64(out, record.tick);
    write_digest(out, record.chained_digest);
    write_digest(out, record.snapshot_digest);
    for (const std::uint32_t word : record.random_words) write_u32(out, word);
    out.u8(static_cast<std::uint8_t>(record.applied.size()));
    for (const Entry& entry : record.applied) ZK_TRY(write_checked_entry(out, entry));
  }
  return std::move(out).take();
}

}  // namespace zk::net
