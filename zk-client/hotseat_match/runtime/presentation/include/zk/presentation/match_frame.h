// One frame of a running match view: the player's comfort and fire choices, the fade pair and the
// textures kept in step with it, the replay frame, the target choice, the camera and its viewport,
// the device limits, the terrain and scene, then the world, the pointer, the markers and the HUD,
// all in a fixed order. The frame never changes the match; it hands back the target the player chose
// and keeps what must survive in the view's MatchPresentation and in the UI context's memory.
//
// The compact frame of the local runtime is always immersive and chooses no target; the normal frame
// of the network runtime adds the status panels, the target choice and, unless the player chose the
// immersive view, the page controls.
//
// The HUD, the page controls and viewport, the targeting steps, the team markers, the scene and the
// world paint are reached through MatchFrameServices, one entry per call, so that each can be built
// and tested on its own. The frame reads the engine through MatchFrameEngine, which carries the
// engine for those services and the values of it the frame itself reads.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/effect_queue.h"
#include "zk/presentation/fade_pair.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/presentation_helpers.h"
#include "zk/presentation/runtime_accessors.h"
#include "zk/presentation/targeting_state.h"
#include "zk/presentation/terrain_palette.h"
#include "zk/presentation/view_choices.h"
#include "zk/sim/trig.h"
#include "zk/terrain/bit_plane.h"
#include "zk/ui/geometry.h"
#include "zk/ui/ui.h"

namespace zk::engine {
struct MatchEngine;
struct MatchStatus;
}  // namespace zk::engine

