// The cancellation token of a terrain build: the job's shared cancel flag and its message slot. The
// job's owner sets the flag from any thread; the build reads it at fixed points and, when it finds
// it set, writes the cancellation sentence into the slot and stops.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::terrain {

inline constexpr std::string_view kLoadCancelledMessage = "Loading cancelled. Previous resources retained.";

struct TerrainCancelToken {
  // Set by the job's owner; read without locking by the build.
  std::atomic<bool> cancel{false};
  // The data job's own flag, when the build runs as one: set by the page, it stops the build as the
  // token's flag does. The job keeps it alive for the whole build.
  const std::atomic<bool>* job_flag = nullptr;
  // Written only by the build's thread while the job runs.
  std::optional<std::string> message;
  // How often the build has polled, and the poll from which on it behaves as if the flag were set.
  // Both belong to the build's thread; the stop point lets a test cancel at every poll in turn.
  std::uint64_t polls = 0;
  std::uint64_t stop_at_poll = UINT64_MAX;

  void request_cancel() noexcept { cancel.store(true, std::memory_order_relaxed); }
};

// True when the build must stop; the cancellation sentence then replaces the slot's text. A null
// token (the builds without cancellation) never stops.
[[nodiscard]] bool poll_cancellation(TerrainCancelToken* token);

// The same test, giving the cancellation sentence as the error.
[[nodiscard]] std::expected<void, base::TextError> ensure_not_cancelled(TerrainCancelToken* token);

}  // namespace zk::terrain
