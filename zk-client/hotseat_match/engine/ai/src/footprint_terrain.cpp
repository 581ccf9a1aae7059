#include "zk/ai/footprint_terrain.h"

#include <limits>

#include "zk/ai/world.h"
#include "zk/masks/footprints.h"
#include "zk/sim/bit_plane.h"

namespace zk::ai {
namespace {

bool fits_coordinate(std::int64_t v) noexcept {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

bool tumbet_within_pixel_limit(const masks::OwnedFootprint& f) noexcept {
  const std::uint64_t w = f.width();
  const std::uint64_t h = f.height();
  return w == 0 || h == 0 || w * h <= masks::kFootprintPixelLimit;
}

}  // namespace

std::expected<bool, base::TextError> footprint_hits_ai_terrain(AiWorld& world,
                                                               const masks::MatchFootprints& footprints,
                                                               std::int32_t x, std::int32_t y) {
  const masks::OwnedFootprint& tumbet = footprints.tumbet;
  const sim::FootprintView view = masks::owned_footprint_view(tumbet);  // checks the buffer
  // The corner is taken in 64 bits: whole pixels plus any offset always fit there.
  const std::int64_t tx = std::int64_t{x >> 16} + tumbet.offset_x;
  const std::int64_t ty = std::int64_t{y >> 16} + tumbet.offset_y;

  const AiTerrainSnapshot& snapshot = world.terrain_snapshot();
  if (snapshot.available && snapshot.occupants.empty() &&
      snapshot.plane.data_len == snapshot.plane.valid_len && tumbet_within_pixel_limit(tumbet) &&
      fits_coordinate(tx) && fits_coordinate(ty)) {
    return sim::mask_overlaps_plane(snapshot.plane, sim::BodyMask::of(view), static_cast<std::int32_t>(tx),
                                    static_cast<std::int32_t>(ty));
  }

  // One question per set pixel, row by row from the top. A pixel whose coordinates leave the 32-bit
  // range lies outside every plane and mask of the world and is free.
  for (std::int32_t r = tumbet.clip_y0; r < tumbet.clip_y1; ++r) {
    for (std::int32_t c = tumbet.clip_x0; c < tumbet.clip_x1; ++c) {
      if (!tumbet.pixel(c, r)) continue;
      const std::int64_t px = tx + c;
      const std::int64_t py = ty + r;
      if (!fits_coordinate(px) || !fits_coordinate(py)) continue;
      const auto occupied =
          world.ai_occupant_query(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
      if (!occupied) return std::unexpected(occupied.error());
      if (*occupied) return true;
    }
  }
  return false;
}

}  // namespace zk::ai
