// The one background data job slot of the desktop. A page starts a job through
// `data_inspection_job_start`; the job runs on its own detached worker thread "zk-data-inspection"
// with a 2 MiB stack and answers with exactly one message over a channel of capacity one, which the
// UI thread polls without waiting once per frame. While the slot is not empty every start is
// refused. Cancelling raises the job's flag and never waits; the slot stays busy until the worker's
// end has been polled.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/data_detection/startup_search.h"
#include "zk/data_source/data_job_message.h"
#include "zk/platform/one_message_channel.h"

namespace zk::data_source {

// The full name; the system shows its first 15 bytes, "zk-data-inspect".
inline constexpr std::string_view kDataJobThreadName = "zk-data-inspection";
inline constexpr std::string_view kDataJobBusy =
    "The previous data operation is still finishing. Wait before retrying.";

// A flag the UI thread only raises and the worker only reads.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
[[nodiscard]] CancelFlag new_cancel_flag();

// The shared cache of decoded previews: at most 4 entries and 16 MiB, keyed by the digest of the
// source bytes. Its lock is held only while it is searched, changed or counted.
struct PreviewKey {
  std::array<std::uint8_t, 32> digest{};
  std::uint64_t decode_option = 0;
  std::uint32_t version = 0;
  std::optional<std::vector<std::uint8_t>> entry;
  friend bool operator==(const PreviewKey&, const PreviewKey&) = default;
};

inline constexpr std::size_t kPreviewCacheEntries = 4;
inline constexpr std::uint64_t kPreviewCacheBytes = 16'777'216;

class PreviewCache {
 public:
  struct Totals {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    friend bool operator==(const Totals&, const Totals&) = default;
  };
  // Keeps the preview unless it alone costs more than the cache holds (then nothing is evicted);
  // the oldest entries are evicted until it fits beside at most three others.
  void insert(PreviewKey key, BoxedRecord preview, std::uint64_t cost);
  // The preview of an equal key, searched from the oldest; a hit becomes the newest entry.
  [[nodiscard]] BoxedRecord find(const PreviewKey& key);
  void clear();
  [[nodiscard]] Totals totals() const;

 private:
  struct Entry {
    PreviewKey key;
    BoxedRecord preview;
    std::uint64_t cost = 0;
  };
  mutable std::mutex lock_;
  std::vector<Entry> entries_;  // oldest first
};

// What every worker gets besides its own inputs.
struct DataJobContext {
  CancelFlag cancel = new_cancel_flag();
  std::shared_ptr<PreviewCache> preview_cache = std::make_shared<PreviewCache>();
  // Raised by a body once its effect on disk can no longer be taken back (a replaced user file):
  // from then on its result is sent even when the flag is raised, so that the desktop and the disk
  // agree on what was done.
  std::shared_ptr<std::atomic<bool>> committed = std::make_shared<std::atomic<bool>>(false);
  [[nodiscard]] bool cancelled() const { return cancel->load(std::memory_order_relaxed); }
  void mark_committed() const { committed->store(true, std::memory_order_relaxed); }
  [[nodiscard]] bool is_committed() const { return committed->load(std::memory_order_relaxed); }
};

struct SlotEmpty {};
struct SlotRunning {
  platform::MessageReceiver<DataJobMessage> receiver;
};
struct SlotSearching {
  platform::MessageReceiver<data_detection::StartupSearchOutcome> receiver;
  std::uint64_t start_revision = 0;
};

// Starts a detached worker: the name, the body; the error is the system's text.
using ThreadStarter =
    std::function<std::expected<void, std::string>(std::string_view, std::function<void()>)>;
// The program's starter: a named thread with the 2 MiB stack.
[[nodiscard]] ThreadStarter detached_worker_starter();

struct DataJobSlot {
  std::variant<SlotEmpty, SlotRunning, SlotSearching> state;
  DataJobContext context;
  CancelFlag previous_cancel = new_cancel_flag();
  bool cancel_requested = false;
  std::optional<std::array<std::uint8_t, 32>> fingerprint;
  // Tests stand in for the system here to make a thread creation fail.
  ThreadStarter start_thread = detached_worker_starter();

  [[nodiscard]] bool empty() const { return std::holds_alternative<SlotEmpty>(state); }
};

// A job body: it checks the flag where its work allows and returns its one message.
using DataJobBody = std::function<DataJobMessage(const DataJobContext&)>;

// Refused with `kDataJobBusy` while the slot is not empty, or "Could not start data inspection: {}".
// The worker checks the flag once more after the body and then sends the cancellation text instead
// of whatever the body made, unless the body marked its work committed.
[[nodiscard]] std::expected<void, std::string> data_inspection_job_start(DataJobSlot& slot, DataJobBody body);

// Starts the startup search in the slot (state `Searching`), with the folder revision at its start.
// The worker sends the search's outcome, whatever it is, through the slot's search channel; the
// search checks the cancellation flag itself.
[[nodiscard]] std::expected<void, std::string> startup_data_search_job(
    DataJobSlot& slot, std::vector<std::string> candidates, data_detection::StartupSceneRequest request,
    const data_detection::StartupSceneServices& services, std::uint64_t folder_revision,
    std::string expected_digest = {});

void attach_setup_fingerprint(DataJobSlot& slot, const std::array<std::uint8_t, 32>& fingerprint);
void cancel_data_job(DataJobSlot& slot);
void cancel_if_setup_changed(DataJobSlot& slot, const std::array<std::uint8_t, 32>& current);
[[nodiscard]] DataJobPoll poll_data_job(DataJobSlot& slot);

void clear_preview_cache(const DataJobSlot& slot);
[[nodiscard]] PreviewCache::Totals preview_cache_totals(const DataJobSlot& slot);
// True only when a current key exists and equals the candidate in every field.
[[nodiscard]] bool same_preview_source(const std::optional<PreviewKey>& current, const PreviewKey& candidate);
inline constexpr std::string_view kPreviewStillShared =
    "The prepared terrain preview is still shared. Previous selection retained.";
// For a prepared terrain preview that was to be taken over alone while another holder still has
// it: the caller's handle is released and the refusal is its sentence.
[[nodiscard]] std::string preview_still_shared_error(BoxedRecord& handle);

}  // namespace zk::data_source
