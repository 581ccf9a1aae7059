// The pipelined digest of a compact record: a worker thread hashes the finished front of the record
// while the projection writes the rest, so that a per-tick check costs about as long as the hashing
// alone instead of the projection and the hashing one after the other. The digest is the same
// SHA-256 of the same bytes either way.
//
// The workers belong to one pool per process. A caller borrows a worker for one record: a worker
// that is idle, or a new one while fewer than the pool's limit run, so that callers on different
// threads (a match and the replay preparations digesting in the background) never share one. A
// caller that finds none, and every caller on a machine with a single processor, hashes the record
// after it is written. The process's pool starts its first worker on the first large record and
// joins every worker when the process exits.
//
// A worker runs on the processors its caller may use, except the one the caller is on when its
// record starts. Some systems wake a sleeping thread on the processor of the thread that wakes it
// even while another processor idles, and a worker woken there between ticks only takes turns with
// the projection it should run beside: a record then took longer than writing and hashing it one
// after the other. A caller that checks every tick may also say so when its tick starts, so that
// the worker's wake-up (tens of microseconds from an idle processor) is over when the record starts.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/platform/processors.h"
#include "zk/replay/state_projection.h"

namespace zk::replay::detail {

// Records shorter than this are hashed after they are written: handing them to the worker would cost
// more than it saves.
inline constexpr std::size_t kPipelinedDigestMinimum = 65'536;
// The worker is handed the finished front of the record each time this many more bytes are final,
// and takes at most kDigestChunk bytes at a time, so that a buffer that must move, or a job that
// takes the rest of the record back, waits for no more than one chunk's hashing (about 6 us).
inline constexpr std::size_t kDigestStride = 4'096;
inline constexpr std::size_t kDigestChunk = 8'192;
// Waking a sleeping thread can take as long as hashing many chunks, so the worker looks for what it
// waits for during this long before it sleeps. A job waits kDigestKeepProcessor for the worker to
// be ready for a record, and as long for it to put down its chunk before it offers its processor
// to other threads between looks.
inline constexpr std::chrono::microseconds kDigestSpin{50};
inline constexpr std::chrono::microseconds kDigestKeepProcessor{5};
// A worker woken ahead of a record (a caller that checks every tick says so when its tick starts)
// looks for it this long before it sleeps again: a caller that reaches its record later pays for
// the wake-up as if it had not said so, and one that takes no digest after all costs the worker
// this much processor time.
inline constexpr std::chrono::microseconds kDigestExpectWait{1000};
// A job whose record is written waits for the worker to hash the rest while the worker finishes a
// chunk at least this often; a chunk takes about 6 us, so a longer gap means the worker lost its
// processor and the job hashes the rest itself.
inline constexpr std::chrono::microseconds kDigestProgressWait{20};
// The most workers a pool runs, however many processors there are: more callers at once than this
// hash after writing.
inline constexpr unsigned kMaxDigestWorkers = 4;
// How long a closing pool waits for the workers that callers still hold. A record takes less than
// a millisecond; a caller that holds its worker longer keeps it, and its thread ends with the
// process.
inline constexpr std::chrono::milliseconds kDigestCloseWait{1000};

// One worker thread. It takes one record at a time (a RecordDigestJob holds it for that record) and
// stops and joins its thread when it is destroyed. Between records it holds nothing but its thread:
// the SHA-256 context is the job's.
//
// Between records the worker is parked on the mutex's condition (after looking for the next record
// for a while). During a record the hand-over is lock-free: the job stores where the record lies
// and how much of it is final, the worker stores how much it has hashed, and the worker sleeps only
// after looking for a while. While the record is being written the job never waits for the worker's
// progress: it waits at most for the chunk in hand when the buffer moves. Once the record is
// written the job waits while the worker keeps finishing chunks, and takes the rest back when it
// stops.
class RecordDigestWorker {
 public:
  RecordDigestWorker();
  ~RecordDigestWorker();
  RecordDigestWorker(const RecordDigestWorker&) = delete;
  RecordDigestWorker& operator=(const RecordDigestWorker&) = delete;

