// One walking step of the previewed tumbet over the scene's own terrain. The step moves the walker
// along its walk cycle, climbs up to eight pixels or steps down up to seven, and reports the end of
// the walk when no ground lies within reach. The terrain is the one body of the scene's contact
// registry (category 18), queried through the match scene's contact query with the walker's
// footprint, so a body that already touches the walker when the step starts does not stop it.
#include "zk/scene_preview/scene_preview.h"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "zk/base/try.h"
#include "zk/sim/contact_registry.h"
#include "zk/walk_preview/walk_frames.h"

namespace zk::scene_preview {
namespace {

using terrain_source::PreviewWalkEnd;
using terrain_source::PreviewWalker;

constexpr std::int32_t kPixel = 65536;
constexpr std::uint32_t kTerrainCategory = 18;
constexpr std::int32_t kClimbPixels = 8;
constexpr std::uint32_t kPhaseStep = 3932;
constexpr std::uint32_t kCycleFrames = 15;

// The walker's offset from the start of its cycle at each frame of the cycle (16.16): 0.5, 1, 1.5,
// 2, 3.5, 5.25, 6.75, 8, 8.25, 8.5, 8.75 and then 9 pixels.
constexpr std::array<std::int32_t, kCycleFrames> kWalkDisplacement = {32768,  65536,  98304,  131072, 229376,
                                                                      344064, 442368, 524288, 540672, 557056,
                                                                      573440, 589824, 589824, 589824, 589824};

// A query that cannot be answered ends the walk where it stands; the walker is not moved.
PreviewWalkEnd query_failure(std::string detail) {
  return PreviewWalkEnd{terrain_source::kPreviewIdleMode,
                        fmt::format("Could not query footprint contact: {}", detail)};
}

class TerrainContacts {
 public:
  TerrainContacts(const PreviewWalker& walker, const terrain_source::TerrainLayoutView& view)
      : start_x_(walker.x), start_y_(walker.y) {
    registry_.categories[kTerrainCategory].push_back(std::uint32_t{0});
    registry_.holder = terrain::FootprintView{view.plane, view.width, view.height, 0};
    registry_.phases = walker.footprint;
  }

  // Whether the walker's footprint at (x, y) touches the terrain it did not touch at the start.
  [[nodiscard]] std::expected<bool, PreviewWalkEnd> touches(std::int64_t x, std::int64_t y) {
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    if (x < kLow || x > kHigh || y < kLow || y > kHigh)
      return std::unexpected(query_failure("Motion position overflows its signed word"));
    auto touched = sim::collect_scene_contacts(registry_, start_x_, start_y_, sim::kSceneContactMask, 1,
                                               static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    if (!touched) return std::unexpected(query_failure(sim::contact_error_text(touched.error())));
    return *touched;
  }

 private:
  sim::SceneContactRegistry registry_{};
  std::int32_t start_x_ = 0;
  std::int32_t start_y_ = 0;
};

struct Settled {
  std::int32_t status = 0;  // 1 on ground, 0 blocked, -1 no ground within reach
  std::int64_t x = 0;
  std::int64_t y = 0;
};

std::expected<Settled, PreviewWalkEnd> settle_walker(TerrainContacts& contacts, std::int64_t x,
                                                     std::int64_t y, std::int64_t dx) {
  const std::int64_t to = x + dx;
  if (ZK_TRY(contacts.touches(to, y))) {
    for (std::int32_t k = 1; k <= kClimbPixels; ++k) {
      if (!ZK_TRY(contacts.touches(to, y - std::int64_t{k} * kPixel)))
        return Settled{1, to, y - std::int64_t{k} * kPixel};
    }
    return Settled{0, x, y};
  }
  for (std::int32_t k = 1; k <= kClimbPixels; ++k) {
    if (ZK_TRY(contacts.touches(to, y + std::int64_t{k} * kPixel)))
      return Settled{1, to, y + std::int64_t{k - 1} * kPixel};
  }
  return Settled{-1, to, y};
}

}  // namespace

std::expected<void, PreviewWalkEnd> PreviewSceneServices::walk_preview_contacts(
    PreviewWalker& walker, const terrain_source::TerrainLayoutView& view,
    const terrain_source::PreviewWalkInput& input) const {
  // Neither or both directions: the walker stands still.
  if (input.direction != 1 && input.direction != -1) {
    walker.mode = walk_preview::kWalkerIdleMode;
    return {};
  }
  PreviewWalker next = walker;
  if (next.mode != walk_preview::kWalkerWalkingMode || next.direction != input.direction) {
    next.direction = input.direction;
    next.cycle_start_x = next.x;
    next.cycle = 0;
    next.phase = 0;
  }
  TerrainContacts contacts(walker, view);
  const std::uint32_t frame = ((next.phase & 0xFFFFu) * kCycleFrames) >> 16;
  const std::int64_t target =
      std::int64_t{next.cycle_start_x} + std::int64_t{next.direction} * kWalkDisplacement[frame];
  Settled settled = ZK_TRY(settle_walker(contacts, next.x, next.y, target - next.x));
  bool advanced = settled.status == 1;
  if (settled.status == -1) {
    settled = ZK_TRY(settle_walker(contacts, next.x, next.y, std::int64_t{next.direction} * kPixel));
    if (settled.status == -1)
      return std::unexpected(PreviewWalkEnd{walk_preview::kWalkerIdleMode, std::string(kLostGroundText)});
    advanced = true;
  }
  next.mode = advanced ? walk_preview::kWalkerWalkingMode : walk_preview::kWalkerIdleMode;
  // The settled position stands only when it is free of the terrain.
  if (!ZK_TRY(contacts.touches(settled.x, settled.y))) {
    next.x = static_cast<std::int32_t>(settled.x);
    next.y = static_cast<std::int32_t>(settled.y);
  }
  if (advanced) {
    next.phase += kPhaseStep;
    if ((next.phase >> 16) != next.cycle) {
      next.cycle = next.phase >> 16;
      next.cycle_start_x = next.x;
    }
  }
  walker = std::move(next);
  return {};
}

}  // namespace zk::scene_preview
