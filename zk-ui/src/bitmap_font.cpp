/*
 * Draws bitmap fonts into a ColorImage and keeps the process-wide list of their faces. A face is
 * validated and registered once; its index then travels inside a font family name, which
 * resolve_bitmap_run turns back into a shared face, a scale and a bold flag. draw_bitmap_glyph
 * takes that run, finds the glyph by Windows-1252 byte and blends it in. One mutex guards the
 * list, while the registered faces are const and are read without it.
 */
#include "zk/ui/bitmap_font.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/windows_1252.h"

namespace zk::ui {

namespace {

constexpr std::string_view kBitmapFamilyPrefix = "zk-frontend-bitmap/";
constexpr std::uint8_t kFirstGlyphByte = 0x20;

// Pixels are one byte each, row by row. Synthetic bold also inks the right neighbour of an inked
// pixel, so ink in column 2 alone fills 2 and 3, and callers scan width + 1 columns. Testing
// column >= 1 keeps column - 1 from wrapping.
bool glyph_pixel_inked(const BitmapGlyph& glyph, std::size_t row, std::size_t column, bool bold) {
  const std::size_t base = row * glyph.width;
  if (column < glyph.width && glyph.pixels[base + column] != 0) return true;
  return bold && column >= 1 && column - 1 < glyph.width && glyph.pixels[base + column - 1] != 0;
}

std::uint8_t clamp_channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
}

// Takes no lock itself, so it is reached only through lock_bitmap_face_registry.
BitmapFaceRegistry& registry_storage() {
  static BitmapFaceRegistry registry;
  return registry;
}

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

// A decimal number with an optional leading plus sign and nothing else.
std::optional<std::uint64_t> parse_index(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow arrives as an error, trailing text as an end short of the last character.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint8_t> windows1252_byte(char32_t character) {
  if ((character >= 0x20 && character <= 0x7F) || (character >= 0xA0 && character <= 0xFF)) {
    return static_cast<std::uint8_t>(character);
  }
  // Code points 0x80 to 0x9F are control characters, unlike the Windows-1252 bytes of the same
  // value, and so have no byte. Larger ones are searched in reverse: U+20AC, the euro sign, gives
  // 0x80.
  if (character < 0x100) return std::nullopt;
  for (unsigned byte = 0x80; byte <= 0x9F; ++byte) {
    const std::optional<char32_t> mapped = base::windows_1252_char(static_cast<std::uint8_t>(byte));
    if (mapped && *mapped == character) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

std::size_t bitmap_glyph_index(const BitmapFace& face, char32_t character) {
  const std::optional<std::uint8_t> byte = windows1252_byte(character);
  // Glyph 0 is byte 0x20, so A (0x41) is glyph 33. default_char is already a glyph index, hence no
  // subtraction.
  const std::size_t index = byte ? static_cast<std::size_t>(*byte - kFirstGlyphByte) : face.default_char;
  ZK_CHECK(index < face.glyphs.size(), "a checked bitmap face has a glyph for every index");
  return index;
}

// Returns a half-open box, or nothing for a glyph without ink. Rows run top down, so the first
// inked pixel settles the top row and end_row needs no max.
std::optional<BitmapInk> bitmap_glyph_ink(const BitmapFace& face, const BitmapGlyph& glyph,
                                          bool synthetic_bold) {
  const std::size_t width = glyph.width + (synthetic_bold ? 1 : 0);
  std::optional<BitmapInk> ink;
  for (std::size_t row = 0; row < face.pixel_height; ++row) {
    for (std::size_t column = 0; column < width; ++column) {
      if (!glyph_pixel_inked(glyph, row, column, synthetic_bold)) continue;
      if (!ink) {
        ink = BitmapInk{column, row, column + 1, row + 1};
      } else {
        ink->first_column = std::min(ink->first_column, column);
        ink->end_column = std::max(ink->end_column, column + 1);
        ink->end_row = row + 1;
      }
    }
  }
  return ink;
}

Color32 blend_over(Color32 target, Color32 color) {
  const double a = color.a() / 255.0;
  // With both colours fully transparent, out would be 0 and the division below meaningless.
  if (!(a > 0.0)) return target;
  // The target's share, in straight alpha. White at alpha 128 over opaque black gives a = 0.502, d
  // = 0.498, out = 1 and colour channels of 128.
  const double d = (1.0 - a) * target.a() / 255.0;
  const double out = a + d;
  const auto channel = [&](std::uint8_t t, std::uint8_t c) { return clamp_channel((t * d + c * a) / out); };
  return Color32::rgba(channel(target.r(), color.r()), channel(target.g(), color.g()),
                       channel(target.b(), color.b()), clamp_channel(out * 255.0));
}

void draw_bitmap_glyph(ColorImage& target, const PixelWindow& window, const BitmapRun& run,
                       char32_t character, Vec2 origin, float pixels_per_point, Color32 color) {
  if (!run.face || color.a() == 0) return;
  const BitmapFace& face = *run.face;
  const BitmapGlyph& glyph = face.glyphs[bitmap_glyph_index(face, character)];
  const std::size_t width = glyph.width + (run.synthetic_bold ? 1 : 0);
  const double k = static_cast<double>(run.scale) * pixels_per_point;
  if (!(k > 0.0) || !std::isfinite(k)) return;
  const double left = static_cast<double>(origin.x) * pixels_per_point;
  // origin.y is the baseline, so the glyph box starts ascent font rows above it.
  const double top =
      (static_cast<double>(origin.y) - static_cast<double>(face.ascent) * run.scale) * pixels_per_point;
  const auto image_width = static_cast<std::size_t>(target.size[0]);
  const auto image_height = static_cast<std::size_t>(target.size[1]);
  const double x_begin = std::max(std::floor(left), static_cast<double>(window.x0));
  const double x_end = std::min({std::ceil(left + k * static_cast<double>(width)),
                                 static_cast<double>(window.x1), static_cast<double>(image_width)});
  const double y_begin = std::max(std::floor(top), static_cast<double>(window.y0));
  const double y_end = std::min({std::ceil(top + k * static_cast<double>(face.pixel_height)),
                                 static_cast<double>(window.y1), static_cast<double>(image_height)});
  // Also catches a NaN or infinite origin, which must not reach the casts to size_t.
  if (!(x_begin < x_end) || !(y_begin < y_end)) return;
  for (auto y = static_cast<std::size_t>(y_begin); y < static_cast<std::size_t>(y_end); ++y) {
    // Samples the font row under the pixel's centre: with k = 1.5 and top = 0, image rows 0 to 3
    // read font rows 0, 1, 1, 2. Rounding the box outwards can include a pixel whose centre misses
    // the glyph, hence the range test.
    const double source_row = std::floor((static_cast<double>(y) + 0.5 - top) / k);
    if (source_row < 0.0 || source_row >= static_cast<double>(face.pixel_height)) continue;
    for (auto x = static_cast<std::size_t>(x_begin); x < static_cast<std::size_t>(x_end); ++x) {
      const double source_column = std::floor((static_cast<double>(x) + 0.5 - left) / k);
      if (source_column < 0.0 || source_column >= static_cast<double>(width)) continue;
      if (!glyph_pixel_inked(glyph, static_cast<std::size_t>(source_row),
                             static_cast<std::size_t>(source_column), run.synthetic_bold)) {
        continue;
      }
      Color32& pixel = target.pixels[y * image_width + x];
      pixel = blend_over(pixel, color);
    }
  }
}

bool bitmap_face_is_valid(const BitmapFace& face) {
  if (face.glyphs.size() != kBitmapGlyphCount || face.default_char >= kBitmapGlyphCount) return false;
  if (face.pixel_height == 0 || face.ascent > face.pixel_height) return false;
  // Dividing first shows that width * pixel_height cannot wrap; the zero height that would break
  // the division is refused above.
  return std::ranges::all_of(face.glyphs, [&](const BitmapGlyph& glyph) {
    return glyph.width <= std::numeric_limits<std::size_t>::max() / face.pixel_height &&
           glyph.pixels.size() == glyph.width * face.pixel_height;
  });
}

// The lock lasts as long as the returned guard. The mutex is not recursive, so a thread holding a
// guard must call register_bitmap_face_in, not register_bitmap_face.
BitmapRegistryGuard lock_bitmap_face_registry() {
  return BitmapRegistryGuard{std::unique_lock(registry_mutex()), registry_storage()};
}

std::optional<std::size_t> register_bitmap_face_in(BitmapFaceRegistry& registry, BitmapFace face) {
  if (!bitmap_face_is_valid(face)) return std::nullopt;
  // Known source bytes return the existing index, even when the registry is full, because the
  // limit is tested later. Faces without bytes are not compared.
  if (!face.bytes.empty()) {
    for (std::size_t i = 0; i < registry.faces.size(); ++i) {
      if (registry.faces[i]->bytes == face.bytes) return i;
    }
  }
  if (registry.faces.size() >= kMaxBitmapFaces) return std::nullopt;
  registry.faces.push_back(std::make_shared<const BitmapFace>(std::move(face)));
  return registry.faces.size() - 1;
}

std::optional<std::size_t> register_bitmap_face(BitmapFace face) {
  BitmapRegistryGuard guard = lock_bitmap_face_registry();
  return register_bitmap_face_in(guard.registry, std::move(face));
}

// Index 3 in bold gives zk-frontend-bitmap/3/1, the form resolve_bitmap_run takes apart.
std::string bitmap_family_name(std::size_t index, bool bold) {
  return fmt::format("{}{}/{}", kBitmapFamilyPrefix, index, bold ? 1 : 0);
}

std::optional<BitmapRun> resolve_bitmap_run(const FontId& font, bool italics) {
  if (italics || font.family.kind != FontFamilyKind::Named) return std::nullopt;
  if (!std::isfinite(font.size) || font.size < 1.0F || font.size > kMaxBitmapFontSize) return std::nullopt;
  std::string_view name = font.family.name;
  if (!name.starts_with(kBitmapFamilyPrefix)) return std::nullopt;
  name.remove_prefix(kBitmapFamilyPrefix.size());
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> index = parse_index(name.substr(0, slash));
  const std::string_view flag = name.substr(slash + 1);
  if (!index || (flag != "0" && flag != "1")) return std::nullopt;
  std::shared_ptr<const BitmapFace> face;
  {
    // Only the lookup needs the lock; the copied shared pointer keeps the face alive afterwards.
    const BitmapRegistryGuard guard = lock_bitmap_face_registry();
    if (*index >= guard.registry.faces.size()) return std::nullopt;
    face = guard.registry.faces[static_cast<std::size_t>(*index)];
  }
  // Size 26 on a face 13 rows high gives scale 2.
  const float scale = font.size / static_cast<float>(face->pixel_height);
  return BitmapRun{std::move(face), scale, flag == "1"};
}

}  // namespace zk::ui
