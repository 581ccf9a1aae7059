// Placing and painting one frame of a match sprite atlas page. Every sprite the world view takes from
// the atlas goes through these two calls: the rectangle puts the frame's hotspot on the sprite's
// position (mirrored sprites flip around it), and the paint uploads the page's texture the first time
// any of its frames is drawn, then draws the frame's part of the page.
#pragma once

#include <cstddef>
#include <string_view>

#include "zk/base/fixed.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::presentation {

struct AtlasPage;
struct CameraView;
struct SceneAtlasPlacement;

// The names the page textures are created under, one per kind of caller.
inline constexpr std::string_view kTumbetFrameTexture = "match-tumbet";
inline constexpr std::string_view kAttackTaskFrameTexture = "match-attack-task";
inline constexpr std::string_view kEnvironmentEffectFrameTexture = "normal-environment-effect";

// The screen rectangle of a frame whose hotspot lies on the whole pixel of the 16.16 position (x, y):
// left x - hotspot x (x + hotspot x - width when mirrored), top y - hotspot y, and the frame's size,
// all scaled by the zoom from the screen origin.
[[nodiscard]] ui::Rect prepared_frame_rect(double origin_x, double origin_y, double zoom,
                                           const SceneAtlasPlacement& frame, base::Fixed x, base::Fixed y,
                                           bool mirrored) noexcept;

// Paints frame `frame` of the page into `rect` with a white tint, its u coordinates swapped when
// mirrored. A page without a texture gets one first, under `texture_name`: from its shaded palette
// when it has one, else from its palette image, else from its RGBA page. Without a camera (null) the
// texture samples the nearest texel; with one, its sampling follows the camera's zoom on every paint.
// A frame index beyond the page's frames is a caller's bug and goes to the crash path. Main thread
// only.
void paint_prepared_frame(const ui::Painter& painter, AtlasPage& page, std::size_t frame,
                          const ui::Rect& rect, bool mirrored, std::string_view texture_name,
                          const CameraView* camera);

}  // namespace zk::presentation
