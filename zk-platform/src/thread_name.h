// The system's name of the calling thread, as debuggers and crash reports show it, and what the
// system says of the calling thread's name and stack (for the tests of the thread helper).
#pragma once

#include <cstddef>
#include <string>

namespace zk::platform {

// `name` is already cut to the system's length (system_thread_name). A system that cannot name the
// thread leaves it unnamed.
void name_this_thread(const std::string& name) noexcept;

// The calling thread's name as the system holds it (empty when it has none or cannot tell) and the
// size of the stack the system reserved for it (0 when it cannot tell).
[[nodiscard]] std::string this_thread_name();
[[nodiscard]] std::size_t this_thread_stack_bytes() noexcept;

}  // namespace zk::platform
