/*
 * Turns a text with styled sections and a list of paragraphs into a galley of rows, glyphs and
 * caret positions, and maps points back to characters. The layout resolves the fonts, measures all
 * characters once, then fills rows from top to bottom, and finally has the ink extents computed
 * from the placed glyphs. Sections and paragraphs arrive as byte offsets while the galley speaks
 * in character indices, with a table joining the two. Rows, glyphs and caret positions must agree,
 * since hit testing reads the first two and caret drawing the third.
 */
#include "zk/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "text_decode.h"
#include "zk/base/crash.h"
#include "zk/ui/bitmap_font.h"
#include "zk/ui/font_faces.h"

namespace zk::ui {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// The fallback figures apply when a font has neither a bitmap nor an outline: at size 10 a
// character is 6 wide and the ascent is 8.
constexpr float kFallbackAdvancePerSize = 0.6F;
constexpr float kFallbackAscentPerSize = 0.8F;
constexpr float kTabSpaces = 4.0F;
constexpr float kStrikethroughRaise = 0.3F;

// Infinite and undefined sizes become the default, and zero or negative ones become 1, so later
// scales and heights stay finite and positive.
float sanitised_size(float size) {
  if (!std::isfinite(size)) return kDefaultTextSize;
  return std::max(size, 1.0F);
}

// What one section's font gives every character in it.
struct SectionFont {
  FontId font{};
  bool italics = false;
  std::optional<BitmapRun> bitmap{};
  std::shared_ptr<const OutlineFace> face{};
  float scale = 0.0F;  // outline: points per font unit
  float ascent = 0.0F;
  float row_height = 0.0F;
  bool kerned_family = false;
  float fallback_tab = 0.0F;
};

// A bitmap font takes precedence, and an outline face is looked up only without one, so at most
// one of the two is set.
SectionFont resolve_section_font(FontId font, bool italics) {
  SectionFont out;
  font.size = sanitised_size(font.size);
  out.italics = italics;
  out.bitmap = resolve_bitmap_run(font, italics);
  if (!out.bitmap) out.face = face_for_font(font, italics);
  if (out.bitmap) {
    out.ascent = out.bitmap->scale * static_cast<float>(out.bitmap->face->ascent);
  } else if (out.face) {
    // The size covers the whole height from ascent to descent, and the descent is negative. An
    // ascent of 800 and a descent of -200 at size 20 give a scale of 0.02 and an ascent of 16.
    out.scale = font.size / (out.face->metrics().ascent - out.face->metrics().descent);
    out.ascent = out.scale * out.face->metrics().ascent;
  } else {
    out.ascent = kFallbackAscentPerSize * font.size;
  }
  out.row_height = font_row_height(font, italics).height;
  out.kerned_family = font.family.kind != FontFamilyKind::Named || font.family.name.starts_with("menu:");
  // Moved last, because the lines above still read the font.
  out.font = std::move(font);
  return out;
}

// What can be measured before rows are known. Leading and kerning are kept apart from the advance
// because kerning is dropped when the character starts a row.
struct CharInfo {
  char32_t c = 0;
  std::size_t byte = 0;
  std::size_t font = 0;  // index into the resolved fonts: sections first, the default last
  std::uint32_t glyph = 0;
  float advance = 0.0F;  // a tab's own advance, used without tab stops or interval
  float leading = 0.0F;
  float kern = 0.0F;
  bool whitespace = false;
};

// Keeps its capacity between calls, while each list is refilled before it is read.
struct LayoutScratch {
  std::vector<DecodedChar> decoded;
  std::vector<CharInfo> chars;
  std::vector<std::size_t> index_of_byte;
  std::vector<float> start_x;
  std::vector<float> end_x;
};

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The starting box must be inverted, with its minimum beyond its maximum, so that the first
// addition replaces it entirely.
void add_box(Rect& box, const Rect& more) {
  box.min.x = std::min(box.min.x, more.min.x);
  box.min.y = std::min(box.min.y, more.min.y);
  box.max.x = std::max(box.max.x, more.max.x);
  box.max.y = std::max(box.max.y, more.max.y);
}

// The ink box of one glyph, if it has one.
std::optional<Rect> glyph_ink_box(const Glyph& glyph, const SectionFont& font) {
  if (font.bitmap) {
    const BitmapFace& face = *font.bitmap->face;
    const BitmapGlyph& bitmap = face.glyphs[bitmap_glyph_index(face, glyph.character)];
    const std::optional<BitmapInk> ink = bitmap_glyph_ink(face, bitmap, font.bitmap->synthetic_bold);
    if (!ink) return std::nullopt;
    const float s = font.bitmap->scale;
    // Bitmap rows count down from the ascent line, so the top of the bitmap lies one scaled ascent
    // above the baseline.
    const float top = glyph.baseline - static_cast<float>(face.ascent) * s;
    return Rect{
        {glyph.x + static_cast<float>(ink->first_column) * s, top + static_cast<float>(ink->first_row) * s},
        {glyph.x + static_cast<float>(ink->end_column) * s, top + static_cast<float>(ink->end_row) * s}};
  }
  if (!font.face) return std::nullopt;
  const std::uint32_t id = glyph_for_char(glyph.font_id, *font.face, glyph.character);
  if (id == 0) return std::nullopt;
  const std::optional<GlyphBox> box = font.face->glyph_box(id);
  if (!box) return std::nullopt;
  const float s = glyph.font_id.size / (font.face->metrics().ascent - font.face->metrics().descent);
  // Outline coordinates grow upwards and the galley's grow downwards, so y_max gives the top edge:
  // 700 units at scale 0.02 above a baseline of 20 is 6. Rounding outwards keeps partly covered
  // edges inside the box.
  return Rect{{std::floor(glyph.x + box->x_min * s), std::floor(glyph.baseline - box->y_max * s)},
              {std::ceil(glyph.x + box->x_max * s), std::ceil(glyph.baseline - box->y_min * s)}};
}

}  // namespace

