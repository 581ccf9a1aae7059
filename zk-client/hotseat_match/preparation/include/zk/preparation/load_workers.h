// The small worker bodies beside the match preparation: the asset load job that reads one game-data
// file for a page that must not block, and the two searches of the replay preparation over the
// recorded inputs (the segment that holds a checkpoint, and the check that a running match's
// accepted inputs are a prefix of its recording).
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_stream.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::preparation {

inline constexpr std::string_view kLoadCancelledText = "Loading cancelled. Previous resources retained.";
inline constexpr std::string_view kReplayCancelledText = "Replay preparation cancelled.";
inline constexpr std::string_view kReplayAnchorText = "Replay anchor has no matching accepted prefix.";

// The file a page asked for, or the sentence in its place.
using AssetLoadResult = std::expected<assets::AssetFile, std::string>;

// Reads `path` whole through the store unless the page cancelled before or while it was read.
[[nodiscard]] AssetLoadResult run_asset_load_job(const assets::AssetStore& store, std::string_view path,
                                                 const std::atomic<bool>& cancel);

// A recorded segment of a replay: its label and its tick range.
struct ReplaySegment {
  std::vector<std::uint8_t> label;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// A state checkpoint of a replay: its tick and its companion word.
struct ReplayCheckpoint {
  std::uint64_t tick = 0;
  std::uint32_t word = 0;
};

// What find_replay_segment answers for a checkpoint inside a segment.
struct ReplaySegmentMatch {
  std::vector<std::uint8_t> label;
  std::uint64_t tick = 0;
  std::uint64_t checkpoint_tick = 0;
  std::uint32_t checkpoint_word = 0;
  friend bool operator==(const ReplaySegmentMatch&, const ReplaySegmentMatch&) = default;
};

// The first segment (in order) whose range holds the checkpoint's tick; none without a checkpoint or
// without such a segment.
[[nodiscard]] std::optional<ReplaySegmentMatch> find_replay_segment(
    std::uint64_t tick, std::span<const ReplaySegment> segments,
    const std::optional<ReplayCheckpoint>& checkpoint);

// One recorded input: its tick and its bytes.
struct RecordedInput {
  std::uint64_t tick = 0;
  std::vector<std::uint8_t> input;
  friend bool operator==(const RecordedInput&, const RecordedInput&) = default;
};

// The accepted inputs of a running match agree with the first min(accepted, recorded) entries of the
// recording, entry for entry in tick and input; otherwise the anchor's sentence.
[[nodiscard]] std::expected<void, std::string> check_accepted_prefix(std::span<const RecordedInput> accepted,
                                                                     std::span<const RecordedInput> recorded);

// The position of the first recorded input after `tick` (the inputs sorted by tick).
[[nodiscard]] std::size_t first_input_after(std::span<const RecordedInput> recorded,
                                            std::uint64_t tick) noexcept;

}  // namespace zk::preparation
