// The crash path: broken internal invariants end the program here, never as error values.
#pragma once

#include <source_location>
#include <string_view>

namespace zk::base {

// Receives the crash message and the place of the failed check before the process aborts; the shell
// installs one that writes the crash log and shows the message box. Returning lets the process abort.
using CrashHandler = void (*)(std::string_view message, const std::source_location& where);

// Installs `handler` for every later crash; nullptr restores the default (standard error only).
void set_crash_handler(CrashHandler handler) noexcept;

[[noreturn]] void crash(std::string_view message,
                        std::source_location where = std::source_location::current()) noexcept;

}  // namespace zk::base

// Checks an invariant that no input can break; a failure is a bug and goes to the crash path.
#define ZK_CHECK(condition, message) \
  do {                               \
    if (!(condition)) [[unlikely]]   \
      ::zk::base::crash(message);    \
  } while (false)
