// Small pure functions of the match presentation: the content hash that keys the world paint's
// texture cache, the interpolation of a point list between two ticks, the projection of a point in
// whole pixels, the mapping of the common static resource identifiers, and two colour rules of the
// frame: the darkening of the HUD by the outer fade and the colour of the match image's first pixel.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/presentation/view_plane.h"
#include "zk/sim/trig.h"

namespace zk::ui {
struct IndexedImage;
}  // namespace zk::ui

namespace zk::presentation {

// The parts hashed by frame_content_hash, in this order; an empty part contributes nothing. Words
// are hashed as their little-endian bytes.
struct FrameContentChain {
  base::Bytes slice{};
  base::Bytes first_run{};
  std::span<const std::uint32_t> words{};
  base::Bytes second_run{};
  base::Bytes third_run{};
  std::span<const std::uint64_t> wide_words{};
  base::Bytes last_run{};
};

// The 64-bit FNV-1a hash of the chain's bytes; an empty chain hashes to the offset basis.
[[nodiscard]] std::uint64_t frame_content_hash(const FrameContentChain& chain) noexcept;

using PointList = std::vector<sim::FixedPair>;

// One keyed item of the point-list table: the point lists of the current tick and, at the same
// positions, the lists they were at the previous tick.
struct PointListItem {
  std::uint64_t key = 0;
  std::vector<PointList> current;
  std::vector<PointList> previous;
  friend bool operator==(const PointListItem&, const PointListItem&) = default;
};
using PointListTable = std::vector<PointListItem>;

// The points moved `factor` of the way from where the table says they were at the previous tick;
// the points unchanged when the table holds no matching list.
[[nodiscard]] PointList interpolate_point_list(std::span<const PointListItem> table, std::uint64_t key,
                                               std::span<const sim::FixedPair> points, double factor);

// Without a plane the point as it is; with one, its whole pixels projected.
[[nodiscard]] std::expected<sim::FixedPair, base::TextError> project_whole_pixel_point(
    const std::optional<ViewPlane>& plane, std::int32_t x, std::int32_t y);

// What the mapping reads of the match resources.
struct CommonResourceFacts {
  bool common_table = false;      // the resources hold the common-resource table
  std::uint32_t sprite_kind = 0;  // the resources' sprite kind word
};

struct StaticResourceReference {
  std::int32_t value = 0;
  std::uint32_t sprite_kind = 0;
  std::uint32_t reserved = 0;    // always 0
  std::uint32_t identifier = 0;  // identifier in the low 16 bits, flags above
  std::int32_t parameter = 0;
  friend bool operator==(const StaticResourceReference&, const StaticResourceReference&) = default;
};

// The reference of a static resource identifier, mapped to its common form when the resources hold
// the common table; "Unsupported common static resource 0x1d8." for an identifier it lacks.
[[nodiscard]] std::expected<StaticResourceReference, base::TextError> map_common_static_resource(
    std::uint32_t identifier_word, const CommonResourceFacts& resources, std::int32_t value,
    std::int32_t parameter);

// Red, green and blue (bytes 0 to 2) each darkened to c - ceil(c x f / 65536), f the fade clamped to
// 0..0x10000; byte 3 of the result is 0.
[[nodiscard]] std::uint32_t darken_by_outer_fade(std::int32_t outer_fade, std::uint32_t colour) noexcept;

// The palette colour of the image's first pixel, or without an image the first four RGBA bytes as a
// little-endian word. An image without pixels or whose first index lies past its palette, and RGBA
// shorter than one pixel, are broken invariants.
[[nodiscard]] std::uint32_t match_image_corner_colour(const ui::IndexedImage* image, base::Bytes rgba);

}  // namespace zk::presentation
