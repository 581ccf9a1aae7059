// The pipelined record digest: the worker's digest equals the one-shot SHA-256 of the finished
// record whatever its size (around the hand-over strides and chunks too), the pieces it is written in
// and the moves of its buffer; an abandoned record leaves the worker ready for the next; the pool
// lends each worker to one caller at a time, reuses it, runs none with a single processor and joins
// its workers when it closes; a worker runs beside its caller, never on the caller's processor; and
// the engine digest is the named record's on every call, from one thread or several at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "projection_test_support.h"
#include "record_digest.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/platform/processors.h"
#include "zk/replay/snapshot_writer.h"
#include "zk/replay/state_projection.h"

namespace zk::replay {
namespace {

using detail::kDigestChunk;
using detail::kDigestStride;
using detail::kPipelinedDigestMinimum;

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

// The record sizes that matter to the hand-over: nothing, less than a stride, each side of the
// stride, the chunk and the size from which the digest is pipelined, and a projection's size.
std::vector<std::size_t> record_sizes() {
  std::vector<std::size_t> sizes = {0, 1, 100};
  for (const std::size_t border : {kDigestStride, 2 * kDigestStride, kDigestChunk,
                                   kDigestChunk + kDigestStride, 2 * kDigestChunk, kPipelinedDigestMinimum}) {
    sizes.insert(sizes.end(), {border - 1, border, border + 1});
  }
  sizes.insert(sizes.end(), {300'000, 405'064});
  return sizes;
}

TEST(RecordDigest, TheWorkersDigestIsTheOneShotDigestWhateverTheSizePiecesAndMoves) {
  // A pool of its own with room for one worker, whatever this machine's processors.
  detail::RecordDigestPool pool(2);
  detail::BorrowedDigestWorker worker(pool);
  ASSERT_NE(worker.get(), nullptr);
  struct Writing {
    std::size_t piece;
    bool reserved;  // false: the buffer starts small and moves while the digest is taken
  };
  const std::vector<Writing> writings = {
      {1, true}, {7, false}, {2'048, true}, {2'048, false}, {33'000, false}};
  // Each case twice, so that the worker is found both asleep and still awake from the last one.
  for (int round = 0; round < 2; ++round) {
    for (const std::size_t size : record_sizes()) {
      for (const Writing& w : writings) {
        if (w.piece == 1 && size > 2 * kDigestChunk) continue;  // byte by byte only where it is quick
        SnapshotWriter writer;
        writer.named = false;
        detail::RecordDigestJob job(*worker.get());
        writer.digest = &job;
        const std::vector<std::uint8_t> bytes =
            write_in_pieces(writer, size, w.piece, w.reserved ? size : 64);
        writer.digest = nullptr;
        ASSERT_EQ(writer.buffer, bytes);
        EXPECT_EQ(job.finish(writer.buffer), base::sha256(bytes))
            << size << " bytes in pieces of " << w.piece << (w.reserved ? ", reserved" : ", moving");
      }
    }
  }
  EXPECT_EQ(pool.started(), 1u);
}

TEST(RecordDigest, AnAbandonedRecordLeavesTheWorkerReadyForTheNext) {
  detail::RecordDigestPool pool(2);
  detail::BorrowedDigestWorker worker(pool);
  ASSERT_NE(worker.get(), nullptr);
  for (const std::size_t abandoned_at : {0u, 5'000u, 150'000u}) {
    {
      SnapshotWriter writer;
      detail::RecordDigestJob job(*worker.get());
      writer.digest = &job;
      (void)write_in_pieces(writer, abandoned_at, 3'000, 4'096);
      // The job ends unfinished, then its buffer: the worker has let go of it by then.
    }
    SnapshotWriter writer;
    detail::RecordDigestJob job(*worker.get());
    writer.digest = &job;
    const std::vector<std::uint8_t> bytes = write_in_pieces(writer, 100'000, 5'000, 4'096);
    writer.digest = nullptr;
    EXPECT_EQ(job.finish(writer.buffer), base::sha256(bytes));
  }
}

TEST(RecordDigest, APoolRunsOneWorkerFewerThanTheProcessorsUpToItsLimit) {
  struct Case {
    unsigned processors;
    unsigned workers;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{5, 4}, Case{64, 4}}) {
    EXPECT_EQ(detail::digest_worker_limit(c.processors), c.workers) << c.processors << " processors";
  }
  // A single processor: every caller hashes after writing.
  detail::RecordDigestPool single(1);
  EXPECT_EQ(single.borrow(), nullptr);
  EXPECT_EQ(single.started(), 0u);
}

TEST(RecordDigest, APoolLendsEachWorkerToOneCallerAndReusesIt) {
  detail::RecordDigestPool pool(3);
  detail::RecordDigestWorker* first = pool.borrow();
  detail::RecordDigestWorker* second = pool.borrow();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // Both are lent and the limit is two: a third caller hashes after writing.
  EXPECT_EQ(pool.borrow(), nullptr);
  pool.give_back(first);
  EXPECT_EQ(pool.borrow(), first);
  EXPECT_EQ(pool.started(), 2u);
  pool.give_back(first);
  pool.give_back(second);

  // Closing waits for a worker still lent, then joins them all; nothing is lent afterwards.
  detail::RecordDigestWorker* held = pool.borrow();
  ASSERT_NE(held, nullptr);
  std::atomic<bool> given_back{false};
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    given_back.store(true);
    pool.give_back(held);
  });
  pool.close();
  EXPECT_TRUE(given_back.load());
  caller.join();
  EXPECT_EQ(pool.borrow(), nullptr);
}

// Holds the calling thread to some of its processors, and gives it back all of them when it ends.
class HeldToProcessors {
 public:
  HeldToProcessors() : own_(platform::calling_thread_processors()) {}
  ~HeldToProcessors() {
    if (own_) (void)platform::hold_calling_thread_to(*own_);
  }
  HeldToProcessors(const HeldToProcessors&) = delete;
  HeldToProcessors& operator=(const HeldToProcessors&) = delete;

