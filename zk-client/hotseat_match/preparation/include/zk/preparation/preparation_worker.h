// The hotseat preparation worker: the preparation of match_preparation.h on its own thread
// ("zk-match-prepare", 8 MiB of stack), with a cancel flag and a progress stage shared with the page,
// and the desktop's preparation cache, which keeps the game-data reads, the last configuration and
// its match resources between preparations so that an equal setup is prepared again without
// reading files. The worker sends exactly one result; the page polls for it each frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "zk/preparation/match_preparation.h"

namespace zk::preparation {

// "Could not prepare the match in the background: {}" with the system's error.
inline constexpr std::string_view kWorkerStartText = "Could not prepare the match in the background: {}";
inline constexpr std::string_view kWorkerThreadName = "zk-match-prepare";
inline constexpr std::size_t kWorkerStackBytes = 8u * 1024 * 1024;

// The progress stages the worker writes.
inline constexpr std::uint8_t kStageInitialWorld = 1;
inline constexpr std::uint8_t kStageAssembly = 2;

using PreparationResult = std::expected<PreparedLocalMatch, std::string>;

// One per desktop, shared by the desktop and its preparation workers; one preparation holds it for
// its whole run.
class PreparationCache {
 public:
  PreparationCache();
  ~PreparationCache();
  PreparationCache(const PreparationCache&) = delete;
  PreparationCache& operator=(const PreparationCache&) = delete;

  // What the cache holds now (it waits for a running preparation).
  [[nodiscard]] bool holds_entry() const;
  [[nodiscard]] std::size_t read_count() const;

 private:
  friend PreparationResult run_match_preparation_worker(MatchPreparationInputs inputs,
                                                        PreparationCache& cache,
                                                        const std::atomic<bool>& cancel,
                                                        std::atomic<std::uint8_t>& progress);
  struct Entry;
  mutable std::mutex mutex_;
  std::unique_ptr<Entry> entry_;
  std::shared_ptr<const assets::AssetStore> store_;  // held, so that no other store takes its place
  std::map<std::string, preparation_reads::CachedRead> reads_;
};

// The worker's body: the cached preparation with its cancellation points (before the initial world,
// after it and after the assembly). Runs on the calling thread; the worker thread calls it.
[[nodiscard]] PreparationResult run_match_preparation_worker(MatchPreparationInputs inputs,
                                                             PreparationCache& cache,
                                                             const std::atomic<bool>& cancel,
                                                             std::atomic<std::uint8_t>& progress);

// A running preparation on its thread. Dropping it waits for the thread to end (after a cancel
// request, at the next cancellation point) and drops a result nobody read.
class MatchPreparationWorker {
 public:
  MatchPreparationWorker(MatchPreparationWorker&&) noexcept;
  MatchPreparationWorker& operator=(MatchPreparationWorker&&) noexcept;
  ~MatchPreparationWorker();

  // Starts the worker thread with the inputs, or says why the thread could not start.
  [[nodiscard]] static std::expected<MatchPreparationWorker, std::string> start(
      MatchPreparationInputs inputs, std::shared_ptr<PreparationCache> cache);

  void request_cancel() noexcept;
  [[nodiscard]] std::uint8_t progress_stage() const noexcept;
  // The result once the worker sent it (only once); never blocks.
  [[nodiscard]] std::optional<PreparationResult> poll();
  // Waits for the result and the thread's end.
  [[nodiscard]] PreparationResult wait();

  struct Shared;

 private:
  explicit MatchPreparationWorker(std::shared_ptr<Shared> shared) noexcept;
  void join() noexcept;
  std::shared_ptr<Shared> shared_;
};

}  // namespace zk::preparation
