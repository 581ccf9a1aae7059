#include "zk/replay/shared_replay.h"

#include <gtest/gtest.h>

namespace zk::replay {
namespace {

// The setup message check of the network session, standing in here: a setup is any non-empty text
// that does not start with 0xFF.
std::expected<void, std::string> setup_double(std::span<const std::uint8_t> setup) {
  // The empty test comes first, so the first byte is read only when there is one.
  if (setup.empty() || setup[0] == 0xFF)
    return std::unexpected(std::string("the setup message is malformed"));
  return {};
}

ReplayHeader shared_header() {
  ReplayHeader h;
  h.profile = 2;
  h.seed = 77;
  h.configuration_digest.fill(3);
  h.resources_digest.fill(4);
  return h;
}

// Two commands, one without an ordinal and one with, and no snapshots, which the encoder would
// refuse. The last command is at tick 9, so 9 is the lowest result tick these commands allow.
Replay stream() {
  Replay r{shared_header(), {}, {}};
  r.commands.push_back({std::nullopt, 5, 1, 0, {3, 0, {2}}});
  r.commands.push_back({std::optional<std::uint64_t>(1), 9, 2, 0, {0, 4, {}}});
  return r;
}

const std::vector<std::uint8_t> kSetup = {1, 2, 3};
const Sha256Digest kDigest = [] {
  Sha256Digest d{};
  d.fill(0xAB);
  return d;
}();

std::string decode_text(const std::vector<std::uint8_t>& bytes) {
  auto decoded = decode_shared_replay(bytes, setup_double);
  return decoded ? std::string("ok") : decoded.error().text();
}

TEST(PeerInput, RecordsAreBoundedDecodedAndFiltered) {
  const std::vector<std::uint8_t> long_record(18, 4);
  EXPECT_EQ(std::get<std::string>(decode_peer_input_record(long_record)),
            "invalid or incompatible replay: Limit { actual: 18, maximum: 17 }");
  // A refused input is an alternative of its own, apart from the error text of a record that
  // cannot be read. After a first byte of 1, a second byte of 10 is accepted and 11 is refused.
  EXPECT_TRUE(
      std::holds_alternative<PeerInputRefused>(decode_peer_input_record(std::vector<std::uint8_t>{10, 1})));
  EXPECT_TRUE(
      std::holds_alternative<PeerInputRefused>(decode_peer_input_record(std::vector<std::uint8_t>{1, 11})));
  EXPECT_EQ(std::get<RecordedInput>(decode_peer_input_record(std::vector<std::uint8_t>{1, 10})),
            (RecordedInput{0, 10, {}}));
  EXPECT_EQ(std::get<std::string>(decode_peer_input_record(std::vector<std::uint8_t>{3, 0})),
            "invalid or incompatible replay: TrailingData");
  const std::vector<std::vector<std::vector<std::uint8_t>>> batches = {{{3}, {1, 2}}, {{8}}};
  const auto decoded = decode_peer_input_batches(batches);
  const auto& lists = std::get<std::vector<std::vector<RecordedInput>>>(decoded);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].size(), 2u);
  // The first batch holds only `{3}`, which was accepted above, yet the answer is a refusal as a
  // whole: no partial lists come back.
  const std::vector<std::vector<std::vector<std::uint8_t>>> refused = {{{3}}, {{18}}, {{0}}};
  EXPECT_TRUE(std::holds_alternative<PeerInputRefused>(decode_peer_input_batches(refused)));
}

TEST(SharedReplayRecord, RoundTripsAndKeepsTheSetupBytes) {
  auto bytes = encode_shared_replay(kSetup, stream(), 9, kDigest, setup_double);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
  auto decoded = decode_shared_replay(*bytes, setup_double);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
  EXPECT_EQ(decoded->setup_bytes, kSetup);
  EXPECT_EQ(decoded->header, shared_header());
  EXPECT_EQ(decoded->replay, stream());
  EXPECT_EQ(decoded->result_tick, 9u);
  EXPECT_EQ(decoded->result_digest, kDigest);
}

