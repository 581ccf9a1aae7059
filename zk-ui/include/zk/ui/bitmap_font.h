// Bitmap font faces: the exact pixels of raster faces, 224 glyphs for the Windows-1252 bytes 0x20 to
// 0xFF, kept in a process-wide registry and addressed by index from a named font family
// ("zk-frontend-bitmap/<index>/<0 or 1>"). Glyph lookup, the inked extent of a glyph and drawing at
// any scale with nearest-neighbour sampling and straight-alpha blending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"

namespace zk::ui {

inline constexpr std::size_t kBitmapGlyphCount = 224;
inline constexpr float kMaxBitmapFontSize = 512.0F;
inline constexpr std::size_t kMaxBitmapFaces = 16;

struct BitmapGlyph {
  std::size_t width = 0;
  std::vector<std::uint8_t> pixels;  // width x pixel_height bytes, rows from the top; non-zero inks
};

struct BitmapFace {
  std::vector<std::uint8_t> bytes;  // the font file it came from, its identity; empty when built in memory
  std::vector<BitmapGlyph> glyphs;  // glyph i is Windows-1252 byte 0x20 + i
  std::size_t default_char = 0;
  std::size_t pixel_height = 0;
  std::size_t ascent = 0;
};

// A glyph's bitmap face with the points per font pixel and synthetic emboldening.
struct BitmapRun {
  std::shared_ptr<const BitmapFace> face;
  float scale = 1.0F;
  bool synthetic_bold = false;
};

struct BitmapInk {
  std::size_t first_column = 0;
  std::size_t first_row = 0;
  std::size_t end_column = 0;
  std::size_t end_row = 0;
  friend bool operator==(const BitmapInk&, const BitmapInk&) = default;
};

// A rectangle of target pixels: [x0, x1) x [y0, y1).
struct PixelWindow {
  std::size_t x0 = 0;
  std::size_t y0 = 0;
  std::size_t x1 = 0;
  std::size_t y1 = 0;
};

// The Windows-1252 byte of a character, or none for a character the code page does not encode
// (controls U+0080 to U+009F included).
[[nodiscard]] std::optional<std::uint8_t> windows1252_byte(char32_t character);

[[nodiscard]] std::size_t bitmap_glyph_index(const BitmapFace& face, char32_t character);
[[nodiscard]] std::optional<BitmapInk> bitmap_glyph_ink(const BitmapFace& face, const BitmapGlyph& glyph,
                                                        bool synthetic_bold);
// Blends the glyph whose origin is (x, baseline) in points into the target's window.
void draw_bitmap_glyph(ColorImage& target, const PixelWindow& window, const BitmapRun& run,
                       char32_t character, Vec2 origin, float pixels_per_point, Color32 color);
// Straight-alpha "over" of one colour onto one pixel; a colour of alpha 0 changes nothing.
[[nodiscard]] Color32 blend_over(Color32 target, Color32 color);

// Whether a face is usable: 224 glyphs, each with width x pixel_height pixels, a default glyph among
// them, a height above 0 and an ascent not above it.
[[nodiscard]] bool bitmap_face_is_valid(const BitmapFace& face);

// The process-wide registry of checked bitmap faces; its lock is held only while reading or
// registering. Faces are never removed, so an index stays valid for the run.
struct BitmapFaceRegistry {
  std::vector<std::shared_ptr<const BitmapFace>> faces;
};
struct BitmapRegistryGuard {
  std::unique_lock<std::mutex> lock;
  BitmapFaceRegistry& registry;
};
[[nodiscard]] BitmapRegistryGuard lock_bitmap_face_registry();
// Registers a valid face and returns its index. A face read from a file whose bytes equal those of
// a registered face gets that face's index; an invalid face, or a new one when the registry holds
// kMaxBitmapFaces, is refused.
[[nodiscard]] std::optional<std::size_t> register_bitmap_face(BitmapFace face);
// The same on a registry whose lock the caller holds.
[[nodiscard]] std::optional<std::size_t> register_bitmap_face_in(BitmapFaceRegistry& registry,
                                                                 BitmapFace face);

// The family name that selects a registered face, emboldened or not.
[[nodiscard]] std::string bitmap_family_name(std::size_t index, bool bold);
// The bitmap run of a glyph's font: not italic, a finite size from 1 to 512 and a well-formed bitmap
// family naming a registered face; scale = size / pixel_height.
[[nodiscard]] std::optional<BitmapRun> resolve_bitmap_run(const FontId& font, bool italics);

}  // namespace zk::ui