  // Whether the worker's thread may run on `processor` (false where the system cannot say), for
  // the callers that check where it runs.
  [[nodiscard]] bool may_run_on(int processor);
  // Wakes a parked worker to look for a record for kDigestExpectWait, off the calling thread's
  // processor, so that a record that starts meanwhile finds it awake.
  void expect();

 private:
  friend class RecordDigestJob;

  void run();
  // Hashes one record into the job's context until the job closes.
  void hash_record(base::Sha256& sha);
  // Wakes the other side if it sleeps on `condition`.
  void wake(const std::atomic<bool>& sleeping, std::condition_variable& condition);
  // Lets the worker run on the calling thread's processors but the one it is on, when it may use
  // another. Called by a job, for its record, while the worker is parked.
  void stay_off_callers_processor();

  // Guarded by state_: the parking between records and the context of the next record.
  std::mutex state_;
  std::condition_variable worker_wakes_;
  bool parked_ = false;
  bool open_ = false;      // a record waits to be hashed
  bool expected_ = false;  // a record is to follow soon
  bool stop_ = false;
  // open_ as the worker sees it while it looks for the next record before it sleeps.
  std::atomic<bool> opening_{false};
  base::Sha256* sha_ = nullptr;  // the job's context; the worker's to update once it is handed over

  // The record's hand-over. The worker reads [hashed, published_) of data_ while data_ is set and
  // says so in reading_; a job clears data_ and waits for reading_ to fall before the buffer moves
  // or ends. What the job writes and what the worker writes lie on cache lines of their own, so
  // that neither side's stores take the line the other is looking at.
  //
  // The job hashes the first bytes itself until the worker is awake (`awake_`), then hands the
  // context over (`handed_over_`) at its next hand-over; the worker touches the context only after,
  // and only while reading_ is raised over a set data_.
  alignas(64) std::atomic<const std::uint8_t*> data_{nullptr};
  std::atomic<std::size_t> published_{0};
  std::atomic<bool> closed_{false};  // the job ended: the worker parks
  std::atomic<bool> handed_over_{false};
  alignas(64) std::atomic<std::size_t> hashed_{0};
  std::atomic<bool> reading_{false};
  std::atomic<bool> awake_{false};
  std::atomic<bool> worker_sleeps_{false};

  alignas(64) std::thread thread_;
  // The processors the worker was last allowed, set under state_ by a job starting its record or
  // by the pool waking the worker ahead of one; they are set again only when a caller's differ.
  platform::ProcessorSet allowed_{};
  bool allowed_set_ = false;
};

// The workers that callers borrow, each for one record at a time.
class RecordDigestPool {
 public:
  // Runs up to digest_worker_limit(processors) workers.
  explicit RecordDigestPool(unsigned processors);
  // Closes the pool (see close()).
  ~RecordDigestPool();
  RecordDigestPool(const RecordDigestPool&) = delete;
  RecordDigestPool& operator=(const RecordDigestPool&) = delete;

  // An idle worker, else a new one while fewer than the limit run; null when the limit is reached,
  // the pool is closed or the system cannot start a thread. The caller gives it back when its
  // record is done.
  [[nodiscard]] RecordDigestWorker* borrow();
  void give_back(RecordDigestWorker* worker);
  // Wakes the worker that the next borrow lends, if one is idle, ahead of its record.
  void expect_record();

  // Refuses every later borrow, waits (up to kDigestCloseWait) for the borrowed workers to come
  // back, and stops and joins those it holds.
  void close();

  // How many workers were ever started, for the callers that check the pool reuses them.
  [[nodiscard]] std::size_t started();

