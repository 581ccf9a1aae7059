// The job slot: one job at a time, the flags, the channel's three answers, cancellation, the setup
// fingerprint and a thread that cannot be created.
#include "zk/data_source/data_job.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <future>
#include <stdexcept>

#include "data_job_wait.h"

namespace zk::data_source {
namespace {

// Turns a poll into a text that can be compared in one line. An idle or discarded poll and a
// message of another kind all give the marker, so a mismatch shows up as a failed comparison and
// does not throw.
std::string failure_text(const DataJobPoll& poll) {
  const auto* message = std::get_if<DataJobMessage>(&poll);
  if (message == nullptr || !std::holds_alternative<Failed>(*message)) return "<not a failure>";
  return std::get<Failed>(*message).text;
}

// A body that waits until the test releases it, then sends a resource read.
struct GatedBody {
  // The promise is declared before the future because the future is initialised from it.
  std::shared_ptr<std::promise<void>> gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  // The lambda takes its own copy of the shared future and no pointer to this object, so the
  // worker does not depend on the test's local. Several bodies can wait on the same gate.
  DataJobBody body() const {
    return [opened = opened](const DataJobContext&) -> DataJobMessage {
      opened.wait();
      return ResourceRead{"Data/land.dat", 12};
    };
  }
  // A promise can be set once, so each gate is opened once; a test that needs a second blocked job
  // makes a second gate.
  void open() const { gate->set_value(); }
};

TEST(DataJobSlot, TwoStartsInOneFrameRefuseTheSecond) {
  DataJobSlot slot;
  const GatedBody gated;
  ASSERT_TRUE(data_inspection_job_start(slot, gated.body()));
  const auto second = data_inspection_job_start(slot, gated.body());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "The previous data operation is still finishing. Wait before retrying.");
  // The worker is still held at the gate, so the poll finds nothing and must leave the job
  // running.
  EXPECT_TRUE(std::holds_alternative<PollIdle>(poll_data_job(slot)));
  gated.open();
  const DataJobPoll poll = test_support::wait_for_data_job(slot, "the job's answer");
  const auto& message = std::get<DataJobMessage>(poll);
  ASSERT_TRUE(std::holds_alternative<ResourceRead>(message));
  EXPECT_EQ(std::get<ResourceRead>(message).byte_count, 12U);
  // Taking the answer is what frees the slot for the next start.
  EXPECT_TRUE(slot.empty());
  // The gate is already open, so this third body runs through without waiting.
  EXPECT_TRUE(data_inspection_job_start(slot, gated.body()));
}

// The exception must not leave the worker's thread; the poll sees that no answer was sent and
// reports that once, without the exception's own text.
TEST(DataJobSlot, AWorkerThatEndsWithoutSendingFailsOnceAndThenIsIdle) {
  DataJobSlot slot;
  ASSERT_TRUE(data_inspection_job_start(
      slot, [](const DataJobContext&) -> DataJobMessage { throw std::runtime_error("the worker gave up"); }));
  EXPECT_EQ(failure_text(test_support::wait_for_data_job(slot, "the job's answer")),
            "Data inspection stopped before returning a result.");
  EXPECT_TRUE(slot.empty());
  // Repeated polls show that the failure is not delivered again from the emptied slot.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::holds_alternative<PollIdle>(poll_data_job(slot)));
  // A worker that throws while it holds the preview cache leaves the cache usable.
  ASSERT_TRUE(data_inspection_job_start(slot, [](const DataJobContext& context) -> DataJobMessage {
    // The entry is stored before the exception, so the totals below show whether the cache can
    // still be used and has kept it: one entry of 10 bytes.
    context.preview_cache->insert(PreviewKey{}, std::make_shared<int>(1), 10);
    throw std::runtime_error("the worker gave up after caching");
  }));
  EXPECT_EQ(failure_text(test_support::wait_for_data_job(slot, "the job's answer")),
            "Data inspection stopped before returning a result.");
  EXPECT_EQ(preview_cache_totals(slot), (PreviewCache::Totals{1, 10}));
  clear_preview_cache(slot);
  EXPECT_EQ(preview_cache_totals(slot).entries, 0U);
}

TEST(DataJobSlot, ACancelledJobIsDiscardedAndTheNextStartGetsALoweredFlag) {
  DataJobSlot slot;
  const GatedBody gated;
  ASSERT_TRUE(data_inspection_job_start(slot, gated.body()));
  // Keeps the first job's flag so that it can be compared with the next job's after the slot has
  // moved on.
  const CancelFlag first = slot.context.cancel;
  cancel_data_job(slot);
  EXPECT_TRUE(slot.cancel_requested);
  EXPECT_TRUE(first->load());
  // Still busy until the worker's end is polled.
  EXPECT_FALSE(data_inspection_job_start(slot, gated.body()));
  gated.open();
  // With the slot's own cancel request raised, the poll reports the job as discarded and passes on
  // no message.
  EXPECT_TRUE(
      std::holds_alternative<PollDiscarded>(test_support::wait_for_data_job(slot, "the job's answer")));
  EXPECT_FALSE(slot.cancel_requested);
  const GatedBody next;
  ASSERT_TRUE(data_inspection_job_start(slot, next.body()));
  // The next job gets a new flag object. If the old one were lowered and used again, a worker
  // still holding it would see its cancellation taken back.
  EXPECT_NE(slot.context.cancel, first);
  EXPECT_FALSE(slot.context.cancel->load());
  next.open();
  EXPECT_TRUE(
      std::holds_alternative<DataJobMessage>(test_support::wait_for_data_job(slot, "the job's answer")));
}

TEST(DataJobSlot, AWorkerFinishingAfterCancellationSendsTheCancellationText) {
  // Without the slot's request the poll shows what the worker sent: the flag alone turns any result
  // into the cancellation text.
  DataJobSlot slot;
  const GatedBody gated;
  ASSERT_TRUE(data_inspection_job_start(slot, gated.body()));
  // Raising the flag directly goes round cancel_data_job, so cancel_requested stays false and the
  // poll does not discard the message.
  slot.context.cancel->store(true);
  gated.open();
  EXPECT_EQ(failure_text(test_support::wait_for_data_job(slot, "the job's answer")),
            "Loading cancelled. Previous resources retained.");
}

TEST(DataJobSlot, ACommittedJobIsDeliveredDespiteACancel) {
  // A body that has replaced a user file marks itself committed: the cancel that follows neither
  // turns its result into the cancellation text nor discards it at the poll.
  DataJobSlot slot;
  const GatedBody gated;
  // The body marks itself before it waits, so the mark is set by the time the gate lets the result
  // out.
  ASSERT_TRUE(data_inspection_job_start(slot, [opened = gated.opened](const DataJobContext& context) {
    context.mark_committed();
    opened.wait();
    return DataJobMessage{ResourceRead{"language.zklang", 3}};
  }));
  cancel_data_job(slot);
  gated.open();
  const DataJobPoll poll = test_support::wait_for_data_job(slot, "the job's answer");
  ASSERT_TRUE(std::holds_alternative<DataJobMessage>(poll));
  EXPECT_TRUE(std::holds_alternative<ResourceRead>(std::get<DataJobMessage>(poll)));
  // The next job starts uncommitted.
  const GatedBody next;
  ASSERT_TRUE(data_inspection_job_start(slot, next.body()));
  // The new worker is held at its gate and its body never marks itself, so a mark seen here could
  // only be left over from the job before.
  EXPECT_FALSE(slot.context.is_committed());
  cancel_data_job(slot);
  next.open();
  // The same cancel that the committed job outlived discards this one.
  EXPECT_TRUE(
      std::holds_alternative<PollDiscarded>(test_support::wait_for_data_job(slot, "the job's answer")));
}

TEST(DataJobSlot, CancelOnAnEmptySlotChangesNothing) {
  DataJobSlot slot;
  cancel_data_job(slot);
  EXPECT_FALSE(slot.cancel_requested);
  // A new slot already owns a flag, so it can be read before any job has started.
  EXPECT_FALSE(slot.context.cancel->load());
  EXPECT_TRUE(std::holds_alternative<PollIdle>(poll_data_job(slot)));
  const GatedBody gated;
  // The earlier cancel must not carry over to the job that starts now.
  EXPECT_TRUE(data_inspection_job_start(slot, gated.body()));
  gated.open();
  // Takes the answer so that the job has ended before the slot goes out of scope.
  static_cast<void>(test_support::wait_for_data_job(slot, "the job's answer"));
}

TEST(DataJobSlot, AFailedThreadCreationLeavesTheSlotEmptyAndDropsTheInputs) {
  DataJobSlot slot;
  // The replacement drops the worker's function without running it, as a system that has no thread
  // to give would.
  slot.start_thread = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("Resource temporarily unavailable"));
  };
  const auto inputs = std::make_shared<int>(5);
  const std::weak_ptr<int> watched = inputs;
  // The capture adds a second owner to the input; it lives in the body that is handed to the slot.
  auto started = data_inspection_job_start(slot, [inputs](const DataJobContext&) -> DataJobMessage {
    return ResourceRead{"x", static_cast<std::uint64_t>(*inputs)};
  });
  ASSERT_FALSE(started);
  // The system's reason is appended to the slot's own sentence.
  EXPECT_EQ(started.error(), "Could not start data inspection: Resource temporarily unavailable");
  EXPECT_TRUE(slot.empty());
  EXPECT_FALSE(slot.fingerprint);
  // The test's own reference is the last one.
  EXPECT_EQ(watched.use_count(), 1);
}

