// The presentation's small pure functions. None keeps state; the only failures are the projection's
// sentences and the unsupported static resource, and the inputs the runtime builds wrongly (a point
// list table whose previous lists do not cover the current ones, an empty match image) go to the
// crash path as the bugs they are.
#include "zk/presentation/presentation_utilities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/ui/texture.h"

namespace zk::presentation {

namespace {

// The standard 64-bit FNV starting value and, below it, the matching prime. Changing either
// changes every hash.
constexpr std::uint64_t kPuFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPuFnvPrime = 0x100000001b3ull;
// Clears the 16 fraction bits of a fixed-point word.
constexpr std::uint32_t kPuWholePixelMask = 0xFFFF0000u;
constexpr std::int64_t kPuFadeOne = 0x10000;
constexpr std::int64_t kPuLargestPointJump = std::numeric_limits<std::int32_t>::max();

// Running FNV-1a hash: each call continues from the state the last one left, so the order of the
// calls is part of the result.
class PuFnvHash {
 public:
  void bytes(base::Bytes data) noexcept {
    for (const std::uint8_t byte : data) add(byte);
  }
  template <class Word>
  void words(std::span<const Word> data) noexcept {
    for (const Word word : data) {
      // Words are fed lowest byte first by shifting, so the hash does not depend on the byte order
      // of the machine.
      for (std::size_t i = 0; i < sizeof(Word); ++i) add(static_cast<std::uint8_t>(word >> (8 * i)));
    }
  }
  [[nodiscard]] std::uint64_t value() const noexcept { return hash_; }

