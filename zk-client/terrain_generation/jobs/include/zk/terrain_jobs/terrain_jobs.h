// Terrain data job bodies that need no page of their own: the earlier game's team file read whole
// and retained as a team pool, and a landscape prepared through the cancellable terrain build
// pipeline. Each runs in the terrain jobs' frame on the data-job slot and answers once.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/terrain/generated_terrain.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain_jobs {

// The team file the setup reads when the user names none: the earlier game keeps its teams there.
inline constexpr std::string_view kGameDataTeamFile = "Teams/ZKTEAM.st1";
// A team pool holds at most 100 records of 412 bytes.
inline constexpr std::uint64_t kTeamFileByteLimit = 41'200;

// The team file at `path` of the store: `TeamPoolLoaded` with the retained pool, the indexed path
// and length; or the asset error's sentence, a file above the pool's size is refused before it is
// read, or the pool's refusal.
[[nodiscard]] std::expected<data_source::DataJobMessage, std::string> load_original_team_file_job(
    const assets::AssetStore& store, std::string_view path, const data_source::DataJobContext& context);

// The landscape of `request` built on the store: `TerrainPrepared` carrying the boxed
// `terrain::TerrainBuildResult`, or the pipeline's sentence. The job's flag stops the build at the
// pipeline's own check points.
[[nodiscard]] std::expected<data_source::DataJobMessage, std::string> prepare_terrain_job(
    const assets::AssetStore& store, terrain::TerrainBuildRequest request,
    const data_source::DataJobContext& context);

// The two jobs on the slot; the slot's refusal when it is busy.
[[nodiscard]] std::expected<void, std::string> start_team_file_load(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store, std::string path);
[[nodiscard]] std::expected<void, std::string> start_terrain_preparation(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store,
    terrain::TerrainBuildRequest request);

}  // namespace zk::terrain_jobs