namespace zk::presentation {

// UI memory keys the frame reads itself.
inline constexpr std::string_view kImmersiveMatchKey = "immersive-match";
inline constexpr std::string_view kShowPointerKey = "match-show-pointer";
inline constexpr std::string_view kEnvironmentDetailKey = "normal-environment-detail";

// The frame's sentences.
inline constexpr std::string_view kSparksNotice =
    "Decorative fire sparks use simple markers when their optional sprite is unavailable.";
inline constexpr std::string_view kArtworkUnavailableNotice = "Selected theme artwork is unavailable: ";
inline constexpr std::string_view kDevicePaletteFailed = "Original device palette preparation failed: ";
inline constexpr std::string_view kNetworkClockUnbound = "Modern network display clock is not bound.";
inline constexpr std::string_view kOuterFadeUnavailable = "Original outer presentation fade unavailable: ";
inline constexpr std::string_view kNoCameraExtent = "The match image has no camera extent.";
inline constexpr std::string_view kInvalidViewport = "The match viewport has invalid dimensions.";
inline constexpr std::string_view kTextureSideTooSmall =
    "The graphics device cannot display this match's textures.";
inline constexpr std::string_view kSceneRetainedNotice = "Selected scene retained: ";

// The first frame's camera looks at the normal world's centre at zoom 1 once the image is this big.
inline constexpr std::uint32_t kCentredCameraWidth = 960;
inline constexpr std::uint32_t kCentredCameraHeight = 348;

// The comfort record stored in the context for this frame, or one whose `high_contrast` is 2.
[[nodiscard]] ComfortChoice stored_comfort_choice(const ui::UiContext& context);

// The reduce-flashing choice of the frame being drawn on this thread (0 or 1): the front end's root
// frame publishes it at the start of every frame, and the match painting reads it.
void publish_frame_flashing_choice(std::uint8_t reduce_flashing) noexcept;
[[nodiscard]] std::uint8_t frame_flashing_choice() noexcept;

// The Visual detail drop-down's setting as UI memory keeps it: minimal visuals, or detail at a
// level. Choosing minimal visuals keeps the level the setting had.
struct EnvironmentDetailSetting {
  bool minimal = true;
  std::uint32_t level = 0;
  friend bool operator==(const EnvironmentDetailSetting&, const EnvironmentDetailSetting&) = default;
};

// The setting stored under "normal-environment-detail", or none.
[[nodiscard]] std::optional<EnvironmentDetailSetting> read_environment_detail(const ui::UiContext& context);
void store_environment_detail(const ui::UiContext& context, EnvironmentDetailSetting setting);

// One piece of the replay frame, in 16.16 world coordinates.
struct ReplayFrameItem {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t layer = 0;
  std::uint32_t kind = 0;
  std::int32_t parameter = 0;
  friend bool operator==(const ReplayFrameItem&, const ReplayFrameItem&) = default;
};
inline constexpr std::size_t kReplayFrameItems = 6;

// What the frame reads of one of the engine's fire records.
struct FrameFireRecord {
  bool in_use = false;
  bool decorative_sparks = false;
  std::uint32_t sparks_sprite = 0;
};

// The engine of the view and the values of it that the frame reads.
struct MatchFrameEngine {
  // Handed to the services; the frame itself never reads it.
  const engine::MatchEngine* engine = nullptr;
  std::uint8_t network_display = 0;  // 1 = a network view
  std::int32_t whiteout = 0;         // 16.16, as the engine stores it
  std::span<const FrameFireRecord> fire_records{};
  // The active tumbet's team (1..6) and member (1..8), when the engine reports one.
  std::optional<std::array<std::uint8_t, 2>> active_tumbet{};
  // What the helpers read: tasks, weapons, team colours, fonts, actors, turn and computer teams.
  PresentationEngineFacts helpers{};
  // The control preview's aim flag per actor slot; empty without a preview.
  std::span<const std::int32_t> preview_aim_flags{};
  // The terrain the textures are built from and the live terrain's 1-bit plane.
  NormalTerrainInputs terrain{};
  terrain::BitPlane live_terrain{};
};

// The values of the engine's state that the frame reads where the engine holds them: the engine, its
// active tumbet, whether its turn runs and its live terrain. The rest keep their defaults.
[[nodiscard]] MatchFrameEngine match_frame_engine(const engine::MatchEngine& engine);

// What the match viewport widget reports: the rectangle it drew into, hover, drag, click and the
// pointer's position over it, and whether it holds the keyboard focus.
struct MatchViewport {
  ui::Response response;
  bool focused = false;
};

// What the page controls and camera step is given besides the presentation.
struct MatchViewControls {
  bool page_controls = false;  // the normal, non-immersive view
  bool immersive = false;
  // The checked viewport: width and height in points and the display scale.
  std::array<double, 3> viewport{};
};

// The camera as the world is drawn with it this frame (shaken by the whiteout) and as it is.
struct FrameViewTransforms {
  ui::Rect viewport{};
  CameraView shaken_camera{};
  std::array<double, 2> shaken_centre{};
  std::array<double, 2> plain_centre{};
};

// The scene of the frame, as its composition reports it.
struct FrameScene {
  bool plain_layers = false;
};

// What the pointer aim step reports.
struct PointerAimInput {
  std::int32_t aiming = 0;
  std::int32_t aim_steps = 0;
  bool pointer_over_view = false;
  bool awaiting_map_target = false;
  bool manual_selection_ready = false;
  bool mode_120 = false;
  std::int8_t turn = 0;
};

// A sprite and its phase.
struct MarkerSprite {
  std::uint32_t sprite = 0;
  std::int32_t phase = 0;
  friend bool operator==(const MarkerSprite&, const MarkerSprite&) = default;
};

// What the environment effect queue and world paint get from the frame.
struct WorldEnvironmentFrame {
  MatchPresentation& presentation;
  ui::Ui& ui;
  std::optional<BuiltWorldQueue> queue;  // none without a scene
  std::span<const ReplayFrameItem> replay_items;
  FirePresentationChoice fire{};  // both flags as 0 or 1
  double motion_factor = 1.0;
  FadePair fade{};
  std::uint32_t frame_counter = 0;
  const FrameViewTransforms& transforms;
};

// What the match HUD gets from the frame.
struct MatchHudFrame {
  FadePair fade{};
  std::optional<PresentationDiagnostics> diagnostics;
  std::array<std::uint32_t, kPresentationTeams> team_colours{};
  // Darkens a colour word by the outer fade.
  std::uint32_t (*colour_transform)(std::int32_t, std::uint32_t) noexcept = nullptr;
};

// The calls of the frame into the HUD, the front end, the view controls, the targeting steps, the
// team markers, the scene and the world paint.
class MatchFrameServices {
 public:
  MatchFrameServices() = default;
  MatchFrameServices(const MatchFrameServices&) = delete;
  MatchFrameServices& operator=(const MatchFrameServices&) = delete;
  virtual ~MatchFrameServices() = default;

