// The terrain jobs' frame: a job cancelled before it starts reads nothing, a success that finds the
// flag set is dropped, an operation's sentence passes unchanged, and the slot's worker still sends
// one answer.
#include "zk/data_source/terrain_job_frame.h"

#include <gtest/gtest.h>

#include "data_job_test_support.h"
#include "data_job_wait.h"
#include "zk/data_source/load_cancelled.h"

namespace zk::data_source {
namespace {

// The flag is checked before the operation is called, so a job cancelled while still waiting does
// no reading.
TEST(TerrainJobFrame, AFlagSetBeforeTheStartRunsNothing) {
  DataJobContext context;
  context.cancel->store(true);
  bool ran = false;
  // The operation would succeed if it ran, so the failure below can come only from the frame's own
  // check.
  const DataJobMessage message = run_terrain_job_frame(context, [&ran](const DataJobContext&) {
    ran = true;
    return std::expected<DataJobMessage, std::string>(ResourceRead{"Data/land.dat", 1});
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(test_support::failure(message), "Loading cancelled. Previous resources retained.");
}

// The flag is clear at the start, so the operation runs and returns a value. The frame has to look
// at the flag again afterwards, or this result would reach a page that no longer wants it.
TEST(TerrainJobFrame, ASuccessFindingTheFlagSetIsDropped) {
  DataJobContext context;
  const DataJobMessage message = run_terrain_job_frame(context, [&context](const DataJobContext&) {
    // The page cancels while the operation finishes.
    context.cancel->store(true);
    return std::expected<DataJobMessage, std::string>(ResourceRead{"Data/land.dat", 1});
  });
  EXPECT_EQ(test_support::failure(message), "Loading cancelled. Previous resources retained.");
}

TEST(TerrainJobFrame, TheOperationsSentencePassesUnchangedAndASuccessIsKept) {
  DataJobContext context;
  // An error from the operation becomes the failure message as it stands, with no prefix added.
  EXPECT_EQ(test_support::failure(run_terrain_job_frame(
                context,
                [](const DataJobContext&) -> std::expected<DataJobMessage, std::string> {
                  return std::unexpected(std::string("Mission 3 teams: truncated."));
                })),
            "Mission 3 teams: truncated.");
  const DataJobMessage kept = run_terrain_job_frame(context, [](const DataJobContext&) {
    return std::expected<DataJobMessage, std::string>(ResourceRead{"Data/land.dat", 7});
  });
  ASSERT_TRUE(std::holds_alternative<ResourceRead>(kept));
  EXPECT_EQ(std::get<ResourceRead>(kept).byte_count, 7U);
  // The same check can be called directly: it succeeds while the flag is clear and gives the
  // cancellation sentence once it is set.
  EXPECT_TRUE(check_load_cancelled(context));
  context.cancel->store(true);
  EXPECT_EQ(check_load_cancelled(context).error(), "Loading cancelled. Previous resources retained.");
}

// Unlike the tests above, this one goes through the slot and its worker, so the answer has to be
// waited for.
TEST(TerrainJobFrame, TheSlotsWorkerAnswersOnce) {
  DataJobSlot slot;
  ASSERT_TRUE(start_terrain_data_job(slot, [](const DataJobContext&) {
    return std::expected<DataJobMessage, std::string>(ResourceRead{"Data/land.dat", 3});
  }));
  // The slot stays taken until its answer is polled, so the second start is refused even if the
  // first worker has already finished.
  EXPECT_FALSE(start_terrain_data_job(slot, [](const DataJobContext&) {
    return std::expected<DataJobMessage, std::string>(ResourceRead{"Data/land.dat", 3});
  }));
  const DataJobPoll poll = test_support::wait_for_data_job(slot, "the terrain job's answer");
  ASSERT_TRUE(std::holds_alternative<DataJobMessage>(poll));
  EXPECT_TRUE(std::holds_alternative<ResourceRead>(std::get<DataJobMessage>(poll)));
  // Taking the answer frees the slot, and with it the way for the next job.
  EXPECT_TRUE(slot.empty());
}

TEST(PreviewStillShared, TheCallersHandleIsReleased) {
  auto preview = std::make_shared<const int>(5);
  // A weak pointer does not add to the use count, so it can watch the owners without being one.
  const std::weak_ptr<const int> watch = preview;
  BoxedRecord caller = preview;
  preview.reset();
  const BoxedRecord other = caller;  // another holder keeps it
  // At this point two handles own the value, caller and other. The call must clear the first while
  // it builds the sentence.
  EXPECT_EQ(preview_still_shared_error(caller),
            "The prepared terrain preview is still shared. Previous selection retained.");
  EXPECT_EQ(caller, nullptr);
  // The count falls from 2 to 1, with other as the remaining owner: the caller's handle is
  // released but the value lives on.
  EXPECT_EQ(watch.use_count(), 1);
}

}  // namespace
}  // namespace zk::data_source
