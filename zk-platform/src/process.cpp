// The Windows command line, built the same on every system so that its rules are checked everywhere.
#include "zk/platform/process.h"

namespace zk::platform {
namespace {

void append_argument(std::string& line, std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal except before a quotation mark, where each is doubled and the mark
    // itself escaped.
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // Backslashes before the closing mark are doubled so that they do not escape it.
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (running()) (void)kill_and_wait();
    native_ = other.native_;
    other.native_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (running()) (void)kill_and_wait();
}

std::string windows_command_line(std::string_view program, std::span<const std::string> arguments) {
  // The program's own part ends at the next quotation mark, with no escapes; a path cannot hold one.
  std::string line = "\"" + std::string(program) + "\"";
  for (const std::string& argument : arguments) {
    line += ' ';
    append_argument(line, argument);
  }
  return line;
}

}  // namespace zk::platform
