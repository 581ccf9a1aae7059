// The earlier game's in-match texts drawn with its own bitmap fonts. A label's bytes map through the
// font's character map to glyphs; each glyph becomes a texture in the presentation colours the caller
// chooses, kept across frames per font selector (up to four colour sets alive at once) in the UI
// context's memory; the glyphs are painted either as a bare run centred on a point or inside the
// text-cache box: a crop of bounded size with an optional background and an optional one-pixel
// border whose corners stay notched.
//
// Every failure is a fixed sentence; an operation that fails draws nothing and leaves the texture
// cache as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/formats/palette_font.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
struct Painter;
class UiContext;
}  // namespace zk::ui

namespace zk::match_ui {

// A label is its bytes before the first NUL; more than this many is refused.
inline constexpr std::size_t kMaxFontTextBytes = 512;
// No glyph side and no text-cache side may exceed this many font pixels.
inline constexpr std::int32_t kFontTextureBound = 4096;
// The font selectors the drawing operations accept.
inline constexpr std::uint8_t kFirstDrawableSelector = 7;
inline constexpr std::uint8_t kLastDrawableSelector = 27;
// A selector keeps at most this many colour sets beside its current one.
inline constexpr std::size_t kPaletteVariants = 3;

// One drawable glyph of a run: its glyph index, its pen position and its source top row in font
// pixels, and its size (both at least 1).
struct GlyphPlacement {
  std::uint32_t glyph = 0;
  std::int32_t x = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const GlyphPlacement&, const GlyphPlacement&) = default;
};

// A label laid out in a font: the drawable glyphs in label order, the pen after the last byte and
// the font's height.
struct GlyphRun {
  std::vector<GlyphPlacement> placements;
  std::int32_t advance = 0;
  std::int32_t height = 0;
  friend bool operator==(const GlyphRun&, const GlyphRun&) = default;
};

// How a text-cache box is drawn: the largest box the text may occupy (1 to 4096 font pixels each
// way), its optional background and border colours, and one presentation colour per source colour
// of the font, in source order (a faded or recoloured copy of the font's own palette).
struct TextCacheStyle {
  std::int32_t cache_width = 0;
  std::int32_t cache_height = 0;
  std::optional<ui::Color32> background{};
  std::optional<ui::Color32> border{};
  std::vector<formats::FontColour> colours;
};

// The glyphs of the label's bytes; no side effects.
[[nodiscard]] std::expected<GlyphRun, base::TextError> map_font_glyphs(const formats::FontStyle& font,
                                                                       std::span<const std::uint8_t> label);

// The mapped label, checked to be drawable on the context's graphics device.
[[nodiscard]] std::expected<GlyphRun, base::TextError> layout_font_label(const formats::FontStyle& font,
                                                                         const ui::UiContext& context,
                                                                         std::span<const std::uint8_t> label);

// Prepares the run's glyph textures in the selector's cache for the colours and paints the run
// centred on the point; gives the bounds of the line box and every glyph.
[[nodiscard]] std::expected<ui::Rect, base::TextError> paint_prepared_glyphs(
    const formats::FontStyle& font, const ui::Painter& painter, std::uint8_t selector, GlyphRun run,
    ui::Vec2 centre, float scale, std::span<const formats::FontColour> colours);

// The crop rectangle that render_original_font_text would give for the same label, style and
// point, without painting anything or preparing its textures; the same failures.
[[nodiscard]] std::expected<ui::Rect, base::TextError> original_font_text_rect(
    const formats::FontStyle& font, const ui::UiContext& context, std::uint8_t selector,
    std::span<const std::uint8_t> label, ui::Vec2 centre, float scale, const TextCacheStyle& style);

// Paints the label inside its text-cache box centred on the point; gives the crop rectangle.
[[nodiscard]] std::expected<ui::Rect, base::TextError> render_original_font_text(
    const formats::FontStyle& font, const ui::Painter& painter, std::uint8_t selector,
    std::span<const std::uint8_t> label, ui::Vec2 centre, float scale, const TextCacheStyle& style);

// What the selector's cache holds, for tests and diagnostics: the number of colour sets stored
// beside the current one and the number of textures registered through the cache so far.
struct PreparedFontStats {
  std::size_t variants = 0;
  std::size_t uploads = 0;
  std::size_t refills = 0;
};
[[nodiscard]] std::optional<PreparedFontStats> prepared_font_stats(const ui::UiContext& context,
                                                                   std::uint8_t selector);

}  // namespace zk::match_ui
