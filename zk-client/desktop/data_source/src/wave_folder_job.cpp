// The WAV folder inspection: canonical paths compared component by component, so that a folder
// equal to or below a game-data folder is refused however it was typed.
#include "zk/data_source/wave_folder_job.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "zk/assets/asset_store.h"

namespace zk::data_source {
namespace {

// Comparing components rather than characters keeps siblings apart: /games/t2x begins with the
// text /games/t2, yet its last component differs, so it is not inside. Equal paths run through the
// loop without a difference and count as inside.
bool lies_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto outer_part = outer.begin();
  auto inner_part = inner.begin();
  for (; outer_part != outer.end(); ++outer_part, ++inner_part) {
    // The end of the inner path is tested first, since a shorter inner path has no component left
    // to dereference.
    if (inner_part == inner.end() || *inner_part != *outer_part) return false;
  }
  return true;
}

}  // namespace

DataJobMessage inspect_user_wav_folder_job(const std::string& folder,
                                           const std::vector<std::string>& protected_folders,
                                           const DataJobContext& context) {
  if (context.cancelled()) return Failed{std::string(kLoadingCancelled)};
  std::error_code error;
  // Canonical resolves symbolic links and dot components and needs an existing path, so a missing
  // folder ends here with the system's message.
  const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  if (error) return Failed{error.message()};
  for (const std::string& game_folder : protected_folders) {
    std::error_code skipped;
    const std::filesystem::path resolved = std::filesystem::canonical(game_folder, skipped);
    // A protected folder that cannot be resolved is skipped and does not fail the inspection of
    // the user's folder.
    if (skipped) continue;
    if (lies_inside(canonical, resolved)) return Failed{std::string(kWaveFolderInsideGameData)};
  }
  // The index is built from the resolved path, the same one that was compared above and that is
  // returned.
  auto store = assets::build_asset_index(canonical.native(), assets::standard_asset_source_limits());
  if (!store) return Failed{store.error().message()};
  return WaveFolderInspected{canonical.native(),
                             std::make_shared<const assets::AssetStore>(*std::move(store))};
}

}  // namespace zk::data_source