// Paragraph bounds must lie on character boundaries of the text; the checks below stop the program
// otherwise. The result has one caret position per character and one for the end of the text, even
// when the row limit cuts the layout short.
Galley layout_paragraphs(LayoutJob job, std::span<const LayoutParagraph> paragraphs) {
  // The job moves into shared ownership first, so that the galley can keep it and the reference
  // below stays valid throughout.
  auto shared_job = std::make_shared<const LayoutJob>(std::move(job));
  const LayoutJob& j = *shared_job;
  Galley galley;
  galley.job = shared_job;
  if (paragraphs.empty()) {
    // No rows at all, but one caret position, so that a caret lookup still finds the origin.
    galley.caret_positions.assign(1, Vec2{});
    return galley;
  }

  // Fonts: one per section, and the default font for characters in no section.
  std::vector<SectionFont> fonts;
  fonts.reserve(j.sections.size() + 1);
  for (const LayoutSection& section : j.sections)
    fonts.push_back(resolve_section_font(section.format.font_id, section.format.italics));
  // The default comes last, so the index of a section is also the index of its font.
  fonts.push_back(resolve_section_font(FontId{FontFamily{}, kDefaultTextSize}, false));
  const std::size_t default_font = fonts.size() - 1;

  // Sorted sections that do not overlap let the search resume from the last hit instead of
  // starting over for each character. Otherwise every search starts at the first section, and
  // where sections overlap the earliest one in the list wins.
  bool ordered = true;
  for (std::size_t i = 0; i < j.sections.size(); ++i) {
    const LayoutSection& s = j.sections[i];
    if (s.byte_start > s.byte_end || (i > 0 && s.byte_start < j.sections[i - 1].byte_end)) ordered = false;
  }

  // Measuring pass.
  // Working lists, kept per thread so that laying text out every frame does not allocate them again.
  thread_local LayoutScratch scratch;
  std::vector<DecodedChar>& decoded = scratch.decoded;
  decode_text(j.text, decoded);
  const std::size_t n = decoded.size();
  std::vector<CharInfo>& chars = scratch.chars;
  chars.assign(n, CharInfo{});
  std::size_t search_from = 0;
  std::size_t previous_font = std::numeric_limits<std::size_t>::max();
  std::uint32_t previous_glyph = 0;
  for (std::size_t i = 0; i < n; ++i) {
    CharInfo& info = chars[i];
    info.c = decoded[i].c;
    info.byte = decoded[i].byte;
    std::optional<std::size_t> section;
    for (std::size_t k = ordered ? search_from : 0; k < j.sections.size(); ++k) {
      const LayoutSection& s = j.sections[k];
      if (s.byte_start <= info.byte && info.byte < s.byte_end) {
        section = k;
        break;
      }
    }
    if (section && ordered) search_from = *section;
    info.font = section.value_or(default_font);
    const SectionFont& font = fonts[info.font];
    info.whitespace = is_unicode_whitespace(info.c);
    // A newline takes no width and breaks the kerning chain, but its font is already set because
    // it still counts towards the row's height.
    if (info.c == U'\n') {
      previous_font = std::numeric_limits<std::size_t>::max();
      continue;
    }
    if (font.bitmap) {
      const BitmapFace& face = *font.bitmap->face;
      // Synthetic bold adds one column before scaling: a glyph 5 columns wide at scale 2 advances
      // 12, not 10.
      const float e = font.bitmap->synthetic_bold ? 1.0F : 0.0F;
      const float k = font.bitmap->scale;
      if (info.c == U'\t') {
        info.advance = kTabSpaces * k * (static_cast<float>(face.glyphs[0].width) + e);
      } else {
        info.advance = k * (static_cast<float>(face.glyphs[bitmap_glyph_index(face, info.c)].width) + e);
      }
    } else if (font.face) {
      info.glyph = glyph_for_char(font.font, *font.face, info.c);
      if (info.c == U'\t') {
        info.advance = kTabSpaces * font.scale * font.face->advance(font.face->glyph_id(U' '));
      } else if (const std::optional<float> space =
                     info.whitespace ? space_advance(font.font, *font.face, info.c) : std::nullopt) {
        info.advance = *space;
      } else {
        info.advance = font.scale * font.face->advance(info.glyph);
      }
    } else {
      info.advance = (info.c == U'\t' ? kTabSpaces : 1.0F) * kFallbackAdvancePerSize * font.font.size;
    }
    // The leading space belongs to the first character of a section and is not repeated on later
    // rows.
    if (section && info.byte == j.sections[*section].byte_start) {
      info.leading = std::max(0.0F, j.sections[*section].leading_space);
    }
    // Kerning needs a pair from the same face at the same size. Sections that differ only in
    // colour, for example, still kern across their border.
    if (font.face && font.kerned_family && previous_font != std::numeric_limits<std::size_t>::max() &&
        fonts[previous_font].face == font.face && fonts[previous_font].font.size == font.font.size &&
        !fonts[previous_font].bitmap) {
      info.kern = font.scale * font.face->kerning(previous_glyph, info.glyph);
    }
    previous_font = info.font;
    previous_glyph = info.glyph;
  }

  // The height of an empty row without a character of its own.
  float empty_row_height = fonts[default_font].row_height;
  if (n > 0) empty_row_height = fonts[chars[n - 1].font].row_height;
  // An empty section at the very end of the text sets the height of an empty last row, ahead of
  // the last character's font. The search runs backwards, so the last such section wins.
  for (std::size_t k = j.sections.size(); k-- > 0;) {
    const LayoutSection& s = j.sections[k];
    if (s.byte_start == s.byte_end && s.byte_start == j.text.size()) {
      empty_row_height = fonts[k].row_height;
      break;
    }
  }

  // Character index of every paragraph boundary.
  std::vector<std::size_t>& index_of_byte = scratch.index_of_byte;
  // Bytes inside a character keep the maximum value, which is how the checks below notice a bound
  // that splits one. A single two-byte character gives 0, the maximum, 1.
  index_of_byte.assign(j.text.size() + 1, std::numeric_limits<std::size_t>::max());
  for (std::size_t i = 0; i < n; ++i) index_of_byte[chars[i].byte] = i;
  index_of_byte[j.text.size()] = n;

  galley.caret_positions.assign(n + 1, Vec2{});
  galley.glyphs.reserve(n);
  std::vector<float>& start_x = scratch.start_x;
  std::vector<float>& end_x = scratch.end_x;
  start_x.assign(n, 0.0F);
  end_x.assign(n, 0.0F);
  std::optional<std::size_t> last_placed;
  float y = 0.0F;
  float max_right = 0.0F;
  float max_row_height = 0.0F;
  // An undefined width means no wrapping, and a width below 1 is raised to 1.
  const float wrap_width = std::isnan(j.wrap.max_width) ? kInf : std::max(j.wrap.max_width, 1.0F);
  bool cut = false;

  for (const LayoutParagraph& paragraph : paragraphs) {
    if (cut) break;
    ZK_CHECK(paragraph.byte_start <= j.text.size() &&
                 index_of_byte[paragraph.byte_start] != std::numeric_limits<std::size_t>::max(),
             "validated paragraph start");
    ZK_CHECK(paragraph.byte_end <= j.text.size() && paragraph.byte_end >= paragraph.byte_start &&
                 index_of_byte[paragraph.byte_end] != std::numeric_limits<std::size_t>::max(),
             "validated paragraph end");
    // A limit in the same coordinates as x, which starts at the row's indent. That is why only the
    // end indent is subtracted.
    const float available = wrap_width - paragraph.indent_end;
    y += paragraph.space_before;
    const std::size_t cs = index_of_byte[paragraph.byte_start];
    const std::size_t ce = index_of_byte[paragraph.byte_end];
    bool first_row_of_paragraph = true;
    std::size_t line_start = cs;
    bool any_line = false;
    // Runs at least once, so a paragraph without text still gets a row.
    while (!cut && (line_start < ce || !any_line)) {
      any_line = true;
      std::size_t line_end = line_start;
      while (line_end < ce && chars[line_end].c != U'\n') ++line_end;
      const bool newline = line_end < ce;
      std::size_t s = line_start;
      bool first_row_of_line = true;
      while (first_row_of_line || s < line_end) {
        // Tested before a row is begun, so exactly max_rows rows are kept and the outer loops stop
        // as well.
        if (galley.rows.size() >= j.wrap.max_rows) {
          cut = true;
          break;
        }
        const float x0 =
            paragraph.indent_start + (first_row_of_paragraph ? paragraph.first_line_indent : 0.0F);
        first_row_of_paragraph = false;
        first_row_of_line = false;
        // Fit one row.
        float x = x0;
        std::optional<std::size_t> last_break;
        std::size_t end = line_end;
        std::size_t i = s;
        bool run_on = false;
        bool seen_space = false;
        // Fits characters until one passes the limit, then breaks after the last whitespace. With
        // "ab cd ef", 10 points a character and 55 available, the second space ends at 60 but may
        // hang over, and "e" then sends the break back to index 6.
        while (i < line_end) {
          const CharInfo& ch = chars[i];
          // The first character of a row has no neighbour to its left, so its kerning is left out.
          const float xs = x + ch.leading + (i == s ? 0.0F : ch.kern);
          float nx = xs + ch.advance;
          if (ch.c == U'\t') {
            // Takes the first stop strictly beyond the tab, which requires the stops in ascending
            // order. Past the last stop the interval takes over: with 40, a tab at 35 moves to 40
            // and one at 40 moves to 80.
            const auto stop = std::ranges::upper_bound(paragraph.tab_stops, xs);
            if (stop != paragraph.tab_stops.end()) {
              nx = *stop;
            } else if (paragraph.tab_interval > 0.0F) {
              nx = (std::floor(xs / paragraph.tab_interval) + 1.0F) * paragraph.tab_interval;
            }
          }
          // A word too long for the row runs past the limit, together with the whitespace after
          // it, and the next word starts a new row.
          if (run_on) {
            if (ch.whitespace) {
              seen_space = true;
            } else if (seen_space) {
              end = i;
              break;
            }
          } else if (i != s && nx > available) {
            if (j.wrap.break_anywhere) {
              end = i;
              break;
            }
            if (ch.whitespace) {
              last_break = i + 1;
            } else if (last_break) {
              end = *last_break;
              break;
            } else {
              run_on = true;
            }
          } else if (ch.whitespace) {
            last_break = i + 1;
          }
          // Positions beyond the final break are provisional; the next row writes them again from
          // its own start.
          start_x[i] = xs;
          end_x[i] = nx;
          x = nx;
          ++i;
        }
        const float row_end_x = end > s ? end_x[end - 1] : x0;
        float height = 0.0F;
        for (std::size_t k = s; k < end; ++k) height = std::max(height, fonts[chars[k].font].row_height);
        // An empty row takes its height from the character that follows it, usually the newline.
        // Only at the end of the text is there none to ask.
        if (end == s) height = s < n ? fonts[chars[s].font].row_height : empty_row_height;
        const bool ends_line = end == line_end;
        if (ends_line && newline) height = std::max(height, fonts[chars[line_end].font].row_height);
        float shift = 0.0F;
        // Alignment needs a finite width. With 100 available and a row ending at 60, Max shifts by
        // 40 and Center by 20; an overlong row gives a negative shift.
        if (std::isfinite(available)) {
          if (paragraph.align == Align::Max) shift = available - row_end_x;
          if (paragraph.align == Align::Center) shift = (available - row_end_x) * 0.5F;
        }
        GalleyRow row;
        row.char_begin = s;
        row.char_end = end;
        row.glyph_begin = galley.glyphs.size();
        for (std::size_t k = s; k < end; ++k) {
          const CharInfo& ch = chars[k];
          const SectionFont& font = fonts[ch.font];
          galley.caret_positions[k] = {start_x[k] + shift, y};
          Glyph glyph;
          if (ch.font != default_font) glyph.section = ch.font;
          glyph.font_id = font.font;
          glyph.char_index = k;
          glyph.x = start_x[k] + shift;
          glyph.baseline = y + font.ascent;
          glyph.character = ch.c;
          glyph.box_top = y;
          // A glyph advances by its measured advance; only a tab's is the distance it moved, which
          // its stop decides. The difference of the two positions would carry their rounding.
          glyph.advance = ch.c == U'\t' ? end_x[k] - start_x[k] : ch.advance;
          glyph.box_height = height;
          glyph.italics = font.italics;
          galley.glyphs.push_back(std::move(glyph));
        }
        // After a soft wrap the next row starts with this same index and overwrites the position,
        // so the caret goes to the start of that row.
        galley.caret_positions[end] = {row_end_x + shift, y};
        last_placed = end;
        row.glyph_end = galley.glyphs.size();
        row.top = y;
        row.height = height;
        row.left = x0 + shift;
        row.width = row_end_x - x0;
        row.ends_paragraph = ends_line && newline;
        galley.rows.push_back(row);
        max_right = std::max(max_right, row_end_x + shift);
        max_row_height = std::max(max_row_height, height);
        y += height;
        s = end;
      }
      if (cut) break;
      if (newline) {
        // The row of the next line normally replaces this position. It stays when the newline is
        // the paragraph's last character, since no row is made after it: the caret still goes
        // below, but the galley has no row there.
        galley.caret_positions[line_end + 1] = {paragraph.indent_start, y};
        last_placed = line_end + 1;
        line_start = line_end + 1;
      } else {
        line_start = ce;
      }
    }
    if (!cut) y += paragraph.space_after;
  }

  const Vec2 last = last_placed ? galley.caret_positions[*last_placed] : Vec2{};
  // Characters that were never placed, such as those past the row limit, share the last placed
  // caret, so any index yields a usable position.
  for (std::size_t k = last_placed ? *last_placed + 1 : 0; k <= n; ++k) galley.caret_positions[k] = last;
  galley.rect = Rect{{0.0F, 0.0F}, {max_right, y}};
  galley.max_row_height = std::max(1.0F, max_row_height);
  update_galley_ink(galley);
  // Only the right edge follows the ink. The left edge stays at 0 even if ink hangs over it, so
  // callers that care must look at the ink box too.
  if (galley.ink_rect.max.x > galley.rect.max.x) galley.rect.max.x = galley.ink_rect.max.x;
  // A text beyond the cacheable size is rare: keep no working lists of its size for the thread.
  if (scratch.index_of_byte.capacity() > kMaxKeyedTextBytes + 1) scratch = LayoutScratch{};
  return galley;
}

