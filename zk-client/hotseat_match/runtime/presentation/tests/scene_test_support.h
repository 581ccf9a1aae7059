// Test support for the per-frame scene: theme artwork frames made in memory with a palette image
// (or without palette identity), and a one-frame UI pass whose output holds the paint list and the
// texture changes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zk/presentation/palette_image.h"
#include "zk/presentation/plain_theme_sprites.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::presentation::scene_test {

inline const ui::LayerId kSceneLayer{ui::widget_id_from_key("scene-test"), 1};
inline const ui::Rect kSceneClip{{0, 0}, {4096, 4096}};

inline ArtworkBuffer shared_bytes(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Opaque pixels of one colour per frame, (shade, 2 x shade, 100), with one class byte per pixel.
struct FramePixels {
  ArtworkBuffer rgba;
  ArtworkBuffer identity;  // null when `klass` is none
  LayerRecipientState recipient;
};

inline FramePixels frame_pixels(std::uint16_t width, std::uint16_t height, std::uint8_t shade,
                                std::optional<std::uint8_t> klass) {
  std::vector<std::uint8_t> rgba;
  for (std::size_t p = 0; p < std::size_t{width} * height; ++p)
    rgba.insert(rgba.end(), {shade, static_cast<std::uint8_t>(2 * shade), 100, 255});
  FramePixels pixels;
  pixels.rgba = shared_bytes(std::move(rgba));
  if (!klass) return pixels;
  pixels.identity = shared_bytes(std::vector<std::uint8_t>(std::size_t{width} * height, *klass));
  auto image = build_atlas_palette_image(*pixels.rgba, *pixels.identity, width, height);
  EXPECT_TRUE(image.has_value()) << image.error().message();
  pixels.recipient = new_layer_recipient(pixels.rgba, pixels.identity, *std::move(image));
  return pixels;
}

inline PlainLayerFrame plain_frame(std::uint16_t width, std::uint16_t height, std::uint8_t shade,
                                   std::optional<std::uint8_t> klass = 3) {
  FramePixels pixels = frame_pixels(width, height, shade, klass);
  PlainLayerFrame frame;
  frame.recipient = std::move(pixels.recipient);
  frame.rgba = std::move(pixels.rgba);
  frame.palette_identity = std::move(pixels.identity);
  frame.width = width;
  frame.height = height;
  return frame;
}

inline PlainLayerSprite plain_sprite(std::vector<PlainLayerFrame> frames, std::uint16_t flags = 0) {
  PlainLayerSprite sprite;
  sprite.header.flags = flags;
  sprite.header.frame_count = static_cast<std::uint16_t>(frames.size());
  sprite.frames = std::move(frames);
  return sprite;
}

inline GradientArtwork gradient(std::uint16_t rows, std::optional<std::uint8_t> klass = 3) {
  FramePixels pixels = frame_pixels(kGradientWidth, rows, 40, klass);
  GradientArtwork gradient;
  gradient.recipient = std::move(pixels.recipient);
  gradient.rgba = std::move(pixels.rgba);
  gradient.palette_identity = std::move(pixels.identity);
  gradient.height = rows;
  return gradient;
}

// Debris frames of the given widths (0 for an empty rectangle), each `height` rows high.
inline DebrisArtwork debris(const std::vector<std::uint16_t>& widths, std::uint16_t height,
                            std::uint16_t flags = 0) {
  DebrisArtwork debris;
  debris.header.flags = flags;
  debris.header.frame_count = static_cast<std::uint16_t>(widths.size());
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] == 0) {
      debris.frames.emplace_back();
      continue;
    }
    FramePixels pixels = frame_pixels(widths[i], height, static_cast<std::uint8_t>(10 + i), 1);
    DebrisFrame frame;
    frame.recipient = std::move(pixels.recipient);
    frame.rgba = std::move(pixels.rgba);
    frame.palette_identity = std::move(pixels.identity);
    frame.width = widths[i];
    frame.height = height;
    debris.frames.emplace_back(std::move(frame));
  }
  return debris;
}

// Artwork shown at `level` with a 100-row gradient, a two-frame backdrop and water layer and three
// debris frames; no placements.
inline ThemeArtwork artwork(std::uint32_t level = 5) {
  ThemeArtwork artwork;
  artwork.gradient = gradient(100);
  artwork.debris = debris({4, 6, 8}, 2);
  artwork.visual_detail_switch = 1;
  artwork.visual_detail_level = level;
  std::vector<PlainLayerFrame> backdrop;
  backdrop.push_back(plain_frame(8, 4, 50));
  backdrop.push_back(plain_frame(8, 4, 60));
  artwork.backdrop = plain_sprite(std::move(backdrop));
  std::vector<PlainLayerFrame> water;
  water.push_back(plain_frame(16, 2, 70, 2));
  water.push_back(plain_frame(16, 2, 80, 2));
  artwork.water_layer = plain_sprite(std::move(water));
  artwork.clouds.clouds = std::vector<CloudPlacement>{};
  return artwork;
}

class SceneTestApp final : public ui::DesktopApp {
 public:
  explicit SceneTestApp(std::function<void(ui::Ui&)> paint) : paint_(std::move(paint)) {}
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& ui, const ui::FrameEnvironment&) override { paint_(ui); }

 private:
  std::function<void(ui::Ui&)> paint_;
};

// One frame that runs `paint`; its output holds the paint list and the frame's texture changes.
inline ui::FrameOutput scene_frame(const ui::UiContext& context,
                                   const std::function<void(const ui::Painter&)>& paint) {
  SceneTestApp app([&](ui::Ui& ui) { paint(ui::make_painter(ui.context(), kSceneLayer, kSceneClip)); });
  bool first = true;
  const ui::FrameEnvironment environment;
  return ui::run_ui_frame(context, ui::FrameInput{}, ui::AppBundle{first, app, environment});
}

// The texture changes made since the last frame, taken by an empty frame.
inline ui::TexturesDelta flush_texture_changes(const ui::UiContext& context) {
  return scene_frame(context, [](const ui::Painter&) {}).texture_changes;
}

inline std::size_t change_count(const ui::TexturesDelta& delta, ui::TextureId id) {
  const auto found = delta.changes.find(id);
  return found == delta.changes.end() ? 0 : found->second.size();
}

}  // namespace zk::presentation::scene_test
