// The title face: the atlas built on the worker, the face installed on the UI thread, its per-frame
// publication and the layout of a display-style text in font pixels.
#include "zk/menu/bitmap_title.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zk/formats/dir_archive.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

#include "zk/base/byte_text.h"

namespace zk::menu {
namespace {

// Nearest texels both ways, clamped at the edges, so the lettering stays crisp.
constexpr ui::TextureOptions kTitleSampling{0, 0, 0};
// Higher bytes occur only in multi-byte UTF-8 characters, so a text with é (0xC3 0xA9) gets no
// bitmap layout.
constexpr std::uint8_t kLastTitleByte = 0x7F;
constexpr std::uint8_t kSpace = 0x20;

// What the UI memory holds; an empty pointer means no face, like a missing key.
using PublishedFace = std::shared_ptr<const BitmapTitleFace>;

// Inverted edges count as zero width; without the test, a right of 4 and a left of 9 would wrap to
// a huge unsigned number.
std::uint32_t glyph_width(const formats::FontGlyph& g) {
  return g.right > g.left ? std::uint32_t{g.right} - g.left : 0;
}
std::uint32_t glyph_height(const formats::FontGlyph& g) {
  return g.bottom > g.top ? std::uint32_t{g.bottom} - g.top : 0;
}

}  // namespace

// Packs the glyphs row by row into equal cells sized by the widest and the tallest glyph. One
// malformed glyph rejects the whole atlas. An empty glyph still gets a rectangle, so rectangle i
// belongs to glyph i, which the layout relies on.
std::optional<TitleGlyphAtlas> build_title_glyph_atlas_from_font(
    std::shared_ptr<const formats::FontStyle> font) {
  if (!font || font->glyphs.empty()) return std::nullopt;
  std::uint32_t widest = 0;
  std::uint32_t tallest = 0;
  for (const formats::FontGlyph& g : font->glyphs) {
    widest = std::max(widest, glyph_width(g));
    tallest = std::max(tallest, glyph_height(g));
  }
  if (widest > kMaxTitleGlyphWidth) return std::nullopt;
  // The two extra texels become a clear border, one on each side of the glyph, so neighbouring
  // glyphs never touch.
  const std::uint32_t cell_w = widest + 2;
  const std::uint32_t cell_h = tallest + 2;
  const auto count = static_cast<std::uint32_t>(font->glyphs.size());
  // Rounds up, so a partly filled last row is counted: with 16 columns, 17 glyphs would give (17 +
  // 15) / 16 = 2 rows.
  const std::uint32_t rows = (count + kTitleAtlasColumns - 1) / kTitleAtlasColumns;
  const std::uint32_t width = kTitleAtlasColumns * cell_w;
  // Multiplied in 64 bits so the limit below tests the true height; the image's 32-bit field is
  // filled only after that test.
  const std::uint64_t height = std::uint64_t{rows} * cell_h;
  if (height > kMaxTitleAtlasHeight) return std::nullopt;

  TitleGlyphAtlas atlas;
  atlas.image.width = width;
  atlas.image.height = static_cast<std::uint32_t>(height);
  // Starts fully transparent, which lets the copy loop skip pixel value 0 and leaves the cell
  // borders clear.
  atlas.image.pixels.assign(std::size_t{width} * height * 4, 0);
  atlas.glyph_rects.reserve(count);
  const std::vector<formats::FontColour>& palette = font->source_palette;
  for (std::uint32_t i = 0; i < count; ++i) {
    const formats::FontGlyph& g = font->glyphs[i];
    const std::uint32_t w = glyph_width(g);
    const std::uint32_t h = glyph_height(g);
    // The loops below index by r * w + c with no further check, so the pixel count must match the
    // edges exactly.
    if (g.pixels.size() != std::size_t{w} * h) return std::nullopt;
    const std::uint32_t x = cell_w * (i % kTitleAtlasColumns) + 1;
    const std::uint32_t y = cell_h * (i / kTitleAtlasColumns) + 1;
    for (std::uint32_t r = 0; r < h; ++r) {
      for (std::uint32_t c = 0; c < w; ++c) {
        const std::uint8_t v = g.pixels[std::size_t{r} * w + c];
        if (v == 0) continue;
        // Value 0 is transparent, so colours are numbered from 1: value 1 reads palette[0], and a
        // value equal to the palette size reads the last colour.
        if (v > palette.size()) return std::nullopt;
        const formats::FontColour& colour = palette[v - 1U];
        const std::size_t at = (std::size_t{y + r} * width + x + c) * 4;
        atlas.image.pixels[at] = colour.red;
        atlas.image.pixels[at + 1] = colour.green;
        atlas.image.pixels[at + 2] = colour.blue;
        atlas.image.pixels[at + 3] = 255;
      }
    }
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    // Rectangles are stored as fractions of the atlas size, and they cover the glyph alone,
    // without its border.
    const float left = static_cast<float>(x) / fw;
    const float top = static_cast<float>(y) / fh;
    atlas.glyph_rects.push_back(
        ui::Rect{{left, top}, {left + static_cast<float>(w) / fw, top + static_cast<float>(h) / fh}});
  }
  // The loop reads through this pointer, so ownership moves only once it has finished.
  atlas.font = std::move(font);
  return atlas;
}

std::optional<TitleGlyphAtlas> build_title_glyph_atlas(const formats::DirArchive& archive) {
  const formats::DirEntry* entry = formats::find_dir_entry(archive, kTitleFontEntry);
  if (entry == nullptr) return std::nullopt;
  auto registry = formats::palette_registry_with_range(1, 255);
  if (!registry) return std::nullopt;
  auto loaded = formats::team_font_style(entry->payload, *registry);
  if (!loaded) return std::nullopt;
  return build_title_glyph_atlas_from_font(std::move(loaded->style));
}

// The face keeps the shared handle beside the plain id, so the texture lives as long as some owner
// of the face does. The id is read before the handle is moved away.
std::shared_ptr<const BitmapTitleFace> install_bitmap_title_face(const ui::UiContext& context,
                                                                 TitleGlyphAtlas atlas) {
  ui::ColorImage image =
      ui::color_image_from_rgba({atlas.image.width, atlas.image.height}, atlas.image.pixels);
  auto handle = std::make_shared<const ui::TextureHandle>(
      ui::load_ui_texture(context, std::string(kTitleFontTexture), std::move(image), kTitleSampling));
  auto face = std::make_shared<BitmapTitleFace>();
  face->texture = handle->id();
  face->glyph_rects = std::move(atlas.glyph_rects);
  face->font = std::move(atlas.font);
  face->handle = std::move(handle);
  return face;
}

// Stores the face under the key and type that layout_bitmap_title looks up. Publishing an empty
// pointer makes later layouts fall back.
void publish_bitmap_title_face(const ui::UiContext& context, std::shared_ptr<const BitmapTitleFace> face) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put<PublishedFace>(ui::widget_id_from_key(kBitmapTitleFaceKey), std::move(face));
}

