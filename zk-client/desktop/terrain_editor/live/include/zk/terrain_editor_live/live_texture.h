// The canvas's texture "terrain-editor-live" kept in step with the drawing: rendered whole when the
// theme look or the source picture changes, afterwards only the rectangle of changed drawing bytes
// is rendered and written into the texture at its place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zk/terrain_editor_live/live_canvas.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_live {

inline constexpr std::string_view kLiveTextureName = "terrain-editor-live";

struct LiveCanvasTexture {
  std::optional<ui::TextureHandle> texture;
  ThemeLook look;                    // the look the texture was rendered with
  std::optional<LiveSource> source;  // the source picture and its drawing copy, if any
  std::vector<std::uint8_t> shown_drawing;
};

enum class LiveUpload : std::uint8_t { None, Full, Partial };
struct LiveUploadResult {
  LiveUpload kind = LiveUpload::None;
  DrawingRect rect{};
};

// Whether the context can take a texture 1920 pixels wide; a device that has not told its limit is
// not held to one.
[[nodiscard]] bool live_texture_fits(const ui::UiContext& context);

// Brings the texture in step with the drawing; `smooth` samples it linearly, else by nearest pixel.
LiveUploadResult update_live_canvas_texture(LiveCanvasTexture& cache, const ui::UiContext& context,
                                            const ThemeLook& look, const std::optional<LiveSource>& source,
                                            std::span<const std::uint8_t> drawing, bool smooth);

}  // namespace zk::terrain_editor_live
