// The one wait of the tests for background work: a step (a frame, a poll of a job's channel) runs
// until the work's own completion shows, woken when a detached worker ends instead of after a number
// of frames or a fixed time, and bounded by the wall clock so that a job that never answers fails
// with a sentence naming it. Its users link GoogleTest themselves.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string_view>

namespace zk::platform::testing {

// How long a test waits for one background job by default; far longer than any job of a test
// takes on a loaded machine, so that only a job that never answers reaches it.
inline constexpr std::chrono::seconds kJobWaitBound{60};

// Runs `step` (when given) until `done` holds. Before each step it waits for the running detached
// workers to end, since what they answer is what `done` reads or the next step polls; work on a
// thread the platform does not count is polled a millisecond apart. One wait for the workers lasts
// at most `slice`, so that a worker of another kind that runs on (an advertiser, a gated job) holds
// the check back no longer than that; a caller whose workers all end with the work passes `bound`.
// Once `bound` has passed it fails with "Waited <n> s in vain for <what>."; `what` names the awaited
// work ("the team file's load").
inline constexpr std::chrono::milliseconds kWorkerWaitSlice{50};
[[nodiscard]] ::testing::AssertionResult run_until(const std::function<bool()>& done,
                                                   const std::function<void()>& step, std::string_view what,
                                                   std::chrono::milliseconds bound = kJobWaitBound,
                                                   std::chrono::milliseconds slice = kWorkerWaitSlice);

}  // namespace zk::platform::testing
