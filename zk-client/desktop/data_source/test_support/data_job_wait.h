// The tests' waits for the desktop's data job slot: a job's one answer taken from its channel, or
// the slot emptied by the per-frame step that polls it, each woken by the worker's end and bounded
// by the wall clock with a sentence naming the job, never a number of polls or frames.
#pragma once

#include <chrono>
#include <string_view>

#include "worker_wait.h"
#include "zk/data_source/data_job.h"

namespace zk::data_source::test_support {

// Polls the slot until its job answers (a poll that is not idle) and returns that poll. Once
// `bound` has passed it adds the failure "Waited <n> s in vain for <what>." and returns idle.
[[nodiscard]] DataJobPoll wait_for_data_job(
    DataJobSlot& slot, std::string_view what,
    std::chrono::milliseconds bound = platform::testing::kJobWaitBound);

// Polls the slot, dropping what its job answers, until the slot is empty: for a test that only
// needs the job gone (a cancelled one, one whose answer it does not read). Fails with the same
// sentence once `bound` has passed.
[[nodiscard]] ::testing::AssertionResult drain_data_job(
    DataJobSlot& slot, std::string_view what,
    std::chrono::milliseconds bound = platform::testing::kJobWaitBound);

}  // namespace zk::data_source::test_support
