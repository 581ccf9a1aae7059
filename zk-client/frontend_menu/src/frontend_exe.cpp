// The front-end executable's presence in the asset index.
#include "zk/frontend_menu/frontend_exe.h"

#include <algorithm>
#include <string_view>

#include "zk/base/ascii.h"

namespace zk::frontend_menu {
namespace {

// Tells whether the asset index holds a non-directory entry whose path equals this name, ignoring
// ASCII case. The comparison takes the entire path, so a longer path ending in this name does not
// match.
constexpr std::string_view kFrontendExe = "frontend.exe";

}  // namespace

bool index_has_frontend_exe(const assets::AssetStore& store) noexcept {
  return std::ranges::any_of(store.index, [](const auto& item) {
    const assets::AssetIndexEntry& entry = item.second;
    return !entry.stamp.directory && base::ascii_equal_ignoring_case(entry.path, kFrontendExe);
  });
}

}  // namespace zk::frontend_menu
