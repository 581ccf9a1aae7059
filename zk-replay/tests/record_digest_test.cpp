// The pipelined record digest: the worker's digest equals the SHA-256 of the finished record
// whatever the pieces, the moves of the buffer and the order of the hand-overs, an abandoned record
// leaves the worker ready for the next, and the engine digest through the cache is the same on
// every call, whether it was taken after the record or while it was written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "projection_test_support.h"
#include "record_digest.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/snapshot_writer.h"
#include "zk/replay/state_projection.h"

namespace zk::replay {
namespace {

// A record of `size` bytes in a fixed pattern, appended in pieces of `piece` bytes through the
// writer's room check, as the projection appends; `reserve` is the capacity it starts with.
std::vector<std::uint8_t> write_in_pieces(SnapshotWriter& writer, std::size_t size, std::size_t piece,
                                          std::size_t reserve) {
  writer.buffer.reserve(reserve);
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + 7) ^ (i >> 9));
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    make_snapshot_room(writer, n);
    writer.buffer.insert(writer.buffer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  return bytes;
}

TEST(RecordDigest, TheWorkersDigestIsTheRecordsWhateverThePiecesAndMoves) {
  struct Case {
    std::size_t size;
    std::size_t piece;
    std::size_t reserve;  // smaller than the record: the buffer moves while the digest is taken
  };
  const std::vector<Case> cases = {
      {0, 1, 0},
      {1, 1, 16},
      {4'095, 4'095, 4'096},
      {4'096, 7, 4'096},
      {70'001, 2'048, 64},
      {300'000, 33'000, 4'096},
      {405'064, 2'048, 405'064},
      {200'000, 150'000, 1'000},
  };
  const auto worker = detail::start_record_digest_worker();
  if (worker == nullptr) GTEST_SKIP() << "a worker needs a second processor";
  // Each case twice, so that the worker is found both asleep and still awake from the last one.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SnapshotWriter writer;
      writer.named = false;
      detail::RecordDigestJob job(*worker);
      writer.digest = &job;
      const std::vector<std::uint8_t> bytes = write_in_pieces(writer, c.size, c.piece, c.reserve);
      writer.digest = nullptr;
      ASSERT_EQ(writer.buffer, bytes);
      EXPECT_EQ(job.finish(writer.buffer), base::sha256(bytes)) << c.size << " in pieces of " << c.piece;
    }
  }
}

TEST(RecordDigest, AnAbandonedRecordLeavesTheWorkerReadyForTheNext) {
  const auto worker = detail::start_record_digest_worker();
  if (worker == nullptr) GTEST_SKIP() << "a worker needs a second processor";
  for (const std::size_t abandoned_at : {0u, 5'000u, 150'000u}) {
    {
      SnapshotWriter writer;
      detail::RecordDigestJob job(*worker);
      writer.digest = &job;
      (void)write_in_pieces(writer, abandoned_at, 3'000, 4'096);
      // The job ends unfinished, then its buffer: the worker has let go of it by then.
    }
    SnapshotWriter writer;
    detail::RecordDigestJob job(*worker);
    writer.digest = &job;
    const std::vector<std::uint8_t> bytes = write_in_pieces(writer, 100'000, 5'000, 4'096);
    writer.digest = nullptr;
    EXPECT_EQ(job.finish(writer.buffer), base::sha256(bytes));
  }
}

// An 18-tumbet match with 500 live world objects: a record of about 400 kB, well past the size
// from which the digest is taken while the record is written.
std::unique_ptr<engine::MatchEngine> large_engine(std::size_t objects) {
  auto engine = test::even_engine(3, 6);
  if (!engine) return nullptr;
  engine->projectile.resize(std::max(engine->projectile.size(), objects));
  for (std::size_t i = 0; i < objects; ++i) {
    engine::ProjectileRecord r;
    r.body.x = static_cast<std::int32_t>(40 + 3 * i) << 16;
    r.body.y = static_cast<std::int32_t>(100 + i % 300) << 16;
    r.body.vx = static_cast<std::int32_t>(i * 977);
    r.order = i;
    r.weapon = i % 48;
    engine->projectile[i] = r;
  }
  return engine;
}

TEST(RecordDigest, TheEngineDigestIsTheSameOnEveryCallAndEqualsTheNamedRecords) {
  auto engine = large_engine(500);
  ASSERT_TRUE(engine);
  const Sha256Digest expected = projection_digest(test::named(*engine).buffer);
  ReplayCache cache;
  // The first call hashes after writing (no length is known yet); the later ones on the worker.
  for (int call = 0; call < 4; ++call) {
    auto digest = engine_state_digest(*engine, cache);
    ASSERT_TRUE(digest.has_value()) << digest.error();
    EXPECT_EQ(*digest, expected) << "call " << call;
  }
  // The worker exists wherever the process has a second processor.
  EXPECT_EQ(cache.digest_worker != nullptr, detail::start_record_digest_worker() != nullptr);
  EXPECT_FALSE(cache.borrowed);

  // A record longer than the last one moves its buffer while the worker reads it.
  auto grown = large_engine(1'200);
  ASSERT_TRUE(grown);
  auto digest = engine_state_digest(*grown, cache);
  ASSERT_TRUE(digest.has_value()) << digest.error();
  EXPECT_EQ(*digest, projection_digest(test::named(*grown).buffer));
  EXPECT_EQ(cache.last_length, test::named(*grown).buffer.size());

  // A copy of the cache shares the worker and takes the same digest.
  ReplayCache copy = cache;
  auto again = engine_state_digest(*engine, copy);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, expected);
}

TEST(RecordDigest, ARefusedRecordLeavesNoTraceAndTheNextDigestIsRight) {
  auto engine = large_engine(500);
  ASSERT_TRUE(engine);
  const Sha256Digest expected = projection_digest(test::named(*engine).buffer);
  ReplayCache cache;
  for (int call = 0; call < 2; ++call) ASSERT_TRUE(engine_state_digest(*engine, cache).has_value());
  const std::uint64_t length = cache.last_length;

  // About 257 bytes per plain projectile: 9,000 of them take the record past 2 MiB, found only
  // once the record is written and mostly hashed.
  auto over = large_engine(9'000);
  ASSERT_TRUE(over);
  const auto refused = engine_state_digest(*over, cache);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The match snapshot exceeds the replay limit.");
  EXPECT_EQ(cache.last_length, length);
  EXPECT_FALSE(cache.borrowed);

  auto digest = engine_state_digest(*engine, cache);
  ASSERT_TRUE(digest.has_value()) << digest.error();
  EXPECT_EQ(*digest, expected);
}

}  // namespace
}  // namespace zk::replay
