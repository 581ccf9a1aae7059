// The integrity records: the digests' exact inputs, the recovery record's round trip and its
// refusals, the check of a record against a session, splitting and assembly (with a refused part that
// does not block the record's next sending), and the divergence capture's layout.
#include <gtest/gtest.h>

#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/net/integrity.h"

namespace zk::net::integrity_test {
namespace {

using Kind = SessionError::Kind;

constexpr SessionIdentity kIdentity = {4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
constexpr PeerId kHost{1};
constexpr PeerId kSecond{2};
constexpr PeerId kThird{3};

// All three peers take part, but only the host and the second peer control a team. The tests rely
// on this: entries are needed from those two, and the third can be listed as disconnected.
SessionConfig config_with(std::uint8_t delay) {
  SessionConfig config;
  config.session = SessionRef{kIdentity, 5};
  config.host = kHost;
  config.input_delay = delay;
  config.rules.ai_policy_revision = 37;
  config.rules.snapshot_version = 1;
  config.participants = {kHost, kSecond, kThird};
  config.controllers = {TeamController{TeamController::Kind::Player, kHost, 0},
                        TeamController{TeamController::Kind::Player, kSecond, 0}};
  config.assets = {asset_identity(1, std::vector<std::uint8_t>(32, 7))};
  return config;
}

// If resume_state gives nothing, a fresh member state is put into the running phase by hand, so
// callers get a running session either way.
SessionState running(const SessionConfig& config, PeerId own) {
  auto state = resume_state(config, own);
  if (!state) {
    auto member = new_member_state(config, own);
    member->phase.kind = SessionPhase::Kind::Running;
    return *member;
  }
  return *state;
}

// Builds an entry issued input_delay ticks before it applies. The subtraction is unsigned, so
// apply must not be below the delay; callers that start at tick 0 use a configuration with delay
// 0. With action_bytes 0 the body stays empty, otherwise it holds one action of that many bytes.
Entry entry_at(const SessionConfig& config, PeerId author, std::uint64_t apply, std::uint8_t action_bytes) {
  Entry entry;
  entry.identity = config.session.identity;
  entry.revision = config.session.revision;
  entry.author = author;
  entry.issued_tick = apply - config.input_delay;
  entry.apply_tick = apply;
  entry.next_tick = apply + 1;
  if (action_bytes > 0) {
    entry.body.actor = ActorRef{static_cast<std::uint8_t>(author.value), 0, 9};
    entry.body.actions = {ActionBytes::of(std::vector<std::uint8_t>(action_bytes, 3))};
  }
  return entry;
}

// The session and configuration digest already fit the configuration, so a test only sets the
// fields it is about.
RecoveryRecord empty_record(const SessionConfig& config) {
  RecoveryRecord record;
  record.session = config.session;
  record.configuration_digest = *config_digest(config);
  return record;
}

// A record whose encoding is exactly `length` bytes: entries of 66 to 82 bytes after the fixed 151.
RecoveryRecord record_of_length(const SessionConfig& config, std::size_t length) {
  RecoveryRecord record = empty_record(config);
  record.tick = 200;  // after every entry's tick
  // Not every length can be built: the bytes after the fixed part must be at least 66 for each
  // entry counted below. A rest of 83 would need two entries, which take at least 132, and the
  // unsigned subtraction would wrap.
  std::size_t rest = length - 151;
  // Rounds up to the fewest entries that can hold the rest at 82 bytes each. For 15360 the rest is
  // 15209, which gives 186 entries.
  const std::size_t count = (rest + 81) / 82;
  // What the smallest entries leave over is spread from the front, at most 16 bytes each. For
  // 15209 that is 15209 - 186 * 66 = 2933: 183 entries take 16, the next takes 5 and the last two
  // take none.
  std::size_t extra = rest - 66 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t more = std::min<std::size_t>(extra, 16);
    extra -= more;
    // Apply ticks rise from 0 in steps of one, and each entry has at least one action byte. The
    // record check refuses history that is out of order or has no actions, so the assembly tests
    // depend on both.
    record.history.push_back(entry_at(config, kSecond, i, static_cast<std::uint8_t>(1 + more)));
  }
  return record;
}

TEST(Integrity, AssetIdentityIsIdSizeAndDigest) {
  const std::vector<std::uint8_t> bytes(32, 7);
  const AssetIdentity identity = asset_identity(1, bytes);
  EXPECT_EQ(identity.asset_id, 1);
  EXPECT_EQ(identity.size, 32u);
  // The digest covers the content bytes alone; id and size are not hashed into it.
  EXPECT_EQ(identity.content_digest, digest_record(base::sha256(bytes)));
}

TEST(Integrity, TheDigestHashesTheBookkeepingAndTheAnnouncedEntries) {
  const SessionConfig config = config_with(2);
  SessionState state = running(config, kSecond);
  auto input = integrity_digest_input(state);
  ASSERT_TRUE(input.has_value());
  // With no disconnected peer and no pending entry the input has its smallest size here. Bytes 49
  // and 50 hold the phase and, once the session has ended, the reason.
  ASSERT_EQ(input->size(), 54u);
  EXPECT_EQ(std::vector<std::uint8_t>(input->begin() + 49, input->begin() + 51),
            (std::vector<std::uint8_t>{1, 0}));
  // The digest is a plain SHA-256 over exactly these bytes, so two peers agree only if their
  // inputs are the same byte for byte.
  EXPECT_EQ(*integrity_digest(state), digest_record(base::sha256(*input)));

  const auto phase_bytes = [](const SessionState& s) {
    const std::vector<std::uint8_t> bytes = *integrity_digest_input(s);
    return std::vector<std::uint8_t>(bytes.begin() + 49, bytes.begin() + 51);
  };
  EXPECT_EQ(phase_bytes(*new_member_state(config, kSecond)), (std::vector<std::uint8_t>{0, 0}));
  // The copy is ended so that the original state stays running for the checks below.
  SessionState ended = state;
  finish_session(ended, kEndMatchOver);
  EXPECT_EQ(phase_bytes(ended), (std::vector<std::uint8_t>{2, 3}));

  // An announced entry counts with its whole Entry frame; one announced for a later tick does not.
  state.current_tick = 1;
  state.disconnected.insert(kThird);
  const Entry announced = entry_at(config, kSecond, 2, 4);
  const Entry later = entry_at(config, kSecond, 3, 4);
  // The key is the apply tick followed by the author. At tick 1 with delay 2 the entry for tick 2
  // counts and the one for tick 3 does not.
  state.pending.emplace(EntryKey{2, 2}, announced);
  state.pending.emplace(EntryKey{3, 2}, later);
  const auto frame = encode_session_frame(SessionMessage{announced});
  ASSERT_TRUE(frame.has_value());
  input = integrity_digest_input(state);
  ASSERT_TRUE(input.has_value());
  // The growth over 54 bytes comes from one disconnected peer and one entry. A second counted
  // entry would add at least another frame.
  EXPECT_EQ(input->size(), 54u + 4 + 2 + frame->size());
  // Comparing against the tail of the input shows that the entry frame is stored unchanged and
  // comes last.
  EXPECT_TRUE(
      std::equal(frame->begin(), frame->end(), input->end() - static_cast<std::ptrdiff_t>(frame->size())));

  const DigestRecord snapshot = digest_record(base::sha256(std::vector<std::uint8_t>{1, 2, 3}));
  const DigestRecord integrity = *integrity_digest(state);
  std::vector<std::uint8_t> both(integrity.bytes.begin(), integrity.bytes.end());
  both.insert(both.end(), snapshot.bytes.begin(), snapshot.bytes.end());
  // The integrity digest is hashed before the snapshot digest; swapping them would give another
  // chained digest.
  EXPECT_EQ(*chained_digest(state, snapshot), digest_record(base::sha256(both)));
}

TEST(Integrity, RecoveryRecordsRoundTrip) {
  const SessionConfig config = config_with(2);
  // Nearly every field gets a value other than its default, so one lost in encoding or decoding
  // would break the comparison.
  RecoveryRecord record = empty_record(config);
  record.tick = 300;
  record.last_control_sequence = 4;
  record.paused = true;
  record.disconnected = {kThird};
  record.history = {entry_at(config, kHost, 5, 3), entry_at(config, kSecond, 5, 17)};
  // At tick 300 with delay 2 the pending entries are those for 300 and 301, one from each of the
  // two controlling peers, sorted by tick and then by author.
  record.pending = {entry_at(config, kHost, 300, 0), entry_at(config, kSecond, 300, 2),
                    entry_at(config, kHost, 301, 0), entry_at(config, kSecond, 301, 0)};
  record.checkpoints = {Checkpoint{249, digest_record(base::sha256(std::vector<std::uint8_t>{1}))}};
  record.snapshot_digest.bytes.fill(8);
  record.chained_digest.bytes.fill(9);
  auto bytes = encode_recovery_record(record);
  ASSERT_TRUE(bytes.has_value());
  auto decoded = decode_recovery_record(*bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, record);
  // A record can decode well and still not fit a session; that is a separate check, which this one
  // passes too.
  EXPECT_TRUE(check_recovery_record(record, running(config, kSecond)).has_value());

  // Each change below starts from a fresh copy of the good bytes, so only one thing is wrong at a
  // time.
  std::vector<std::uint8_t> changed = *bytes;
  changed[78] = 2;
  EXPECT_EQ(decode_recovery_record(changed).error().kind, Kind::Bounds);
  changed = *bytes;
  // A byte after the complete record is an error and is not ignored.
  changed.push_back(0);
  EXPECT_EQ(decode_recovery_record(changed).error().kind, Kind::TrailingData);
  changed = *bytes;
  changed[3] = 'T';
  EXPECT_EQ(decode_recovery_record(changed).error().kind, Kind::Version);
  changed = *bytes;
  changed[4] = 10;
  EXPECT_EQ(decode_recovery_record(changed).error().kind, Kind::Version);
  // Losing only the last byte is enough to refuse the record; no partial record is returned.
  EXPECT_EQ(decode_recovery_record(std::vector<std::uint8_t>(bytes->begin(), bytes->end() - 1)).error().kind,
            Kind::Truncated);
  EXPECT_EQ(decode_recovery_record(std::vector<std::uint8_t>{'Z', 'K'}).error().kind, Kind::Truncated);
  // A history count above its limit is refused before any entry is read.
  changed = *bytes;
  // The bytes for that many entries are not there. Reading entries before checking the count would
  // end in Truncated instead of Bounds.
  base::put_u32_le(changed, 84, 65'537);
  EXPECT_EQ(decode_recovery_record(changed).error().kind, Kind::Bounds);

  // The encoder keeps limits of its own, so a record with nine disconnected peers or a history
  // entry without actions never becomes bytes.
  RecoveryRecord too_many = record;
  too_many.disconnected.assign(9, kThird);
  EXPECT_EQ(encode_recovery_record(too_many).error().kind, Kind::Bounds);
  too_many = record;
  too_many.history[0].body.actions.clear();
  EXPECT_EQ(encode_recovery_record(too_many).error().kind, Kind::Bounds);
}

TEST(Integrity, ARecordMustFitTheSession) {
  const SessionConfig config = config_with(2);
  const SessionState state = running(config, kSecond);
  RecoveryRecord record = empty_record(config);
  record.tick = 1;
  // Delay 2, tick 1 and two active participants: exactly the entries applying at tick 2.
  record.pending = {entry_at(config, kHost, 2, 0), entry_at(config, kSecond, 2, 0)};
  // The unchanged record has to pass first; each refusal below then comes from its one change.
  ASSERT_TRUE(check_recovery_record(record, state).has_value());

  struct Case {
    void (*change)(RecoveryRecord&);
    Kind kind;
  };
  // Taking away a needed pending entry is a Sequence failure, while repeating one is a Duplicate,
  // so the two can be told apart.
  const Case cases[] = {
      {[](RecoveryRecord& r) { r.session.identity[0] = 9; }, Kind::SessionMismatch},
      {[](RecoveryRecord& r) { r.session.revision = 6; }, Kind::RevisionMismatch},
      {[](RecoveryRecord& r) { r.configuration_digest.bytes[0] ^= 1; }, Kind::InitialStateMismatch},
      {[](RecoveryRecord& r) { r.tick = 360'001; }, Kind::Bounds},
      {[](RecoveryRecord& r) { r.disconnected = {kHost}; }, Kind::InvalidConfig},
      {[](RecoveryRecord& r) {
         r.disconnected = {kThird, kSecond};
       },
       Kind::InvalidConfig},
      {[](RecoveryRecord& r) { r.pending.pop_back(); }, Kind::Sequence},
      {[](RecoveryRecord& r) { r.pending.push_back(r.pending.back()); }, Kind::Duplicate},
      {[](RecoveryRecord& r) {
         // At tick 1 no checkpoint can have closed yet; the first closes with tick 249.
         r.checkpoints = {Checkpoint{0, {}}};
       },
       Kind::Sequence},
  };
  for (const Case& c : cases) {
    RecoveryRecord changed = record;
    c.change(changed);
    EXPECT_EQ(check_recovery_record(changed, state).error().kind, c.kind);
  }

  // Checkpoints close every 250 ticks; history entries carry actions and were applied before the tick.
  const SessionConfig plain = config_with(0);
  const SessionState plain_state = running(plain, kSecond);
  RecoveryRecord later = empty_record(plain);
  later.tick = 600;
  // Ticks count from 0, so the first 250 ticks end with 249 and the next with 499. At tick 600
  // both have closed, yet a record with just the first is accepted.
  later.checkpoints = {Checkpoint{249, {}}};
  EXPECT_TRUE(check_recovery_record(later, plain_state).has_value());
  later.checkpoints = {Checkpoint{250, {}}};
  EXPECT_EQ(check_recovery_record(later, plain_state).error().kind, Kind::Sequence);
  // Both ticks are valid closing ticks; the falling order alone is refused.
  later.checkpoints = {Checkpoint{499, {}}, Checkpoint{249, {}}};
  EXPECT_EQ(check_recovery_record(later, plain_state).error().kind, Kind::Sequence);
  later.checkpoints.clear();
  // An entry applying at 600 has not been applied in a record taken at tick 600, so it does not
  // belong in the history.
  later.history = {entry_at(plain, kSecond, 600, 2)};
  EXPECT_EQ(check_recovery_record(later, plain_state).error().kind, Kind::Sequence);
  // Within one tick the lower author id must come first, so peer 2 before peer 1 is refused.
  later.history = {entry_at(plain, kSecond, 7, 2), entry_at(plain, kHost, 7, 2)};
  EXPECT_EQ(check_recovery_record(later, plain_state).error().kind, Kind::Sequence);
  later.history = {entry_at(plain, kSecond, 7, 0)};
  EXPECT_EQ(check_recovery_record(later, plain_state).error().kind, Kind::Sequence);
}

TEST(Integrity, RecordsSplitIntoPartsOf15360Bytes) {
  const SessionConfig config = config_with(0);
  // A record that fills one part exactly must not be followed by an empty second part.
  const auto exact = split_recovery_record(record_of_length(config, 15'360));
  ASSERT_TRUE(exact.has_value());
  ASSERT_EQ(exact->size(), 1u);
  EXPECT_EQ(exact->front().record_length, 15'360u);
  const auto over = split_recovery_record(record_of_length(config, 15'361));
  ASSERT_TRUE(over.has_value());
  ASSERT_EQ(over->size(), 2u);
  EXPECT_EQ((*over)[0].bytes.size(), 15'360u);
  EXPECT_EQ((*over)[1].bytes.size(), 1u);
  EXPECT_EQ((*over)[1].part_index, 1u);
  EXPECT_EQ((*over)[1].part_count, 2u);
  // The part carries the digest of the whole encoded record and not of its own single byte. This
  // lets a receiver tell which record a part belongs to and check the result.
  EXPECT_EQ((*over)[1].record_digest,
            digest_record(base::sha256(*encode_recovery_record(record_of_length(config, 15'361)))));
}

TEST(Integrity, TheAssemblyPutsPartsTogether) {
  const SessionConfig config = config_with(0);
  const SessionState state = running(config, kSecond);
  const RecoveryRecord record = record_of_length(config, 15'361);
  const auto parts = split_recovery_record(record);
  ASSERT_TRUE(parts.has_value());

  RecoveryAssembly assembly;
  // The refused sender leaves nothing in the assembly: the same part from the host is accepted
  // next and is not a duplicate.
  EXPECT_EQ(accept_recovery_part(assembly, state, kSecond, (*parts)[1]).error().kind, Kind::HostOnly);
  // The second part arrives first, as parts may come in any order. An empty optional means that
  // more are needed.
  auto answer = accept_recovery_part(assembly, state, kHost, (*parts)[1]);
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value());
  EXPECT_EQ(accept_recovery_part(assembly, state, kHost, (*parts)[1]).error().kind, Kind::Duplicate);
  // A duplicate is reported as an error but does not throw away the collected part.
  EXPECT_TRUE(assembly.in_progress);
  answer = accept_recovery_part(assembly, state, kHost, (*parts)[0]);
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(**answer, record);
  // Handing out the record clears the assembly, so the same object can be used for the next one
  // below.
  EXPECT_FALSE(assembly.in_progress);
  EXPECT_TRUE(assembly.parts.empty());

  // The first part of another record drops what was collected.
  RecoveryRecord other = record;
  // One changed field keeps the encoded length the same but changes the digest, which is what
  // marks the parts as another record's.
  other.last_control_sequence = 1;
  const auto other_parts = split_recovery_record(other);
  ASSERT_TRUE(accept_recovery_part(assembly, state, kHost, (*parts)[0]).has_value());
  ASSERT_TRUE(accept_recovery_part(assembly, state, kHost, (*other_parts)[0]).has_value());
  EXPECT_EQ(assembly.header.record_digest, (*other_parts)[0].record_digest);
  EXPECT_EQ(assembly.parts.size(), 1u);
  // The count starts again with the new record. Keeping the dropped part would give 30720 bytes.
  EXPECT_EQ(assembly.received, 15'360u);
}

TEST(Integrity, AnOversizedPartDoesNotBlockTheRecordsNextSending) {
  const SessionConfig config = config_with(0);
  const SessionState state = running(config, kSecond);
  const RecoveryRecord record = record_of_length(config, 15'361);
  const auto parts = split_recovery_record(record);
  ASSERT_TRUE(parts.has_value());
  RecoveryAssembly assembly;
  RecoveryPart oversized = (*parts)[1];
  // The record has 15361 bytes, and 15360 are already there. Another 15360 would make 30720, so
  // this part is refused although its index is still free.
  oversized.bytes.assign(15'360, 0);
  ASSERT_TRUE(accept_recovery_part(assembly, state, kHost, (*parts)[0]).has_value());
  EXPECT_EQ(accept_recovery_part(assembly, state, kHost, oversized).error().kind, Kind::Bounds);
  EXPECT_EQ(assembly.received, 15'360u);
  // The host sends the same record again: its parts complete the assembly.
  EXPECT_EQ(accept_recovery_part(assembly, state, kHost, (*parts)[0]).error().kind, Kind::Duplicate);
  // Had the oversized part taken index 1, the real one would now be a duplicate and the record
  // could never be completed.
  auto answer = accept_recovery_part(assembly, state, kHost, (*parts)[1]);
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(**answer, record);
}

TEST(Integrity, PartHeadersAreBounded) {
  const SessionConfig config = config_with(0);
  const SessionState state = running(config, kSecond);
  RecoveryPart part;
  part.session = config.session;
  // The largest record of 4194304 bytes needs 274 parts: 273 full ones hold 4193280 and the last
  // holds the other 1024.
  part.part_count = 274;
  part.record_length = 4'194'304;
  part.bytes.assign(15'360, 1);
  RecoveryAssembly assembly;
  auto answer = accept_recovery_part(assembly, state, kHost, part);
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value());

  struct Case {
    std::uint32_t count, index, length;
    std::size_t bytes;
  };
  // The part count must be exactly what the length needs: 275 is one too many for the largest
  // record, and 30721 bytes need three parts and not two. The others are no parts at all, an index
  // equal to the count, a record one byte too long and a part one byte too long.
  const Case bounds[] = {{275, 0, 4'194'304, 1}, {2, 0, 30'721, 1},    {0, 0, 1, 1},
                         {2, 2, 10, 1},          {1, 0, 4'194'305, 1}, {1, 0, 15'361, 15'361}};
  for (const Case& c : bounds) {
    RecoveryPart bad = part;
    bad.part_count = c.count;
    bad.part_index = c.index;
    bad.record_length = c.length;
    bad.bytes.assign(c.bytes, 1);
    // A new assembly for each case keeps one refusal from affecting the next.
    RecoveryAssembly fresh;
    EXPECT_EQ(accept_recovery_part(fresh, state, kHost, bad).error().kind, Kind::Bounds)
        << c.count << " " << c.length;
  }
  RecoveryPart other = part;
  other.session.revision = 9;
  // The session is also checked while a record is being collected, not just on its first part.
  EXPECT_EQ(accept_recovery_part(assembly, state, kHost, other).error().kind, Kind::RevisionMismatch);

  // A completed record whose bytes do not match its digest leaves nothing behind.
  RecoveryPart single;
  single.session = config.session;
  // A single part completes the record at once, so its digest is checked in the same call. The
  // digest was left at its default, which is not the hash of these three bytes.
  single.part_count = 1;
  single.record_length = 3;
  single.bytes = {1, 2, 3};
  RecoveryAssembly wrong;
  EXPECT_EQ(accept_recovery_part(wrong, state, kHost, single).error().kind, Kind::InitialStateMismatch);
  EXPECT_FALSE(wrong.in_progress);
  EXPECT_TRUE(wrong.parts.empty());
}

TEST(Integrity, DivergenceCapturesFollowTheirLayout) {
  const SessionConfig config = config_with(0);
  DivergenceCapture capture;
  capture.session = config.session;
  capture.configuration_digest = *config_digest(config);
  capture.rules = config.rules;
  capture.writer = kHost;
  capture.participant = kSecond;
  capture.tick = 600;
  capture.last_match = 599;
  TickRecord tick;
  tick.tick = 600;
  tick.random_words = {1, 2, 3};
  tick.applied = {entry_at(config, kHost, 600, 0)};
  capture.tick_records = {tick};
  auto bytes = encode_divergence_capture(capture);
  ASSERT_TRUE(bytes.has_value());
  // The fixed part takes 196 bytes and the single tick record the rest, in which 12 bytes are the
  // three random words and 54 the one entry without actions.
  ASSERT_EQ(bytes->size(), 196u + 8 + 64 + 12 + 1 + 54);
  EXPECT_EQ(base::read_u32_le(*bytes, 110), 2u);
  // A byte of 1 marks the last match as present, and its tick follows directly. Byte 195 then
  // counts the tick records, which begin at 196.
  EXPECT_EQ((*bytes)[186], 1);
  EXPECT_EQ(base::read_u32_le(*bytes, 187), 599u);
  EXPECT_EQ((*bytes)[195], 1);
  // The random words start 72 bytes into the tick record, after its first 8 + 64 bytes; the first
  // word is 1.
  EXPECT_EQ(base::read_u32_le(*bytes, 196 + 72), 1u);
  capture.tick_records.assign(17, tick);
  EXPECT_EQ(encode_divergence_capture(capture).error().kind, Kind::Bounds);
  tick.applied.assign(9, tick.applied.front());
  // Going back to one tick record leaves the nine applied entries as the only excess, so this
  // refusal is about entries within a tick.
  capture.tick_records = {tick};
  EXPECT_EQ(encode_divergence_capture(capture).error().kind, Kind::Bounds);
}

}  // namespace
}  // namespace zk::net::integrity_test
