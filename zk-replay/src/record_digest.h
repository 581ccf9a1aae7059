// The pipelined digest of a compact record: a worker thread, owned by the replay cache, hashes the
// finished front of the record while the projection writes the rest, so that a per-tick check
// costs about as long as the hashing alone instead of the projection and the hashing one after the
// other. The digest is the same SHA-256 of the same bytes either way.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/replay/state_projection.h"

namespace zk::replay::detail {

// Records shorter than this are hashed after they are written: handing them to the worker would cost
// more than it saves.
inline constexpr std::size_t kPipelinedDigestMinimum = 65'536;
// The worker is handed the finished front of the record each time this many more bytes are final,
// and takes at most kDigestChunk bytes at a time, so that a buffer that must move waits for no more
// than one chunk's hashing.
inline constexpr std::size_t kDigestStride = 4'096;
inline constexpr std::size_t kDigestChunk = 32'768;
// Waking a sleeping thread can take as long as hashing a chunk, so each side looks for what it
// waits for during this long before it sleeps. The job waits for the digest's end for as long as
// the worker is seen to make progress, up to kDigestEndSpin (more than a large record's hashing),
// since its caller has nothing else to do and a wake-up at the end would add to the wait.
inline constexpr std::chrono::microseconds kDigestSpin{50};
inline constexpr std::chrono::microseconds kDigestEndSpin{2000};

// One worker thread and the digest it is taking. It takes one record at a time (RecordDigestJob
// holds it for that record) and stops and joins its thread when it is destroyed.
//
// Between records the worker is parked on the mutex's condition. During a record the hand-over is
// lock-free: the job stores where the record lies and how much of it is final, the worker stores
// how much it has hashed, and either side sleeps only after looking for a while.
class RecordDigestWorker {
 public:
  RecordDigestWorker();
  ~RecordDigestWorker();
  RecordDigestWorker(const RecordDigestWorker&) = delete;
  RecordDigestWorker& operator=(const RecordDigestWorker&) = delete;

 private:
  friend class RecordDigestJob;

  void run();
  // Hashes one record until its job closes.
  void hash_record();
  // Wakes the other side if it sleeps on `condition`.
  void wake(const std::atomic<bool>& sleeping, std::condition_variable& condition);

  std::mutex job_;  // held by the job using the worker

  // Guarded by state_: the parking between records, and the SHA-256 context between records.
  std::mutex state_;
  std::condition_variable worker_wakes_;
  std::condition_variable job_wakes_;
  bool parked_ = false;
  bool open_ = false;  // a record waits to be hashed
  bool stop_ = false;
  std::optional<base::Sha256> sha_;  // the worker's while a record is open, until it is hashed

  // The record's hand-over. The worker reads [hashed, published_) of data_ while data_ is set and
  // says so in reading_; a job clears data_ and waits for reading_ to fall before the buffer moves.
  // What the job writes and what the worker writes lie on cache lines of their own, so that
  // neither side's stores take the line the other is looking at.
  //
  // The job hashes the first bytes itself until the worker is awake (`awake_`), then hands the
  // context over (`handed_over_`) at its next hand-over; the worker touches the context only after.
  alignas(64) std::atomic<const std::uint8_t*> data_{nullptr};
  std::atomic<std::size_t> published_{0};
  std::atomic<bool> closed_{false};  // the job ended: the worker parks
  std::atomic<bool> handed_over_{false};
  std::atomic<bool> job_sleeps_{false};
  alignas(64) std::atomic<std::size_t> hashed_{0};
  std::atomic<bool> reading_{false};
  std::atomic<bool> awake_{false};
  std::atomic<bool> worker_sleeps_{false};

  alignas(64) std::thread thread_;
};

// Starts a worker; none when the process has a single processor or the system cannot start a
// thread (the record is then hashed after it is written).
[[nodiscard]] std::shared_ptr<RecordDigestWorker> start_record_digest_worker();

// The digest of one record on the worker. A job that is not finished is abandoned when it ends:
// the worker stops reading the buffer before the destructor returns, so the job must end before
// the buffer does.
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

 private:
  void publish(const std::uint8_t* data, std::size_t size);
  // Stops the worker reading the buffer (it takes nothing more until the next hand-over).
  void withdraw();

  RecordDigestWorker& worker_;
  std::unique_lock<std::mutex> hold_;
  const std::uint8_t* data_ = nullptr;  // where the worker was last told the record lies
  std::size_t handed_ = 0;              // how much of it was hashed here or handed over
  bool worker_hashes_ = false;          // the context is the worker's
  bool finished_ = false;
};

}  // namespace zk::replay::detail