 private:
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<RecordDigestWorker>> workers_;
  std::vector<RecordDigestWorker*> idle_;
  std::size_t lent_ = 0;
  std::size_t started_ = 0;
  unsigned limit_;
  bool closed_ = false;
};

// How fast large records were digested each way, so that the faster way is taken: on a machine
// whose processors are all busy, a worker only takes turns with the projection and the digest is
// slower than one taken after the record is written. Each way is measured before the faster is
// chosen, and the slower one is taken again every kDigestRetry large records, since a machine's
// load changes. The figures are shared by every caller in the process, and only choose the way:
// the digest is the same either way.
inline constexpr std::uint32_t kDigestRetry = 16;
class DigestPace {
 public:
  // Whether the next large record is digested while it is written.
  [[nodiscard]] bool pipelined_next() noexcept;
  // Whether digesting while writing has been the faster way (or is not measured yet), without
  // counting a record.
  [[nodiscard]] bool pipelined_faster() const noexcept;
  // A large record of `bytes` bytes took `took` to be projected and digested.
  void record(bool pipelined, std::chrono::nanoseconds took, std::size_t bytes) noexcept;

 private:
  // Picoseconds per byte, averaged over the last few records; 0 before the first.
  std::atomic<std::uint64_t> serial_{0};
  std::atomic<std::uint64_t> pipelined_{0};
  std::atomic<std::uint32_t> records_{0};
};

// The process's figures.
[[nodiscard]] DigestPace& digest_pace();

// The workers a pool may run on a machine whose process may use `processors` processors: none with
// a single one, where the worker could only take turns with the projection.
[[nodiscard]] unsigned digest_worker_limit(unsigned processors) noexcept;

// The process's pool, made on first use; its workers are joined when the process exits.
[[nodiscard]] RecordDigestPool& record_digest_pool();

// A worker borrowed for one record, given back when this ends; empty when the pool had none.
class BorrowedDigestWorker {
 public:
  explicit BorrowedDigestWorker(RecordDigestPool& pool) : pool_(pool), worker_(pool.borrow()) {}
  ~BorrowedDigestWorker() {
    if (worker_ != nullptr) pool_.give_back(worker_);
  }
  BorrowedDigestWorker(const BorrowedDigestWorker&) = delete;
  BorrowedDigestWorker& operator=(const BorrowedDigestWorker&) = delete;

  [[nodiscard]] RecordDigestWorker* get() const noexcept { return worker_; }

 private:
  RecordDigestPool& pool_;
  RecordDigestWorker* worker_;
};

// The digest of one record on a worker: the worker hashes the front of the record while it is
// written, and the job hashes the rest once the record is finished. A worker that is not ready
// for the record at once (still ending its last one without a processor) takes none of it. A job that is not
// finished is abandoned when it ends: the worker stops reading the buffer and the context before the
// destructor returns, so the job must end before the buffer does.
class RecordDigestJob {
 public:
  explicit RecordDigestJob(RecordDigestWorker& worker);
  ~RecordDigestJob();
  RecordDigestJob(const RecordDigestJob&) = delete;
  RecordDigestJob& operator=(const RecordDigestJob&) = delete;

  // The buffer's bytes so far are final and n more are about to be appended.
  void room(const std::vector<std::uint8_t>& buffer, std::size_t n);
  // The buffer's first `end` bytes are final.
  void final(const std::vector<std::uint8_t>& buffer, std::size_t end);
  // The digest of the whole record, which starts with every byte handed over so far.
  [[nodiscard]] Sha256Digest finish(std::span<const std::uint8_t> record);
  // Whether the worker takes part in this record (else the job hashes all of it).
  [[nodiscard]] bool attached() const noexcept { return attached_; }

 private:
  void publish(const std::uint8_t* data, std::size_t size);
  // Stops the worker reading the buffer (it takes nothing more until the next hand-over).
  void withdraw();

  RecordDigestWorker& worker_;
  base::Sha256 sha_;
  const std::uint8_t* data_ = nullptr;  // where the worker was last told the record lies
  std::size_t handed_ = 0;              // how much of it was hashed here or handed over
  bool attached_ = true;                // the worker takes this record (else it is hashed here)
  bool worker_hashes_ = false;          // the context is the worker's
  bool finished_ = false;
};

}  // namespace zk::replay::detail
