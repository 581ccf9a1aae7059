// The team file and terrain preparation jobs.
#include "zk/terrain_jobs/terrain_jobs.h"

#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/data_source/load_cancelled.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/formats/team_record.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_pipeline.h"

namespace zk::terrain_jobs {

std::expected<data_source::DataJobMessage, std::string> load_original_team_file_job(
    const assets::AssetStore& store, std::string_view path, const data_source::DataJobContext& context) {
  // The body looks at the flag only here, before the store is touched. A cancel that arrives
  // during the read is left to the frame's last look.
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return std::unexpected(std::move(cancelled).error());
  // The index gives the length, so a file larger than any pool is refused before it is read.
  const auto entry = assets::lookup_asset_entry(store, path);
  if (!entry) return std::unexpected(entry.error().message());
  // The limit itself is allowed: a full pool of 100 × 412 = 41,200 bytes passes and 41,201 is
  // refused. The sentence names the path as the index holds it, not as the caller wrote it.
  if (entry->get().length > kTeamFileByteLimit)
    return std::unexpected(
        assets::AssetError::file_too_large(entry->get().path, entry->get().length, kTeamFileByteLimit)
            .message());
  auto file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(file.error().message());
  // An empty or oddly sized file gets past the length test above, so whether its bytes form a pool
  // is decided here.
  auto pool = formats::retain_team_pool(base::Bytes(file->bytes));
  if (!pool) return std::unexpected(pool.error().message());
  const base::Bytes records = pool->bytes();
  // The records are copied into a vector of their own because the pool is a local and ends with
  // this function. The byte count is the file's length, taken separately from the size of the
  // retained bytes.
  return data_source::TeamPoolLoaded{.bytes = std::vector<std::uint8_t>(records.begin(), records.end()),
                                     .name = std::move(file->path),
                                     .byte_count = file->length};
}

std::expected<data_source::DataJobMessage, std::string> prepare_terrain_job(
    const assets::AssetStore& store, terrain::TerrainBuildRequest request,
    const data_source::DataJobContext& context) {
  terrain::TerrainCancelToken token;
  // The flag stays alive through the context for as long as the build runs.
  token.job_flag = context.cancel.get();
  // A build stopped by the flag comes back as an error like any other failure, so no partial
  // landscape reaches the message.
  auto built = terrain::build_terrain(store, std::move(request), token);
  if (!built) return std::unexpected(built.error().message());
  return data_source::TerrainPrepared{
      .preparation = std::make_shared<const terrain::TerrainBuildResult>(std::move(*built))};
}

std::expected<void, std::string> start_team_file_load(data_source::DataJobSlot& slot,
                                                      std::shared_ptr<const assets::AssetStore> store,
                                                      std::string path) {
  ZK_CHECK(store != nullptr, "a team file is read only from an open data folder");
  // The path is moved into the closure as a string, so the view the job body receives stays valid
  // while it runs.
  return data_source::start_terrain_data_job(
      slot, [store = std::move(store), path = std::move(path)](const data_source::DataJobContext& context) {
        return load_original_team_file_job(*store, path, context);
      });
}

std::expected<void, std::string> start_terrain_preparation(data_source::DataJobSlot& slot,
                                                           std::shared_ptr<const assets::AssetStore> store,
                                                           terrain::TerrainBuildRequest request) {
  ZK_CHECK(store != nullptr, "a landscape is prepared only from an open data folder");
  return data_source::start_terrain_data_job(slot, [store = std::move(store), request = std::move(request)](
                                                       const data_source::DataJobContext& context) {
    // The lambda is not mutable, so its request is const here and is copied into the by-value
    // parameter. The build then consumes that copy and leaves the closure's own request intact.
    return prepare_terrain_job(*store, request, context);
  });
}

}  // namespace zk::terrain_jobs
