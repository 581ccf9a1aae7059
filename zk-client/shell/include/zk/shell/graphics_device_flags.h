// What the desktop knows of the graphics device: the loss the front end's root shows a notice for,
// the reset the running match has yet to be told of, whether the loss was reported on standard
// error, and the largest texture side the display takes as the window last reported it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace zk::shell {

struct GraphicsDeviceFlags {
  // Set by the device-lost handler, which may run on the thread that reports the loss.
  std::atomic<bool> lost{false};
  std::atomic<bool> reset{false};
  std::atomic<bool> loss_reported{false};
  std::optional<std::uint64_t> texture_limit;
};

}  // namespace zk::shell