TEST(DataJobSlot, AFingerprintCancelsOnTheFirstChangedSetupOnly) {
  DataJobSlot slot;
  const GatedBody gated;
  ASSERT_TRUE(data_inspection_job_start(slot, gated.body()));
  std::array<std::uint8_t, 32> setup{};
  // The fingerprint is attached after the start, to the job that is already running.
  attach_setup_fingerprint(slot, setup);
  cancel_if_setup_changed(slot, setup);
  EXPECT_FALSE(slot.cancel_requested);
  // Changing just the last of the 32 bytes shows that the comparison reaches the end of the
  // fingerprint.
  setup[31] = 1;
  cancel_if_setup_changed(slot, setup);
  EXPECT_TRUE(slot.cancel_requested);
  gated.open();
  static_cast<void>(test_support::wait_for_data_job(slot, "the job's answer"));

  // A job without a fingerprint keeps running across setup changes.
  const GatedBody unbound;
  ASSERT_TRUE(data_inspection_job_start(slot, unbound.body()));
  // The previous job's fingerprint must not be left behind either, or this different setup would
  // cancel the new job.
  cancel_if_setup_changed(slot, std::array<std::uint8_t, 32>{9});
  EXPECT_FALSE(slot.cancel_requested);
  unbound.open();
  EXPECT_TRUE(
      std::holds_alternative<DataJobMessage>(test_support::wait_for_data_job(slot, "the job's answer")));
}

