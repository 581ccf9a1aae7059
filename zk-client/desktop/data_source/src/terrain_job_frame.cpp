// The terrain jobs' frame over the slot's worker.
#include "zk/data_source/terrain_job_frame.h"

#include <utility>

namespace zk::data_source {
namespace {

DataJobMessage cancelled() {
  return Failed{std::string(kLoadingCancelled)};
}

}  // namespace

DataJobMessage run_terrain_job_frame(const DataJobContext& context, const TerrainOperation& operation) {
  if (context.cancelled()) return cancelled();
  std::expected<DataJobMessage, std::string> result = operation(context);
  if (!result) return Failed{std::move(result.error())};
  if (context.cancelled()) return cancelled();
  return std::move(*result);
}

std::expected<void, std::string> start_terrain_data_job(DataJobSlot& slot, TerrainOperation operation) {
  // The slot's worker drops the message for the cancellation text when the flag is set at the send.
  return data_inspection_job_start(slot, [operation = std::move(operation)](const DataJobContext& context) {
    return run_terrain_job_frame(context, operation);
  });
}

}  // namespace zk::data_source
