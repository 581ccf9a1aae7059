// The fault link's thread: every datagram passes a reorder window, then waits out its delay in a
// queue ordered by release time, unless the seeded draws or a blackout drop it.
#include "zk/net_testkit/udp_fault_link.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <vector>

namespace zk::net_testkit {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Pending {
  Clock::time_point release;
  std::uint64_t order = 0;
  platform::UdpSocket* from = nullptr;
  platform::SocketAddress to;
  std::vector<std::uint8_t> bytes;
  bool operator>(const Pending& other) const {
    return release != other.release ? release > other.release : order > other.order;
  }
};

}  // namespace

struct UdpFaultLink::Service {
  UdpFaultSettings settings;
  platform::SocketAddress target;
  platform::UdpSocket front;
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::unique_ptr<platform::UdpSocket>>
      upstream;  // per client
  std::map<platform::UdpSocket*, platform::SocketAddress> client_of;
  std::mt19937_64 random;
  std::vector<Pending> window_in;   // clients to the target
  std::vector<Pending> window_out;  // the target to clients
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> delayed;
  std::uint64_t next_order = 0;
  std::mutex blackout_lock;
  Clock::time_point blackout_until{};
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> forwarded{0};
  std::atomic<std::size_t> dropped{0};

  // The longest a quiet link sleeps before it looks at its stop flag again.
  static constexpr std::chrono::milliseconds kLongestQuiet{5};

  // Sleeps until a datagram arrives on any of the link's sockets or the next delayed one is due,
  // at most `kLongestQuiet`; a quiet link then costs no turns of the loop.
  void wait_for_work() {
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestQuiet);
    if (!delayed.empty()) {
      const auto due = delayed.top().release - Clock::now();
      // Rounded up, so that the delayed datagram is due when the wait ends.
      wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(due), 0ms, wait);
    }
    if (wait == 0ms) return;
    std::vector<platform::NativeSocket> sockets;
    sockets.reserve(upstream.size() + 1);
    sockets.push_back(front.native());
    for (const auto& [address, socket] : upstream) sockets.push_back(socket->native());
    // A failed wait only makes the loop look again sooner.
    (void)platform::wait_until_readable(sockets, wait);
  }

  double draw() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

  bool in_blackout() {
    const std::lock_guard guard(blackout_lock);
    return Clock::now() < blackout_until;
  }

  void schedule(Pending pending) {
    auto delay = std::chrono::duration_cast<Clock::duration>(settings.delay);
    if (settings.jitter.count() > 0) {
      const double offset = (draw() * 2.0 - 1.0) * static_cast<double>(settings.jitter.count());
      delay += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(offset));
    }
    if (delay < Clock::duration::zero()) delay = Clock::duration::zero();
    pending.release = Clock::now() + delay;
    pending.order = next_order++;
    delayed.push(std::move(pending));
  }

  void admit(std::vector<Pending>& window, Pending pending) {
    if (in_blackout() || draw() < settings.loss) {
      ++dropped;
      return;
    }
    const bool twice = draw() < settings.duplication;
    for (int copy = 0; copy < (twice ? 2 : 1); ++copy) {
      window.push_back(pending);
      // A full window lets a random one of its datagrams go on, so a datagram is overtaken by at most
      // the window's depth of later ones.
      if (window.size() > settings.reorder_depth) {
        const std::size_t pick =
            static_cast<std::size_t>(draw() * static_cast<double>(window.size())) % window.size();
        schedule(std::move(window[pick]));
        window.erase(window.begin() + static_cast<std::ptrdiff_t>(pick));
      }
    }
  }

  platform::UdpSocket* upstream_for(const platform::SocketAddress& client) {
    std::uint32_t ip = 0;
    for (int i = 0; i < 4; ++i) ip = (ip << 8) | client.ip.bytes[static_cast<std::size_t>(i)];
    auto& slot = upstream[{ip, client.port}];
    if (!slot) {
      auto socket = platform::UdpSocket::bind(platform::SocketAddress{platform::IpAddress::loopback_v4(), 0});
      if (!socket || !socket->set_non_blocking(true)) return nullptr;
      slot = std::make_unique<platform::UdpSocket>(std::move(*socket));
      client_of[slot.get()] = client;
    }
    return slot.get();
  }

  bool serve_once() {
    bool busy = false;
    std::array<std::uint8_t, 2048> buffer{};
    for (int i = 0; i < 64; ++i) {
      const auto got = front.receive_from(buffer);
      if (!got) break;
      busy = true;
      platform::UdpSocket* up = upstream_for(got->from);
      if (up == nullptr) continue;
      admit(
          window_in,
          Pending{
              {}, 0, up, target, {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size)}});
    }
    for (auto& [up, client] : client_of) {
      for (int i = 0; i < 64; ++i) {
        const auto got = up->receive_from(buffer);
        if (!got) break;
        busy = true;
        admit(window_out, Pending{{},
                                  0,
                                  &front,
                                  client,
                                  {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size)}});
      }
    }
    // A quiet link lets its reorder windows drain, so nothing waits for traffic that never comes.
    if (!busy) {
      for (auto* window : {&window_in, &window_out}) {
        for (Pending& pending : *window) schedule(std::move(pending));
        window->clear();
      }
    }
    const auto now = Clock::now();
    while (!delayed.empty() && delayed.top().release <= now) {
      const Pending& next = delayed.top();
      if (!in_blackout()) {
        (void)next.from->send_to(next.to, next.bytes);
        ++forwarded;
      } else {
        ++dropped;
      }
      delayed.pop();
      busy = true;
    }
    return busy;
  }
};

std::expected<std::unique_ptr<UdpFaultLink>, std::string> UdpFaultLink::start(
    const platform::SocketAddress& target, const UdpFaultSettings& settings) {
  if (target.ip.is_v6() || target.ip.bytes[0] != 127)
    return std::unexpected("the fault link forwards to loopback only");
  auto service = std::make_unique<Service>();
  service->settings = settings;
  service->target = target;
  service->random.seed(settings.seed);
  auto front = platform::UdpSocket::bind(platform::SocketAddress{platform::IpAddress::loopback_v4(), 0});
  if (!front) return std::unexpected("cannot bind the link: " + front.error().text);
  if (auto done = front->set_non_blocking(true); !done) return std::unexpected(done.error().text);
  service->front = std::move(*front);
  return std::unique_ptr<UdpFaultLink>(new UdpFaultLink(std::move(service)));
}

UdpFaultLink::UdpFaultLink(std::unique_ptr<Service> service) : service_(std::move(service)) {
  thread_ = std::thread([service = service_.get()] {
    while (!service->stopping.load()) {
      if (!service->serve_once()) service->wait_for_work();
    }
  });
}

UdpFaultLink::~UdpFaultLink() {
  service_->stopping = true;
  if (thread_.joinable()) thread_.join();
}

platform::SocketAddress UdpFaultLink::address() const noexcept {
  return platform::SocketAddress{platform::IpAddress::loopback_v4(), service_->front.local_address()->port};
}

void UdpFaultLink::blackout(std::chrono::milliseconds duration) {
  const std::lock_guard guard(service_->blackout_lock);
  service_->blackout_until = Clock::now() + duration;
}

bool UdpFaultLink::blacked_out() const {
  return service_->in_blackout();
}

std::size_t UdpFaultLink::forwarded() const noexcept {
  return service_->forwarded.load();
}
std::size_t UdpFaultLink::dropped() const noexcept {
  return service_->dropped.load();
}

}  // namespace zk::net_testkit
