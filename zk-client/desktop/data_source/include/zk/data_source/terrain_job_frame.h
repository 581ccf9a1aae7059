// The common frame of the terrain jobs on the data-job slot. A terrain operation reads the game data
// or builds a landscape and answers with its result or a sentence; the frame checks the job's flag
// before the operation and after it, so that a job cancelled at any point sends only "Loading
// cancelled. Previous resources retained." and no part of its result.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"

namespace zk::data_source {

// The operation checks the flag at its own check points and fails with `kLoadingCancelled` there.
using TerrainOperation = std::function<std::expected<DataJobMessage, std::string>(const DataJobContext&)>;

// One run of the frame: the flag before the operation (nothing is read when it is already set), the
// operation, and the flag after a success, which drops the success.
[[nodiscard]] DataJobMessage run_terrain_job_frame(const DataJobContext& context,
                                                   const TerrainOperation& operation);

// The operation in the frame on the slot's worker. The worker looks at the flag once more just
// before the send. Refused as every start is while the slot is busy.
[[nodiscard]] std::expected<void, std::string> start_terrain_data_job(DataJobSlot& slot,
                                                                      TerrainOperation operation);

}  // namespace zk::data_source
