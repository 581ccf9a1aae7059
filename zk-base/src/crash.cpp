// The process-wide crash path. The handler pointer is the only global: it is set once at start-up.
#include "zk/base/crash.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace zk::base {
namespace {
std::atomic<CrashHandler> g_handler{nullptr};
}

void set_crash_handler(CrashHandler handler) noexcept {
  g_handler.store(handler);
}

void crash(std::string_view message, std::source_location where) noexcept {
  std::string text;
  try {
    text = fmt::format("{} (at {}:{})", message, where.file_name(), where.line());
  } catch (...) {
    text.assign(message);
  }
  if (CrashHandler handler = g_handler.load()) handler(message, where);
  std::fprintf(stderr, "pelmora: internal error: %s\n", text.c_str());
  std::abort();
}

}  // namespace zk::base
