// The front-end executable's presence in the asset index.
#include "zk/frontend_menu/frontend_exe.h"

#include <algorithm>
#include <string_view>

namespace zk::frontend_menu {
namespace {

constexpr std::string_view kFrontendExe = "frontend.exe";

char fold(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool index_has_frontend_exe(const assets::AssetStore& store) noexcept {
  return std::ranges::any_of(store.index, [](const auto& item) {
    const assets::AssetIndexEntry& entry = item.second;
    return !entry.stamp.directory && entry.path.size() == kFrontendExe.size() &&
           std::ranges::equal(entry.path, kFrontendExe, [](char a, char b) { return fold(a) == b; });
  });
}

}  // namespace zk::frontend_menu
