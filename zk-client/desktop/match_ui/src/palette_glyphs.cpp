// Glyph runs of the palette fonts, their textures per font selector and colour set, and the
// text-cache box.
#include "zk/match_ui/palette_glyphs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_ui {

namespace {

// Hashed together with the selector byte, so each selector has its own record. pg_cell and
// prepared_font_stats must build the id the same way to reach the same record.
constexpr std::string_view kPgCacheKey = "round67-prepared-font-textures";
// The label search looks one byte past the bound for its NUL.
constexpr std::size_t kPgLabelSearch = kMaxFontTextBytes + 1;

constexpr std::string_view kPgTextTooLong = "Font text exceeds its bounded byte length.";
constexpr std::string_view kPgBeyondGlyphs = "Font character map refers beyond its glyph table.";
constexpr std::string_view kPgNoGlyph = "No drawable glyph is mapped for this label.";
constexpr std::string_view kPgGlyphTooLarge = "Original glyph exceeds the presentation texture bound.";
constexpr std::string_view kPgDeviceTooSmall =
    "The graphics device cannot display the original font glyph extent.";
constexpr std::string_view kPgNoSourceColour = "Font glyph index has no registered source colour.";
constexpr std::string_view kPgColourCount =
    "Font presentation colours must match the prepared source palette length.";
constexpr std::string_view kPgBadBounds = "The source text-cache presentation bounds are invalid.";
constexpr std::string_view kPgBadSelector = "Unproved original font selector.";
constexpr std::string_view kPgEmptyCrop = "The source text-cache crop is empty.";

// The glyph textures already hold their final colours, so they are drawn with a white tint.
constexpr ui::Color32 kPgWhite = ui::Color32::rgba(255, 255, 255, 255);

[[nodiscard]] std::unexpected<base::TextError> pg_fail(std::string_view sentence) {
  return std::unexpected(base::TextError(sentence));
}

// One colour set of a selector: the palette its live textures show, one slot per glyph for the live
// textures and one for the retired textures of an earlier palette that a refill may reuse, and the
// frame it was last drawn in.
struct PgColourSet {
  // The colours baked into the live textures, and the key by which pg_choose_set recognises the
  // set.
  std::vector<formats::FontColour> palette;
  // Indexed by glyph, like retired, and as long as the font's glyph table. A glyph never has a
  // texture in both: filling a live slot uses up the retired one, and retiring empties the live
  // one.
  std::vector<std::optional<ui::TextureHandle>> live;
  std::vector<std::optional<ui::TextureHandle>> retired;
  std::uint64_t last_used = 0;
};

// The current set is the one being painted, and the variants keep other palettes ready to be
// swapped in. The digest ties all of them to one font, since a glyph index means nothing in
// another.
struct PgPreparedTextures {
  PgColourSet current;
  std::vector<PgColourSet> variants;
  base::Digest digest{};
  PreparedFontStats stats{};
};

// The shared record of one selector in the context memory, with the lock held while it is prepared
// and painted.
struct PgPreparedCell {
  std::mutex lock;
  PgPreparedTextures record;
};
using PgCellPointer = std::shared_ptr<PgPreparedCell>;

[[nodiscard]] PgColourSet pg_empty_set(std::size_t glyphs, std::uint64_t last_used) {
  PgColourSet set;
  set.live.resize(glyphs);
  set.retired.resize(glyphs);
  set.last_used = last_used;
  return set;
}

// The new current set already bears the wanted palette and no textures, so pg_choose_set leaves it
// alone and pg_upload fills it glyph by glyph as labels need them.
[[nodiscard]] PgPreparedTextures pg_fresh_record(const formats::FontStyle& font,
                                                 std::span<const formats::FontColour> colours,
                                                 std::uint64_t frame) {
  PgPreparedTextures record;
  record.current = pg_empty_set(font.glyphs.size(), frame);
  record.current.palette.assign(colours.begin(), colours.end());
  record.digest = font.source_digest;
  return record;
}

[[nodiscard]] ui::WidgetId pg_cache_id(std::uint8_t selector) {
  return ui::widget_id_from_key_byte(kPgCacheKey, selector);
}

// The selector's record, made on first use.
[[nodiscard]] PgCellPointer pg_cell(const ui::UiContext& context, std::uint8_t selector,
                                    const formats::FontStyle& font,
                                    std::span<const formats::FontColour> colours, std::uint64_t frame) {
  // The guard covers both the lookup and the insertion, so two callers cannot each make a record
  // for one selector. It ends on return, before the caller takes the cell's own lock, and the
  // shared pointer keeps the cell alive from then on.
  const ui::WidgetMemoryGuard guard(context);
  const ui::WidgetId id = pg_cache_id(selector);
  if (std::optional<PgCellPointer> found = guard.memory().get<PgCellPointer>(id); found && *found) {
    return *found;
  }
  auto cell = std::make_shared<PgPreparedCell>();
  cell->record = pg_fresh_record(font, colours, frame);
  guard.memory().put(id, cell);
  return cell;
}

// Length and order both count: the same colours in another order are another palette, because
// glyph pixels refer to colours by position.
[[nodiscard]] bool pg_same_palette(std::span<const formats::FontColour> a,
                                   std::span<const formats::FontColour> b) noexcept {
  return std::ranges::equal(a, b);
}

// The index of the entry with the smallest last-used frame among those `eligible`, the first on ties.
template <class Eligible>
[[nodiscard]] std::optional<std::size_t> pg_oldest(const std::vector<PgColourSet>& sets, Eligible eligible) {
  std::optional<std::size_t> oldest;
  for (std::size_t k = 0; k < sets.size(); ++k) {
    if (!eligible(sets[k])) continue;
    if (!oldest || sets[k].last_used < sets[*oldest].last_used) oldest = k;
  }
  return oldest;
}

// Makes the colours the record's current set: found as it is, swapped in from the stored variants,
// or given a slot set whose textures are retired for refilling.
void pg_choose_set(PgPreparedTextures& record, const formats::FontStyle& font,
                   std::span<const formats::FontColour> colours, std::uint64_t frame) {
  // On return the current set bears the wanted palette, but some or all of its live slots may be
  // empty, so pg_upload has to follow. The cell's lock must be held throughout.
  if (pg_same_palette(record.current.palette, colours)) return;
  for (PgColourSet& variant : record.variants) {
    if (pg_same_palette(variant.palette, colours)) {
      std::swap(variant, record.current);
      return;
    }
  }
  // A set drawn in this frame is never refilled in it: an older set takes the new colours, or a new
  // slot set is added beside the ones drawn in this frame.
  if (record.current.last_used == frame) {
    // With A current and drawn in frame 10, and B stored from frame 7, a request for C stores A
    // untouched and makes B current. B's textures are then retired below and refilled with C's
    // colours.
    const std::optional<std::size_t> older =
        pg_oldest(record.variants, [frame](const PgColourSet& set) { return set.last_used != frame; });
    if (older) {
      std::swap(record.variants[*older], record.current);
      record.variants[*older].last_used = frame;
    } else {
      if (record.variants.size() >= kPaletteVariants) {
        // This point is reached only when every variant was drawn in this frame, so all of them
        // tie and the first one is dropped.
        const std::optional<std::size_t> evicted =
            pg_oldest(record.variants, [](const PgColourSet&) { return true; });
        record.variants.erase(record.variants.begin() + static_cast<std::ptrdiff_t>(*evicted));
      }
      // The zero is only a placeholder: the swap makes this set current, and paint_prepared_glyphs
      // stamps it with the frame once its glyphs are uploaded.
      record.variants.push_back(pg_empty_set(font.glyphs.size(), 0));
      std::swap(record.variants.back(), record.current);
    }
  }
  // Textures are kept by glyph, so a refill has the extent of the texture it replaces. An empty
  // live slot leaves its retired texture in place: a glyph last drawn two palettes ago can still
  // be refilled.
  for (std::size_t g = 0; g < record.current.live.size(); ++g) {
    if (record.current.live[g])
      record.current.retired[g] = std::exchange(record.current.live[g], std::nullopt);
  }
  record.current.palette.assign(colours.begin(), colours.end());
}

// Pixel value 0 is transparent and n takes colour n - 1, fully opaque: with three colours, 1 reads
// the first and 3 the last. The caller must have passed the run through pg_check_colours, as the
// index is not tested here.
[[nodiscard]] ui::ColorImage pg_glyph_image(const formats::FontGlyph& glyph, const GlyphPlacement& placed,
                                            std::span<const formats::FontColour> colours) {
  std::vector<ui::Color32> pixels;
  pixels.reserve(glyph.pixels.size());
  for (const std::uint8_t n : glyph.pixels) {
    if (n == 0) {
      pixels.push_back(ui::Color32::rgba(0, 0, 0, 0));
    } else {
      const formats::FontColour& c = colours[n - 1u];
      pixels.push_back(ui::Color32::rgba(c.red, c.green, c.blue, 255));
    }
  }
  return ui::color_image_new(
      {static_cast<std::uint64_t>(placed.width), static_cast<std::uint64_t>(placed.height)},
      std::move(pixels));
}

// Uploads the glyphs whose live slot is empty, each glyph once, refilling a retired texture when the
// slot has one.
void pg_upload(PgPreparedTextures& record, const ui::UiContext& context, const formats::FontStyle& font,
               std::uint8_t selector, const GlyphRun& run, std::span<const formats::FontColour> colours) {
  // Pointers into the run's placements, which stay valid because the run is not changed during the
  // call.
  std::vector<const GlyphPlacement*> collected;
  for (const GlyphPlacement& placed : run.placements) {
    if (record.current.live[placed.glyph]) continue;
    // Slots are filled only in the second loop, so a repeated letter still looks missing here. For
    // a label such as ANNA this test leaves two uploads instead of four.
    if (std::ranges::any_of(collected, [&](const GlyphPlacement* p) { return p->glyph == placed.glyph; }))
      continue;
    collected.push_back(&placed);
  }
  for (const GlyphPlacement* placed : collected) {
    ui::ColorImage image = pg_glyph_image(font.glyphs[placed->glyph], *placed, colours);
    std::optional<ui::TextureHandle>& retired = record.current.retired[placed->glyph];
    if (retired) {
      // The existing texture gets new pixels and moves back to the live slot, so changing palettes
      // does not allocate a texture for a glyph that has one to spare.
      ui::set_ui_texture(*retired, std::move(image), ui::TextureOptions{});
      record.current.live[placed->glyph] = std::exchange(retired, std::nullopt);
      ++record.stats.refills;
    } else {
      // The name holds the selector and the glyph but not the palette, so the colour sets of one
      // selector use the same names and are told apart by their handles alone.
      record.current.live[placed->glyph] =
          ui::load_ui_texture_named(context, fmt::format("original-label-{}-{}", selector, placed->glyph),
                                    std::move(image), ui::TextureOptions{});
      ++record.stats.uploads;
    }
  }
}

[[nodiscard]] ui::Rect pg_union(const ui::Rect& a, const ui::Rect& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

// Looks only at the glyphs the run draws, so a bad index elsewhere in the font does not fail this
// label. With three colours the values 0 to 3 pass, and 4 fails because 4 - 1 is not below 3.
[[nodiscard]] std::expected<void, base::TextError> pg_check_colours(const formats::FontStyle& font,
                                                                    const GlyphRun& run,
                                                                    std::size_t colours) {
  for (const GlyphPlacement& placed : run.placements) {
    for (const std::uint8_t n : font.glyphs[placed.glyph].pixels) {
      if (n != 0 && std::size_t{n} - 1 >= colours) return pg_fail(kPgNoSourceColour);
    }
  }
  return {};
}

[[nodiscard]] bool pg_drawable_selector(std::uint8_t selector) noexcept {
  return selector >= kFirstDrawableSelector && selector <= kLastDrawableSelector;
}

// A solid quad of the box in box pixels, placed from the crop's top-left corner.
void pg_box_quad(ui::Mesh& mesh, ui::Vec2 top_left, float scale, std::int32_t x, std::int32_t y,
                 std::int32_t w, std::int32_t h, ui::Color32 colour) {
  // Callers count on this: the edge lengths of a very small box come out as zero or less, and such
  // a strip is simply left out.
  if (w <= 0 || h <= 0) return;
  const ui::Rect rect = ui::Rect::from_min_size(
      {top_left.x + static_cast<float>(x) * scale, top_left.y + static_cast<float>(y) * scale},
      {static_cast<float>(w) * scale, static_cast<float>(h) * scale});
  // All four corners share one texture coordinate, so the quad samples a single point and shows an
  // even colour.
  ui::mesh_add_rect_with_uv(mesh, rect, ui::Rect{{0.0F, 0.0F}, {0.0F, 0.0F}}, colour);
}

}  // namespace

// Walks the label with a pen in font pixels, recording where each visible glyph goes. With a
// height of 12, a glyph 5 wide, an unmapped byte and another glyph 5 wide are placed at 0 and 9,
// and the advance is 15.
std::expected<GlyphRun, base::TextError> map_font_glyphs(const formats::FontStyle& font,
                                                         std::span<const std::uint8_t> label) {
  const std::span<const std::uint8_t> searched = label.first(std::min(label.size(), kPgLabelSearch));
  const auto nul = std::ranges::find(searched, std::uint8_t{0});
  // A NUL within the search range ends the label and whatever follows is ignored. Without one the
  // whole size counts, so a longer label fails the next test, while one of exactly
  // kMaxFontTextBytes passes with or without a NUL after it.
  const std::size_t length =
      nul != searched.end() ? static_cast<std::size_t>(nul - searched.begin()) : label.size();
  if (length > kMaxFontTextBytes) return pg_fail(kPgTextTooLong);

  GlyphRun run;
  run.height = font.font_height;
  // The step for a byte with no glyph: a height of 12 gives 12 / 5 + 1 = 3 pixels.
  const std::int32_t space = static_cast<std::int16_t>(font.font_height / 5) + 1;
  std::int32_t pen = 0;
  for (const std::uint8_t byte : label.first(length)) {
    const std::uint8_t m = font.character_map[byte];
    if (m == 0) {
      pen += space;
      continue;
    }
    // Map entries count from one, since zero marks a byte without a glyph.
    const std::size_t g = m - 1u;
    if (g >= font.glyphs.size()) return pg_fail(kPgBeyondGlyphs);
    const formats::FontGlyph& glyph = font.glyphs[g];
    const std::int32_t w = std::int32_t{glyph.right} - glyph.left;
    const std::int32_t h = std::int32_t{glyph.bottom} - glyph.top;
    // A glyph with an empty rectangle gets no placement, as there is nothing to upload, but it
    // still moves the pen.
    if (w > 0 && h > 0)
      run.placements.push_back(GlyphPlacement{static_cast<std::uint32_t>(g), pen, glyph.top, w, h});
    pen += w + 1;
  }
  // Includes the one-pixel gap after the last glyph, so centring by the advance counts that gap
  // too.
  run.advance = pen;
  return run;
}

// Adds to map_font_glyphs the conditions for drawing. A label that is empty or maps to blanks only
// is an error here, though map_font_glyphs accepts it.
std::expected<GlyphRun, base::TextError> layout_font_label(const formats::FontStyle& font,
                                                           const ui::UiContext& context,
                                                           std::span<const std::uint8_t> label) {
  auto run = map_font_glyphs(font, label);
  if (!run) return run;
  if (run->placements.empty()) return pg_fail(kPgNoGlyph);
  const auto larger = [](const GlyphRun& r, std::int64_t side) {
    return std::ranges::any_of(r.placements,
                               [side](const GlyphPlacement& p) { return p.width > side || p.height > side; });
  };
  if (larger(*run, kFontTextureBound)) return pg_fail(kPgGlyphTooLarge);
  const std::optional<float> device =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  // A device that has not told the context its limit is not held to one.
  if (device) {
    // A limit that is not finite or not positive becomes 0, which refuses every label, since each
    // placement is at least one pixel wide and high.
    const std::int64_t side =
        std::isfinite(*device) && *device > 0.0F ? static_cast<std::int64_t>(*device) : 0;
    if (larger(*run, side)) return pg_fail(kPgDeviceTooSmall);
  }
  return run;
}

std::expected<ui::Rect, base::TextError> paint_prepared_glyphs(const formats::FontStyle& font,
                                                               const ui::Painter& painter,
                                                               std::uint8_t selector, GlyphRun run,
                                                               ui::Vec2 centre, float scale,
                                                               std::span<const formats::FontColour> colours) {
  // Checked before the record is looked up, so a refused label neither creates a record nor
  // disturbs a palette. pg_glyph_image relies on this check.
  if (auto checked = pg_check_colours(font, run, colours.size()); !checked)
    return std::unexpected(std::move(checked).error());
  const ui::UiContext& context = painter.context;
  const std::uint64_t frame = ui::frame_number(context);
  const PgCellPointer cell = pg_cell(context, selector, font, colours, frame);
  // Held until the last glyph is painted. Otherwise another caller could change the current set
  // between the upload and the drawing, and the live slots read below could be empty.
  const std::scoped_lock lock(cell->lock);
  PgPreparedTextures& record = cell->record;
  // A record of another font is rebuilt whole; so is one whose slots do not fit the font's glyph
  // table, which only a font built without its file's digest can cause.
  if (record.digest != font.source_digest || record.current.live.size() != font.glyphs.size()) {
    // The upload and refill counts run on across a change of font, while all colour sets are
    // dropped with the old record.
    const PreparedFontStats stats = record.stats;
    record = pg_fresh_record(font, colours, frame);
    record.stats = stats;
  }
  pg_choose_set(record, font, colours, frame);
  pg_upload(record, context, font, selector, run, colours);
  // Marks the set as drawn, so that a later label with another palette in this frame does not
  // refill these textures. The painter is given only texture ids, so a refill would recolour text
  // already painted.
  record.current.last_used = frame;

  // An advance of 15 at scale 2, centred on x = 100, starts at 100 - 15 = 85.
  const ui::Vec2 origin{centre.x - static_cast<float>(run.advance) * scale / 2.0F,
                        centre.y - static_cast<float>(run.height) * scale / 2.0F};
  // Starts from the box of advance and height, with negative sides taken as zero. Glyphs are
  // joined to it one by one because a glyph's top and bottom may lie outside the font height.
  ui::Rect bounds = ui::Rect::from_min_size(origin, {static_cast<float>(std::max(run.advance, 0)) * scale,
                                                     static_cast<float>(std::max(run.height, 0)) * scale});
  for (const GlyphPlacement& placed : run.placements) {
    const ui::Rect rect = ui::Rect::from_min_size(
        {origin.x + static_cast<float>(placed.x) * scale, origin.y + static_cast<float>(placed.top) * scale},
        {static_cast<float>(placed.width) * scale, static_cast<float>(placed.height) * scale});
    (void)ui::painter_image(painter, record.current.live[placed.glyph]->id(), rect,
                            ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kPgWhite);
    bounds = pg_union(bounds, rect);
  }
  return bounds;
}

namespace {

// The text-cache box of a label: its checked glyph run, whether it has a border, the run's height,
// the crop's size and the full box's size in font pixels, and the crop on the screen.
struct PgTextBox {
  // Filled last, once every check has passed; render_original_font_text moves it out to paint.
  std::optional<GlyphRun> run;
  // 0 or 1, so that it can multiply the extra width and the glyph inset.
  std::int32_t border = 0;
  std::int32_t height = 0;
  std::int32_t cw = 0;
  std::int32_t ch = 0;
  // The size before the cache limits cut it. Drawing compares it with the crop to tell which edges
  // of the box are visible.
  std::int32_t full_width = 0;
  std::int32_t full_height = 0;
  ui::Rect crop{};
};

// Serves both measuring and rendering, so the two agree on the rectangle and on which labels fail.
// The order of the checks decides which error is reported when several apply.
std::expected<PgTextBox, base::TextError> pg_text_box(const formats::FontStyle& font,
                                                      const ui::UiContext& context, std::uint8_t selector,
                                                      std::span<const std::uint8_t> label, ui::Vec2 centre,
                                                      float scale, const TextCacheStyle& style) {
  if (style.colours.size() != font.source_palette.size()) return pg_fail(kPgColourCount);
  const auto side_ok = [](std::int32_t side) { return side >= 1 && side <= kFontTextureBound; };
  if (!std::isfinite(scale) || scale <= 0.0F || !side_ok(style.cache_width) || !side_ok(style.cache_height))
    return pg_fail(kPgBadBounds);
  if (!pg_drawable_selector(selector)) return pg_fail(kPgBadSelector);
  auto run = layout_font_label(font, context, label);
  if (!run) return std::unexpected(std::move(run).error());
  // Still needed after the palette length matched: a glyph pixel may name a colour beyond the
  // font's own palette.
  if (auto checked = pg_check_colours(font, *run, style.colours.size()); !checked)
    return std::unexpected(std::move(checked).error());

  PgTextBox box;
  box.border = style.border ? 1 : 0;
  box.height = run->height;
  // A border adds four pixels on each side. An advance of 15 gives 15 + 8 + 1 = 24 with a border
  // and 16 without; a cache width of 20 then crops the first to 20. The sums are 64-bit so that a
  // large advance cannot overflow.
  const std::int64_t full_width = std::int64_t{run->advance} + 8 * box.border + 1;
  const std::int64_t full_height = std::int64_t{box.height} + 1;
  box.cw = static_cast<std::int32_t>(std::min<std::int64_t>(style.cache_width, full_width));
  box.ch = static_cast<std::int32_t>(std::min<std::int64_t>(style.cache_height, full_height));
  // The cache sides are at least 1 by now, so only a run with a negative height or advance can end
  // here.
  if (box.cw <= 0 || box.ch <= 0) return pg_fail(kPgEmptyCrop);
  // Both sides of the full box are below the cache bound plus nine here, so they fit 32 bits.
  box.full_width =
      static_cast<std::int32_t>(std::min<std::int64_t>(full_width, std::numeric_limits<std::int32_t>::max()));
  box.full_height = static_cast<std::int32_t>(full_height);
  // Halves are whole font pixels: a crop 13 high has 6 pixels above the centre and 7 below, so at
  // an odd size the crop is not exactly centred.
  const ui::Vec2 top_left{centre.x - static_cast<float>(box.cw / 2) * scale,
                          centre.y - static_cast<float>(box.ch / 2) * scale};
  box.crop = ui::Rect::from_min_size(
      top_left, {static_cast<float>(box.cw) * scale, static_cast<float>(box.ch) * scale});
  box.run = *std::move(run);
  return box;
}

}  // namespace

// Gives the rectangle that rendering with the same arguments would return, without painting or
// touching the prepared textures.
std::expected<ui::Rect, base::TextError> original_font_text_rect(
    const formats::FontStyle& font, const ui::UiContext& context, std::uint8_t selector,
    std::span<const std::uint8_t> label, ui::Vec2 centre, float scale, const TextCacheStyle& style) {
  auto box = pg_text_box(font, context, selector, label, centre, scale, style);
  if (!box) return std::unexpected(std::move(box).error());
  return box->crop;
}

// Draws the box as one mesh and then the glyphs over it, both clipped to the crop, so a label
// larger than its cache is cut off and not shrunk.
std::expected<ui::Rect, base::TextError> render_original_font_text(
    const formats::FontStyle& font, const ui::Painter& painter, std::uint8_t selector,
    std::span<const std::uint8_t> label, ui::Vec2 centre, float scale, const TextCacheStyle& style) {
  auto laid_out = pg_text_box(font, painter.context, selector, label, centre, scale, style);
  if (!laid_out) return std::unexpected(std::move(laid_out).error());
  PgTextBox& box = *laid_out;
  std::optional<GlyphRun>& run = box.run;
  const std::int32_t b = box.border;
  const std::int32_t height = box.height;
  const std::int32_t cw = box.cw;
  const std::int32_t ch = box.ch;
  const std::int32_t W = box.full_width;
  const std::int32_t H = box.full_height;
  const ui::Vec2 top_left = box.crop.min;
  const ui::Rect crop = box.crop;
  const ui::Painter clipped{painter.clip.intersect(crop), painter.context, painter.layer};

  ui::Mesh mesh;
  // Length of the horizontal edges, which start at x = 1 and leave the corners out. For W = 24
  // uncropped it is 22, covering 1 to 22; cropped to 20 it is 19 and runs to the crop's edge.
  const std::int32_t e = std::min(cw, W - 1) - 1;
  // Rows between the top and bottom edges: a height of 12 with a crop of 13 gives 11, covering
  // rows 1 to 11, while row 12 is the bottom edge.
  const std::int32_t v = std::min(ch, height) - 1;
  // The last row lies at H - 1, which equals the height, and is visible only when the cache did
  // not cut it off. The lower limit keeps it apart from the top row.
  const bool bottom_line = 2 <= H && H <= style.cache_height;
  const bool right_line = 2 <= W && W <= style.cache_width;
  if (style.background) {
    if (!style.border) {
      pg_box_quad(mesh, top_left, scale, 0, 0, cw, ch, *style.background);
    } else {
      // With a border the fill follows the same outline in three strips, so the corner pixels stay
      // unpainted and the box looks rounded.
      pg_box_quad(mesh, top_left, scale, 1, 0, e, 1, *style.background);
      pg_box_quad(mesh, top_left, scale, 0, 1, cw, v, *style.background);
      if (bottom_line) pg_box_quad(mesh, top_left, scale, 1, height, e, 1, *style.background);
    }
  }
  if (style.border) {
    const ui::Color32 line = *style.border;
    // The lines come after the background in the mesh and so cover it.
    pg_box_quad(mesh, top_left, scale, 1, 0, e, 1, line);
    if (bottom_line) pg_box_quad(mesh, top_left, scale, 1, height, e, 1, line);
    pg_box_quad(mesh, top_left, scale, 0, 1, 1, v, line);
    if (right_line) pg_box_quad(mesh, top_left, scale, W - 1, 1, 1, v, line);
    // One dot diagonally inside each corner, each position once and never on a border line.
    const auto on_line = [&](std::int32_t x, std::int32_t y) {
      return y == 0 || (bottom_line && y == height) || x == 0 || (right_line && x == W - 1);
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> dots;
    // For W = 24 and a height of 12 the candidates are (1, 1), (22, 1), (1, 11) and (22, 11).
    for (const std::int32_t y : {1, height - 1}) {
      for (const std::int32_t x : {1, W - 2}) {
        if (x >= cw || y >= ch || x < 0 || y < 0 || on_line(x, y)) continue;
        // At a height of 2 both rows are row 1. Drawing a dot twice would darken or thicken a
        // translucent line colour.
        if (std::ranges::find(dots, std::pair{x, y}) != dots.end()) continue;
        dots.emplace_back(x, y);
        pg_box_quad(mesh, top_left, scale, x, y, 1, 1, line);
      }
    }
  }
  // Without background and border there are no quads, and no shape is added.
  if (!mesh.indices.empty()) {
    (void)ui::painter_add(clipped,
                          ui::Shape{ui::MeshShape{std::make_shared<const ui::Mesh>(std::move(mesh))}});
  }
  // paint_prepared_glyphs subtracts half the advance again, so the run starts 4 pixels inside a
  // bordered box and at the edge of a plain one. The full advance is used even when the crop is
  // narrower, so the start of the label stays visible and its end is clipped.
  const ui::Vec2 glyph_centre{
      top_left.x + static_cast<float>(4 * b) * scale + static_cast<float>(run->advance) * scale / 2.0F,
      top_left.y + static_cast<float>(height) * scale / 2.0F};
  // The run is given away here, so its advance has to be read before this call.
  auto painted =
      paint_prepared_glyphs(font, clipped, selector, *std::move(run), glyph_centre, scale, style.colours);
  if (!painted) return std::unexpected(std::move(painted).error());
  return crop;
}

// Empty until the selector has been painted once, as asking does not create a record.
std::optional<PreparedFontStats> prepared_font_stats(const ui::UiContext& context, std::uint8_t selector) {
  PgCellPointer cell;
  {
    const ui::WidgetMemoryGuard guard(context);
    std::optional<PgCellPointer> found = guard.memory().get<PgCellPointer>(pg_cache_id(selector));
    if (!found || !*found) return std::nullopt;
    // The pointer is taken out so that the memory guard can end before the cell is locked. Waiting
    // for a painting call while holding the guard would block all other use of the memory.
    cell = *std::move(found);
  }
  const std::scoped_lock lock(cell->lock);
  PreparedFontStats stats = cell->record.stats;
  // Counted only on request, and without the current set: a selector that has shown a single
  // palette reports 0.
  stats.variants = cell->record.variants.size();
  return stats;
}

}  // namespace zk::match_ui
