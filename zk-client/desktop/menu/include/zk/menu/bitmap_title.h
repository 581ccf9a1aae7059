// The earlier game's own title lettering as a face for the menu's display styles: one glyph atlas
// built on the "menu-art" worker from its palette font, one texture uploaded on the UI thread, the
// face published to the UI context each frame while the user prefers the game's lettering, and the
// layout that the menu text asks for before it falls back to the vector faces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class UiContext;
}

namespace zk::menu {

// The sprite archive's entry of the title font.
inline constexpr std::string_view kTitleFontEntry = "data\\fnt\\medwht1.fnt";
// The UI memory key the desktop publishes the face under.
inline constexpr std::string_view kBitmapTitleFaceKey = "menu-bitmap-title-face";
inline constexpr std::string_view kTitleFontTexture = "menu-title-font";
// Glyphs wider than this give no atlas, nor an atlas taller than the other.
inline constexpr std::uint32_t kMaxTitleGlyphWidth = 254;
inline constexpr std::uint32_t kMaxTitleAtlasHeight = 4096;
inline constexpr std::uint32_t kTitleAtlasColumns = 16;

struct BitmapTitleFace {
  ui::TextureId texture{};
  std::vector<ui::Rect> glyph_rects{};
  std::shared_ptr<const formats::FontStyle> font{};
  std::shared_ptr<const ui::TextureHandle> handle{};
};

struct BitmapTitleQuad {
  std::uint32_t glyph = 0;
  ui::Rect rect{};
};

// In font pixels; `scale` is points per font pixel.
struct BitmapTitleLayout {
  std::shared_ptr<const BitmapTitleFace> face{};
  std::vector<BitmapTitleQuad> quads{};
  float width = 0.0F;
  float height = 0.0F;
  float scale = 1.0F;
};

// The atlas of a decoded font; nothing for an empty glyph table, glyphs wider than 254 pixels, an
// atlas taller than 4,096 pixels, a glyph with the wrong pixel count or a pixel past the palette.
[[nodiscard]] std::optional<TitleGlyphAtlas> build_title_glyph_atlas_from_font(
    std::shared_ptr<const formats::FontStyle> font);
// The same from the sprite archive's title font entry, decoded against a fresh palette registry.
[[nodiscard]] std::optional<TitleGlyphAtlas> build_title_glyph_atlas(const formats::DirArchive& archive);

// Uploads the atlas as "menu-title-font" (nearest sampling, clamped) and builds the face.
[[nodiscard]] std::shared_ptr<const BitmapTitleFace> install_bitmap_title_face(const ui::UiContext& context,
                                                                               TitleGlyphAtlas atlas);

// Stores the face, or nothing, under kBitmapTitleFaceKey; the desktop calls it every frame.
void publish_bitmap_title_face(const ui::UiContext& context, std::shared_ptr<const BitmapTitleFace> face);

// The published face's layout of the text at `size` points in a display style, or nothing: the body
// style, no face, a byte of 0x80 or above or a character the font lacks all fall back to the vector
// face for the whole text.
[[nodiscard]] std::optional<BitmapTitleLayout> layout_bitmap_title(const ui::UiContext& context,
                                                                   std::string_view text, float size,
                                                                   MenuStyleWord style);

// Font pixels per physical pixel: size × pixels per point × 0.7 ÷ 15 rounded (at least 1), as
// points per font pixel.
[[nodiscard]] float bitmap_title_scale(float size, float pixels_per_point);

}  // namespace zk::menu
