// The cached preparation and its worker thread. The thread is a POSIX thread because the worker
// needs a stack of its own size and a name that tools show; its body only calls
// run_match_preparation_worker and hands the one result over.
#include "zk/preparation/preparation_worker.h"

#include <fmt/format.h>
#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/configuration_setup.h"

namespace zk::preparation {

// Runs one match preparation on its own thread and keeps what it read and built for the next one.
// The cache holds file reads tied to a store, plus one entry pairing a configuration with its
// resources; a run validates the reads, clones the entry's resources when the configuration
// matches, and otherwise builds and stores a new entry. The cache's mutex covers a run from start
// to end. The worker and its thread share one Shared block: progress and cancel are atomics, while
// the result passes under a mutex and is taken once through poll or wait. The thread is joined
// before that block is released.
struct PreparationCache::Entry {
  configuration::MatchConfiguration configuration;
  resources::MatchResources resources;
};

PreparationCache::PreparationCache() = default;
PreparationCache::~PreparationCache() = default;

// Takes the mutex a run holds throughout, so this blocks until a running preparation ends;
// read_count does the same.
bool PreparationCache::holds_entry() const {
  const std::lock_guard lock(mutex_);
  return entry_ != nullptr;
}

std::size_t PreparationCache::read_count() const {
  const std::lock_guard lock(mutex_);
  return reads_.size();
}

namespace {

std::vector<std::uint8_t> path_bytes(std::string_view path) {
  return {path.begin(), path.end()};
}

// The whole configuration of the inputs, carrying `friction` where the option scheme leaves it open.
std::expected<configuration::MatchConfiguration, std::string> inputs_configuration(
    const MatchPreparationInputs& inputs, std::uint8_t friction) {
  configuration::MatchConfigurationInputs made;
  made.setup = inputs.setup;
  made.landscape_archive_path = path_bytes(inputs.archives.landscape);
  made.sprite_archive_path = path_bytes(inputs.archives.sprite_archive);
  std::optional<std::span<const std::uint8_t>> preloaded;
  // Preloaded bytes count only when their path equals the requested landscape. For another path
  // the optional stays empty, so bytes of one landscape never describe another.
  if (inputs.preloaded_landscape && inputs.preloaded_landscape->second != nullptr &&
      inputs.preloaded_landscape->first == inputs.archives.landscape)
    preloaded = std::span<const std::uint8_t>(*inputs.preloaded_landscape->second);
  return configuration::build_match_configuration(made, preloaded, friction, *inputs.setup_services);
}

}  // namespace

PreparationResult run_match_preparation_worker(MatchPreparationInputs inputs, PreparationCache& cache,
                                               const std::atomic<bool>& cancel,
                                               std::atomic<std::uint8_t>& progress) {
  if (inputs.store == nullptr) return std::unexpected(std::string(kChooseFolderText));
  ZK_CHECK(inputs.setup_services != nullptr, "a preparation has its setup services");
  // Held for the whole run, so two workers on one cache take turns. A run waiting here notices a
  // cancel only at the first check below.
  const std::lock_guard lock(cache.mutex_);
  // Entry and reads go together: resources must not outlive the reads that prove their files
  // unchanged.
  const auto forget = [&cache] {
    cache.entry_.reset();
    cache.reads_.clear();
  };
  const auto cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed); };

  // The cached reads serve only the store they were read from, and only while they still describe it.
  if (cache.store_ == inputs.store) {
    if (!validate_preparation_reads(*inputs.store, cache.reads_)) forget();
  } else {
    forget();
    cache.store_ = inputs.store;
  }

  bool hit = false;
  if (cache.entry_ != nullptr) {
    // Built with the cached friction so that a value the scheme leaves open cannot cause a miss by
    // itself: if the cached match got 3, this one is compared with 3 as well.
    const configuration::MatchConfiguration now =
        ZK_TRY(inputs_configuration(inputs, cache.entry_->configuration.friction));
    hit = now == cache.entry_->configuration;
    if (!hit) forget();
  }
  if (cancelled()) return std::unexpected(std::string(kCancelledText));

  progress.store(kStageInitialWorld, std::memory_order_relaxed);
  // The cached entries move into this run's reads and are taken back right after the world step,
  // before its error is looked at, so a failed attempt still leaves its reads for the next one.
  preparation_reads::PreparationReads reads(
      std::make_shared<preparation_reads::StoreFileReader>(inputs.store), std::exchange(cache.reads_, {}));
  std::optional<resources::MatchResources> reused;
  // A clone, because the world step consumes what it is given while the entry must stay intact for
  // later hits.
  if (hit) reused = resources::clone_match_resources(cache.entry_->resources);
  auto world = prepare_match_initial_world(inputs, reads, std::move(reused));
  cache.reads_ = reads.take_entries();
  if (!world) return std::unexpected(std::move(world.error()));

  // Files may have changed while they were being read. On failure the reads stay in the cache, but
  // the next run's validation drops them.
  ZK_TRY(validate_preparation_reads(*inputs.store, cache.reads_));
  if (cancelled()) return std::unexpected(std::string(kCancelledText));

  configuration::MatchConfiguration configuration =
      ZK_TRY(inputs_configuration(inputs, world->configuration.friction));
  std::optional<resources::MatchResources> retained;
  // Must be cloned before complete_prepared_match, which takes the world by move. On a hit the
  // entry already holds equal resources, so no copy is made.
  if (!hit) retained = resources::clone_match_resources(world->resources);

  progress.store(kStageAssembly, std::memory_order_relaxed);
  PreparationResult prepared = complete_prepared_match(inputs, std::move(*world));
  if (!prepared) return prepared;
  // Stored only after assembly succeeded, so a failed match leaves no entry.
  if (!hit) {
    cache.entry_.reset();
    cache.entry_ = std::make_unique<PreparationCache::Entry>(
        PreparationCache::Entry{std::move(configuration), std::move(*retained)});
  }

  ZK_TRY(validate_preparation_reads(*inputs.store, cache.reads_));
  // A cancel this late discards the result but keeps the entry, so repeating the same inputs can
  // hit.
  if (cancelled()) return std::unexpected(std::string(kCancelledText));
  return prepared;
}

