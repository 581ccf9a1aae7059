// The environment pass and the world rectangle's painter. The plain pass stands in for the theme's
// scene: the terrain texture over the terrain plane and one translucent water band from the water
// line down to the bottom of the clip, with a thin white surface line while that line is in view.
#include "zk/presentation/environment_pass.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/presentation/world_paint.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::presentation {

namespace {

constexpr ui::Color32 kEpWhite{0xffffffff};
constexpr ui::Color32 kEpOpaqueBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Rect kEpWholeTexture{{0.0F, 0.0F}, {1.0F, 1.0F}};

// The world rectangle on screen; inverted and infinite, so that it clips everything, without one.
[[nodiscard]] ui::Rect ep_world_rect(const EnvironmentSceneState& environment) noexcept {
  if (environment.display_mode == kEnvironmentNoWorld || !environment.world_rect) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    return ui::Rect{{kInf, kInf}, {-kInf, -kInf}};
  }
  const auto [left, top, right, bottom] = *environment.world_rect;
  const float s = environment.scale;
  const auto [ox, oy] = environment.offset;
  return ui::Rect{{s * static_cast<float>(left) + ox, s * static_cast<float>(top) + oy},
                  {s * static_cast<float>(right) + ox, s * static_cast<float>(bottom) + oy}};
}

void ep_paint_plain_environment(const WorldPaintPresentation& presentation, const WorldFrameInputs& inputs,
                                std::int32_t water_level) {
  const ui::Painter painter = *inputs.painter;
  const float zoom = inputs.world_zoom;
  const float plane_width = static_cast<float>(presentation.terrain_size[0]) * zoom;
  const float plane_height = static_cast<float>(presentation.terrain_size[1]) * zoom;
  const auto [wx, wy] = inputs.world_origin;
  (void)ui::painter_image(painter, inputs.terrain_texture,
                          ui::Rect{{wx, wy}, {wx + plane_width, wy + plane_height}}, kEpWholeTexture,
                          kEpWhite);

  const ui::Rect& clip = painter.clip;
  const auto [water_x, water_y] = inputs.water_origin;
  const float left = std::max(water_x, clip.min.x);
  const float right = std::min(water_x + plane_width, clip.max.x);
  if (!(left < right)) return;
  const float line = water_y + zoom * static_cast<float>(water_level);
  if (!(line <= clip.max.y)) return;
  const auto [r, g, b, a] = kPlainWaterColour;
  (void)ui::painter_rect_filled(painter, ui::Rect{{left, std::max(line, clip.min.y)}, {right, clip.max.y}},
                                ui::Color32::rgba(r, g, b, a));
  if (line >= clip.min.y) {
    (void)ui::painter_line_segment(painter, {left, line}, {right, line},
                                   ui::Stroke{kPlainWaterLineWidth, kEpWhite});
  }
}

}  // namespace

ui::Painter world_clip_painter(const EnvironmentSceneState& environment, const ui::Painter& painter) {
  const ui::Rect world = ep_world_rect(environment);
  // The painter's own clip comes first, so that a not-a-number bound of the world keeps it.
  ui::Painter clipped{painter.clip.intersect(world), painter.context, painter.layer};
  if (environment.display_mode != kEnvironmentOpenBackdrop &&
      environment.display_mode != kEnvironmentNoWorld && environment.world_rect) {
    (void)ui::painter_rect_filled(clipped, world, kEpOpaqueBlack);
  }
  return clipped;
}

std::expected<void, base::TextError> present_world_environment(WorldQueueBudget& output,
                                                               WorldPaintPresentation& presentation,
                                                               ui::Ui& ui, std::optional<WorldQueue> queue,
                                                               const WorldFrameInputs& inputs,
                                                               const PlainEnvironmentInputs& plain) {
  if (queue) return paint_world_queue(presentation, ui, *std::move(queue), inputs, false);
  ZK_CHECK(inputs.painter != nullptr, "world layer painter of the environment pass");
  ep_paint_plain_environment(presentation, inputs, plain.water_level);
  auto built = build_plain_world_queue(plain.queue);
  if (!built) return std::unexpected(std::move(built).error());
  output = built->budget;
  return paint_world_queue(presentation, ui, std::move(built->packets), inputs, true);
}

}  // namespace zk::presentation