  // The processors the thread had.
  [[nodiscard]] std::vector<int> own() const {
    std::vector<int> processors;
    for (std::size_t p = 0; own_ && p < platform::kMaxProcessors; ++p) {
      if (own_->test(p)) processors.push_back(static_cast<int>(p));
    }
    return processors;
  }
  [[nodiscard]] bool hold(const std::vector<int>& processors) const {
    platform::ProcessorSet set;
    for (const int p : processors) set.set(static_cast<std::size_t>(p));
    return platform::hold_calling_thread_to(set);
  }

 private:
  std::optional<platform::ProcessorSet> own_;
};

// The processor the caller is on, -3 where the system does not say.
int processor_now() {
  const auto processor = platform::current_processor();
  return processor ? static_cast<int>(*processor) : -3;
}

// One record of `size` bytes through the worker, whose digest must be the one-shot digest; gives
// the processor the caller was on while its job started, or -1 when it moved meanwhile or the
// worker was not ready for the record (still ending the last one).
int digest_one_record(detail::RecordDigestWorker& worker, std::size_t size) {
  SnapshotWriter writer;
  writer.named = false;
  const int before = processor_now();
  detail::RecordDigestJob job(worker);
  const int after = job.attached() ? processor_now() : -2;
  writer.digest = &job;
  const std::vector<std::uint8_t> bytes = write_in_pieces(writer, size, 5'000, size);
  writer.digest = nullptr;
  EXPECT_EQ(job.finish(writer.buffer), base::sha256(bytes));
  return before == after && before >= 0 ? before : -1;
}

TEST(RecordDigest, AWorkerRunsOnItsCallersProcessorsButTheOneTheCallerIsOn) {
  HeldToProcessors held;
  const std::vector<int> own = held.own();
  if (own.size() < 2) GTEST_SKIP() << "a single processor runs no worker";
  const std::vector<int> two = {own[0], own[1]};
  ASSERT_TRUE(held.hold(two));
  detail::RecordDigestPool pool(2);
  detail::BorrowedDigestWorker worker(pool);
  ASSERT_NE(worker.get(), nullptr);
  // Record after record, wherever the caller is, the worker may run on the other processor only.
  int checked = 0;
  for (int record = 0; record < 40 && checked < 4; ++record) {
    // The worker parks a moment after a record ends; a record that does not wait for it is hashed
    // by its caller.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int caller = digest_one_record(*worker.get(), 100'000);
    if (caller < 0) continue;
    const int other = caller == two[0] ? two[1] : two[0];
    EXPECT_FALSE(worker.get()->may_run_on(caller)) << "record " << record;
    EXPECT_TRUE(worker.get()->may_run_on(other)) << "record " << record;
    ++checked;
    if (checked == 2) {
      // The caller moves to the other processor: so does the worker, at the next record.
      ASSERT_TRUE(held.hold({other}));
      ASSERT_TRUE(held.hold(two));
    }
  }
  EXPECT_EQ(checked, 4);

  // A caller held to one processor leaves its worker every processor it had: there is no other to
  // keep it on, and the digest is the same.
  detail::RecordDigestPool second(2);
  detail::BorrowedDigestWorker fresh(second);
  ASSERT_NE(fresh.get(), nullptr);
  ASSERT_TRUE(held.hold({two[0]}));
  (void)digest_one_record(*fresh.get(), 100'000);
  EXPECT_TRUE(fresh.get()->may_run_on(two[0]));
  EXPECT_TRUE(fresh.get()->may_run_on(two[1]));
}

TEST(RecordDigest, AWorkerWokenAheadOfItsRecordHashesItWhenItComesSoonLateOrNever) {
  detail::RecordDigestPool pool(2);
  detail::RecordDigestWorker* first = pool.borrow();
  ASSERT_NE(first, nullptr);
  // Nothing is idle while the only worker is lent, and a job meanwhile is not disturbed.
  pool.expect_record();
  {
    SnapshotWriter writer;
    detail::RecordDigestJob job(*first);
    writer.digest = &job;
    const std::vector<std::uint8_t> bytes = write_in_pieces(writer, 200'000, 5'000, 4'096);
    pool.expect_record();
    writer.digest = nullptr;
    EXPECT_EQ(job.finish(writer.buffer), base::sha256(bytes));
  }
  pool.give_back(first);

  // The record starts while the woken worker looks for it, after it has stopped looking, or not at
  // all before the next early wake-up.
  const std::vector<std::chrono::microseconds> delays = {
      std::chrono::microseconds(0), std::chrono::microseconds(200),
      detail::kDigestExpectWait + detail::kDigestSpin + std::chrono::milliseconds(2)};
  for (const std::chrono::microseconds delay : delays) {
    for (int unused = 0; unused < 2; ++unused) pool.expect_record();
    std::this_thread::sleep_for(delay);
    detail::BorrowedDigestWorker worker(pool);
    ASSERT_EQ(worker.get(), first);
    SnapshotWriter writer;
    detail::RecordDigestJob job(*worker.get());
    writer.digest = &job;
    const std::vector<std::uint8_t> bytes = write_in_pieces(writer, 300'000, 5'000, 4'096);
    writer.digest = nullptr;
    EXPECT_EQ(job.finish(writer.buffer), base::sha256(bytes)) << delay.count() << " us after the wake-up";
  }
  EXPECT_EQ(pool.started(), 1u);

  // A closed pool wakes no one, and closes with a worker still looking.
  pool.expect_record();
  pool.close();
  pool.expect_record();
  EXPECT_EQ(pool.borrow(), nullptr);
}

TEST(RecordDigest, TheFasterWayIsTakenAndTheSlowerTriedAgainNowAndThen) {
  using namespace std::chrono_literals;
  detail::DigestPace pace;
  // Each way is measured first.
  EXPECT_TRUE(pace.pipelined_faster());
  EXPECT_TRUE(pace.pipelined_next());
  pace.record(true, 300us, 400'000);
  EXPECT_TRUE(pace.pipelined_faster());
  EXPECT_FALSE(pace.pipelined_next());
  pace.record(false, 200us, 400'000);
  EXPECT_FALSE(pace.pipelined_faster());
  // Hashing after writing was faster: it is taken, except every kDigestRetry-th record.
  std::size_t pipelined = 0;
  for (std::uint32_t i = 0; i < 4 * detail::kDigestRetry; ++i) pipelined += pace.pipelined_next() ? 1 : 0;
  EXPECT_EQ(pipelined, 4u);
  // The pipelined digests become faster: the average follows within a few records.
  for (int i = 0; i < 8; ++i) pace.record(true, 150us, 400'000);
  EXPECT_TRUE(pace.pipelined_faster());
  pipelined = 0;
  for (std::uint32_t i = 0; i < 4 * detail::kDigestRetry; ++i) pipelined += pace.pipelined_next() ? 1 : 0;
  EXPECT_EQ(pipelined, 4 * detail::kDigestRetry - 4);
  // Nothing is learnt from an empty record or a clock that did not move.
  pace.record(false, 0us, 400'000);
  pace.record(false, 1us, 0);
  pipelined = 0;
  for (std::uint32_t i = 0; i < detail::kDigestRetry; ++i) pipelined += pace.pipelined_next() ? 1 : 0;
  EXPECT_EQ(pipelined, detail::kDigestRetry - 1);
}

// An 18-tumbet match with `objects` live world objects: with 500, a record of about 400 kB, well
// past the size from which the digest is taken while the record is written.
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
  // The first call hashes after writing (no length is known yet); the later ones on a worker or
  // after writing, whichever has been the faster lately, and each way at least once in this many.
  for (std::uint32_t call = 0; call < 2 * detail::kDigestRetry + 2; ++call) {
    // Every other call is announced, as a peer that checks every tick announces its check.
    if (call % 2 == 1) expect_engine_state_digest(cache);
    auto digest = engine_state_digest(*engine, cache);
    ASSERT_TRUE(digest.has_value()) << digest.error();
    EXPECT_EQ(*digest, expected) << "call " << call;
  }
  EXPECT_FALSE(cache.borrowed);

  // A record longer than the last one moves its buffer while the worker reads it.
  auto grown = large_engine(1'200);
  ASSERT_TRUE(grown);
  auto digest = engine_state_digest(*grown, cache);
  ASSERT_TRUE(digest.has_value()) << digest.error();
  EXPECT_EQ(*digest, projection_digest(test::named(*grown).buffer));
  EXPECT_EQ(cache.last_length, test::named(*grown).buffer.size());

  // A copy of the cache takes the same digest, and so does a record that is smaller than the last
  // one foretold.
  ReplayCache copy = cache;
  auto again = engine_state_digest(*engine, copy);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, expected);
  auto small = large_engine(0);
  ASSERT_TRUE(small);
  auto small_digest = engine_state_digest(*small, copy);
  ASSERT_TRUE(small_digest.has_value()) << small_digest.error();
  EXPECT_EQ(*small_digest, projection_digest(test::named(*small).buffer));
}

TEST(RecordDigest, TheEngineDigestIsRightFromManyThreadsAtOnce) {
  // More callers than a pool lends workers: some hash on a worker, some after writing, and each
  // caller's digest is its own record's.
  constexpr std::size_t kCallers = 6;
  constexpr int kCalls = 4;
  std::vector<std::unique_ptr<engine::MatchEngine>> engines;
  std::vector<Sha256Digest> expected;
  for (std::size_t i = 0; i < kCallers; ++i) {
    engines.push_back(large_engine(300 + 100 * i));
    ASSERT_TRUE(engines.back());
    expected.push_back(projection_digest(test::named(*engines.back()).buffer));
  }
  std::atomic<std::size_t> ready{0};
  std::vector<std::vector<Sha256Digest>> taken(kCallers);
  std::vector<std::thread> callers;
  for (std::size_t i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      ReplayCache cache;
      ready.fetch_add(1);
      while (ready.load() < kCallers) std::this_thread::yield();
      for (int call = 0; call < kCalls; ++call) {
        auto digest = engine_state_digest(*engines[i], cache);
        taken[i].push_back(digest.has_value() ? *digest : Sha256Digest{});
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (std::size_t i = 0; i < kCallers; ++i) {
    ASSERT_EQ(taken[i].size(), static_cast<std::size_t>(kCalls));
    for (int call = 0; call < kCalls; ++call)
      EXPECT_EQ(taken[i][call], expected[i]) << "caller " << i << " call " << call;
  }
  // The records differ, so no caller read another's.
  EXPECT_EQ(std::set<Sha256Digest>(expected.begin(), expected.end()).size(), kCallers);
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
