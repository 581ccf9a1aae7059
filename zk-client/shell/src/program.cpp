// Start-up. Before the window opens, a run with --asset-root indexes that folder with the standard
// limits and reports what it holds; a run without one goes straight to the window, whose startup
// search looks for the folder.
#include "zk/shell/program.h"

#include <fmt/format.h>

#include "zk/assets/asset_store.h"
#include "zk/shell/command_line.h"

namespace zk::shell {
namespace {

int inspect_asset_root(const std::string& root, std::FILE* out, std::FILE* err) {
  const auto store = assets::build_asset_index(root, assets::standard_asset_source_limits());
  if (!store) {
    fmt::print(err, "{}\n", store.error().message());
    return 1;
  }
  std::size_t folders = 0;
  for (const auto& [key, entry] : store->index) folders += entry.stamp.directory ? 1 : 0;
  fmt::print(out, "Indexed {} files and {} folders.\n", store->index.size() - folders, folders);
  return 0;
}

}  // namespace

int run_program(std::span<const std::string_view> args, std::FILE* out, std::FILE* err) {
  const CommandLine line = parse_command_line(args);
  switch (line.action) {
    case CommandLine::Action::Help:
      fmt::print(out, "{}", usage_text());
      return 0;
    case CommandLine::Action::Version:
      fmt::print(out, "{}\n", kVersionLine);
      return 0;
    case CommandLine::Action::Error:
      fmt::print(err, "{}\n", line.message);
      return 1;
    case CommandLine::Action::Run:
      break;
  }
  if (line.asset_root) return inspect_asset_root(*line.asset_root, out, err);
  return 0;
}

}  // namespace zk::shell
