// Text tiles rendered on the processor: the rows whose ink reaches the tile, glyph by glyph with
// their backgrounds and decorations, outline glyphs by coverage and bitmap glyphs pixel for pixel,
// all blended with the straight-alpha "over" rule; and the cache that keeps each tile as a texture.
#include "zk/render/text_raster.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/ui/bitmap_font.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/glyph_raster.h"

namespace zk::render {
namespace {

// Turns a laid-out galley into the pixels of one window and stores them as a texture under a
// serial key. The cache builds an identity from the text, colours, highlight, scale and boxes; a
// match returns the stored key, and a miss renders, evicts until the new tile fits, then uploads.
// Rendering picks a span of glyphs by row and paints background, ink and bars for each glyph in
// turn. Galley positions are in points and become pixels when multiplied by `p`; image indices are
// those pixels minus the corner of `area`. The entries, the byte total and the textures have to
// change together.
constexpr double kMaxTextCoordinate = 4.611686018427387904e18;  // 2^62
constexpr float kStrikethroughRaise = 0.3F;

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::uint8_t clamp_channel(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

// Straight-alpha "over" of `color` at coverage alpha `a` (0 to 1), as the bitmap glyphs blend.
ui::Color32 blend_at(ui::Color32 target, ui::Color32 color, double a) {
  // The negated test also turns away NaN, and it keeps `out` above zero for the division below.
  if (!(a > 0.0)) return target;
  // `d` is what remains of the target's alpha. Black at `a` 0.5 over opaque white gives d 0.5, out
  // 1 and channels of 127.5, rounded to 128. Over a pixel with alpha 0, d is 0 and the colour's
  // channels come through unchanged, with only the alpha reduced.
  const double d = (1.0 - a) * target.a() / 255.0;
  const double out = a + d;
  const auto channel = [&](std::uint8_t t, std::uint8_t c) { return clamp_channel((t * d + c * a) / out); };
  return ui::Color32::rgba(channel(target.r(), color.r()), channel(target.g(), color.g()),
                           channel(target.b(), color.b()), clamp_channel(out * 255.0));
}

// Synthetic bold repeats each inked pixel one column to the right. In a glyph 5 wide, column 5 has
// no pixel of its own and is inked only through column 4, which is why callers count one column
// more for bold.
bool bitmap_inked(const ui::BitmapGlyph& glyph, std::size_t height, std::size_t row, std::size_t column,
                  bool bold) {
  if (row >= height) return false;
  const auto own = [&](std::size_t c) { return c < glyph.width && glyph.pixels[row * glyph.width + c] != 0; };
  return own(column) || (bold && column >= 1 && own(column - 1));
}

// The bitmap glyph drawing of the UI library, with the image's top-left pixel at `area` of the text's pixel
// space, so that no coordinate is rounded through the shift.
void draw_bitmap(ui::ColorImage& image, const PixelBox& area, const ui::BitmapRun& run, char32_t character,
                 const ui::Glyph& glyph, double p, ui::Color32 color) {
  if (!run.face || color.a() == 0) return;
  const ui::BitmapFace& face = *run.face;
  const ui::BitmapGlyph& bitmap = face.glyphs[ui::bitmap_glyph_index(face, character)];
  const std::size_t width = bitmap.width + (run.synthetic_bold ? 1 : 0);
  // `k` is the side of one bitmap pixel in image pixels. It is a divisor below, so zero, negative
  // and non-finite values stop here.
  const double k = static_cast<double>(run.scale) * p;
  if (!(k > 0.0) || !std::isfinite(k)) return;
  const double left = static_cast<double>(glyph.x) * p - static_cast<double>(area.x0);
  const double top =
      (static_cast<double>(glyph.baseline) - static_cast<double>(face.ascent) * run.scale) * p -
      static_cast<double>(area.y0);
  const auto image_width = static_cast<double>(image.size[0]);
  const auto image_height = static_cast<double>(image.size[1]);
  // The range is cut to the image before the casts to `size_t`, because converting a negative or
  // oversized double is undefined. A NaN passes through the max and min and fails the comparison
  // that follows.
  const double x_begin = std::max(std::floor(left), 0.0);
  const double x_end = std::min(std::ceil(left + k * static_cast<double>(width)), image_width);
  const double y_begin = std::max(std::floor(top), 0.0);
  const double y_end = std::min(std::ceil(top + k * static_cast<double>(face.pixel_height)), image_height);
  if (!(x_begin < x_end) || !(y_begin < y_end)) return;
  const auto stride = static_cast<std::size_t>(image.size[0]);
  for (auto y = static_cast<std::size_t>(y_begin); y < static_cast<std::size_t>(y_end); ++y) {
    // Each image pixel takes the bitmap pixel under its centre. With k 2 and top 0.75, y 3 gives
    // floor(1.375) = 1, while y 0 gives floor(-0.125) = -1 and is skipped: the outward rounding
    // included it, but its centre lies outside the glyph.
    const double row = std::floor((static_cast<double>(y) + 0.5 - top) / k);
    if (row < 0.0 || row >= static_cast<double>(face.pixel_height)) continue;
    for (auto x = static_cast<std::size_t>(x_begin); x < static_cast<std::size_t>(x_end); ++x) {
      const double column = std::floor((static_cast<double>(x) + 0.5 - left) / k);
      if (column < 0.0 || column >= static_cast<double>(width)) continue;
      if (!bitmap_inked(bitmap, face.pixel_height, static_cast<std::size_t>(row),
                        static_cast<std::size_t>(column), run.synthetic_bold)) {
        continue;
      }
      ui::Color32& pixel = image.pixels[y * stride + x];
      pixel = ui::blend_over(pixel, color);
    }
  }
}

// An outline glyph rasterised over its pixel box (the outline moved by the fraction of a pixel that
// its origin lies past the pixel grid, so that the coverage grid starts at a whole pixel) and
// blended into the image's part of the box.
void draw_outline(ui::ColorImage& image, const PixelBox& area, const ui::OutlineFace& face, std::uint32_t id,
                  const ui::GlyphBox& box, const ui::Glyph& glyph, double p, ui::Color32 color) {
  const ui::FaceMetrics& m = face.metrics();
  // `s` is image pixels per font unit, with the font size spanning ascent to descent. Size 16 at p
  // 2 with ascent 800 and descent -200 gives 32 / 1000 = 0.032. Equal ascent and descent make it
  // non-finite, and the glyph is not drawn.
  const double s = static_cast<double>(glyph.font_id.size) * p / (static_cast<double>(m.ascent) - m.descent);
  if (!(s > 0.0) || !std::isfinite(s)) return;
  const double gx = static_cast<double>(glyph.x) * p;
  const double gb = static_cast<double>(glyph.baseline) * p;
  // Outline y grows upward and image y downward, so `y_max` gives the top edge and `y_min` the
  // bottom one.
  const double bx0 = std::floor(gx + box.x_min * s);
  const double by0 = std::floor(gb - box.y_max * s);
  const double bx1 = std::ceil(gx + box.x_max * s);
  const double by1 = std::ceil(gb - box.y_min * s);
  for (const double v : {bx0, by0, bx1, by1}) {
    if (!std::isfinite(v) || std::fabs(v) >= kMaxTextCoordinate) return;
  }
  // Strict overlap with the raster area on both axes.
  const auto ax0 = static_cast<double>(area.x0);
  const auto ay0 = static_cast<double>(area.y0);
  const auto ax1 = static_cast<double>(area.x1);
  const auto ay1 = static_cast<double>(area.y1);
  if (!(bx0 < ax1 && bx1 > ax0 && by0 < ay1 && by1 > ay0)) return;
  if (color.a() == 0) return;
  const double ox = std::floor(gx);
  const double oy = std::floor(gb);
  // The fraction is divided by `s` because the rasteriser scales the outline by `s` again. With gx
  // 10.25 and s 0.5, ox is 10 and fx is 0.5 font units, which comes out as 0.25 of a pixel.
  const auto fx = static_cast<float>((gx - ox) / s);
  const auto fy = static_cast<float>((gb - oy) / s);
  std::vector<ui::OutlineCommand> outline = face.glyph_outline(id);
  for (ui::OutlineCommand& c : outline) {
    // All three points are moved whatever the kind of command. y is reduced because a shift down
    // the image is a shift down in the outline's upward axis. The vector is local, so the face's
    // own outline is not changed.
    for (ui::OutlinePoint* q : {&c.p1, &c.p2, &c.p3}) {
      q->x += fx;
      q->y -= fy;
    }
  }
  const ui::CoverageBitmap coverage = ui::rasterize_outline(outline, static_cast<float>(s));
  if (coverage.width == 0 || coverage.height == 0) return;
  // Cells inside the glyph's pixel box and the raster area.
  const double cx0 = ox + coverage.left;
  const double cy0 = oy + coverage.top;
  // The loop covers the intersection of the coverage grid, the glyph's box and the raster area.
  // Both array indices below rely on it: the first bound keeps the coverage index in range and the
  // last one the image index.
  const double x_begin = std::max({cx0, bx0, ax0});
  const double x_end = std::min({cx0 + static_cast<double>(coverage.width), bx1, ax1});
  const double y_begin = std::max({cy0, by0, ay0});
  const double y_end = std::min({cy0 + static_cast<double>(coverage.height), by1, ay1});
  if (!(x_begin < x_end) || !(y_begin < y_end)) return;
  const auto stride = static_cast<std::size_t>(image.size[0]);
  const double alpha = color.a() / 255.0;
  // Text pixels can have negative coordinates, so the loops count in signed 64-bit values, and
  // only the differences from `cy0`, `cx0` and `area` become unsigned indices.
  for (auto y = static_cast<std::int64_t>(y_begin); y < static_cast<std::int64_t>(y_end); ++y) {
    const auto row = static_cast<std::size_t>(static_cast<double>(y) - cy0);
    const auto target_row = static_cast<std::size_t>(y - area.y0);
    for (auto x = static_cast<std::int64_t>(x_begin); x < static_cast<std::int64_t>(x_end); ++x) {
      const std::uint8_t c =
          coverage.coverage[row * coverage.width + static_cast<std::size_t>(static_cast<double>(x) - cx0)];
      if (c == 0) continue;
      ui::Color32& pixel = image.pixels[target_row * stride + static_cast<std::size_t>(x - area.x0)];
      pixel = blend_at(pixel, color, alpha * (c / 255.0));
    }
  }
}

// The font of a run of glyphs, resolved again only when it changes.
struct ResolvedFont {
  ui::FontId font{};
  bool italics = false;
  // At most one of `bitmap` and `face` is set, as the outline face is looked up only when there is
  // no bitmap run. With neither, the glyph has no ink, though its background and bars are still
  // painted.
  std::optional<ui::BitmapRun> bitmap{};
  std::shared_ptr<const ui::OutlineFace> face{};
};

void put_color(std::string& out, ui::Color32 c) {
  out += fmt::format("Color32([{}, {}, {}, {}])", c.r(), c.g(), c.b(), c.a());
}

void put_stroke(std::string& out, const ui::Stroke& s) {
  out += fmt::format("Stroke {{ width: {}, color: ", s.width);
  put_color(out, s.color);
  out += " }";
}

// Quotes and backslashes inside the text are escaped so that they can't be taken for the end of
// the field, which keeps different jobs from producing the same identity string.
std::string escaped(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

const char* align_name(ui::Align a) {
  switch (a) {
    case ui::Align::Min:
      return "Min";
    case ui::Align::Center:
      return "Center";
    case ui::Align::Max:
      return "Max";
  }
  return "Min";
}

}  // namespace

// A non-empty selection wins and carries the override colour along for the glyphs outside it. An
// empty one, such as 4 to 4, counts as no selection, and an override colour then covers the whole
// text. With neither, the result is empty and glyphs keep their own colours.
std::optional<TextHighlight> shape_highlight(const ui::TextShape& shape) {
  if (shape.selected_chars && (*shape.selected_chars)[0] < (*shape.selected_chars)[1]) {
    return TextHighlight{(*shape.selected_chars)[0], (*shape.selected_chars)[1], shape.selected_color,
                         shape.override_color};
  }
  if (!shape.override_color) return std::nullopt;
  return TextHighlight{0, std::numeric_limits<std::uint64_t>::max(), *shape.override_color};
}

// The cache uses this string as the identity of a galley that brings none of its own. A format or
// wrapping field that changes the pixels but is not written here would let two different jobs
// share one tile.
std::string layout_job_debug_form(const ui::LayoutJob& job) {
  std::string out = "LayoutJob { text: " + escaped(job.text) + ", sections: [";
  for (std::size_t i = 0; i < job.sections.size(); ++i) {
    const ui::LayoutSection& s = job.sections[i];
    const ui::TextFormat& f = s.format;
    if (i > 0) out += ", ";
    out +=
        fmt::format("LayoutSection {{ leading_space: {}, byte_range: {}..{}, format: TextFormat {{ font_id: ",
                    s.leading_space, s.byte_start, s.byte_end);
    switch (f.font_id.family.kind) {
      case ui::FontFamilyKind::Proportional:
        out += "Proportional";
        break;
      case ui::FontFamilyKind::Monospace:
        out += "Monospace";
        break;
      case ui::FontFamilyKind::Named:
        out += "Name(" + escaped(f.font_id.family.name) + ")";
        break;
    }
    out += fmt::format(" {}, color: ", f.font_id.size);
    put_color(out, f.color);
    out += fmt::format(", italics: {}, underline: ", f.italics);
    put_stroke(out, f.underline);
    out += ", strikethrough: ";
    put_stroke(out, f.strikethrough);
    out += ", background: ";
    put_color(out, f.background);
    out += " } }";
  }
  out += fmt::format(
      "], wrap: TextWrapping {{ max_width: {}, max_rows: {}, break_anywhere: {} }}, halign: {} }}",
      job.wrap.max_width, job.wrap.max_rows, job.wrap.break_anywhere, align_name(job.halign));
  return out;
}

void blend_color_rect(ui::ColorImage& image, const ui::Rect& rect, ui::Color32 color, ui::Vec2 origin) {
  if (color.a() == 0) return;
  const auto width = static_cast<double>(image.size[0]);
  const auto height = static_cast<double>(image.size[1]);
  // Edges are rounded outward, so a partly covered pixel is painted in full. A rectangle from x
  // 10.4 to 12.1 with origin 8 gives x0 2 and x1 5, hence columns 2, 3 and 4. Clamping comes
  // before the casts, which need values in range.
  const double x0 = std::clamp(std::floor(static_cast<double>(rect.min.x) - origin.x), 0.0, width);
  const double y0 = std::clamp(std::floor(static_cast<double>(rect.min.y) - origin.y), 0.0, height);
  const double x1 = std::clamp(std::ceil(static_cast<double>(rect.max.x) - origin.x), 0.0, width);
  const double y1 = std::clamp(std::ceil(static_cast<double>(rect.max.y) - origin.y), 0.0, height);
  if (!(x0 < x1) || !(y0 < y1)) return;  // NaN too
  const auto stride = static_cast<std::size_t>(image.size[0]);
  for (auto y = static_cast<std::size_t>(y0); y < static_cast<std::size_t>(y1); ++y) {
    for (auto x = static_cast<std::size_t>(x0); x < static_cast<std::size_t>(x1); ++x) {
      ui::Color32& pixel = image.pixels[y * stride + x];
      pixel = ui::blend_over(pixel, color);
    }
  }
}

std::optional<TextTileImage> render_text_tile(const ui::Galley& galley, ui::Color32 fallback,
                                              const std::optional<TextHighlight>& highlight,
                                              const PixelBox& tile, const PixelBox& window,
                                              float pixels_per_point) {
  (void)tile;  // the tile is part of the cache key; the image covers its window
  const double p = pixels_per_point;
  if (!(p > 0.0) || !std::isfinite(p)) return std::nullopt;
  if (!galley.job || galley.job->text.empty()) return std::nullopt;
  const ui::Rect extent = galley_text_extent(galley);
  // One pixel is added on each side of the scaled extent.
  const double tx0 = std::floor(extent.min.x * p) - 1.0;
  const double ty0 = std::floor(extent.min.y * p) - 1.0;
  const double tx1 = std::ceil(extent.max.x * p) + 1.0;
  const double ty1 = std::ceil(extent.max.y * p) + 1.0;
  for (const double v : {tx0, ty0, tx1, ty1}) {
    // Below 2^62 in magnitude the casts to `int64_t` are defined, and the difference of two such
    // values still fits. NaN and infinite extents end here too.
    if (!std::isfinite(v) || std::fabs(v) >= kMaxTextCoordinate) return std::nullopt;
  }
  if (!(tx0 < tx1) || !(ty0 < ty1)) return std::nullopt;
  const PixelBox box{static_cast<std::int64_t>(tx0), static_cast<std::int64_t>(ty0),
                     static_cast<std::int64_t>(tx1), static_cast<std::int64_t>(ty1)};

  // The rows whose ink reaches the window, by binary search on the monotonic ink ranges.
  const double tolerance = 4.0 * std::ldexp(1.0, -23) *
                               std::max(std::fabs(static_cast<double>(extent.min.y)),
                                        std::fabs(static_cast<double>(extent.max.y))) +
                           2.0 / p + 2.0;
  const double band_top = static_cast<double>(window.y0) / p - tolerance;
  const double band_bottom = static_cast<double>(window.y1) / p + tolerance;
  const auto& rows = galley.rows;
  // The first search skips rows whose ink ends above the band, and the second finds the first row
  // that starts below it. Both need ink bottoms and ink tops that never decrease from row to row.
  const auto first = std::partition_point(rows.begin(), rows.end(), [&](const ui::GalleyRow& r) {
    return static_cast<double>(r.ink_bottom) < band_top;
  });
  const auto end = std::partition_point(rows.begin(), rows.end(), [&](const ui::GalleyRow& r) {
    return static_cast<double>(r.ink_top) <= band_bottom;
  });
  std::size_t glyph_begin = 0;
  std::size_t glyph_end = 0;
  // The test guards `std::prev(end)`, which has no row to name when `end` is the beginning. With
  // no rows in reach the glyph span stays empty and the image is still returned, with nothing
  // drawn.
  if (first < end) {
    glyph_begin = std::min(first->glyph_begin, galley.glyphs.size());
    glyph_end = std::min(std::prev(end)->glyph_end, galley.glyphs.size());
  }

  const PixelBox area{std::max(box.x0, window.x0), std::max(box.y0, window.y0), std::min(box.x1, window.x1),
                      std::min(box.y1, window.y1)};
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return std::nullopt;
  const std::int64_t width = area.x1 - area.x0;
  const std::int64_t height = area.y1 - area.y0;
  // The sides are checked first, so the product is formed only from sides already within the
  // limit.
  if (width > kMaxTextTileSide || height > kMaxTextTileSide || width * height > kMaxTextTilePixels) {
    return std::nullopt;
  }
  TextTileImage out;
  out.area = area;
  out.image = ui::color_image_new({static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)},
                                  std::vector<ui::Color32>(static_cast<std::size_t>(width * height)));
  ui::ColorImage& image = out.image;
  const ui::Vec2 origin{static_cast<float>(area.x0), static_cast<float>(area.y0)};
  const auto& sections = galley.job->sections;
  const auto fp = static_cast<float>(p);
  std::optional<ResolvedFont> font;
  for (std::size_t g = glyph_begin; g < glyph_end; ++g) {
    const ui::Glyph& glyph = galley.glyphs[g];
    const ui::TextFormat* format = nullptr;
    // A glyph without a section takes the fallback colour unless overridden, and gets neither
    // background nor bars.
    if (glyph.section) {
      ZK_CHECK(*glyph.section < sections.size(), "text tile glyph section within the job's sections");
      format = &sections[*glyph.section].format;
    }
    // The range is half open: start 2 and end 5 cover characters 2, 3 and 4. Glyphs outside it are
    // overridden only if `others` is set.
    const bool in_range =
        highlight && glyph.char_index >= highlight->start && glyph.char_index < highlight->end;
    // An overridden glyph is drawn wholly in its one colour: no section background, bars in it too.
    std::optional<ui::Color32> overridden;
    if (in_range) {
      overridden = highlight->color;
    } else if (highlight) {
      overridden = highlight->others;
    }
    const ui::Color32 color = overridden ? *overridden : format != nullptr ? format->color : fallback;
    const float left = glyph.x * fp;
    const float right = left + glyph.advance * fp;
    // The background is blended before the ink of the same glyph, as a later blend lies on top.
    if (!overridden && format != nullptr) {
      const float top = glyph.box_top * fp;
      blend_color_rect(image, {{left, top}, {right, top + glyph.box_height * fp}}, format->background,
                       origin);
    }
    // Control characters such as tab draw no ink, but they keep their background, underline and
    // strikethrough.
    if (!is_control(glyph.character)) {
      if (!font || !(font->font == glyph.font_id) || font->italics != glyph.italics) {
        font = ResolvedFont{glyph.font_id, glyph.italics,
                            ui::resolve_bitmap_run(glyph.font_id, glyph.italics), nullptr};
        if (!font->bitmap) font->face = ui::face_for_font(glyph.font_id, glyph.italics);
      }
      if (font->bitmap) {
        draw_bitmap(image, area, *font->bitmap, glyph.character, glyph, p, color);
      } else if (font->face) {
        const std::uint32_t id = ui::glyph_for_char(glyph.font_id, *font->face, glyph.character);
        if (id != 0) {
          if (const std::optional<ui::GlyphBox> glyph_box = font->face->glyph_box(id)) {
            draw_outline(image, area, *font->face, id, *glyph_box, glyph, p, color);
          }
        }
      }
    }
    if (format == nullptr) continue;
    const auto bar = [&](const ui::Stroke& stroke, float y) {
      // The stroke's own width and alpha decide whether there is a bar, even when an override
      // supplies its colour. Thin strokes are raised to one pixel so that they don't vanish at
      // small scales.
      if (!(stroke.width > 0.0F) || stroke.color.a() == 0) return;
      const float thickness = std::max(stroke.width * fp, 1.0F);
      blend_color_rect(image, {{left, y}, {right, y + thickness}}, overridden ? *overridden : stroke.color,
                       origin);
    };
    // The underline starts one point below the baseline and the strikethrough 0.3 of the font size
    // above it. With baseline 20, size 10 and p 2 they start at pixels 42 and 34.
    bar(format->underline, (glyph.baseline + 1.0F) * fp);
    bar(format->strikethrough, (glyph.baseline - kStrikethroughRaise * glyph.font_id.size) * fp);
  }
  return out;
}

// The scale and the window's far corner are not mixed in. That costs only collisions as long as
// equality compares them, whereas a value mixed in here but ignored by equality would break
// lookups.
std::size_t TextTileIdentityHash::operator()(const TextTileIdentity& key) const {
  std::size_t h = std::hash<std::string_view>{}(key.text());
  const auto mix = [&](std::uint64_t v) {
    h ^= std::hash<std::uint64_t>{}(v) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  };
  for (const std::int64_t v :
       {key.tile.x0, key.tile.y0, key.tile.x1, key.tile.y1, key.window.x0, key.window.y0})
    mix(static_cast<std::uint64_t>(v));
  mix(key.fallback.packed);
  if (key.highlight) {
    mix(key.highlight->start ^ (key.highlight->end << 1) ^ key.highlight->color.packed);
    if (key.highlight->others) mix(key.highlight->others->packed);
  }
  return h;
}

// The map is keyed by identity, so a search by texture key walks the entries. It leaves
// `last_frame` alone, so finding a tile does not protect it from eviction.
const TextTileEntry* TextRasterCache::find(TextTileKey key) const {
  for (const auto& [identity, entry] : entries_) {
    if (entry.texture == key) return &entry;
  }
  return nullptr;
}

std::optional<TextTileKey> TextRasterCache::raster_text_tile(const ui::TextShape& shape,
                                                             const TextTileRequest& request,
                                                             float pixels_per_point) {
  if (!shape.galley) return std::nullopt;
  const ui::Galley& galley = *shape.galley;
  TextTileIdentity identity;
  if (galley.identity) {
    identity.shared = galley.identity;
  } else if (galley.job) {
    identity.owned = layout_job_debug_form(*galley.job);
  }
  identity.pixels_per_point = pixels_per_point;
  identity.fallback = shape.fallback_color;
  identity.highlight = shape_highlight(shape);
  identity.tile = request.tile;
  identity.window = request.window;
  const std::uint64_t frame = textures_.frame();
  if (const auto found = entries_.find(identity); found != entries_.end()) {
    // Marking the entry with the current frame keeps it from being evicted while its key is in use
    // this frame.
    found->second.last_frame = frame;
    return found->second.texture;
  }
  std::optional<TextTileImage> rendered = render_text_tile(galley, shape.fallback_color, identity.highlight,
                                                           request.tile, request.window, pixels_per_point);
  // A failed render is not remembered, so the same request is tried again on the next call.
  if (!rendered) return std::nullopt;
  // The text counts only if this identity owns it. A tile of 256 by 256 pixels with a shared
  // identity counts as 262144 bytes.
  const std::uint64_t size = (identity.shared ? 0 : identity.owned.capacity()) +
                             4 * static_cast<std::uint64_t>(rendered->image.pixels.size());
  // The least recently used tile goes first, and on a tie the one with the lower serial, which is
  // the older. Tiles used this frame are passed over because their keys have been handed out. The
  // loop ends without a key when no victim is left, also for a tile larger than the whole budget;
  // earlier evictions stay in force.
  while (entries_.size() >= kMaxTextTiles || bytes_ + size > kTextTileByteBudget) {
    const TextTileEntry* victim = nullptr;
    for (const auto& [key, entry] : entries_) {
      if (entry.last_frame == frame) continue;
      if (victim == nullptr || entry.last_frame < victim->last_frame ||
          (entry.last_frame == victim->last_frame && entry.texture.number < victim->texture.number)) {
        victim = &entry;
      }
    }
    if (victim == nullptr) return std::nullopt;  // every tile is in use this frame
    remove_text_tile(victim->texture);
  }
  const TextTileKey key{next_serial_++};
  textures_.set_tile_texture(key, rendered->image);
  bytes_ += size;
  ++rendered_;
  const double p = pixels_per_point;
  const auto pt = [&](std::int64_t v) { return static_cast<float>(static_cast<double>(v) / p); };
  const PixelBox& a = rendered->area;
  // The identity is moved only here, after its highlight and its string's capacity have been read.
  // The entry's rectangle is in points: pixel 30 at p 2 is stored as 15.
  entries_.emplace(std::move(identity),
                   TextTileEntry{key, {{pt(a.x0), pt(a.y0)}, {pt(a.x1), pt(a.y1)}}, size, frame});
  return key;
}

// The key is passed by value, since eviction takes it from the very entry that is erased here. An
// unknown key changes nothing.
void TextRasterCache::remove_text_tile(TextTileKey key) {
  const auto found =
      std::ranges::find_if(entries_, [&](const auto& item) { return item.second.texture == key; });
  if (found == entries_.end()) return;
  const std::uint64_t size = found->second.bytes;
  entries_.erase(found);
  textures_.remove_tile_texture(key);
  // The total is unsigned, so it stops at zero instead of wrapping round.
  bytes_ = size > bytes_ ? 0 : bytes_ - size;
}

}  // namespace zk::render
