// The pass that takes the world to the world paint. While the theme artwork is present, the frame
// presentation builds the ordered queue itself and this pass only hands it on. Without the artwork
// there is no scene to draw the terrain and the water behind the world's packets, so the pass draws
// the terrain texture and a plain water band itself, builds the queue with the plain rules and
// hands it on as a preview pass. It also restricts a painter to the world rectangle of the
// environment, which the world paint uses for the terrain backdrop.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/presentation/effect_queue.h"
#include "zk/presentation/world_packets.h"

namespace zk::ui {
class Ui;
struct Painter;
}  // namespace zk::ui

namespace zk::presentation {

struct WorldFrameInputs;
struct WorldPaintPresentation;

// The environment's display modes: 0 draws the world rectangle over opaque black, 1 draws it over
// whatever lies behind, 2 shows no world rectangle at all.
inline constexpr std::uint8_t kEnvironmentBlackBackdrop = 0;
inline constexpr std::uint8_t kEnvironmentOpenBackdrop = 1;
inline constexpr std::uint8_t kEnvironmentNoWorld = 2;

// The plain water band: its colour, and the white line on its surface.
inline constexpr std::array<std::uint8_t, 4> kPlainWaterColour = {25, 65, 99, 200};
inline constexpr float kPlainWaterLineWidth = 1.5F;

// The environment scene state of the match presentation: how the world rectangle lies on screen.
struct EnvironmentSceneState {
  std::uint8_t display_mode = kEnvironmentBlackBackdrop;
  // Left, top, right and bottom in scene pixels; none when no rectangle is set.
  std::optional<std::array<std::int32_t, 4>> world_rect{};
  float scale = 1.0F;             // points per scene pixel
  std::array<float, 2> offset{};  // screen position of scene pixel (0, 0)
  friend bool operator==(const EnvironmentSceneState&, const EnvironmentSceneState&) = default;
};

// The painter restricted to the environment's world rectangle on screen (clipping everything away
// without one, or in display mode 2). In display mode 0 the rectangle is first filled with opaque
// black under the same clip.
[[nodiscard]] ui::Painter world_clip_painter(const EnvironmentSceneState& environment,
                                             const ui::Painter& painter);

// What the plain pass reads beside the frame inputs: the inputs of the plain queue build and the
// engine's water level in whole pixels.
struct PlainEnvironmentInputs {
  WorldQueueInputs queue{};
  std::int32_t water_level = 0;
};

// With a queue, the world paint of it (not a preview pass). Without one, the terrain, the water band,
// the plain queue and its world paint as a preview pass; the plain build's budget goes to `output`.
// The result is the build's or the world paint's.
[[nodiscard]] std::expected<void, base::TextError> present_world_environment(
    WorldQueueBudget& output, WorldPaintPresentation& presentation, ui::Ui& ui,
    std::optional<WorldQueue> queue, const WorldFrameInputs& inputs, const PlainEnvironmentInputs& plain);

}  // namespace zk::presentation
