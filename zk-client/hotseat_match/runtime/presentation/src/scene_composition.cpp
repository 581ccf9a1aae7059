// Composing the ordinary scene: the backdrop items of the detail level with their colours resolved
// through the presentation palette, the gradient, the scene details, the clouds, the environment
// objects, the six water strips and the terrain, each projected around the view's centre. The new
// scene is built aside and stored only when every step succeeded.
#include "zk/presentation/scene_composition.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/formats/spr.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/resources/scene_resources.h"
#include "zk/sim/errors.h"

namespace zk::presentation {

namespace {

// Turns world positions into a list of draw records and a list of entries that point at them by
// index and carry a depth key. compose_ordinary_scene sets up the viewport and camera, then runs
// the parts in a fixed order, each appending to the same record list through sc_append. What
// cannot be seen usually leaves an absent entry instead of a gap. A failed step returns its error
// and leaves the artwork's previous scene standing. The functions at the end read a finished
// ComposedScene and turn it into layer packets and the environment state.
constexpr std::int64_t kScPixel = 0x10000;
// Clearing the low 16 bits rounds toward negative infinity for negative values too: -0x8000, minus
// half a pixel, becomes -0x10000.
constexpr std::int64_t kScWholeMask = ~std::int64_t{0xFFFF};
constexpr std::int32_t kScWorldWidth = 1920;
constexpr std::size_t kScMaxGradientColours = 20;

// Colour sources of the backdrop items: gradient bands and fills.
constexpr std::uint32_t kScKindFill = 0;
constexpr std::uint32_t kScKindBand = 1;
constexpr std::uint32_t kScBlackValue = 8;
constexpr std::uint32_t kScWaterValue = 10;
// The groups matter for literal RGB colours when a presentation palette is at hand: they tell
// resolve_group_slots where to look for the slot.
constexpr std::uint64_t kScBlackGroup = 1;
constexpr std::uint64_t kScWaterGroup = 2;
constexpr std::uint64_t kScBandGroup = 3;

// Depth keys of the backdrop items.
constexpr std::int32_t kScFarKey = 0x170000;
constexpr std::int32_t kScBandSkyKey = 0x170001;
// Detail keys count down from 0x16FFFF, so the first 999 details stay above this key and a 1000th
// would share it.
constexpr std::int32_t kScHighSkyKey = 0x16FC18;
constexpr std::int32_t kScDeepWaterKey = 0x130000;
constexpr std::int32_t kScShallowWaterKey = 0x20001;
constexpr std::int32_t kScSurfaceWaterKey = 0x160004;
constexpr std::int32_t kScFirstDetailKey = 0x16FFFF;
constexpr std::int32_t kScObjectKey = 0x120000;

// The gradient image: 256 pixels above the world, four pixels behind it.
constexpr std::int32_t kScGradientTop = -256;
constexpr std::int32_t kScGradientNearDepth = 4 * 0x10000;
constexpr std::int32_t kScBandTop = -256;
// The bands share the rows from -256 to 660. Their height is a whole number, so 20 bands get 45
// pixels each and the last ends at 644.
constexpr std::int32_t kScBandSpan = 916;
constexpr std::int32_t kScHighSkyBottom = -240;
constexpr std::int32_t kScMarginBottom = 700;

// The environment object states that draw nothing and that show a text instead of a sprite.
constexpr std::uint8_t kScObjectFree = 0xFF;
constexpr std::uint8_t kScObjectShowsText = 2;

// Resource words of the water strips.
constexpr std::uint32_t kScWaterLayerResource = 1;
constexpr std::uint32_t kScBackdropResource = 2;
// The low 16 bits of a resource word select the layer and this bit asks for horizontal repetition,
// so 0x10001 is the repeated water layer and 0x10002 the repeated backdrop.
constexpr std::uint32_t kScRepeatFlag = 0x10000;
constexpr std::uint8_t kScActive = 1;
constexpr std::uint8_t kScInactive = 2;

// A coloured world rectangle before projection. The kind decides how the value is read: for a band
// it is an index into the scene gradient, for a fill it is the black or the water code.
struct ScBackdropItem {
  std::uint32_t kind = kScKindFill;
  std::uint32_t value = 0;
  std::int32_t key = 0;
  std::array<std::int32_t, 4> rect{};  // 16.16
  std::int32_t depth = 0;
};

// One row of the water strip table: key, y offset from the water level (or an absolute row), the
// parallax depth in whole pixels, the resource word, the phase offset and the lowest detail level.
struct ScWaterRow {
  std::int32_t key;
  std::int32_t y;
  bool from_water_level;
  std::int32_t parallax;
  std::uint32_t resource;
  std::int32_t phase_offset;
  bool phase_from_frame;
  std::uint32_t min_detail;
  // When set, the strip needs exactly the top detail level and min_detail is not consulted.
  bool only_top_detail;
};
// Level 0 activates one strip, level 1 three, levels 2 to 4 five and level 5 all six. The five
// water strips lie 20 pixels apart in both row and parallax depth, with phases a fifth of a cycle
// apart.
constexpr std::array<ScWaterRow, 6> kScWaterRows = {{
    {0x1FFFE, 36, true, -50, 0x10001, -0x6666, true, 1, false},
    {0x1FFFF, 16, true, -30, 0x10001, -0x3333, true, 1, false},
    {0x20000, -4, true, -10, 0x10001, 0, true, 0, false},
    {0x160001, -24, true, 10, 0x10001, 0x3333, true, 2, false},
    {0x160002, -44, true, 30, 0x10001, 0x6666, true, 2, false},
    {0x160013, 572, false, 50, 0x10002, 0, false, 5, true},
}};
constexpr std::int32_t kScWaterStripX = 960;
constexpr std::uint32_t kScTopDetail = 5;

// Clamps instead of wrapping, so a far away coordinate stays on its own side of the screen and
// does not reappear on the other.
[[nodiscard]] std::int32_t sc_saturate(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Whole pixels in 16.16, saturated to a signed word.
[[nodiscard]] std::int32_t sc_px(std::int64_t pixels) noexcept {
  // The inner clamp to 2^40 keeps the multiplication within 64 bits; the outer one then limits the
  // result, so 40000 pixels become 2147483647.
  return sc_saturate(std::clamp<std::int64_t>(pixels, -(std::int64_t{1} << 40), std::int64_t{1} << 40) *
                     kScPixel);
}

[[nodiscard]] base::TextError sc_division_error(sim::FixedDivisionError::Cause cause) {
  return base::TextError(sim::FixedDivisionError{cause}.message());
}

// n x 65536 / d truncated toward zero, refused when d is zero or the quotient leaves a signed word.
[[nodiscard]] std::expected<std::int64_t, base::TextError> sc_quotient(std::int64_t n, std::int64_t d) {
  if (d == 0) return std::unexpected(sc_division_error(sim::FixedDivisionError::Cause::DenominatorZero));
  // The scaling by 65536 happens in 64 bits, so n must stay below 2^47 in magnitude. For n = 1 and
  // d = 2 the result is 32768, one half in 16.16.
  const std::int64_t q = (n * kScPixel) / d;
  if (q < std::numeric_limits<std::int32_t>::min() || q > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(sc_division_error(sim::FixedDivisionError::Cause::QuotientOverflow));
  }
  return q;
}

// (a x b) >> shift with an arithmetic shift, saturated when the product leaves 64 bits.
[[nodiscard]] std::int64_t sc_scaled(std::int64_t a, std::int64_t b, int shift) noexcept {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    // A product with a zero factor cannot overflow, so the signs of the operands alone tell which
    // end was passed. The limit is shifted like a normal product: with a shift of 32 the results
    // are -2^31 and 2^31 - 1.
    return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min() >> shift
                                : std::numeric_limits<std::int64_t>::max() >> shift;
  }
  return product >> shift;
}

// A 16.16 value rounded to whole pixels: add one half, clear the fraction.
[[nodiscard]] std::int64_t sc_round(std::int64_t value) noexcept {
  // Halves go up on both sides of zero: 1.5 becomes 2 and -1.5 becomes -1.
  return (value + 0x8000) & kScWholeMask;
}

// The view's centre in 16.16, saturated; a centre that is not a number stands at 0.
[[nodiscard]] std::int32_t sc_centre_fixed(double pixels) noexcept {
  if (std::isnan(pixels)) return 0;
  const double raw = std::floor(pixels * static_cast<double>(kScPixel));
  // The range is tested before the cast because converting a double that does not fit an integer
  // is undefined. Infinities are caught here as well.
  if (raw <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (raw >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(raw);
}

// ceil(extent / scale), saturated to 0 .. 2^31 - 1; not a number gives 0.
[[nodiscard]] std::int32_t sc_logical_extent(float extent, float scale) noexcept {
  const float q = std::ceil(extent / scale);
  // An inverted or empty rectangle ends here as 0, which the composition then refuses as too small
  // a viewport.
  if (std::isnan(q) || q <= 0.0F) return 0;
  // As a float this limit is 2^31, so anything that passes the test fits the cast below. An
  // ordinary case is 801 / 2 = 400.5, which gives 401.
  if (q >= 2147483647.0F) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(q);
}

[[nodiscard]] std::int64_t sc_floor_pixels(std::int64_t fixed) noexcept {
  // The arithmetic shift floors, so minus half a pixel gives -1 and not 0.
  return fixed >> 16;
}

// The RGB value together with its palette class. The class keeps its default when a literal colour
// is resolved without a palette.
struct ScColour {
  std::array<std::uint8_t, 3> rgb{};
  std::uint8_t palette_class = kNoPaletteClass;
};

// A scene colour is either a palette slot or a literal RGB value. A slot takes its RGB from the
// palette's table; a literal keeps its RGB and looks up a slot of the group just to learn its
// class.
[[nodiscard]] std::expected<ScColour, base::TextError> sc_resolve_colour(const resources::SceneColour& entry,
                                                                         std::uint64_t group,
                                                                         const PresentationPalette* palette) {
  if (const auto* slot = std::get_if<std::uint8_t>(&entry)) {
    ScColour colour;
    colour.palette_class = slot_class(*slot);
    if (palette != nullptr && palette->colour_table[*slot].present != 0) {
      const formats::PaletteEntry& bound = palette->colour_table[*slot];
      colour.rgb = {bound.red, bound.green, bound.blue};
    } else if (*slot != 0) {
      return std::unexpected(base::TextError(fmt::format(
          "Selected theme uses unresolved global color index{}; no RGB substitute was installed.", *slot)));
    }
    return colour;
  }
  const resources::SceneRgb& rgb = std::get<resources::SceneRgb>(entry);
  ScColour colour;
  colour.rgb = {rgb.red, rgb.green, rgb.blue};
  if (palette != nullptr) {
    const std::array<std::uint8_t, 3> compact = {rgb.red, rgb.green, rgb.blue};
    const std::vector<std::uint8_t> slots = ZK_TRY(resolve_group_slots(palette->groups, group, compact));
    // Has to come before front(), which is undefined on an empty vector.
    if (slots.empty()) return std::unexpected(base::TextError("Unbound shared scene color."));
    colour.palette_class = slot_class(slots.front());
  }
  return colour;
}

[[nodiscard]] std::expected<ScColour, base::TextError> sc_item_colour(const ScBackdropItem& item,
                                                                      const resources::SceneResources& scene,
                                                                      const PresentationPalette* palette) {
  if (item.kind == kScKindBand) {
    // sc_backdrop_items numbers its bands from the size of this same gradient, so the test fails
    // only if the two come to disagree.
    if (item.value >= scene.gradient.size()) {
      return std::unexpected(base::TextError("The scene gradient identity is unavailable."));
    }
    return sc_resolve_colour(scene.gradient[item.value], kScBandGroup, palette);
  }
  if (item.value == kScWaterValue) return sc_resolve_colour(scene.fill, kScWaterGroup, palette);
  if (item.value == kScBlackValue)
    return sc_resolve_colour(resources::SceneRgb{0, 0, 0}, kScBlackGroup, palette);
  return std::unexpected(base::TextError("Unbound shared scene color."));
}

// The backdrop items of a detail level, 16.16 world rectangles (left, top, right, bottom).
[[nodiscard]] std::vector<ScBackdropItem> sc_backdrop_items(std::uint32_t detail, std::int32_t left,
                                                            std::int32_t top, std::int32_t water,
                                                            std::size_t bands) {
  const std::int32_t right = scene_right_edge(left);
  const std::int32_t world_right = sc_px(kScWorldWidth);
  std::vector<ScBackdropItem> items;
  // Level 2 needs the most room: one item per band, one for the sky above them and three for the
  // water.
  items.reserve(bands + 4);
  // Levels 0 and 1 have no sky item. Three black rectangles frame the world instead: the left
  // margin, the right margin and the strip above the world between them.
  if (detail <= 1) {
    items.push_back({kScKindFill, kScBlackValue, kScFarKey, {left, top, 0, sc_px(kScMarginBottom)}, 0});
    items.push_back(
        {kScKindFill, kScBlackValue, kScFarKey, {world_right, top, right, sc_px(kScMarginBottom)}, 0});
    items.push_back({kScKindFill, kScBlackValue, kScFarKey, {0, top, world_right, 0}, 0});
  } else if (detail == 2) {
    // Divides by the number of bands, which the caller has already checked to lie between 1 and
    // 20.
    const std::int32_t band_height = kScBandSpan / static_cast<std::int32_t>(bands);
    for (std::size_t i = 0; i < bands; ++i) {
      const std::int64_t y0 = kScBandTop + static_cast<std::int64_t>(i) * band_height;
      items.push_back({kScKindBand,
                       static_cast<std::uint32_t>(i),
                       kScFarKey,
                       {left, sc_px(y0), right, sc_px(y0 + band_height)},
                       0});
    }
    // The sky above the bands repeats the first gradient colour, so the join at -256 does not show
    // as a change of colour.
    items.push_back({kScKindBand, 0, kScBandSkyKey, {left, top, right, sc_px(kScBandTop)}, 0});
  } else {
    // From level 3 the gradient image replaces the bands and just the area above it is filled. The
    // fill reaches down to -240 while the image starts at -256, so the two overlap by 16 pixels.
    items.push_back({kScKindBand, 0, kScHighSkyKey, {left, top, right, sc_px(kScHighSkyBottom)}, 0});
  }
  const std::int64_t w = water;
  if (detail >= 2) {
    items.push_back(
        {kScKindFill, kScWaterValue, kScSurfaceWaterKey, {left, sc_px(w - 44), right, sc_px(w)}, 0});
  }
  // Level 0 draws the water as one block under the deep key. Higher levels split it 40 pixels
  // below the water level so that the upper part gets its own key: with water at 600 the parts are
  // 596 to 640 and 640 to 1460.
  if (detail == 0) {
    items.push_back(
        {kScKindFill, kScWaterValue, kScDeepWaterKey, {left, sc_px(w - 4), right, sc_px(w + 860)}, 0});
  } else {
    items.push_back(
        {kScKindFill, kScWaterValue, kScShallowWaterKey, {left, sc_px(w - 4), right, sc_px(w + 40)}, 0});
    items.push_back(
        {kScKindFill, kScWaterValue, kScDeepWaterKey, {left, sc_px(w + 40), right, sc_px(w + 860)}, 0});
  }
  return items;
}

// Everything one composition works with.
struct ScFrame {
  // Lives on the stack of one composition, so an early return simply drops the half built scene.
  // The width and height are logical pixels, that is, the view's size divided by its scale.
  ComposedScene scene;
  SceneCamera camera;
  std::int32_t w = 0;
  std::int32_t h = 0;
};

// The returned index stays valid because records are appended and not removed or reordered while
// the scene is built.
[[nodiscard]] std::uint32_t sc_append(ComposedScene& scene, SceneRecord record) {
  scene.records.push_back(std::move(record));
  return static_cast<std::uint32_t>(scene.records.size() - 1);
}

[[nodiscard]] SceneDrawEntry sc_entry(std::uint32_t record, std::uint32_t size, std::int32_t key) noexcept {
  return SceneDrawEntry{kSceneEntryPresent, 1, record, size, key};
}

// Keeps the size and key of the item it stands for, so the list holds its shape when something is
// out of view. The record index 0 is a filler: check the presence mark before following it.
[[nodiscard]] SceneDrawEntry sc_absent(std::uint32_t size, std::int32_t key) noexcept {
  return SceneDrawEntry{kSceneEntryAbsent, 1, 0, size, key};
}

// A projected point at depth 0 as a 16.16 scene position (the viewport's half size added).
[[nodiscard]] std::expected<std::optional<std::array<std::int32_t, 2>>, base::TextError> sc_scene_point(
    const ScFrame& frame, SceneProjectionItem item) {
  const std::optional<std::array<std::int32_t, 2>> projected = ZK_TRY(project_at_depth(frame.camera, item));
  // The point lies at or behind the eye, so there is nothing to draw; this is not an error.
  if (!projected) return std::nullopt;
  // The projection is relative to the view's centre. Adding half the viewport, halved as a whole
  // number (801 gives 400), moves the origin to the top left corner.
  return std::array<std::int32_t, 2>{
      sc_saturate(std::int64_t{(*projected)[0]} + std::int64_t{frame.w / 2} * kScPixel),
      sc_saturate(std::int64_t{(*projected)[1]} + std::int64_t{frame.h / 2} * kScPixel)};
}

// The backdrop items' fill records and their draw entries.
[[nodiscard]] std::expected<std::vector<SceneDrawEntry>, base::TextError> sc_compose_items(
    ScFrame& frame, const std::vector<ScBackdropItem>& items, const resources::SceneResources& scene,
    const PresentationPalette* palette) {
  std::vector<SceneDrawEntry> entries;
  entries.reserve(items.size());
  // The centre is rounded once, the same way as in project_at_depth, so that fills and projected
  // sprites move together by whole pixels.
  const std::int64_t rcx = sc_round(frame.camera.cx);
  const std::int64_t rcy = sc_round(frame.camera.cy);
  for (const ScBackdropItem& item : items) {
    // Resolved before the visibility tests, so an unbound colour fails the composition even when
    // its item is off screen.
    const ScColour colour = ZK_TRY(sc_item_colour(item, scene, palette));
    const std::int64_t depth = (std::int64_t{item.depth} & kScWholeMask) + kSceneViewDistance;
    // Tests the sum as a wrapped signed word as well as in 64 bits, so an item depth large enough
    // to wrap also counts as behind the eye. It also keeps zero out of the division below.
    if (static_cast<std::int32_t>(item.depth + std::int64_t{kSceneViewDistance}) <= 0 || depth <= 0) {
      entries.push_back(sc_absent(kSceneBackdropItemSize, item.key));
      continue;
    }
    // 2^40 / depth: the scale with 32 fraction bits left after the 16.16 product.
    const std::int64_t s = ZK_TRY(sc_quotient(std::int64_t{1} << 24, depth));
    const auto sx = [&](std::int32_t x) {
      // The 16.16 offset times s has 32 fraction bits, which the shift drops. At a depth of 2^24,
      // s is 65536 and one world pixel covers one screen pixel.
      return sc_scaled((std::int64_t{x} & kScWholeMask) - rcx, s, 32) + frame.w / 2;
    };
    const auto sy = [&](std::int32_t y) {
      return sc_scaled((std::int64_t{y} & kScWholeMask) - rcy, s, 32) + frame.h / 2;
    };
    const std::int64_t x0 = sx(item.rect[0]);
    const std::int64_t y0 = sy(item.rect[1]);
    const std::int64_t x1 = sx(item.rect[2]);
    const std::int64_t y1 = sy(item.rect[3]);
    // Right and bottom edges are exclusive, so an item that merely touches the viewport's border
    // is absent.
    if (x0 >= frame.w || y0 >= frame.h || x1 <= 0 || y1 <= 0) {
      entries.push_back(sc_absent(kSceneBackdropItemSize, item.key));
      continue;
    }
    SceneFillRecord fill;
    // Clamping to the viewport bounds the coordinates before they are narrowed to 32 bits.
    fill.rect = {static_cast<std::int32_t>(std::clamp<std::int64_t>(x0, 0, frame.w)),
                 static_cast<std::int32_t>(std::clamp<std::int64_t>(y0, 0, frame.h)),
                 static_cast<std::int32_t>(std::clamp<std::int64_t>(x1, 0, frame.w)),
                 static_cast<std::int32_t>(std::clamp<std::int64_t>(y1, 0, frame.h))};
    fill.value = item.value;
    fill.colour = colour.rgb;
    fill.palette_class = colour.palette_class;
    entries.push_back(sc_entry(sc_append(frame.scene, fill), kSceneBackdropItemSize, item.key));
  }
  return entries;
}

// The six water and backdrop strips.
[[nodiscard]] std::expected<std::vector<SceneDrawEntry>, base::TextError> sc_compose_water(
    ScFrame& frame, const ThemeArtwork& artwork, std::int32_t water_level, std::uint32_t detail,
    std::uint16_t phase) {
  std::vector<SceneDrawEntry> entries;
  entries.reserve(kScWaterRows.size());
  const std::array<std::int32_t, 4> clip = {0, 0, frame.w, frame.h};
  for (const ScWaterRow& row : kScWaterRows) {
    WaterLayerSlot slot;
    slot.key = row.key;
    slot.x = sc_px(kScWaterStripX);
    // The water rows follow the water level, while the backdrop row stands at a fixed world row.
    slot.y = sc_px(row.from_water_level ? std::int64_t{water_level} + row.y : row.y);
    slot.parallax_depth = sc_px(row.parallax);
    // Flag 1 applies the parallax depth to x and leaves y on the near depth, so the strips slide
    // sideways at different rates without leaving their rows.
    slot.parallax_flags = 1;
    slot.resource = row.resource;
    // The cast wraps the sum into one 16-bit cycle: frame phase 0 with offset -0x6666 becomes
    // 0x999A.
    slot.phase =
        static_cast<std::uint16_t>(row.phase_from_frame ? phase + row.phase_offset : row.phase_offset);
    const bool active = row.only_top_detail ? detail == kScTopDetail : detail >= row.min_detail;
    slot.active = active ? kScActive : kScInactive;
    // An inactive strip still gets an absent entry, so the list has one entry for each table row,
    // in table order.
    if (!active) {
      entries.push_back(sc_absent(kScenePlacementSize, row.key));
      continue;
    }
    const std::optional<std::array<std::int32_t, 2>> projected =
        ZK_TRY(project_at_depth(frame.camera, SceneProjectionItem{slot.x, slot.y, slot.near_depth,
                                                                  slot.parallax_depth, slot.parallax_flags}));
    const std::uint32_t resource = slot.resource & 0xFFFF;
    if (resource != kScWaterLayerResource && resource != kScBackdropResource) {
      return std::unexpected(base::TextError("Unbound selected plain scene resource."));
    }
    const PlainLayerOutcome& layer = resource == kScBackdropResource ? artwork.backdrop : artwork.water_layer;
    // Artwork that failed to load is reported when an active strip needs it; a strip switched off
    // by the detail level does not get this far.
    if (!layer) return std::unexpected(layer.error());
    if (!projected) {
      entries.push_back(sc_absent(kScenePlacementSize, row.key));
      continue;
    }
    // Whole pixels here, unlike the 16.16 positions of sc_scene_point, because place_plain_layer
    // works with pixel rectangles.
    const std::array<std::int32_t, 2> position = {
        sc_saturate(sc_floor_pixels((*projected)[0]) + frame.w / 2),
        sc_saturate(sc_floor_pixels((*projected)[1]) + frame.h / 2)};
    PlainLayerPlacement placed = ZK_TRY(place_plain_layer(*layer, position, slot.phase, slot.resource, clip));
    ScenePlainLayerRecord record;
    record.selector = resource == kScBackdropResource ? 1 : 0;
    record.frame = placed.frame;
    record.pieces = std::move(placed.pieces);
    const std::uint32_t index = sc_append(frame.scene, std::move(record));
    // Holds the strips that were placed, with their slot, pixel position and record index.
    // Inactive strips and those behind the eye are not listed.
    frame.scene.water_layers.push_back(WaterLayerRecord{slot, position, index});
    entries.push_back(sc_entry(index, kScenePlacementSize, row.key));
  }
  return entries;
}

}  // namespace

// Scales the item's offset from the camera centre by distance / depth and returns it relative to
// that centre, so callers add half the viewport themselves. An empty result means that the item,
// or its parallax plane, lies at or behind the eye; an error means that a ratio could not be
// formed.
std::expected<std::optional<std::array<std::int32_t, 2>>, base::TextError> project_at_depth(
    const SceneCamera& camera, const SceneProjectionItem& item) {
  const std::int64_t b = camera.near_depth;
  const std::int64_t c = camera.distance;
  const std::int64_t near = std::int64_t{item.near_depth} + c - b;
  if (near <= 0) return std::nullopt;
  // The scale in 16.16: with distance 256, camera near depth 0 and item near depth 256, it is 256
  // x 65536 / 512 = 32768, so the item appears at half its offset.
  const std::int64_t s1 = ZK_TRY(sc_quotient(c, near));
  if (b != c) {
    if (c == 0) return std::unexpected(sc_division_error(sim::FixedDivisionError::Cause::DenominatorZero));
    // Run for its error alone: when this ratio does not fit a signed word, the projection is
    // refused even though both scales might be valid.
    ZK_TRY(sc_quotient(std::int64_t{item.near_depth} + c, c));
  }
  const std::int64_t dx = std::int64_t{item.x} - sc_round(camera.cx);
  const std::int64_t dy = std::int64_t{item.y} - sc_round(camera.cy);
  std::int64_t x = sc_scaled(dx, s1, 16);
  std::int64_t y = sc_scaled(dy, s1, 16);
  // Bit 1 moves x and bit 2 moves y to the parallax scale. The new value is computed from the
  // plain offset again, so the near scale is replaced and not multiplied in.
  if ((item.parallax_flags & 3u) != 0) {
    const std::int64_t far = std::int64_t{item.parallax_depth} + c - b;
    if (far <= 0) return std::nullopt;
    const std::int64_t s2 = ZK_TRY(sc_quotient(c, far));
    if ((item.parallax_flags & 1u) != 0) x = sc_scaled(dx, s2, 16);
    if ((item.parallax_flags & 2u) != 0) y = sc_scaled(dy, s2, 16);
  }
  return std::array<std::int32_t, 2>{sc_saturate(x), sc_saturate(y)};
}

// Picks the frame for the phase and cuts it, or its repeated copies, to the clip. Each piece pairs
// a destination rectangle on screen with a source rectangle of equal size in the frame. A result
// without pieces is a valid outcome: the strip is out of view or its frame is empty.
std::expected<PlainLayerPlacement, base::TextError> place_plain_layer(
    const PlainLayerSprite& layer, std::array<std::int32_t, 2> position, std::int32_t phase,
    std::uint32_t resource, const std::array<std::int32_t, 4>& clip) {
  formats::SprSpriteHeader header = layer.header;
  // The phase is mapped over the frames actually held, not over the count stored in the header, so
  // that the index fits layer.frames. The cap keeps the count from wrapping in 16 bits.
  header.frame_count = static_cast<std::uint16_t>(std::min<std::size_t>(layer.frames.size(), 0xFFFF));
  auto index = formats::spr_frame_index_for_phase(header, phase);
  if (!index) return std::unexpected(base::TextError(index.error().message()));
  PlainLayerPlacement placed;
  placed.frame = *index;
  const PlainLayerFrame& frame = layer.frames[*index];
  if (!frame.rgba) return std::unexpected(base::TextError("Missing selected plain cache."));
  // Besides skipping empty frames, this keeps a zero width out of the division and the loop below.
  if (frame.width == 0 || frame.height == 0) return placed;

  const std::int64_t left = std::int64_t{position[0]} - frame.hotspot_x;
  const std::int64_t top = std::int64_t{position[1]} - frame.hotspot_y;
  const std::int64_t fw = frame.width;
  // All copies share the same rows, so the vertical cut is made once.
  const std::int64_t visible_top = std::max<std::int64_t>(top, clip[1]);
  const std::int64_t visible_bottom = std::min<std::int64_t>(top + frame.height, clip[3]);
  if (visible_top >= visible_bottom) return placed;

  // Clips one copy that starts at x and subtracts x again to get the source columns. With x = -30,
  // a width of 100 and a clip from 0 to 800, the destination is 0 to 70 and the source 30 to 100.
  const auto piece = [&](std::int64_t x) {
    const std::int64_t x0 = std::max<std::int64_t>(x, clip[0]);
    const std::int64_t x1 = std::min<std::int64_t>(x + fw, clip[2]);
    if (x0 >= x1) return;
    placed.pieces.push_back(PlainLayerPiece{
        {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(visible_top), static_cast<std::int32_t>(x1),
         static_cast<std::int32_t>(visible_bottom)},
        {static_cast<std::int32_t>(x0 - x), static_cast<std::int32_t>(visible_top - top),
         static_cast<std::int32_t>(x1 - x), static_cast<std::int32_t>(visible_bottom - top)}});
  };
  if ((resource & kScRepeatFlag) == 0) {
    piece(left);
    return placed;
  }
  // The copies lie at the frame's own position plus whole frame widths, so the strip keeps moving
  // with its parallax; the first is the last copy that starts at or left of the clip's left edge.
  const std::int64_t offset = std::int64_t{clip[0]} - left;
  // Division rounded down for both signs. With width 100 and the clip at 0, left = -250 gives 2
  // steps and a start at -50, while left = 30 gives -1 step and a start at -70.
  const std::int64_t steps = offset >= 0 ? offset / fw : -((-offset + fw - 1) / fw);
  for (std::int64_t x = left + steps * fw; x < clip[2]; x += fw) {
    // Both edges of a copy have to fit a signed word before piece narrows them.
    if (x < std::numeric_limits<std::int32_t>::min() || x + fw > std::numeric_limits<std::int32_t>::max()) {
      return std::unexpected(base::TextError("Plain repeat coordinate overflow."));
    }
    piece(x);
  }
  return placed;
}

// Intersects the terrain image, placed unscaled with its corner at the origin, with the clip. The
// destination is in screen pixels and the source is the same rectangle seen from the image's
// corner: an origin x of -100 gives a destination from 0 and a source from 100.
std::optional<TerrainClip> terrain_clip_rect(std::array<std::int32_t, 2> origin,
                                             const std::array<std::int32_t, 4>& clip,
                                             const TerrainProjection& projection) {
  // Terrain without rows or with a resource kind outside 1 to 3 is treated as not visible and
  // raises no error.
  if (projection.height < 1 || projection.resource_kind < 1 || projection.resource_kind > 3)
    return std::nullopt;
  const std::int64_t rows = std::min(projection.height, kSceneTerrainRows);
  const std::int64_t x0 = std::max<std::int64_t>(origin[0], clip[0]);
  const std::int64_t y0 = std::max<std::int64_t>(origin[1], clip[1]);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{origin[0]} + kSceneTerrainWidth, clip[2]);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{origin[1]} + rows, clip[3]);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  TerrainClip terrain;
  terrain.destination = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                         static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
  terrain.source = {static_cast<std::int32_t>(x0 - origin[0]), static_cast<std::int32_t>(y0 - origin[1]),
                    static_cast<std::int32_t>(x1 - origin[0]), static_cast<std::int32_t>(y1 - origin[1])};
  terrain.flag =
      (projection.flags & kTerrainOpaqueFlag) != 0 ? kEnvironmentBlackBackdrop : kEnvironmentOpenBackdrop;
  return terrain;
}

// Returns true when a new scene was stored and false when the artwork is switched off, which
// clears the old scene. The order of the steps fixes the order of the records, and so the indices
// that the entries carry.
std::expected<bool, base::TextError> compose_ordinary_scene(ThemeArtwork& artwork,
                                                            const SceneMatchInputs& match,
                                                            const SceneViewInputs& view) {
  // 1. The theme artwork is not shown: no scene, and nothing of the last one kept.
  if (artwork.visual_detail_switch != 1) {
    artwork.scene = ComposedScene{};
    return false;
  }
  // 2. The logical viewport.
  const float t = view.scale;
  // The scale divides the viewport and later multiplies it, so zero, negative, infinite and
  // not-a-number values are refused first.
  if (!std::isfinite(t) || !(t > 0.0F)) return std::unexpected(base::TextError("Invalid scene scale."));
  ScFrame frame;
  frame.w = sc_logical_extent(view.rect.max.x - view.rect.min.x, t);
  frame.h = sc_logical_extent(view.rect.max.y - view.rect.min.y, t);
  if (frame.w < 1 || frame.w > kMaxSceneViewportSide || frame.h < 1 || frame.h > kMaxSceneViewportSide) {
    return std::unexpected(base::TextError("The logical scene viewport exceeds its bounded pixel extent."));
  }
  // 3. The scene resources.
  ZK_CHECK(match.scene != nullptr, "the scene resources of the scene composition");
  if (!*match.scene) return std::unexpected(match.scene->error());
  const resources::SceneResources& scene = **match.scene;
  const std::size_t bands = scene.gradient.size();
  // The lower bound matters for the band height, which divides by this count.
  if (bands < 1 || bands > kScMaxGradientColours) {
    return std::unexpected(
        base::TextError("The prepared scene gradient requires one to twenty retained colors."));
  }
  // Another kind of theme palette gives a null pointer here. Literal colours then pass without a
  // class, and slots other than 0 fail to resolve.
  const PresentationPalette* palette =
      scene.theme_palette ? dynamic_cast<const PresentationPalette*>(scene.theme_palette->get()) : nullptr;

  const std::uint32_t detail = artwork.visual_detail_level;
  frame.camera.cx = sc_centre_fixed(view.centre[0]);
  frame.camera.cy = sc_centre_fixed(view.centre[1]);
  // An alias for the scene inside the frame, so records appended here and those appended by the
  // helpers share one list.
  ComposedScene& next = frame.scene;
  next.records.reserve(kScMaxGradientColours + 8 + artwork.scene_detail.size() + kCloudCount +
                       match.objects.size());

  // 4 to 6. The backdrop items.
  const std::vector<ScBackdropItem> items =
      sc_backdrop_items(detail, match.left_fixed, match.sky_top, match.water_level, bands);
  const std::vector<SceneDrawEntry> item_entries = ZK_TRY(sc_compose_items(frame, items, scene, palette));

  // 7. The gradient, the scene details and the clouds.
  std::optional<SceneDrawEntry> gradient_entry;
  std::vector<SceneDrawEntry> detail_entries;
  std::vector<SceneDrawEntry> cloud_entries;
  if (detail >= 3) {
    // Needed from level 3 on, so a gradient that failed to load does not stop the lower levels.
    if (!artwork.gradient) return std::unexpected(artwork.gradient.error());
    const std::optional<std::array<std::int32_t, 2>> at = ZK_TRY(
        project_at_depth(frame.camera, SceneProjectionItem{0, sc_px(kScGradientTop), kScGradientNearDepth}));
    if (at) {
      // The record keeps a vertical offset alone; the projected x is not used.
      const std::int32_t offset = sc_saturate(sc_floor_pixels((*at)[1]) + frame.h / 2);
      gradient_entry = sc_entry(sc_append(next, SceneGradientRecord{offset}), kSceneGradientSize, kScFarKey);
    } else {
      gradient_entry = sc_absent(kSceneGradientSize, kScFarKey);
    }
  }
  if (detail >= 4) {
    if (!artwork.debris) return std::unexpected(artwork.debris.error());
    detail_entries.reserve(artwork.scene_detail.size());
    std::int32_t key = kScFirstDetailKey;
    for (const DetailPlacement& placement : artwork.scene_detail) {
      const auto at = ZK_TRY(sc_scene_point(frame, SceneProjectionItem{placement.x, placement.y}));
      if (at) {
        // The animation runs on from the seeded phase by the cycle the detail's ticks have run.
        const SceneDebrisRecord record{(*at)[0], (*at)[1], placement.phase + placement.cycle};
        detail_entries.push_back(sc_entry(sc_append(next, record), kScenePlacementSize, key));
      } else {
        detail_entries.push_back(sc_absent(kScenePlacementSize, key));
      }
      // Counts down for details that were not projected too, so each detail keeps its key from
      // frame to frame while others go in and out of view.
      --key;
    }
  }
  if (detail >= kScTopDetail) {
    if (!artwork.clouds.clouds) return std::unexpected(artwork.clouds.clouds.error());
    cloud_entries.reserve(artwork.clouds.clouds->size());
    for (const CloudPlacement& cloud : *artwork.clouds.clouds) {
      const auto at = ZK_TRY(sc_scene_point(frame, SceneProjectionItem{cloud.x, cloud.y}));
      if (at) {
        const SceneSpriteRecord record{(*at)[0], (*at)[1], static_cast<std::int32_t>(cloud.sprite_id),
                                       cloud.phase};
        // Clouds take their depth key from the placement itself, not from a running count as the
        // details do.
        cloud_entries.push_back(sc_entry(sc_append(next, record), kScenePlacementSize, cloud.depth));
      } else {
        cloud_entries.push_back(sc_absent(kScenePlacementSize, cloud.depth));
      }
    }
  }

  // 8. The environment objects.
  const std::size_t object_count = std::min(match.objects.size(), kMovingTextSlots);
  for (std::size_t i = 0; i < object_count; ++i) {
    const MovingTextSlot& object = match.objects[i];
    // A free slot leaves no entry at all, unlike an object that is merely not drawn.
    if (object.state == kScObjectFree) continue;
    // Starts out absent and is replaced once a sprite was projected. An object that shows a text,
    // or lies behind the eye, therefore stays listed with its slot and identity.
    SceneObjectEntry entry{static_cast<std::uint32_t>(i), object.identity,
                           sc_absent(kScenePlacementSize, kScObjectKey)};
    if (object.state != kScObjectShowsText) {
      const auto at =
          ZK_TRY(sc_scene_point(frame, SceneProjectionItem{object.position.x, object.position.y}));
      if (at) {
        const SceneSpriteRecord record{(*at)[0], (*at)[1], static_cast<std::int32_t>(object.sprite),
                                       object.phase};
        entry.entry = sc_entry(sc_append(next, record), kScenePlacementSize, kScObjectKey);
      }
    }
    // Objects go to their own list and not into the scene's entries, so theme_scene_children does
    // not return them; retained_scene_children does.
    next.objects.push_back(entry);
  }

  // 9. The water and backdrop strips.
  const std::vector<SceneDrawEntry> water_entries =
      ZK_TRY(sc_compose_water(frame, artwork, match.water_level, detail, view.phase));

  // 10. The terrain.
  const auto origin = ZK_TRY(project_at_depth(frame.camera, SceneProjectionItem{}));
  // The terrain has no record. Its rectangles are stored in the scene itself, and layer 0 sets its
  // entry apart from the others, which use layer 1.
  SceneDrawEntry terrain_entry{kSceneEntryAbsent, 0, 0, kScenePlacementSize, kSceneTerrainKey};
  if (origin) {
    // World point (0, 0), projected and floored to whole pixels, is the upper left corner of the
    // terrain image.
    const std::array<std::int32_t, 2> corner = {sc_saturate(sc_floor_pixels((*origin)[0]) + frame.w / 2),
                                                sc_saturate(sc_floor_pixels((*origin)[1]) + frame.h / 2)};
    if (const std::optional<TerrainClip> visible =
            terrain_clip_rect(corner, {0, 0, frame.w, frame.h}, match.terrain)) {
      next.terrain = *visible;
      terrain_entry.present = kSceneEntryPresent;
    }
  }

  // 11. Store the whole scene.
  next.entries.reserve(1 + water_entries.size() + 1 + item_entries.size() + detail_entries.size() +
                       cloud_entries.size());
  // Terrain first, then water, gradient, backdrop items, details and clouds. The gradient has no
  // entry below level 3.
  next.entries.push_back(terrain_entry);
  next.entries.insert(next.entries.end(), water_entries.begin(), water_entries.end());
  if (gradient_entry) next.entries.push_back(*gradient_entry);
  next.entries.insert(next.entries.end(), item_entries.begin(), item_entries.end());
  next.entries.insert(next.entries.end(), detail_entries.begin(), detail_entries.end());
  next.entries.insert(next.entries.end(), cloud_entries.begin(), cloud_entries.end());
  next.logical_size = {frame.w, frame.h};
  const float cx = (view.rect.min.x + view.rect.max.x) / 2.0F;
  const float cy = (view.rect.min.y + view.rect.max.y) / 2.0F;
  // Centres the scaled scene on the view. Because the logical size was rounded up, it can stick
  // out a little: a view from 0 to 801 at scale 2 has 401 logical pixels, covers 802 and starts at
  // -0.5.
  next.origin = {cx - static_cast<float>(frame.w) * t / 2.0F, cy - static_cast<float>(frame.h) * t / 2.0F};
  next.scale = t;
  // The rounded centre that the projections used, not the exact one passed in.
  next.centre = {sc_saturate(sc_round(frame.camera.cx)), sc_saturate(sc_round(frame.camera.cy))};
  next.present = true;
  // Reached after the last step that can fail, so until here the artwork still holds its previous
  // scene. The frame's scene is moved from and must not be read afterwards.
  artwork.scene = std::move(next);
  return true;
}

std::vector<ThemeSceneChild> theme_scene_children(const ComposedScene& scene) {
  std::vector<ThemeSceneChild> children;
  children.reserve(scene.entries.size());
  for (const SceneDrawEntry& entry : scene.entries) {
    // Drops the absent entries, whose record index means nothing. The order of the remaining ones
    // is kept.
    if (entry.present != kSceneEntryPresent) continue;
    BackdropLayerPacket packet;
    packet.layer = entry.layer;
    packet.index = entry.record;
    // Variant 0 is budgeted at the placement size; any other size travels in the packet.
    packet.variant = entry.size == kScenePlacementSize ? 0 : 1;
    packet.stored_size = entry.size;
    children.push_back(ThemeSceneChild{packet, entry.key});
  }
  return children;
}

std::vector<RetainedSceneChild> retained_scene_children(const ComposedScene& scene) {
  std::vector<RetainedSceneChild> children;
  children.reserve(scene.objects.size());
  for (const SceneObjectEntry& object : scene.objects) {
    // Text objects are left out here because their entry stays absent.
    if (object.entry.present != kSceneEntryPresent) continue;
    BackdropLayerPacket packet;
    packet.layer = 1;
    packet.index = object.entry.record;
    packet.variant = 0;
    packet.stored_size = object.entry.size;
    children.push_back(RetainedSceneChild{static_cast<std::uint16_t>(object.slot), object.identity,
                                          ThemeSceneChild{packet, object.entry.key}});
  }
  return children;
}

// Summarises a scene for the environment. Without a scene the mode says that there is no world;
// otherwise it is the terrain's flag. Scale and offset are copied in either case, so check the
// mode before using them.
EnvironmentSceneState scene_environment_state(const ComposedScene& scene) {
  EnvironmentSceneState state;
  state.display_mode = scene.present ? scene.terrain.flag : kEnvironmentNoWorld;
  // The rectangle keeps its default while no terrain is visible.
  if (scene.present && scene.terrain.flag != kTerrainNotVisible) state.world_rect = scene.terrain.destination;
  state.scale = scene.scale;
  state.offset = scene.origin;
  return state;
}

}  // namespace zk::presentation
