// The program's command line: `--asset-root <directory>`, `-h`/`--help`, `-V`/`--version`.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk::shell {

inline constexpr std::string_view kVersionLine = "Pelmora 0.2.3";
inline constexpr std::size_t kMaxAssetRootChars = 4096;

// What the arguments ask for. `message` is set for Error only; `asset_root` for Run only.
struct CommandLine {
  enum class Action : std::uint8_t { Run, Help, Version, Error };
  Action action = Action::Run;
  std::optional<std::string> asset_root;
  std::string_view message;
};

// The nine lines printed by --help, each followed by a line break.
[[nodiscard]] std::string usage_text();

// Reads the arguments after the program name, left to right; the first help, version or error ends
// the parse and later arguments are never looked at.
[[nodiscard]] CommandLine parse_command_line(std::span<const std::string_view> args);

}  // namespace zk::shell
