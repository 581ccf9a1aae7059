// The transport's duration conversion and the owner's bounded event queues.
#include "zk/net/transport.h"

#include <iterator>

namespace zk::net {

// Rounds down to whole milliseconds and clamps to the 32-bit range: 1'999'999 ns gives 1, negative
// durations give 0.
std::uint32_t transport_millis(std::chrono::nanoseconds duration) noexcept {
  if (duration.count() <= 0) return 0;
  const std::uint64_t nanos = static_cast<std::uint64_t>(duration.count());
  const std::uint64_t seconds = nanos / 1'000'000'000;
  const std::uint64_t below = nanos % 1'000'000'000;
  constexpr std::uint64_t kMax = 4'294'967'295;
  // Stops before the multiplication; 4'294'968 seconds already exceed the range.
  if (seconds > kMax / 1000) return static_cast<std::uint32_t>(kMax);
  const std::uint64_t millis = seconds * 1000 + below / 1'000'000;
  return static_cast<std::uint32_t>(millis > kMax ? kMax : millis);
}

// A full queue loses its oldest events, so the newest one gets in.
void push_bounded_event(TransportEventQueue& queue, TransportEvent event) {
  while (queue.size() >= kTransportQueueLimit) queue.pop_front();
  queue.push_back(std::move(event));
}

void drain_transport_events(TransportEventQueue& queue, std::vector<TransportEvent>& out) {
  out.insert(out.end(), std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
  // The elements were moved from, so they must not stay queued.
  queue.clear();
}

}  // namespace zk::net
