/*
 * Turns a FontId into what drawing needs: an outline face, a glyph index, the advance of a blank,
 * or a row height. The family string carries the choice: "menu:" names go to the discovered menu
 * faces, while "zk-frontend/family/style/charset" names are parsed and looked up in the installed
 * face slots. Row heights and text checks ask the bitmap resolver first and turn to outlines only
 * when it has no answer. The blank advance and the text check both rest on glyph_for_char, so they
 * agree with it about which characters a face lacks.
 */
#include "zk/ui/font_faces.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "text_decode.h"
#include "zk/ui/bitmap_font.h"
#include "zk/ui/font_discovery.h"
#include "zk/ui/frontend_faces.h"
#include "zk/ui/ui.h"

namespace zk::ui {

namespace {

constexpr std::string_view kMenuPrefix = "menu:";
constexpr std::string_view kMenuDisplayFamily = "menu:display";
constexpr std::string_view kMenuBodyFamily = "menu:body";
// Used only when a font has neither a bitmap nor an outline face: size 16 then gives a row of 20.
constexpr float kFallbackRowPerSize = 1.25F;

constexpr std::string_view kFrontendPrefix = "zk-frontend/";
// The parser's limits must not exceed the slot counts of the face table, because a parsed index
// goes straight to a slot lookup that checks its range and treats a breach as a program fault.
constexpr std::uint8_t kFrontendFamilies = 12;
constexpr std::uint8_t kFrontendStyles = 4;
constexpr std::uint8_t kSymbolFamily = 5;
constexpr std::uint8_t kSymbolStandIn = 9;
constexpr std::uint8_t kSymbolCharset = 2;
constexpr char32_t kSymbolCharBase = 0xF000;
constexpr char32_t kMiddleDot = 0x00B7;
constexpr char32_t kBullet = 0x2022;

// A decimal component with an optional leading plus sign, at most `limit`.
std::optional<std::uint32_t> frontend_component(std::string_view text, std::uint32_t limit) {
  // One plus sign is dropped and a second sign is refused: "+5" and "5" both give 5, while "+",
  // "++5" and "-5" give none.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text such as "3x"; a number too big for 32 bits comes back as an
  // error.
  if (error != std::errc{} || end != text.data() + text.size() || value > limit) return std::nullopt;
  return value;
}

// Descent is subtracted, so a negative descent adds to the height: 900 and -200 give 1100. Outline
// font sizes are measured against this span, not against the em.
float outline_span(const OutlineFace& face) {
  return face.metrics().ascent - face.metrics().descent;
}

}  // namespace

// The set includes the controls 9 to 13 and U+0085, which space_advance filters out first, and
// leaves out the zero-width U+200B.
bool is_unicode_whitespace(char32_t c) {
  return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Null means that no outline is available, and callers must be ready for it.
std::shared_ptr<const OutlineFace> face_for_font(const FontId& font, bool italics) {
  switch (font.family.kind) {
    case FontFamilyKind::Proportional:
    case FontFamilyKind::Monospace: {
      const std::optional<SystemFaceSet>& set = discover_system_faces();
      if (!set) return nullptr;
      if (font.family.kind == FontFamilyKind::Proportional) {
        return italics ? set->proportional_italic : set->proportional;
      }
      return italics ? set->monospace_italic : set->monospace;
    }
    case FontFamilyKind::Named: {
      const std::string_view name = font.family.name;
      if (!name.starts_with(kMenuPrefix)) {
        // A front-end face carries its style in its name, so the italics flag plays no part.
        const std::optional<FrontendFamilyName> frontend = parse_frontend_family(font);
        if (!frontend) return nullptr;
        return load_frontend_face(frontend->family, frontend->style).face;
      }
      const MenuFaceSet& menu = discover_menu_faces();
      // Each menu face stands in for the other, so the result is null only when both are missing.
      if (name == kMenuDisplayFamily) return menu.display ? menu.display : menu.body;
      if (name == kMenuBodyFamily) return menu.body ? menu.body : menu.display;
      return nullptr;
    }
  }
  return nullptr;
}

FontId menu_font_id(bool body, float size) {
  return FontId{FontFamily{FontFamilyKind::Named, std::string(body ? kMenuBodyFamily : kMenuDisplayFamily)},
                size};
}

// Returns 0 for a character the face cannot show. The face must be the one that belongs to the
// font, since the symbol rules are chosen from the font's name alone.
std::uint32_t glyph_for_char(const FontId& font, const OutlineFace& face, char32_t c) {
  if (font.family.kind != FontFamilyKind::Named) return face.glyph_id(c);
  const std::optional<FrontendFamilyName> frontend = parse_frontend_family(font);
  if (!frontend || frontend->charset != kSymbolCharset) return face.glyph_id(c);
  if (frontend->family != kSymbolFamily) {
    // The stand-in for Symbol shows only the space and the middle dot, drawn as a bullet.
    if (c == U' ') return face.glyph_id(U' ');
    if (c == kMiddleDot) return face.glyph_id(kBullet);
    return 0;
  }
  const std::optional<SymbolGlyphMap>& table =
      load_frontend_face(frontend->family, frontend->style).symbol_map;
  // Symbol text is held as byte values, which the face keeps at U+F000 plus the byte: 0x61 is
  // looked up as U+F061. The table read from the font file is the second try, and the bound on c
  // keeps its index within one byte.
  if (c < 0x100) {
    std::uint32_t glyph = face.glyph_id(kSymbolCharBase + c);
    if (glyph == 0 && table) glyph = (*table)[c];
    if (glyph != 0) return glyph;
  }
  if (c == kMiddleDot) return face.glyph_id(kBullet);
  std::uint32_t glyph = face.glyph_id(c);
  // Text may already use the shifted range: U+F0B7 falls back to table entry 0xB7.
  if (glyph == 0 && table && c >= kSymbolCharBase && c <= kSymbolCharBase + 0xFF) {
    glyph = (*table)[c - kSymbolCharBase];
  }
  return glyph;
}

// Gives a width only for whitespace that the face has no glyph for; none means that the character
// is not such a blank. Tabs, line ends and other controls give none.
std::optional<float> space_advance(const FontId& font, const OutlineFace& face, char32_t c) {
  if (c < 32 || (c >= 127 && c <= 159) || !is_unicode_whitespace(c)) return std::nullopt;
  if (glyph_for_char(font, face, c) != 0) return std::nullopt;
  const float span = outline_span(face);
  const float units = face.metrics().units_per_em ? static_cast<float>(*face.metrics().units_per_em) : span;
  // The size covers the ascent-to-descent span, so the em has to be scaled back out of it: size 22
  // with 1000 units and a span of 1100 gives an em of 20, and U+2002 then advances 10. Without a
  // units value the em equals the size.
  const float em = font.size * units / span;
  switch (c) {
    case 0x2000:
    case 0x2002:
      return em * 0.5F;
    case 0x2001:
    case 0x2003:
    case 0x3000:
      return em;
    case 0x2004:
      return em / 3.0F;
    case 0x2005:
      return em * 0.25F;
    case 0x2006:
      return em / 6.0F;
    case 0x2009:
    case 0x202F:
      return em / 5.0F;
    case 0x200A:
      return em / 10.0F;
    case 0x205F:
      return em * 4.0F / 18.0F;
    default:
      // Blanks without a fixed share of the em, such as U+00A0 or U+2007, take the width of the
      // face's ordinary space.
      return font.size / span * face.advance(face.glyph_id(U' '));
  }
}

RowHeight font_row_height(const FontId& font, bool italics) {
  if (const std::optional<BitmapRun> run = resolve_bitmap_run(font, italics)) {
    return {static_cast<float>(run->face->pixel_height) * run->scale, 0.0F};
  }
  if (const std::shared_ptr<const OutlineFace> face = face_for_font(font, italics)) {
    const FaceMetrics& m = face->metrics();
    const float scale = font.size / outline_span(*face);
    // The first value already contains the line gap and the second is the gap alone. Size 22 with
    // ascent 900, descent -200 and gap 50 scales by 0.02, giving 18 + 4 + 1 = 23 and a gap of 1.
    // Only the total is held to at least one pixel.
    return {std::max(1.0F, scale * m.ascent - scale * m.descent + scale * m.line_gap), scale * m.line_gap};
  }
  return {kFallbackRowPerSize * font.size, 0.0F};
}

std::optional<BitmapRun> frontend_bitmap_font(const FontId& font, bool italics) {
  return resolve_bitmap_run(font, italics);
}

// The override beats everything; an unknown text style falls back to "body", then to the default
// family and size.
FontId resolve_font_id(const Style& style, std::string_view text_style) {
  if (style.override_font) return *style.override_font;
  if (const auto it = style.text_styles.find(std::string(text_style)); it != style.text_styles.end()) {
    return it->second;
  }
  if (const auto it = style.text_styles.find("body"); it != style.text_styles.end()) return it->second;
  return FontId{FontFamily{}, kDefaultTextSize};
}

std::optional<FrontendFamilyName> parse_frontend_family(const FontId& font) {
  if (font.family.kind != FontFamilyKind::Named) return std::nullopt;
  std::string_view name = font.family.name;
  if (name.size() <= 11 || !name.starts_with(kFrontendPrefix)) return std::nullopt;
  name.remove_prefix(kFrontendPrefix.size());
  std::array<std::string_view, 3> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t slash = name.find('/');
    // A slash must follow the first two parts and must not follow the third, so "2/1/0" passes
    // while "2/1" and "2/1/0/4" are refused.
    if ((slash == std::string_view::npos) != (i + 1 == parts.size())) return std::nullopt;
    parts[i] = name.substr(0, slash);
    name = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
  }
  const auto family = frontend_component(parts[0], kFrontendFamilies - 1);
  const auto style = frontend_component(parts[1], kFrontendStyles - 1);
  const auto charset = frontend_component(parts[2], 255);
  if (!family || !style || !charset) return std::nullopt;
  // Symbol goes only with its charset; that charset only with Symbol or its stand-in.
  if ((*family == kSymbolFamily) != (*charset == kSymbolCharset) && *family != kSymbolStandIn)
    return std::nullopt;
  return FrontendFamilyName{static_cast<std::uint8_t>(*family), static_cast<std::uint8_t>(*style),
                            static_cast<std::uint8_t>(*charset)};
}

// Returns a warning, not converted text: none means that every character can be shown or is
// skipped, and otherwise the first character that fails is named.
std::optional<std::string> map_frontend_text(const FontId& font, std::string_view text) {
  if (resolve_bitmap_run(font, false)) {
    std::vector<DecodedChar> chars;
    decode_text(text, chars);
    for (const DecodedChar& ch : chars) {
      const char32_t c = ch.c;
      if (c < 32 || (c >= 127 && c <= 159) || windows1252_byte(c)) continue;
      return fmt::format(
          "Checked frontend bitmap font cannot map U+{:04X}; decoded text is retained unchanged.",
          static_cast<std::uint32_t>(c));
    }
    return std::nullopt;
  }
  if (const std::optional<FrontendFamilyName> frontend = parse_frontend_family(font)) {
    if (const std::shared_ptr<const OutlineFace>& face =
            load_frontend_face(frontend->family, frontend->style).face) {
      std::vector<DecodedChar> chars;
      decode_text(text, chars);
      for (const DecodedChar& ch : chars) {
        const char32_t c = ch.c;
        if (c == U'\t' || c == U'\n' || c == U'\r' || glyph_for_char(font, *face, c) != 0) continue;
        return fmt::format("Checked frontend font cannot map U+{:04X}; decoded text is retained unchanged.",
                           static_cast<std::uint32_t>(c));
      }
      return std::nullopt;
    }
  }
  return std::string("Frontend text has no checked installed font face.");
}

}  // namespace zk::ui
