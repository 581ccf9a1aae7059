// The repaint deadline shared with the window's event loop.
#include "zk/runtime/repaint_deadline.h"

#include <utility>

namespace zk::runtime {

void RepaintDeadline::lower(Duration at) {
  const std::scoped_lock lock(mutex_);
  if (!deadline_ || at < *deadline_) deadline_ = at;
}

std::optional<Duration> RepaintDeadline::peek() const {
  const std::scoped_lock lock(mutex_);
  return deadline_;
}

std::optional<Duration> RepaintDeadline::take() {
  const std::scoped_lock lock(mutex_);
  return std::exchange(deadline_, std::nullopt);
}

}  // namespace zk::runtime
