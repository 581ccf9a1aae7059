// The tests' bounded waits for the data job slot.
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include <utility>
#include <variant>

namespace zk::data_source::test_support {

DataJobPoll wait_for_data_job(DataJobSlot& slot, std::string_view what, std::chrono::milliseconds bound) {
  // Idle is the starting value, so it is also what the caller gets if the bound passes.
  DataJobPoll poll = PollIdle{};
  const auto answered = [&] {
    // The poll is kept outside the lambda because taking an answer empties the slot; a second poll
    // could not fetch it again.
    poll = poll_data_job(slot);
    return !std::holds_alternative<PollIdle>(poll);
  };
  // EXPECT rather than ASSERT, since a function that returns a value cannot use the fatal form.
  EXPECT_TRUE(platform::testing::run_until(answered, {}, what, bound));
  return poll;
}

::testing::AssertionResult drain_data_job(DataJobSlot& slot, std::string_view what,
                                          std::chrono::milliseconds bound) {
  return platform::testing::run_until([&] { return slot.empty(); },
                                      [&] { static_cast<void>(poll_data_job(slot)); }, what, bound);
}

}  // namespace zk::data_source::test_support
