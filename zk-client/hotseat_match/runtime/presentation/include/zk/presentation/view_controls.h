// The match view's camera interaction and page controls: the camera kept in step with the engine's
// camera region, the player's display choice and the follow-action comfort choice; in the normal,
// non-immersive view the diagnostics lines, the redraw-rate drop-down, the view controls, the
// Visual detail drop-down and the "Focus active tumbet" button; then the match viewport and the
// pointer's and keys' camera moves (edge scrolling, pointer-motion panning, dragging, Alt and the
// wheel, the arrow keys). A move the player makes re-anchors the runtime's followed point on the
// view centre, so that the automatic camera holds off for a while instead of pulling straight back.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/view_choices.h"
#include "zk/ui/geometry.h"

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::presentation {

// UI memory keys read by the camera steps.
inline constexpr std::string_view kMouseCameraKey = "match-mouse-camera";
inline constexpr std::string_view kMousePlayKey = "match-mouse-play";
inline constexpr std::string_view kRedrawRateKey = "normal-match-redraw-rate";

// The page controls' texts.
inline constexpr std::string_view kCameraFramingNotice = "Camera framing retained: ";
inline constexpr std::string_view kRedrawRateText = "Redraw rate";
inline constexpr std::string_view kSmoothMotionText = "Smooth motion";
inline constexpr std::string_view kReducedMotionText = "Reduced motion";
inline constexpr std::string_view kFollowActionText = "Follow action";
inline constexpr std::string_view kFitMatchText = "Fit match";
inline constexpr std::string_view kOnePixelText = "1\u00d7 pixels";
inline constexpr std::string_view kClassicZoomText = "Classic";
inline constexpr std::string_view kAdaptiveZoomText = "Adaptive";
inline constexpr std::string_view kVisualDetailText = "Visual detail";
inline constexpr std::string_view kMinimalVisualsText = "Minimal visuals";
inline constexpr std::string_view kMatchDefaultText = "Match default";
inline constexpr std::string_view kDetailAccessibleLabel =
    "Changes visuals only; match timing and physics stay the same.";
inline constexpr std::string_view kFocusActiveTumbetText = "Focus active tumbet";
inline constexpr std::string_view kMatchCameraLabel = "Match camera";

// The redraw rates by index 0..3, in Hz.
inline constexpr std::array<std::uint32_t, 4> kRedrawRates = {60, 120, 144, 240};
// The Visual detail levels 0..5, shown as "Detail 1" to "Detail 6".
inline constexpr std::uint32_t kDetailLevels = 6;
// The viewport is at least this tall, in points, and is filled with this colour behind the world.
inline constexpr float kViewportMinHeight = 128.0F;
inline constexpr ui::Color32 kViewportBackground = ui::Color32::rgba(0x12, 0x1d, 0x2e, 0xff);
// Edge scrolling: the band is 5% of the viewport's shorter side within 12..40 points, and a pointer
// at the very edge pans 900 points per second; a frame counts for at most 0.1 s.
inline constexpr float kEdgeBandShare = 0.05F;
inline constexpr float kEdgeBandMin = 12.0F;
inline constexpr float kEdgeBandMax = 40.0F;
inline constexpr float kEdgeScrollSpeed = 900.0F;
inline constexpr float kMaxPanStep = 0.1F;
// Pointer-motion panning starts once the motion gathered adds up to this many points.
inline constexpr float kMotionPanThreshold = 16.0F;
// A player's camera move holds the automatic camera for this many ticks, in the followed mode.
inline constexpr std::int32_t kPlayerMoveHold = 100;
inline constexpr std::uint8_t kPlayerMoveMode = 2;
// A visible extent outside 1..8192 world pixels is not stored.
inline constexpr std::int32_t kMaxVisibleExtent = 8192;

// The display choice stored in the context, or none.
[[nodiscard]] std::optional<DisplayChoice> read_display_choice(const ui::UiContext& context);
void store_display_choice(const ui::UiContext& context, DisplayChoice choice);

// The zoom factor of a display choice: 1.0, 0.75 or 0.5 (1.0 for any other index).
[[nodiscard]] double display_choice_zoom(std::uint8_t index) noexcept;
// The window's multiple of the classic 640 x 480 screen for its inner size in physical pixels.
[[nodiscard]] double window_multiple(double physical_width, double physical_height) noexcept;
// The focus bounds of the engine's camera region (left margin, top and bottom, 16.16), when usable.
[[nodiscard]] std::optional<FocusBounds> camera_region_bounds(std::int32_t left, std::int32_t top,
                                                              std::int32_t bottom) noexcept;
// The edge band of a viewport, and the pan rate (-1..1 per axis) of a pointer inside it.
[[nodiscard]] float edge_band(float width, float height) noexcept;
[[nodiscard]] std::array<float, 2> edge_scroll_rates(const ui::Rect& viewport, ui::Vec2 pointer) noexcept;
// The followed point anchored on the camera's view centre, held for a player's move.
void reanchor_followed_point(FollowedPoint& followed, const CameraView& camera) noexcept;
// "Input → work {a} ms · work → frame {b} ms (CPU; excludes GPU/display)".
[[nodiscard]] std::string presentation_diagnostics_text(const PresentationDiagnostics& diagnostics);

// What the camera steps read of the running match.
struct ViewControlsEngine {
  // The camera region: left margin, top and bottom, 16.16.
  std::array<std::int32_t, 3> camera_region{};
  // The active tumbet's position, 16.16, when the turn has one.
  std::optional<std::array<std::int32_t, 2>> active_tumbet{};
  // The match's own environment detail level, when it has one.
  std::optional<std::uint32_t> match_default_detail{};
};
[[nodiscard]] ViewControlsEngine view_controls_engine(const engine::MatchEngine& engine);

// Step 8 of the frame: the camera steps, the page controls when `controls.page_controls` is set, the
// viewport and the camera moves. The camera must exist. Fails only with the viewport's sentence.
[[nodiscard]] std::expected<MatchViewport, base::TextError> match_view_controls(
    ui::Ui& ui, MatchPresentation& presentation, const ViewControlsEngine& engine,
    const MatchViewControls& controls);

}  // namespace zk::presentation
