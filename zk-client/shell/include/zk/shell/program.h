// The program's start: reads the command line and does what it asks.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace zk::shell {

// `args` are the arguments after the program name. Help and version go to `out`, refusals to `err`.
// Returns the process exit status, 0 or 1.
[[nodiscard]] int run_program(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

}  // namespace zk::shell
