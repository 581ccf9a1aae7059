// Command-line parsing. Arguments are compared byte for byte; the folder after --asset-root is taken
// verbatim, even when it looks like an option.
#include "zk/shell/command_line.h"

#include <algorithm>

#include "zk/base/utf8.h"

namespace zk::shell {
namespace {

constexpr std::string_view kUnknownOption = "Unknown or repeated option. Use --help for usage.";
constexpr std::string_view kNeedsUnicode = "--asset-root requires a Unicode folder path.";
constexpr std::string_view kBadLength = "The folder path must contain 1 through 4096 characters.";

// Counts Unicode characters; nothing when the bytes are not valid UTF-8 (on POSIX the arguments are
// bytes, and invalid UTF-8 stands where other systems would find an unpaired surrogate).
std::optional<std::size_t> unicode_length(std::string_view text) {
  if (!zk::base::is_utf8(text)) return std::nullopt;
  // Every character of valid UTF-8 has exactly one byte that is not a continuation byte (10xxxxxx).
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

CommandLine error(std::string_view message) {
  return {.action = CommandLine::Action::Error, .asset_root = std::nullopt, .message = message};
}

}  // namespace

std::string usage_text() {
  return "Usage: zk-client [--asset-root <directory>]\n"
         "Runs Pelmora, a modern Tumbets 2 client with your original game data: offline\n"
         "matches, computer opponents, missions, editors and multiplayer. Without\n"
         "--asset-root, choose the data folder in Settings.\n"
         "\n"
         "Options:\n"
         "  --asset-root <directory>  Use this Tumbets 2 game-data folder\n"
         "  -V, --version             Print version information and exit\n"
         "  -h, --help                Print this help message and exit\n";
}

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") return {.action = CommandLine::Action::Help};
    if (arg == "-V" || arg == "--version") return {.action = CommandLine::Action::Version};
    if (arg != "--asset-root" || result.asset_root) return error(kUnknownOption);
    if (i + 1 == args.size()) return error(kNeedsUnicode);
    const std::string_view value = args[++i];
    const auto length = unicode_length(value);
    if (!length) return error(kNeedsUnicode);
    if (*length < 1 || *length > kMaxAssetRootChars) return error(kBadLength);
    result.asset_root = std::string(value);
  }
  return result;
}

}  // namespace zk::shell
