// Which face a `FontId` stands for, and the metrics the text layout needs of it: glyph ids,
// advances of whitespace characters a face lacks, and row heights.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/font.h"
#include "zk/ui/text.h"

namespace zk::ui {

struct Style;
struct BitmapRun;

inline constexpr float kDefaultTextSize = 14.0F;

// The outline face of a family: Proportional and Monospace from the system discovery (upright or
// italic), "menu:display" and "menu:body" from the menu discovery (each falling back to the other), a
// front-end family ("zk-frontend/...") from its face slot, whatever the italics flag; none for every
// other family.
[[nodiscard]] std::shared_ptr<const OutlineFace> face_for_font(const FontId& font, bool italics);

// The modern menu's faces at a size: the named family "menu:body" for running text, labels and
// hints, "menu:display" for titles, buttons and values.
[[nodiscard]] FontId menu_font_id(bool body, float size);

// 0 when the face does not map the character. A front-end family in the Symbol charset maps bytes
// through the Symbol face's U+F000 + byte characters (its stand-in only the space and the middle
// dot, shown as a bullet).
[[nodiscard]] std::uint32_t glyph_for_char(const FontId& font, const OutlineFace& face, char32_t character);

// The advance in points of a whitespace character that the face has no glyph for.
[[nodiscard]] std::optional<float> space_advance(const FontId& font, const OutlineFace& face,
                                                 char32_t character);

[[nodiscard]] bool is_unicode_whitespace(char32_t character);

struct RowHeight {
  float height = 0.0F;
  float line_gap = 0.0F;
};
[[nodiscard]] RowHeight font_row_height(const FontId& font, bool italics);

// The checked bitmap face a font names, with its scale and emboldening (resolve_bitmap_run).
[[nodiscard]] std::optional<BitmapRun> frontend_bitmap_font(const FontId& font, bool italics);

// The style's override font, else its entry for the text style key, else its entry for the
// fallback key "body", else the proportional family at 14 points.
[[nodiscard]] FontId resolve_font_id(const Style& style, std::string_view text_style);

// A front-end outline family name, "zk-frontend/<family>/<style>/<charset>": family 0 to 11, style
// 0 to 3 (bit 0 bold, bit 1 italic), charset 0 to 255, where charset 2 (Symbol) goes only with
// family 5 (Symbol) or 9 (its stand-in), and family 5 only with charset 2.
struct FrontendFamilyName {
  std::uint8_t family = 0;
  std::uint8_t style = 0;
  std::uint8_t charset = 0;
  friend bool operator==(const FrontendFamilyName&, const FrontendFamilyName&) = default;
};
[[nodiscard]] std::optional<FrontendFamilyName> parse_frontend_family(const FontId& font);

// None when the text can be shown in the font's front-end face, else a note naming the first
// character it cannot map. The text itself is always kept as decoded.
[[nodiscard]] std::optional<std::string> map_frontend_text(const FontId& font, std::string_view text);

}  // namespace zk::ui
