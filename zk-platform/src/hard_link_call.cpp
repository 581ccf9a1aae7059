// The hard-link call a test may set, kept apart from both system forms so that they share one.
#include "hard_link_call.h"

#include <atomic>

namespace zk::platform {
namespace {

std::atomic<HardLinkCall> g_hard_link_call{nullptr};

}  // namespace

void replace_hard_link_call_for_tests(HardLinkCall call) noexcept {
  g_hard_link_call.store(call);
}

HardLinkCall hard_link_call_for_tests() noexcept {
  return g_hard_link_call.load();
}

}  // namespace zk::platform
