// Terrain adoption makes a landscape the user chose playable: its bytes and the game data give the
// match resources of its terrain and sprites. The landscape path is the name the landscape is known
// under (the setup's user terrain is "UserTerrain/Selected.lnd"); it is never read from the game
// data, whose files are read through a reader that checks the job's flag around every read.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/terrain/selected_terrain.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain_adoption {

inline constexpr std::uint64_t kAdoptionLandscapeLimit = 16'777'216;
inline constexpr std::string_view kAdoptionTooLarge = "Terrain adoption exceeds the bounded landscape limit.";

struct AdoptionRequest {
  std::string landscape_path;
  // The sprite archive the setup uses, relative to the game data.
  std::string archive_path;
  std::shared_ptr<const std::vector<std::uint8_t>> landscape;
  std::uint64_t request_id = 0;
};

// The request as it came in, with the match resources prepared from it.
struct AdoptedTerrain {
  AdoptionRequest request;
  std::shared_ptr<const resources::MatchResources> resources;
};

// Nothing, or an interrupted I/O error on `path` carrying "Loading cancelled. Previous resources
// retained." when the job's flag is set.
[[nodiscard]] std::expected<void, assets::AssetError> check_adoption_cancelled(
    const data_source::DataJobContext& context, std::string_view path);

// Reads whole game-data files by path, checking the job's flag before and after each read.
class CancellableAssetReader final : public preparation_reads::AssetFileReader {
 public:
  CancellableAssetReader(std::shared_ptr<const assets::AssetStore> store,
                         data_source::DataJobContext context);
  [[nodiscard]] std::expected<assets::AssetFile, assets::AssetError> read_file(
      std::string_view path) override;
  [[nodiscard]] std::optional<assets::FileStamp> file_stamp(std::string_view path) override;

 private:
  std::shared_ptr<const assets::AssetStore> store_;
  data_source::DataJobContext context_;
  bool reading_ = false;
};

// The reader an adoption hands to the match resource preparation: the folder's files, read one at a
// time under the job's cancellation flag.
[[nodiscard]] std::shared_ptr<preparation_reads::AssetFileReader> cancellable_asset_reader(
    std::shared_ptr<const assets::AssetStore> store, const data_source::DataJobContext& context);

// Prepares the match resources of a landscape: the reader for the game data, the two paths and the
// landscape's bytes standing for the contents of the landscape path.
using MatchResourcePreparation = std::function<std::expected<resources::MatchResources, std::string>(
    std::shared_ptr<preparation_reads::AssetFileReader>, const resources::MatchResourceRequest&,
    base::Bytes)>;

// The program's preparation over `store`: the match resources as a match loads them.
[[nodiscard]] MatchResourcePreparation match_resource_preparation(
    std::shared_ptr<const assets::AssetStore> store);

// The adoption's operation: `TerrainAdopted` with a boxed `AdoptedTerrain`, or its sentence. The
// size is checked before the paths, both paths before anything is read.
[[nodiscard]] std::expected<data_source::DataJobMessage, std::string> adopt_terrain_job(
    std::shared_ptr<const assets::AssetStore> store, AdoptionRequest request,
    const data_source::DataJobContext& context, const MatchResourcePreparation& prepare);

// The adoption on the slot in the terrain jobs' frame.
[[nodiscard]] std::expected<void, std::string> start_terrain_adoption(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store, AdoptionRequest request);

}  // namespace zk::terrain_adoption
