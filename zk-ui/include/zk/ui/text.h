// The part of text that the UI core needs: fonts by family and size, layout jobs with their
// sections, the laid-out text (`Galley`) that text shapes carry, and the seam through which the core
// lays a string out. Text layout itself (wrapping, glyphs, rows, carets, ink) lives with the fonts,
// which implement `TextLayout`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"

namespace zk::ui {

enum class FontFamilyKind : std::uint8_t { Proportional = 0, Monospace = 1, Named = 2 };

struct FontFamily {
  FontFamilyKind kind = FontFamilyKind::Proportional;
  std::string name{};  // for a named family
  friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

struct FontId {
  FontFamily family{};
  float size = 14.0F;
  friend bool operator==(const FontId&, const FontId&) = default;
};

struct TextFormat {
  FontId font_id{};
  Color32 color{};
  bool italics = false;
  Stroke underline{};
  Stroke strikethrough{};
  Color32 background{};
};

struct LayoutSection {
  float leading_space = 0.0F;
  std::size_t byte_start = 0;
  std::size_t byte_end = 0;
  TextFormat format{};
};

struct TextWrapping {
  float max_width = std::numeric_limits<float>::infinity();
  std::uint64_t max_rows = std::numeric_limits<std::uint64_t>::max();
  bool break_anywhere = false;
};

struct LayoutJob {
  std::string text{};
  std::vector<LayoutSection> sections{};
  TextWrapping wrap{};
  Align halign = Align::Min;
};

// Appends the text and a section covering exactly the appended bytes.
void layout_job_append(LayoutJob& job, std::string_view text, float leading_space, const TextFormat& format);

// One placed character. Line feeds have none; a tab's advance is the distance it moved.
struct Glyph {
  std::optional<std::size_t> section{};
  FontId font_id{};
  std::size_t char_index = 0;
  float x = 0.0F;
  float baseline = 0.0F;
  char32_t character = 0;
  float box_top = 0.0F;
  float advance = 0.0F;
  float box_height = 0.0F;
  bool italics = false;
};

// One row of laid-out text: its characters and glyphs, its layout box and the vertical range that
// its ink can touch (kept monotonic over the rows, so that drawing can binary-search a pixel band).
struct GalleyRow {
  std::size_t char_begin = 0;
  std::size_t char_end = 0;
  std::size_t glyph_begin = 0;
  std::size_t glyph_end = 0;
  float top = 0.0F;
  float height = 0.0F;
  float left = 0.0F;
  float width = 0.0F;
  float ink_top = 0.0F;
  float ink_bottom = 0.0F;
  bool ends_paragraph = false;
};

inline constexpr Rect kEmptyInkRect{
    {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
    {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}};

// Laid-out text, shared and never changed once published: positioned glyphs in rows, one caret
// position per character plus one for the end, the laid-out rectangle and the ink rectangle.
struct Galley {
  std::shared_ptr<const LayoutJob> job;
  std::vector<Glyph> glyphs{};
  std::vector<Vec2> caret_positions{};
  std::vector<GalleyRow> rows{};
  Rect rect{};
  Rect ink_rect = kEmptyInkRect;
  float max_row_height = 1.0F;
  // The cache key the galley was built under; absent when the job was too large to key.
  std::shared_ptr<const std::string> identity{};
};

// Lays text out for the core's own widgets (the label). A context starts with the font layout
// (FontTextLayout); tests install a fixed-advance one.
class TextLayout {
 public:
  TextLayout() = default;
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;
  virtual ~TextLayout() = default;

  // One line in one font and colour, without wrapping.
  [[nodiscard]] virtual std::shared_ptr<const Galley> layout_no_wrap(std::string text, const FontId& font,
                                                                     Color32 color) = 0;
};

}  // namespace zk::ui
