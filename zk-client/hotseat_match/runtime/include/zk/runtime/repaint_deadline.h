// The repaint deadline: the one value the frame shares with the window's event loop, which sleeps
// until it. Frames only lower it (the earlier of two deadlines wins); the event loop takes it when it
// repaints. Instants are readings of the runtime's monotonic clock; zero means at once.
#pragma once

#include <mutex>
#include <optional>

#include "zk/runtime/duration.h"

namespace zk::runtime {

class RepaintDeadline {
 public:
  // Keeps the earlier of the present deadline and `at`.
  void lower(Duration at);
  [[nodiscard]] std::optional<Duration> peek() const;
  // The deadline, which is cleared.
  [[nodiscard]] std::optional<Duration> take();

 private:
  mutable std::mutex mutex_;
  std::optional<Duration> deadline_;
};

}  // namespace zk::runtime
