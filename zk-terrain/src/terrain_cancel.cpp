// Polling the cancellation token of a terrain build.
#include "zk/terrain/terrain_cancel.h"

namespace zk::terrain {

// A null token means the build cannot be cancelled. Otherwise a stop point, the job's flag or the
// token's own flag is enough.
bool poll_cancellation(TerrainCancelToken* token) {
  if (token == nullptr) return false;
  // The count rises on every poll with a token. With stop_at_poll at 2, two polls pass and the
  // third stops.
  const bool stop_point = token->polls++ >= token->stop_at_poll;
  const bool job_cancelled = token->job_flag != nullptr && token->job_flag->load(std::memory_order_relaxed);
  if (!stop_point && !job_cancelled && !token->cancel.load(std::memory_order_relaxed)) return false;
  token->message = std::string(kLoadCancelledMessage);
  return true;
}

std::expected<void, base::TextError> ensure_not_cancelled(TerrainCancelToken* token) {
  if (poll_cancellation(token)) return std::unexpected(base::TextError(kLoadCancelledMessage));
  return {};
}

}  // namespace zk::terrain