// ---------------------------------------------------------------------------------------------
// The worker thread.

struct MatchPreparationWorker::Shared {
  MatchPreparationInputs inputs;
  std::shared_ptr<PreparationCache> cache;
  std::atomic<bool> cancel{false};
  std::atomic<std::uint8_t> progress{0};
  std::mutex mutex;
  std::condition_variable sent;
  std::optional<PreparationResult> result;
  // Tells a result already handed over from one not yet sent; in both cases `result` is empty.
  bool taken = false;
  pthread_t thread{};
  bool joinable = false;
};

namespace {

// Linux keeps at most 15 bytes of a thread's name (16 with the terminating zero) and refuses a longer
// one, so the name is cut there rather than lost.
constexpr std::size_t kThreadNameBytes = 15;

void* preparation_thread_main(void* argument) {
  auto* shared = static_cast<MatchPreparationWorker::Shared*>(argument);
  pthread_setname_np(pthread_self(), std::string(kWorkerThreadName.substr(0, kThreadNameBytes)).c_str());
  PreparationResult result = run_match_preparation_worker(std::move(shared->inputs), *shared->cache,
                                                          shared->cancel, shared->progress);
  {
    const std::lock_guard lock(shared->mutex);
    shared->result.emplace(std::move(result));
  }
  // The thread still touches the shared block after unlocking. That is sound because the block's
  // owner joins first, and the join returns only once this function has ended.
  shared->sent.notify_all();
  return nullptr;
}

}  // namespace

MatchPreparationWorker::MatchPreparationWorker(std::shared_ptr<Shared> shared) noexcept
    : shared_(std::move(shared)) {}
MatchPreparationWorker::MatchPreparationWorker(MatchPreparationWorker&&) noexcept = default;
MatchPreparationWorker& MatchPreparationWorker::operator=(MatchPreparationWorker&& other) noexcept {
  if (this != &other) {
    // The old thread uses the old block through a raw pointer, so it must end before the
    // assignment can release that block.
    join();
    shared_ = std::move(other.shared_);
  }
  return *this;
}
MatchPreparationWorker::~MatchPreparationWorker() {
  // Waits but does not cancel: without an earlier request_cancel, destruction blocks until the
  // preparation has run to its end.
  join();
}

std::expected<MatchPreparationWorker, std::string> MatchPreparationWorker::start(
    MatchPreparationInputs inputs, std::shared_ptr<PreparationCache> cache) {
  ZK_CHECK(cache != nullptr, "a preparation worker shares the desktop's cache");
  auto shared = std::make_shared<Shared>();
  shared->inputs = std::move(inputs);
  shared->cache = std::move(cache);
  pthread_attr_t attributes;
  if (const int failed = pthread_attr_init(&attributes); failed != 0)
    return std::unexpected(fmt::format(kWorkerStartText, std::strerror(failed)));
  // The pthread calls return their error number instead of setting errno, so it goes straight to
  // strerror. Creation is skipped when the stack size is refused, and the attributes are destroyed
  // on either path.
  int failed = pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  if (failed == 0)
    failed = pthread_create(&shared->thread, &attributes, preparation_thread_main, shared.get());
  pthread_attr_destroy(&attributes);
  if (failed != 0) return std::unexpected(fmt::format(kWorkerStartText, std::strerror(failed)));
  shared->joinable = true;
  return MatchPreparationWorker(std::move(shared));
}

void MatchPreparationWorker::request_cancel() noexcept {
  // Relaxed order is enough, as the flag guards no other data. The run looks at it only between
  // steps, so a step under way finishes first.
  if (shared_) shared_->cancel.store(true, std::memory_order_relaxed);
}

std::uint8_t MatchPreparationWorker::progress_stage() const noexcept {
  return shared_ ? shared_->progress.load(std::memory_order_relaxed) : std::uint8_t{0};
}

std::optional<PreparationResult> MatchPreparationWorker::poll() {
  if (!shared_) return std::nullopt;
  std::optional<PreparationResult> result;
  {
    const std::lock_guard lock(shared_->mutex);
    if (!shared_->result || shared_->taken) return std::nullopt;
    // Moving from an optional leaves it engaged, hence the reset; `taken` then makes later polls
    // return nullopt.
    result = std::move(shared_->result);
    shared_->result.reset();
    shared_->taken = true;
  }
  join();
  return result;
}

PreparationResult MatchPreparationWorker::wait() {
  ZK_CHECK(shared_ != nullptr, "a worker that was moved from has no result");
  {
    // This lock must be released before poll, which locks the same non-recursive mutex.
    std::unique_lock lock(shared_->mutex);
    ZK_CHECK(!shared_->taken, "a preparation result is taken once");
    shared_->sent.wait(lock, [this] { return shared_->result.has_value(); });
  }
  auto result = poll();
  ZK_CHECK(result.has_value(), "a sent preparation result is there");
  return std::move(*result);
}

void MatchPreparationWorker::join() noexcept {
  // Repeated calls do nothing, which lets poll join early and the destructor join again; joining a
  // POSIX thread twice is undefined.
  if (!shared_ || !shared_->joinable) return;
  pthread_join(shared_->thread, nullptr);
  shared_->joinable = false;
}

}  // namespace zk::preparation
