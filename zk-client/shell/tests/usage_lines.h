// The usage text as the program's documentation gives it, line by line, kept apart from the
// implementation so that the tests compare the printed text with these lines and not with itself.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zk::shell {

inline constexpr std::array<std::string_view, 9> kDocumentedUsageLines = {
    "Usage: zk-client [--asset-root <directory>]",
    "Runs Pelmora, a modern Tumbets 2 client with your original game data: offline",
    "matches, computer opponents, missions, editors and multiplayer. Without",
    "--asset-root, choose the data folder in Settings.",
    "",
    "Options:",
    "  --asset-root <directory>  Use this Tumbets 2 game-data folder",
    "  -V, --version             Print version information and exit",
    "  -h, --help                Print this help message and exit",
};

// The lines, each followed by a line break.
[[nodiscard]] inline std::string documented_usage_text() {
  std::string text;
  for (const std::string_view line : kDocumentedUsageLines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace zk::shell