 private:
  void add(std::uint8_t byte) noexcept {
    // The XOR comes before the multiplication, as FNV-1a requires; the product wraps modulo 2^64.
    hash_ ^= byte;
    hash_ *= kPuFnvPrime;
  }
  std::uint64_t hash_ = kPuFnvOffsetBasis;
};

// Rounded, halves away from zero, and saturated to a 32-bit word; NaN gives 0.
[[nodiscard]] std::int32_t pu_saturated_round(double value) noexcept {
  const double rounded = std::round(value);
  // NaN survives the rounding and must be caught before the cast. Infinities are handled by the
  // two limits below.
  if (std::isnan(rounded)) return 0;
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

// The previous-tick list of the first item with the key whose first equal current list matches the
// points; none when there is no such item or list.
[[nodiscard]] const PointList* pu_previous_points(std::span<const PointListItem> table, std::uint64_t key,
                                                  std::span<const sim::FixedPair> points) {
  // Only the first item with the key is looked at; a later item with the same key is not tried
  // when no list matches.
  const auto item = std::ranges::find(table, key, &PointListItem::key);
  if (item == table.end()) return nullptr;
  for (std::size_t i = 0; i < item->current.size(); ++i) {
    if (std::ranges::equal(item->current[i], points)) {
      ZK_CHECK(i < item->previous.size(), "A point list has no previous-tick list.");
      // Points into the caller's table, so it is valid only as long as the table's lists stay
      // unchanged.
      return &item->previous[i];
    }
  }
  return nullptr;
}

struct PuIdentifierMapping {
  std::uint16_t identifier = 0;
  std::uint16_t mapped = 0;
};

// Identifier 490 keeps its own number in the common table.
constexpr std::array<PuIdentifierMapping, 14> kPuCommonResources = {{{462, 539},
                                                                     {463, 540},
                                                                     {464, 541},
                                                                     {465, 542},
                                                                     {471, 545},
                                                                     {477, 549},
                                                                     {482, 554},
                                                                     {486, 558},
                                                                     {487, 559},
                                                                     {488, 560},
                                                                     {489, 561},
                                                                     {490, 490},
                                                                     {491, 563},
                                                                     {493, 565}}};

}  // namespace

// The runs are hashed in this fixed order with no lengths or separators between them, so the value
// depends on the joined bytes alone. Reordering the calls changes it.
std::uint64_t frame_content_hash(const FrameContentChain& chain) noexcept {
  PuFnvHash hash;
  hash.bytes(chain.slice);
  hash.bytes(chain.first_run);
  hash.words(chain.words);
  hash.bytes(chain.second_run);
  hash.bytes(chain.third_run);
  hash.words(chain.wide_words);
  hash.bytes(chain.last_run);
  return hash.value();
}

// Factor 0 gives the previous points and 1 the current ones. Without a previous list each point
// starts from itself, so the result equals the input whatever the factor.
PointList interpolate_point_list(std::span<const PointListItem> table, std::uint64_t key,
                                 std::span<const sim::FixedPair> points, double factor) {
  const PointList* previous = pu_previous_points(table, key, points);
  if (previous != nullptr) {
    // Each index of the current list is also read from the previous one. Extra previous points are
    // ignored.
    ZK_CHECK(previous->size() >= points.size(),
             "A previous-tick point list is shorter than its current list.");
  }
  const auto before = [&](std::size_t k) { return previous != nullptr ? (*previous)[k] : points[k]; };

  double g = std::clamp(factor, 0.0, 1.0);
  // Clamping lets NaN through and turns minus infinity into 0; this line sends both to 1, the
  // current points. A finite negative factor stays at 0.
  if (!std::isfinite(factor) || factor > 1.0) g = 1.0;
  for (std::size_t k = 0; k < points.size() && g != 1.0; ++k) {
    const sim::FixedPair from = before(k);
    // The difference is taken in 64 bits because two 32-bit coordinates can lie further apart than
    // a word holds.
    if (std::abs(std::int64_t{points[k].x} - from.x) > kPuLargestPointJump ||
        std::abs(std::int64_t{points[k].y} - from.y) > kPuLargestPointJump) {
      // One jump makes the whole list snap to its current points, so its shape is not torn. Going
      // from -2,000,000,000 to 2,000,000,000 is 4,000,000,000, past the limit of 2,147,483,647.
      // The loop condition then ends the scan.
      g = 1.0;
    }
  }

  PointList moved;
  moved.reserve(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const sim::FixedPair from = before(k);
    const auto along = [g](std::int32_t start, std::int32_t end) {
      const double s = start;
      // From 10 to 15 with factor 0.5 this gives 12.5, which rounds to 13.
      return pu_saturated_round(s + (static_cast<double>(end) - s) * g);
    };
    moved.push_back({along(from.x, points[k].x), along(from.y, points[k].y)});
  }
  return moved;
}

std::expected<sim::FixedPair, base::TextError> project_whole_pixel_point(
    const std::optional<ViewPlane>& plane, std::int32_t x, std::int32_t y) {
  // Without a plane the point is returned with its fraction bits; only the projected path drops
  // them.
  if (!plane) return sim::FixedPair{x, y};
  const auto whole = [](std::int32_t v) {
    // Masking rounds down, also below zero: -0.5 (0xFFFF8000) becomes -1.0 (0xFFFF0000), not 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & kPuWholePixelMask);
  };
  return project_view_plane(*plane, {whole(x), whole(y)});
}

std::expected<StaticResourceReference, base::TextError> map_common_static_resource(
    std::uint32_t identifier_word, const CommonResourceFacts& resources, std::int32_t value,
    std::int32_t parameter) {
  // Without the common table the whole identifier word and the parameter pass through unmapped.
  if (!resources.common_table) {
    return StaticResourceReference{value, resources.sprite_kind, 0, identifier_word, parameter};
  }
  const auto identifier = static_cast<std::uint16_t>(identifier_word & 0xFFFFu);
  // The numbers need a lookup, as their distance varies: 462 to 539 is 77, 471 to 545 is 74. An
  // identifier outside the table is an error.
  const auto found = std::ranges::find(kPuCommonResources, identifier, &PuIdentifierMapping::identifier);
  if (found == kPuCommonResources.end()) {
    return std::unexpected(
        base::TextError(fmt::format("Unsupported common static resource {:#x}.", identifier)));
  }
  // Only the low half is replaced: 0x000201CE holds 462 and becomes 0x0002021B, which holds 539.
  // The caller's parameter is not used on this path; 0 takes its place.
  return StaticResourceReference{value, resources.sprite_kind, 0,
                                 (identifier_word & 0xFFFF0000u) | found->mapped, 0};
}

std::uint32_t darken_by_outer_fade(std::int32_t outer_fade, std::uint32_t colour) noexcept {
  // A fade of 0 or less leaves the three colour bytes as they are, and 0x10000 or more makes them
  // black.
  const auto f = static_cast<std::uint32_t>(std::clamp<std::int64_t>(outer_fade, 0, kPuFadeOne));
  std::uint32_t result = 0;
  // Stops before the top byte, so the result has zero there whatever the input held.
  for (unsigned shift = 0; shift < 24; shift += 8) {
    const std::uint32_t c = (colour >> shift) & 0xFFu;
    // (-f x c) mod 2^32, divided by 65,536, wraps c back down by ceil(c x f / 65,536).
    const std::uint32_t darkened = c + ((0u - f) * c) / 65536u;
    // The mask removes the wrapped excess. For c = 200 and a fade of 0x8000 the sum is 200 +
    // 65,436 = 65,636, whose low byte is 100.
    result |= (darkened & 0xFFu) << shift;
  }
  return result;
}

// An indexed image takes precedence, and the RGBA bytes are then not read at all. Without one, the
// first four bytes are packed with the first in the lowest position.
std::uint32_t match_image_corner_colour(const ui::IndexedImage* image, base::Bytes rgba) {
  if (image == nullptr) {
    ZK_CHECK(rgba.size() >= 4, "The match image has no first RGBA pixel.");
    return base::read_u32_le(rgba, 0);
  }
  ZK_CHECK(image->plane != nullptr, "The match image has no index plane.");
  const ui::IndexPlane& plane = *image->plane;
  // A 16-bit plane needs two bytes for its first index, others one; this must hold before index_at
  // reads it.
  ZK_CHECK(plane.data.size() >= (plane.bits == 16 ? 2u : 1u), "The match image has no first index.");
  const std::uint32_t index = plane.index_at(0);
  ZK_CHECK(index < image->palette.size(), "The match image's first index lies past its palette.");
  return image->palette[index].packed;
}

}  // namespace zk::presentation