// Works from the glyphs as they stand and replaces all earlier ink values, so it can be run again
// on the same galley.
void update_galley_ink(Galley& galley) {
  galley.ink_rect = kEmptyInkRect;
  for (const Glyph& glyph : galley.glyphs) {
    // With a position that is not finite no extent can be trusted, so all rows claim an unlimited
    // one and none can be ruled out as invisible.
    if (!std::isfinite(glyph.x) || !std::isfinite(glyph.baseline)) {
      for (GalleyRow& row : galley.rows) {
        row.ink_top = -kInf;
        row.ink_bottom = kInf;
      }
      return;
    }
  }
  const std::vector<LayoutSection>* sections = galley.job ? &galley.job->sections : nullptr;
  // Consecutive glyphs mostly share their font: resolve it again only when it changes.
  std::optional<SectionFont> font;
  for (GalleyRow& row : galley.rows) {
    Rect box = kEmptyInkRect;
    // The range starts as the row's own box and grows for underlines, strikethroughs and ink
    // outside it, so even a row without ink covers its full height.
    float range_top = row.top;
    float range_bottom = row.top + row.height;
    for (std::size_t g = row.glyph_begin; g < row.glyph_end && g < galley.glyphs.size(); ++g) {
      const Glyph& glyph = galley.glyphs[g];
      if (glyph.section && sections != nullptr && *glyph.section < sections->size()) {
        const TextFormat& format = (*sections)[*glyph.section].format;
        if (format.underline.width > 0.0F && format.underline.color.a() != 0) {
          range_top = std::min(range_top, glyph.baseline + 1.0F);
          range_bottom = std::max(range_bottom, glyph.baseline + 1.0F + format.underline.width);
        }
        if (format.strikethrough.width > 0.0F && format.strikethrough.color.a() != 0) {
          // At size 20 the line starts 6 points above the baseline.
          const float sy = glyph.baseline - kStrikethroughRaise * glyph.font_id.size;
          range_top = std::min(range_top, sy);
          range_bottom = std::max(range_bottom, sy + format.strikethrough.width);
        }
      }
      if (is_control(glyph.character)) continue;
      if (!font || !(font->font == glyph.font_id) || font->italics != glyph.italics) {
        font = resolve_section_font(glyph.font_id, glyph.italics);
      }
      if (const std::optional<Rect> ink = glyph_ink_box(glyph, *font)) add_box(box, *ink);
    }
    add_box(galley.ink_rect, box);
    row.ink_top = std::min(range_top, box.min.y);
    row.ink_bottom = std::max(range_bottom, box.max.y);
  }
  float bottom = -kInf;
  for (GalleyRow& row : galley.rows) {
    // Each bottom becomes the largest so far going down: 20, 50, 45 turns into 20, 50, 50. The
    // tops below get the smallest from the end up, so 0, 18, 15 turns into 0, 15, 15. Both lists
    // then never decrease, which allows a search by height instead of a scan.
    bottom = std::max(bottom, row.ink_bottom);
    row.ink_bottom = bottom;
  }
  float top = kInf;
  for (auto it = galley.rows.rbegin(); it != galley.rows.rend(); ++it) {
    top = std::min(top, it->ink_top);
    it->ink_top = top;
  }
}

