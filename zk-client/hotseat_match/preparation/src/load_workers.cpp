// The asset load job and the replay preparation's searches over the recorded inputs.
#include "zk/preparation/load_workers.h"

#include <algorithm>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"

namespace zk::preparation {

AssetLoadResult run_asset_load_job(const assets::AssetStore& store, std::string_view path,
                                   const std::atomic<bool>& cancel) {
  if (cancel.load(std::memory_order_relaxed)) return std::unexpected(std::string(kLoadCancelledText));
  auto file = assets::read_asset_file(store, path);
  if (cancel.load(std::memory_order_relaxed)) return std::unexpected(std::string(kLoadCancelledText));
  if (!file) return std::unexpected(assets::display_asset_error(file.error()));
  return std::move(*file);
}

std::optional<ReplaySegmentMatch> find_replay_segment(std::uint64_t tick,
                                                      std::span<const ReplaySegment> segments,
                                                      const std::optional<ReplayCheckpoint>& checkpoint) {
  if (!checkpoint) return std::nullopt;
  for (const ReplaySegment& segment : segments) {
    // start + length may not fit: compare the distance from the start instead.
    if (checkpoint->tick >= segment.start && checkpoint->tick - segment.start < segment.length)
      return ReplaySegmentMatch{segment.label, tick, checkpoint->tick, checkpoint->word};
  }
  return std::nullopt;
}

std::expected<void, std::string> check_accepted_prefix(std::span<const RecordedInput> accepted,
                                                       std::span<const RecordedInput> recorded) {
  // Only the entries both lists hold are compared: an entry past the end of either list does not
  // exist, and a running match may have accepted every recorded input.
  const std::size_t compared = std::min(accepted.size(), recorded.size());
  for (std::size_t i = 0; i < compared; ++i) {
    if (accepted[i] != recorded[i]) return std::unexpected(std::string(kReplayAnchorText));
  }
  return {};
}

std::size_t first_input_after(std::span<const RecordedInput> recorded, std::uint64_t tick) noexcept {
  const auto found =
      std::upper_bound(recorded.begin(), recorded.end(), tick,
                       [](std::uint64_t t, const RecordedInput& input) { return t < input.tick; });
  return static_cast<std::size_t>(found - recorded.begin());
}

}  // namespace zk::preparation