TEST(DataJobSlot, TheWorkerRunsUnderItsCutNameAndStack) {
  DataJobSlot slot;
  ASSERT_TRUE(data_inspection_job_start(slot, [](const DataJobContext&) -> DataJobMessage {
    // The buffer starts out zeroed, so it is a terminated string even if the call, whose result is
    // ignored, writes nothing.
    std::array<char, 32> name{};
    static_cast<void>(pthread_getname_np(pthread_self(), name.data(), name.size()));
    return ResourceRead{name.data(), 0};
  }));
  const DataJobPoll poll = test_support::wait_for_data_job(slot, "the job's answer");
  // Linux limits a thread's name to 15 characters and the terminating NUL; this name has exactly
  // 15. The body sends it back in the name field because the worker's thread is gone when the test
  // looks.
  EXPECT_EQ(std::get<ResourceRead>(std::get<DataJobMessage>(poll)).name, "zk-data-inspect");
}

TEST(PreviewCache, AFifthPreviewEvictsTheOldestAndAnOversizedOneIsNotKept) {
  DataJobSlot slot;
  PreviewCache& cache = *slot.context.preview_cache;
  EXPECT_EQ(preview_cache_totals(slot), (PreviewCache::Totals{0, 0}));
  std::array<PreviewKey, 5> keys{};
  // Five insertions of 1,000 bytes meet a limit of four entries, so the fifth pushes out keys[0]
  // and leaves 4 entries with 4,000 bytes.
  for (std::uint8_t i = 0; i < 5; ++i) {
    keys[i].digest[0] = i;
    cache.insert(keys[i], std::make_shared<int>(i), 1000);
  }
  EXPECT_EQ(preview_cache_totals(slot), (PreviewCache::Totals{4, 4000}));
  EXPECT_EQ(cache.find(keys[0]), nullptr);
  EXPECT_NE(cache.find(keys[4]), nullptr);
  // A hit becomes the newest: the next insertion evicts keys[2], not keys[1].
  EXPECT_NE(cache.find(keys[1]), nullptr);
  PreviewKey sixth;
  sixth.digest[0] = 6;
  cache.insert(sixth, std::make_shared<int>(6), 1000);
  EXPECT_NE(cache.find(keys[1]), nullptr);
  EXPECT_EQ(cache.find(keys[2]), nullptr);
  PreviewKey huge;
  // A different digest byte is set, so this key equals none of the earlier ones.
  huge.digest[1] = 1;
  // One byte over the whole cache's limit is enough for a refusal. The four entries stay, so the
  // oversized preview does not push out others before it is turned away.
  cache.insert(huge, std::make_shared<int>(9), kPreviewCacheBytes + 1);
  EXPECT_EQ(cache.find(huge), nullptr);
  EXPECT_EQ(preview_cache_totals(slot).entries, 4U);
  clear_preview_cache(slot);
  EXPECT_EQ(preview_cache_totals(slot), (PreviewCache::Totals{0, 0}));
}

TEST(PreviewSource, NoCurrentKeyNeverMatchesAndTheEntryMatters) {
  PreviewKey key;
  // Without a current key there is nothing that a preview could belong to, so the answer is false
  // for a default key too.
  EXPECT_FALSE(same_preview_source(std::nullopt, key));
  EXPECT_TRUE(same_preview_source(key, key));
  PreviewKey with_entry = key;
  // An entry that is present but empty differs from no entry at all, so the comparison has to look
  // at presence as well as at the bytes.
  with_entry.entry = std::vector<std::uint8_t>{};
  EXPECT_FALSE(same_preview_source(key, with_entry));
}

}  // namespace
}  // namespace zk::data_source
