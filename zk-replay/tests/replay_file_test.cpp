/*
 * Pins the replay file format byte by byte: a 100-byte header, then length-prefixed commands, then
 * snapshots, with all numbers little-endian. Small builders make a valid file, which the tests
 * cut, patch or extend before comparing the reader's exact error text. Because a file can be wrong
 * in several ways at once, many cases also fix the order in which checks run. The closing tests
 * cover ReplayRecorder, which must apply the same order and size rules while a replay grows push
 * by push.
 */
#include "zk/replay/replay_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zk::replay {
namespace {

// The digests hold runs of different bytes, 0 to 31 and 0x80 to 0x9F, so a swapped or shifted
// field breaks the round trip. Fields not set here keep their defaults.
ReplayHeader sample_header() {
  ReplayHeader h;
  h.profile = 0x0102030405060708ULL;
  h.seed = 0xA1B2C3D4U;
  for (std::size_t i = 0; i < 32; ++i) {
    h.configuration_digest[i] = static_cast<std::uint8_t>(i);
    h.resources_digest[i] = static_cast<std::uint8_t>(0x80 + i);
  }
  return h;
}

// The epoch is fixed at 7. The default input, kind 2 without payload, has the shortest record, a
// single byte.
ReplayCommand command(std::uint64_t tick, std::uint64_t receipt, RecordedInput input = {2, 0, {}},
                      std::optional<std::uint64_t> ordinal = std::nullopt) {
  return ReplayCommand{ordinal, tick, receipt, 7, input};
}

// EXPECT_TRUE is used because ASSERT_TRUE cannot return from a function with a result; after a
// failed write the caller gets an empty vector.
std::vector<std::uint8_t> written(const Replay& replay) {
  auto bytes = write_replay(replay, kReplayCeilings);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

std::string read_error(const std::vector<std::uint8_t>& bytes, const ReplayHeader& expected = sample_header(),
                       const ReplayLimits& limits = kReplayCeilings) {
  auto read = read_replay(bytes, expected, limits);
  return read ? std::string("ok") : read.error().text();
}

// Overwrites four bytes that must already exist, low byte first: 262145 (0x40001) becomes 01 00 04
// 00. It never grows the vector.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A file of header and counts followed by raw command bodies.
std::vector<std::uint8_t> with_bodies(const std::vector<std::vector<std::uint8_t>>& bodies) {
  // Starts from a valid empty file and patches the command count at offset 92; the snapshot count
  // at 96 stays zero. Bodies are appended unchecked, which lets the tests place malformed ones
  // behind a correct length.
  std::vector<std::uint8_t> bytes = written(Replay{sample_header(), {}, {}});
  put32(bytes, 92, static_cast<std::uint32_t>(bodies.size()));
  for (const auto& body : bodies) {
    const std::size_t at = bytes.size();
    // Room for the length comes first, because put32 only writes over existing bytes.
    bytes.resize(at + 4);
    put32(bytes, at, static_cast<std::uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
  }
  return bytes;
}

// Builds a body by hand: tick at 0, receipt at 8, a zero epoch at 16, the ordinal flag at 24, then
// the record. Only flag 1 adds the eight ordinal bytes, so any other flag leaves the record at
// offset 25.
std::vector<std::uint8_t> body(std::uint64_t tick, std::uint64_t receipt, std::vector<std::uint8_t> record,
                               std::uint8_t flag = 0) {
  std::vector<std::uint8_t> b(25, 0);
  for (std::size_t i = 0; i < 8; ++i) {
    b[i] = static_cast<std::uint8_t>(tick >> (8 * i));
    b[8 + i] = static_cast<std::uint8_t>(receipt >> (8 * i));
  }
  b[24] = flag;
  if (flag == 1) b.insert(b.end(), 8, 0x11);
  b.insert(b.end(), record.begin(), record.end());
  return b;
}

TEST(ReplayFile, EmptyReplayIsExactlyTheHundredByteHeader) {
  const Replay empty{sample_header(), {}, {}};
  const std::vector<std::uint8_t> bytes = written(empty);
  // A wrong size must end the test here, since the checks below index into the bytes.
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(std::memcmp(bytes.data(), "ZKREPLAY", 8), 0);
  // Offsets 8 and 10 hold the low bytes of the two-byte version and tick rate.
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[10], 50);
  EXPECT_EQ(bytes[88], 37);
  auto read = read_replay(bytes, sample_header(), kReplayCeilings);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, empty);
}

TEST(ReplayFile, RoundTripsEveryKindAndItsEncodedSize) {
  Replay replay{sample_header(), {}, {}};
  // Kind 20 appears both with an all-zero payload and with a leading 1, because the two have
  // records of different length, 2 and 10 bytes.
  const std::vector<RecordedInput> inputs = {
      {0, 13, {}},  {1, 0, {}},  {2, 0, {}},  {3, 0, {48}},  {4, 0, {1, 2, 0xFFFFFFFF, 5}},
      {5, 0, {7}},  {6, 0, {9}}, {7, 0, {}},  {10, 1, {}},   {13, 0, {}},
      {19, 22, {}}, {20, 0, {}}, {21, 7, {}}, {22, 255, {}}, {20, 0, {1, 0xFFFFFFFE, 3, 0}},
  };
  // Receipts rise by one while receipt / 3 repeats ticks (0, 0, 1, 1, 1, 2 and so on), which is
  // allowed: receipts must rise strictly, ticks only may not fall.
  std::uint64_t receipt = 1;
  for (const RecordedInput& input : inputs) {
    // Giving an ordinal to some kinds only mixes bodies with and without the extra eight bytes in
    // one file.
    const bool routed = input.kind <= 2 || input.kind == 19 || input.kind == 22;
    replay.commands.push_back(command(receipt / 3, receipt, input,
                                      routed ? std::optional<std::uint64_t>(receipt * 9) : std::nullopt));
    ++receipt;
  }
  replay.snapshots.push_back({3, {1, 2, 3}});
  // A snapshot without bytes is valid and must survive the round trip too.
  replay.snapshots.push_back({9, {}});
  const std::vector<std::uint8_t> bytes = written(replay);
  EXPECT_EQ(bytes.size(), encoded_replay_size(replay).value());
  auto read = read_replay(bytes, sample_header(), kReplayCeilings);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(*read, replay);
}

TEST(ReplayFile, RecordSizesFollowTheKinds) {
  // The sizes are one tag byte plus the payload: nothing for kind 2, one byte for kind 13, one
  // 32-bit word for kind 5 and four for kind 4. Kind 20 takes one byte more when its payload is
  // zero, and that byte plus two words, 10 in total, when its first word is 1.
  EXPECT_EQ(encode_recorded_input({2, 0, {}})->size(), 1u);
  EXPECT_EQ(encode_recorded_input({13, 1, {}})->size(), 2u);
  EXPECT_EQ(encode_recorded_input({20, 0, {}})->size(), 2u);
  EXPECT_EQ(encode_recorded_input({5, 0, {1}})->size(), 5u);
  EXPECT_EQ(encode_recorded_input({20, 0, {1, 2, 3}})->size(), 10u);
  EXPECT_EQ(encode_recorded_input({4, 0, {1, 2, 3, 4}})->size(), 17u);
  // The encoder refuses what its decoder would refuse.
  EXPECT_EQ(encode_recorded_input({0, 14, {}}).error().text(),
            "invalid or incompatible replay: InvalidTag(14)");
  EXPECT_EQ(encode_recorded_input({23, 0, {}}).error().text(),
            "invalid or incompatible replay: InvalidTag(23)");
}

TEST(ReplayFile, ErrorTextsNameTheVariantAndItsValues) {
  EXPECT_EQ(replay_truncated(8, 2).text(),
            "invalid or incompatible replay: Truncated { offset: 8, requested: 2 }");
  // Version and InvalidBoolean print the first number only; the second is ignored by their text.
  EXPECT_EQ((ReplayError{ReplayErrorKind::kVersion, 2, 0}).text(),
            "invalid or incompatible replay: Version(2)");
  EXPECT_EQ(replay_limit(5, 4).text(), "invalid or incompatible replay: Limit { actual: 5, maximum: 4 }");
  EXPECT_EQ((ReplayError{ReplayErrorKind::kReceiptOrder, 3, 3}).text(),
            "invalid or incompatible replay: ReceiptOrder { previous: 3, actual: 3 }");
  EXPECT_EQ((ReplayError{ReplayErrorKind::kTickOrder, 9, 4}).text(),
            "invalid or incompatible replay: TickOrder { previous: 9, actual: 4 }");
  EXPECT_EQ((ReplayError{ReplayErrorKind::kInvalidBoolean, 2, 0}).text(),
            "invalid or incompatible replay: InvalidBoolean(2)");
}

TEST(ReplayFile, HeaderErrorsInFileOrder) {
  const std::vector<std::uint8_t> good = written(Replay{sample_header(), {}, {}});
  // Each length used below stops one byte short of a field's end, so the error gives the field's
  // start and full size. With 23 bytes, the four-byte field at 20 has only three.
  const auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  const std::string p = "invalid or incompatible replay: ";
  EXPECT_EQ(read_error(cut(7)), p + "Truncated { offset: 0, requested: 8 }");
  EXPECT_EQ(read_error(cut(9)), p + "Truncated { offset: 8, requested: 2 }");
  EXPECT_EQ(read_error(cut(11)), p + "Truncated { offset: 10, requested: 2 }");
  EXPECT_EQ(read_error(cut(19)), p + "Truncated { offset: 12, requested: 8 }");
  EXPECT_EQ(read_error(cut(23)), p + "Truncated { offset: 20, requested: 4 }");
  EXPECT_EQ(read_error(cut(55)), p + "Truncated { offset: 24, requested: 32 }");
  EXPECT_EQ(read_error(cut(87)), p + "Truncated { offset: 56, requested: 32 }");
  EXPECT_EQ(read_error(cut(91)), p + "Truncated { offset: 88, requested: 4 }");
  EXPECT_EQ(read_error(cut(95)), p + "Truncated { offset: 92, requested: 4 }");
  EXPECT_EQ(read_error(cut(99)), p + "Truncated { offset: 96, requested: 4 }");

  std::vector<std::uint8_t> magic = good;
  magic[0] = 'X';
  EXPECT_EQ(read_error(magic), p + "Magic");
  std::vector<std::uint8_t> version = good;
  // Version and tick rate are both wrong, yet the version is reported, so it must be checked
  // first.
  version[8] = 2;
  version[10] = 60;
  EXPECT_EQ(read_error(version), p + "Version(2)");
  std::vector<std::uint8_t> rate = good;
  rate[10] = 60;
  EXPECT_EQ(read_error(rate), p + "TickRate(60)");

  // A different seed is found before the counts are looked at.
  ReplayHeader other = sample_header();
  other.seed += 1;
  // The same 95 bytes gave Truncated at offset 92 when the header matched.
  EXPECT_EQ(read_error(cut(95), other), p + "IncompatibleHeader");
  // These are the first bytes of the five fields behind the tick rate; flipping one bit in any of
  // them must be enough for a mismatch.
  for (std::size_t at : {12u, 20u, 24u, 56u, 88u}) {
    std::vector<std::uint8_t> changed = good;
    changed[at] ^= 1;
    EXPECT_EQ(read_error(changed), p + "IncompatibleHeader") << at;
  }
}

TEST(ReplayFile, CountsAreBoundedBeforeTheBodiesAreRead) {
  const std::string p = "invalid or incompatible replay: ";
  std::vector<std::uint8_t> bytes = written(Replay{sample_header(), {}, {}});
  // One above the ceiling in a file without bodies: the limit has to be tested before the count is
  // compared with the bytes left.
  put32(bytes, 92, 262'145);
  EXPECT_EQ(read_error(bytes), p + "Limit { actual: 262145, maximum: 262144 }");
  put32(bytes, 92, 0);
  put32(bytes, 96, 4'097);
  EXPECT_EQ(read_error(bytes), p + "Limit { actual: 4097, maximum: 4096 }");
  // A count of 1 is within the limit, but no bytes follow the header to hold a snapshot.
  put32(bytes, 96, 1);
  EXPECT_EQ(read_error(bytes), p + "CountLength");

  ReplayLimits too_many = kReplayCeilings;
  too_many.max_commands = 262'145;
  // Limits above the ceilings are refused before the input is read, or the empty input would give
  // Truncated.
  EXPECT_EQ(read_error({}, sample_header(), too_many), p + "Limit { actual: 262145, maximum: 262144 }");
  ReplayLimits small = kReplayCeilings;
  small.max_total_bytes = 99;
  EXPECT_EQ(read_error(written(Replay{sample_header(), {}, {}}), sample_header(), small),
            p + "Limit { actual: 100, maximum: 99 }");
}

TEST(ReplayFile, CommandRecordErrors) {
  const std::string p = "invalid or incompatible replay: ";
  std::vector<std::uint8_t> short_body = body(0, 1, {3});
  short_body.resize(25);
  short_body.push_back(0);  // padding so the count check passes; length 25 is refused
  std::vector<std::uint8_t> bytes = with_bodies({short_body});
  // Offset 100 is the first command's length. The shortest body is 26 bytes, 25 fixed ones and a
  // tag, so 25 is one too few.
  put32(bytes, 100, 25);
  EXPECT_EQ(read_error(bytes), p + "CountLength");
  // The longest body is 50 bytes: 25 fixed, 8 of ordinal and a 17-byte record. 51 is one too many.
  put32(bytes, 100, 51);
  EXPECT_EQ(read_error(bytes), p + "CountLength");

  // Tag 4 needs four payload bytes; the body of 26 bytes ends after the tag.
  EXPECT_EQ(read_error(with_bodies({body(0, 1, {4})})), p + "Truncated { offset: 26, requested: 4 }");
  // A body longer than the file.
  std::vector<std::uint8_t> running = with_bodies({body(0, 1, {3})});
  // The body claims 40 bytes and 30 are there. This offset counts from the end of the header, so 4
  // is just behind the length; errors inside a body count from the body's own start.
  put32(running, 100, 40);
  running.insert(running.end(), 4, 0);
  EXPECT_EQ(read_error(running), p + "Truncated { offset: 4, requested: 40 }");
  // The ordinal flag.
  EXPECT_EQ(read_error(with_bodies({body(0, 1, {3}, 2)})), p + "InvalidBoolean(2)");
  // The flag is set without adding an ordinal, so only the tag byte is left at offset 25, where
  // eight bytes are wanted.
  std::vector<std::uint8_t> flagged = body(0, 1, {3});
  flagged[24] = 1;
  EXPECT_EQ(read_error(with_bodies({flagged})), p + "Truncated { offset: 25, requested: 8 }");
  // A record that ends before the body does.
  EXPECT_EQ(read_error(with_bodies({body(0, 1, {3, 0})})), p + "TrailingData");

  // Receipt order first, then tick order; equal ticks with rising receipts are fine.
  EXPECT_EQ(read_error(with_bodies({body(5, 2, {3}), body(4, 2, {3})})),
            p + "ReceiptOrder { previous: 2, actual: 2 }");
  EXPECT_EQ(read_error(with_bodies({body(5, 2, {3}), body(4, 3, {3})})),
            p + "TickOrder { previous: 5, actual: 4 }");
  EXPECT_EQ(read_error(with_bodies({body(5, 2, {3}), body(5, 3, {3})})), "ok");
  // Two long commands leave two bytes where the third one's length should be.
  std::vector<std::uint8_t> missing = with_bodies(
      {body(5, 2, {12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 1), body(5, 3, {3}, 1)});
  // The two commands take 4 + 25 + 8 + 17 = 54 and 4 + 25 + 8 + 1 = 38 bytes, so the third length
  // would start at 92. The two bytes added next bring the total to 94, enough for three commands
  // of at least 30 bytes, so the count check passes and the length read fails.
  put32(missing, 92, 3);
  missing.insert(missing.end(), 2, 0);
  EXPECT_EQ(read_error(missing), p + "Truncated { offset: 92, requested: 4 }");
}

TEST(ReplayFile, TagTable) {
  const std::string p = "invalid or incompatible replay: ";
  struct Case {
    std::vector<std::uint8_t> record;
    std::string expected;
  };
  // These are raw tag bytes as stored, not kinds: tag 0 is refused although kind 0 is a press, and
  // tag 23 is accepted although kind 23 is refused. A bad second byte is reported by its own
  // value, as InvalidTag or InvalidBoolean depending on the tag.
  const std::vector<Case> cases = {
      {{0}, p + "InvalidTag(0)"},
      {{24}, p + "InvalidTag(24)"},
      {{255}, p + "InvalidTag(255)"},
      {{1, 14}, p + "InvalidTag(14)"},
      {{1, 13}, "ok"},
      {{22, 0}, p + "InvalidTag(0)"},
      {{22, 8}, p + "InvalidTag(8)"},
      {{22, 7}, "ok"},
      {{23, 255}, "ok"},
      {{23, 0}, "ok"},
      {{23, 1}, "ok"},
      {{23, 2}, p + "InvalidTag(2)"},
      {{23, 254}, p + "InvalidTag(254)"},
      {{10, 2}, p + "InvalidBoolean(2)"},
      {{17, 2}, p + "InvalidBoolean(2)"},
      {{17, 0}, "ok"},
      {{21, 23}, p + "InvalidTag(23)"},
      {{15, 2}, p + "InvalidBoolean(2)"},
  };
  for (const Case& c : cases) {
    std::span<const std::uint8_t> cursor(c.record);
    // Each record goes through the decoder alone and then inside a whole file; both must give the
    // same text, so the reader passes record errors on unchanged.
    auto decoded = decode_recorded_input(cursor);
    EXPECT_EQ(decoded ? std::string("ok") : decoded.error().text(), c.expected) << int(c.record[0]);
    EXPECT_EQ(read_error(with_bodies({body(0, 1, c.record)})), c.expected) << int(c.record[0]);
  }
}

TEST(ReplayFile, SnapshotRecordErrors) {
  const std::string p = "invalid or incompatible replay: ";
  // A snapshot is an 8-byte tick, a 4-byte length and its bytes. The first fills offsets 100 to
  // 113, the second 114 to 126.
  Replay replay{sample_header(), {}, {{10, {1, 2}}, {20, {3}}}};
  std::vector<std::uint8_t> bytes = written(replay);
  std::vector<std::uint8_t> equal = bytes;
  equal[100 + 14] = 10;  // the second snapshot's tick
  EXPECT_EQ(read_error(equal), p + "TickOrder { previous: 10, actual: 10 }");
  std::vector<std::uint8_t> trailing = bytes;
  trailing.push_back(0);
  EXPECT_EQ(read_error(trailing), p + "TrailingData");
  std::vector<std::uint8_t> longer = bytes;
  put32(longer, 100 + 22, 2);  // the last snapshot claims one byte more than the file holds
  EXPECT_EQ(read_error(longer), p + "Truncated { offset: 26, requested: 2 }");
  std::vector<std::uint8_t> huge = bytes;
  // The first snapshot's length goes one over the ceiling. The file is far shorter than that, so
  // the limit must be tested before the remaining bytes.
  put32(huge, 100 + 8, 2'097'153);
  EXPECT_EQ(read_error(huge), p + "Limit { actual: 2097153, maximum: 2097152 }");
  // 18 bytes stay behind the header, fewer than the 24 that two snapshots need at 12 each even
  // when empty, so the count check refuses the file before any record is read.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 9);  // the second record's length is missing
  EXPECT_EQ(read_error(cut), p + "CountLength");
}

TEST(ReplayFile, SnapshotAtTheCeilingIsAcceptedAndOneMoreIsNot) {
  Replay replay{sample_header(), {}, {{1, std::vector<std::uint8_t>(2'097'152, 7)}}};
  auto bytes = write_replay(replay, kReplayCeilings);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(read_replay(*bytes, sample_header(), kReplayCeilings).has_value());
  // One byte over the ceiling is already refused on writing.
  replay.snapshots[0].bytes.push_back(1);
  EXPECT_EQ(write_replay(replay, kReplayCeilings).error().text(),
            "invalid or incompatible replay: Limit { actual: 2097153, maximum: 2097152 }");
}

TEST(ReplayFile, MemoryEstimateIsBoundedLikeTheEncodedSize) {
  // 100 + 64 per command: two commands need 228 bytes of estimate while encoding in 160.
  Replay replay{sample_header(), {command(0, 1), command(0, 2)}, {}};
  ReplayLimits limits = kReplayCeilings;
  // 200 lies between the encoded size, 100 + 2 * 30 = 160, and the estimate, 100 + 2 * 64 = 228,
  // so only the estimate can cause the refusal.
  limits.max_total_bytes = 200;
  EXPECT_EQ(validate_replay(replay, limits).error().text(),
            "invalid or incompatible replay: Limit { actual: 228, maximum: 200 }");
  const std::vector<std::uint8_t> bytes = written(replay);
  EXPECT_EQ(bytes.size(), 160u);
  // The reader applies the estimate too, although the file itself would fit.
  EXPECT_EQ(read_error(bytes, sample_header(), limits),
            "invalid or incompatible replay: Limit { actual: 228, maximum: 200 }");
}

TEST(ReplayFile, ValidationAndAssemblyRefuseDisorder) {
  // Tick and receipt both fall here, and the receipt is again the one reported.
  EXPECT_EQ(
      assemble_replay(sample_header(), {command(3, 2), command(1, 1)}, {}, kReplayCeilings).error().text(),
      "invalid or incompatible replay: ReceiptOrder { previous: 2, actual: 1 }");
  EXPECT_EQ(assemble_replay(sample_header(), {}, {{4, {}}, {4, {}}}, kReplayCeilings).error().text(),
            "invalid or incompatible replay: TickOrder { previous: 4, actual: 4 }");
  ReplayLimits over = kReplayCeilings;
  // The ceilings bound the limits themselves, so a raised limit is refused even for an empty
  // replay.
  over.max_snapshot_bytes += 1;
  EXPECT_EQ(validate_replay(Replay{}, over).error().text(),
            "invalid or incompatible replay: Limit { actual: 2097153, maximum: 2097152 }");
}

TEST(ReplayRecorder, PushesKeepOrderAndSizes) {
  auto recorder = ReplayRecorder::create(sample_header(), kReplayCeilings);
  ASSERT_TRUE(recorder.has_value());
  EXPECT_EQ(recorder->encoded_size(), 100u);
  ASSERT_TRUE(recorder->push_command(command(1, 1, {3, 0, {4}})).has_value());
  ASSERT_TRUE(recorder->push_command(command(1, 2, {0, 1, {}}, 5)).has_value());
  // Receipt 3 is in order, so the fall from tick 1 to 0 is the only fault.
  EXPECT_EQ(recorder->push_command(command(0, 3)).error().text(),
            "invalid or incompatible replay: TickOrder { previous: 1, actual: 0 }");
  ASSERT_TRUE(recorder->push_snapshot({10, {1, 2, 3}}).has_value());
  EXPECT_EQ(recorder->push_snapshot({10, {}}).error().text(),
            "invalid or incompatible replay: TickOrder { previous: 10, actual: 10 }");
  // The recorder's running size must equal a fresh count over what it holds, also after refused
  // pushes.
  EXPECT_EQ(recorder->encoded_size(), encoded_replay_size(recorder->replay()).value());
  // This counts snapshot bytes, not snapshots: the one kept holds three.
  EXPECT_EQ(recorder->snapshot_total(), 3u);

  ReplayLimits tiny = kReplayCeilings;
  // Even an empty recording needs the 100-byte header, so creation fails at 99.
  tiny.max_total_bytes = 99;
  EXPECT_EQ(ReplayRecorder::create(sample_header(), tiny).error().text(),
            "invalid or incompatible replay: Limit { actual: 100, maximum: 99 }");
  // The first snapshot brings the size to 100 + 12 + 10 = 122. The second would add 12 + 40 and
  // reach 174, so it is refused and, as the last check shows, not kept.
  tiny.max_total_bytes = 150;
  auto small = ReplayRecorder::create(sample_header(), tiny);
  ASSERT_TRUE(small->push_snapshot({1, std::vector<std::uint8_t>(10)}).has_value());
  EXPECT_EQ(small->push_snapshot({2, std::vector<std::uint8_t>(40)}).error().text(),
            "invalid or incompatible replay: Limit { actual: 174, maximum: 150 }");
  EXPECT_EQ(small->replay().snapshots.size(), 1u);
}

TEST(ReplayRecorder, PruneKeepsTheLatestSnapshotAtOrBeforeTheTick) {
  // Every call fills a new recorder, because pruning removes snapshots for good.
  const auto pruned = [](std::uint64_t tick) {
    auto recorder = ReplayRecorder::create(sample_header(), kReplayCeilings);
    for (std::uint64_t t : {10u, 20u, 30u}) EXPECT_TRUE(recorder->push_snapshot({t, {1}}).has_value());
    recorder->prune_snapshots(tick);
    // Pruning must also take the dropped snapshots off the running size, or later pushes would be
    // measured against a wrong total.
    EXPECT_EQ(recorder->encoded_size(), encoded_replay_size(recorder->replay()).value());
    std::vector<std::uint64_t> ticks;
    for (const ReplaySnapshot& s : recorder->replay().snapshots) ticks.push_back(s.tick);
    return ticks;
  };
  // At 25 the latest snapshot not after the tick is 20, so only 10 goes. At 5 there is no such
  // snapshot and nothing is dropped; at 99 it is 30, which stays although it is the last one.
  EXPECT_EQ(pruned(25), (std::vector<std::uint64_t>{20, 30}));
  EXPECT_EQ(pruned(5), (std::vector<std::uint64_t>{10, 20, 30}));
  EXPECT_EQ(pruned(15), (std::vector<std::uint64_t>{10, 20, 30}));
  EXPECT_EQ(pruned(99), (std::vector<std::uint64_t>{30}));
}

}  // namespace
}  // namespace zk::replay