// Picks a row by height first and a character within it second, so points above, below or beside
// the text still give an index. A galley without rows gives 0.
std::size_t galley_cursor_at(const Galley& galley, Vec2 point) {
  if (galley.rows.empty()) return 0;
  std::size_t chosen = 0;
  for (std::size_t r = 0; r < galley.rows.size(); ++r) {
    if (galley.rows[r].top <= point.y) chosen = r;
  }
  const GalleyRow* row = &galley.rows[chosen];
  const float bottom = row->top + row->height;
  // Between two rows, as in the space between paragraphs, the nearer one wins. With a bottom at 20
  // and the next top at 30, a point at 26 goes to the lower row, and an exact tie stays with the
  // upper.
  if (point.y > bottom && chosen + 1 < galley.rows.size()) {
    const GalleyRow& next = galley.rows[chosen + 1];
    if (point.y - bottom > next.top - point.y) {
      ++chosen;
      row = &next;
    }
  }
  // A text ending in a newline has no row for its empty last line. A point below the last row
  // therefore means the place after the newline, one past the row's end.
  if (chosen + 1 == galley.rows.size() && row->ends_paragraph && point.y >= row->top + row->height) {
    return row->char_end + 1;
  }
  for (std::size_t g = row->glyph_begin; g < row->glyph_end; ++g) {
    const Glyph& glyph = galley.glyphs[g];
    // The middle of the glyph divides its two sides: for one at 10 with an advance of 8, a point
    // left of 14 goes before it and one further right goes after it.
    if (point.x < glyph.x + glyph.advance * 0.5F) return glyph.char_index;
  }
  return row->char_end;
}

}  // namespace zk::ui