// Returns the points covered by one font pixel, chosen so that it spans a whole number of screen
// pixels, at least one. For size 40 at 2 pixels per point, 40 * 2 * 0.7 / 15 = 3.73 rounds to 4,
// and 4 / 2 gives 2. A scale that is zero, negative or not finite is taken as 1.
float bitmap_title_scale(float size, float pixels_per_point) {
  float p = pixels_per_point;
  if (!(p > 0.0F) || !std::isfinite(p)) p = 1.0F;
  const double n = std::max(std::round(static_cast<double>(size) * p * 0.7 / 15.0), 1.0);
  return static_cast<float>(n / p);
}

// Returns nothing when the bitmap face can't show the text, so the caller must have another way to
// draw it. Quads, width and height are in font pixels; the caller applies the scale.
std::optional<BitmapTitleLayout> layout_bitmap_title(const ui::UiContext& context, std::string_view text,
                                                     float size, MenuStyleWord style) {
  if ((style & 0xFFU) == kMenuBodyStyle) return std::nullopt;
  PublishedFace face;
  {
    // The guard is held only for this lookup; the copied pointer keeps the face alive for the rest
    // of the layout.
    const ui::WidgetMemoryGuard guard(context);
    face = guard.memory().get<PublishedFace>(ui::widget_id_from_key(kBitmapTitleFaceKey)).value_or(nullptr);
  }
  if (!face || !face->font) return std::nullopt;
  const formats::FontStyle& font = *face->font;
  // The whole text is checked before anything is mapped, so a fallback costs only this scan.
  if (!text.empty()) {
    if (font.font_height == 0) return std::nullopt;
    for (const char c : text) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte > kLastTitleByte) return std::nullopt;
      // A space needs no entry in the character map, while any other unmapped byte rejects the
      // whole text.
      if (byte != kSpace && font.character_map[byte] == 0) return std::nullopt;
    }
  }
  const auto bytes = base::text_bytes(text);
  const auto run = match_ui::map_font_glyphs(font, bytes);
  if (!run) return std::nullopt;
  if (run->advance < 0 || run->height <= 0) return std::nullopt;
  BitmapTitleLayout layout;
  layout.quads.reserve(run->placements.size());
  for (const match_ui::GlyphPlacement& p : run->placements) {
    // Guards the later lookup of atlas rectangles by glyph index.
    if (p.glyph >= face->glyph_rects.size()) return std::nullopt;
    const ui::Vec2 min{static_cast<float>(p.x), static_cast<float>(p.top)};
    layout.quads.push_back(
        {p.glyph,
         ui::Rect{min, {min.x + static_cast<float>(p.width), min.y + static_cast<float>(p.height)}}});
  }
  layout.width = static_cast<float>(run->advance);
  layout.height = static_cast<float>(run->height);
  layout.scale = bitmap_title_scale(size, ui::display_scale(context));
  // Moved last, because the loop above still reads the rectangles through this pointer. The layout
  // then owns a share of the face, so its quads stay usable after another face is published.
  layout.face = std::move(face);
  return layout;
}

}  // namespace zk::menu