  // The front end's comfort choice record and the desktop's reduce-flashing flag of this thread.
  [[nodiscard]] virtual ComfortChoice comfort_choice(const ui::UiContext& context) = 0;
  [[nodiscard]] virtual bool reduce_flashing() = 0;
  // The HUD: the status panels (they return the fire presentation choice), the announcement
  // diagnostic, the HUD itself with its roster, and the replay overlay.
  [[nodiscard]] virtual std::optional<FirePresentationChoice> match_status_panels(
      ui::Ui& ui, const MatchFrameEngine& engine, const engine::MatchStatus& status) = 0;
  virtual void clear_announcement_diagnostic(const ui::UiContext& context) = 0;
  virtual void match_hud(ui::Ui& ui, const MatchFrameEngine& engine, const MatchHudFrame& hud) = 0;
  // The replay overlay over the world viewport's rectangle.
  virtual void replay_overlay(ui::Ui& ui, std::int32_t progress, const ui::Rect& viewport) = 0;
  // The target choice of the normal frame, with the homing target panel when not immersive.
  [[nodiscard]] virtual ChosenTarget target_choice(ui::Ui& ui, MatchPresentation& presentation,
                                                   const MatchFrameEngine& engine, bool immersive) = 0;
  // The page controls, the camera's following and framing, the viewport widget and the pointer
  // camera moves. The camera exists when this is called.
  [[nodiscard]] virtual std::expected<MatchViewport, base::TextError> view_controls_and_camera(
      ui::Ui& ui, MatchPresentation& presentation, const MatchFrameEngine& engine,
      const MatchViewControls& controls) = 0;
  // The environment colours and scene at the detail level, and the plain layers for the fade pair.
  [[nodiscard]] virtual std::expected<FrameScene, base::TextError> environment_scene(
      ui::Ui& ui, MatchPresentation& presentation, const MatchFrameEngine& engine,
      const FrameViewTransforms& transforms, std::optional<std::uint32_t> detail) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> prepare_plain_layers(
      MatchPresentation& presentation, FadePair fade) = 0;
  // The pointer targeting steps.
  [[nodiscard]] virtual ChosenTarget apply_map_target_click(TargetingState& targeting,
                                                            const MatchViewport& viewport,
                                                            const CameraView& camera,
                                                            const MatchFrameEngine& engine) = 0;
  [[nodiscard]] virtual PointerAimInput pointer_aim_input(TargetingState& targeting,
                                                          const MatchViewport& viewport,
                                                          const CameraView& camera,
                                                          const MatchFrameEngine& engine,
                                                          bool aiming_possible, std::int32_t current_aim) = 0;
  virtual void match_world_pointer_widgets(ui::Ui& ui, const MatchViewport& viewport,
                                           const PointerAimInput& aim) = 0;
  [[nodiscard]] virtual std::optional<sim::FixedPair> hover_target_point(TargetingState& targeting,
                                                                         const MatchViewport& viewport,
                                                                         const CameraView& camera,
                                                                         const MatchFrameEngine& engine) = 0;
  // The team markers: the per-frame tracking, the hover marker's sprite, its paint at the pointer and
  // the arrow keys the viewport keeps for it.
  virtual void track_team_weapon(TeamDrawState& team_draw, const MatchFrameEngine& engine) = 0;
  [[nodiscard]] virtual std::optional<MarkerSprite> team_marker_sprite(const TeamDrawState& team_draw) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_marker_sprite(const ui::Painter& painter,
                                                                                 MatchSpriteAtlas& atlas,
                                                                                 const MarkerSprite& sprite,
                                                                                 ui::Vec2 pointer) = 0;
  virtual void set_focus_lock_filter(const MatchViewport& viewport) = 0;
  // The effect queue's builder and the environment effect queue with the world paint. The builder
  // queues the replay frame's pieces with the scene's packets.
  [[nodiscard]] virtual std::expected<BuiltWorldQueue, base::TextError> build_frame_world_queue(
      const MatchFrameEngine& engine, std::uint32_t frame_counter, const engine::MatchStatus& status,
      const FrameScene& scene, std::optional<std::uint8_t> label_detail,
      std::span<const ReplayFrameItem> replay_items) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> present_world_environment(
      WorldEnvironmentFrame& frame) = 0;
  // The target cursor over the world.
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_target_cursor(
      ui::Ui& ui, const MatchFrameEngine& engine, const FrameViewTransforms& transforms) = 0;
};

// Draws one frame of the view into `ui`: a detail setting stored in UI memory becomes the
// presentation's detail level first (without one the level stays as it is). The chosen target, or the
// sentence that ended the frame (what it queued for painting until then stays queued).
[[nodiscard]] std::expected<ChosenTarget, base::TextError> present_match_frame(
    MatchPresentation& presentation, ui::Ui& ui, const MatchFrameEngine& engine,
    const engine::MatchStatus& status, bool local_runtime, MatchFrameServices& services);

}  // namespace zk::presentation