TEST(SharedReplayRecord, DecoderErrors) {
  const std::vector<std::uint8_t> good =
      encode_shared_replay(kSetup, stream(), 9, kDigest, setup_double).value();
  // The buffer is one byte over 8 MiB and holds only zeros, so the size must be tested before the
  // header, or the missing header would be reported instead.
  EXPECT_EQ(decode_text(std::vector<std::uint8_t>(8'388'609)), "this replay is too large to load");
  EXPECT_EQ(decode_text({'Z', 'K'}), "this is not a valid shared replay (truncated)");
  EXPECT_EQ(decode_text({'Z', 'K', 'X', 'X', 1}), "this is not a valid shared replay (missing ZKSR header)");
  // The magic is complete this time, but the two-byte version after it is cut in half.
  EXPECT_EQ(decode_text({'Z', 'K', 'S', 'R', 1}), "this is not a valid shared replay (truncated)");
  std::vector<std::uint8_t> version = good;
  version[4] = 2;
  EXPECT_EQ(decode_text(version), "this replay was saved by an incompatible version (2)");
  std::vector<std::uint8_t> protocol = good;
  protocol[6] = 10;
  // Byte 6 belongs to a second version number, right after the one at byte 4. Both give the same
  // sentence, each with its own value.
  EXPECT_EQ(decode_text(protocol), "this replay was saved by an incompatible version (10)");
  EXPECT_EQ(decode_text(std::vector<std::uint8_t>(good.begin(), good.end() - 1)),
            "this is not a valid shared replay (truncated)");
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  EXPECT_EQ(decode_text(trailing), "this is not a valid shared replay (trailing data)");
  std::vector<std::uint8_t> huge_setup = good;
  // Bytes 88 to 91 hold the setup length, lowest byte first, so 3 becomes 0xFF0000FF. A length
  // beyond the end of the record has to be reported as truncation, not used to read or allocate.
  huge_setup[88] = 0xFF;
  huge_setup[91] = 0xFF;
  EXPECT_EQ(decode_text(huge_setup), "this is not a valid shared replay (truncated)");
  std::vector<std::uint8_t> bad_setup = good;
  // The setup bytes begin at 92, right after their length.
  bad_setup[92] = 0xFF;
  EXPECT_EQ(decode_text(bad_setup), "this is not a valid shared replay (the setup message is malformed)");
  // The embedded replay's seed differs from the record's own header.
  std::vector<std::uint8_t> seed = good;
  // Changes the seed in the outer header from 77 to 76, while the embedded replay keeps 77.
  seed[16] ^= 1;
  EXPECT_EQ(decode_text(seed),
            "this is not a valid shared replay (invalid or incompatible replay: IncompatibleHeader)");
}

TEST(SharedReplayRecord, ResultTickBounds) {
  // Written by hand past the encoder, which refuses these.
  std::vector<std::uint8_t> bytes = encode_shared_replay(kSetup, stream(), 9, kDigest, setup_double).value();
  // The record ends with the result: eight bytes of tick and then the 32-byte digest, 40 in all.
  const std::size_t tick_at = bytes.size() - 40;
  const auto with_tick = [&](std::uint64_t tick) {
    std::vector<std::uint8_t> b = bytes;
    for (std::size_t i = 0; i < 8; ++i) b[tick_at + i] = static_cast<std::uint8_t>(tick >> (8 * i));
    return b;
  };
  EXPECT_EQ(decode_text(with_tick(1'000'001)), "this replay is too large to load");
  EXPECT_EQ(decode_text(with_tick(1'000'000)), "ok");
  // A result before the last command is not a size problem.
  EXPECT_EQ(decode_text(with_tick(8)),
            "this is not a valid shared replay (its recorded result comes before its last command)");
}

TEST(SharedReplayRecord, EncoderRefusesWhatTheDecoderWould) {
  const auto encode_text = [](std::span<const std::uint8_t> setup, const Replay& replay, std::uint64_t tick) {
    auto bytes = encode_shared_replay(setup, replay, tick, kDigest, setup_double);
    return bytes ? std::string("ok") : bytes.error().text();
  };
  EXPECT_EQ(encode_text(kSetup, stream(), 1'000'001), "this replay is too large to load");
  EXPECT_EQ(encode_text(kSetup, stream(), 8),
            "this is not a valid shared replay (its recorded result comes before its last command)");
  Replay with_snapshot = stream();
  // Even a snapshot with no bytes is refused: its presence counts, not its size.
  with_snapshot.snapshots.push_back({1, {}});
  EXPECT_EQ(encode_text(kSetup, with_snapshot, 9),
            "this is not a valid shared replay (a shared replay carries no state snapshots)");
  EXPECT_EQ(encode_text(std::vector<std::uint8_t>{0xFF}, stream(), 9),
            "this is not a valid shared replay (the setup message is malformed)");
  // The setup starts with 1 and so passes its own check. It fills 8 MiB alone, and the header,
  // commands and result push the record over the limit.
  EXPECT_EQ(encode_text(std::vector<std::uint8_t>(8'388'608, 1), stream(), 9),
            "this replay is too large to load");
  Replay disorder = stream();
  // Both commands now have receipt 1. The replay's own error text appears inside the shared
  // record's sentence, as it does when decoding.
  disorder.commands[1].receipt = 1;
  EXPECT_EQ(encode_text(kSetup, disorder, 9),
            "this is not a valid shared replay (invalid or incompatible replay: ReceiptOrder { previous: 1, "
            "actual: 1 "
            "})");
}

}  // namespace
}  // namespace zk::replay
