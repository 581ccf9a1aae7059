// The services a running match view hands to present_match_frame: the production side of
// MatchFrameServices over one match engine.
//
// What the library already draws is called for real: the viewport and the camera's viewport size,
// the world queue built from the engine's observed events with the world-object resources and the
// engine's packet view, the plain environment pass with its terrain and water band, the world paint
// with the world entity sprites and the effect sprites, and the pointer and marker sprites. The
// steps whose drawing lives elsewhere (the HUD and its panels, announcements, labels and texts,
// ropes and the girder preview, the page controls, the target choice and targeting, the team
// markers, the scene composition and its plain layers) draw nothing and succeed here; each says
// what will draw in its place.
//
// Without the ordinary theme artwork there is no scene to compose, so the frame's queue step
// builds nothing and the environment pass draws the terrain and builds the plain queue itself. The
// services read the engine and never change it; the engine and the extras must outlive them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/presentation/effect_queue.h"
#include "zk/presentation/environment_pass.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/presentation_utilities.h"

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::presentation {

class WorldEntityExtras;

// The match viewport is never shorter than this, in points.
inline constexpr float kMatchViewportMinHeight = 128.0F;

class MatchViewServices final : public MatchFrameServices {
 public:
  // `extras` answers for the entity values the engine does not keep; `resources` are the match
  // resources' common-resource facts that the weapon body art reads.
  MatchViewServices(const engine::MatchEngine& engine, const WorldEntityExtras& extras,
                    CommonResourceFacts resources = {}) noexcept;

  [[nodiscard]] ComfortChoice comfort_choice(const ui::UiContext& context) override;
  [[nodiscard]] bool reduce_flashing() override;
  [[nodiscard]] std::optional<FirePresentationChoice> match_status_panels(
      ui::Ui& ui, const MatchFrameEngine& engine, const engine::MatchStatus& status) override;
  void clear_announcement_diagnostic(const ui::UiContext& context) override;
  void match_hud(ui::Ui& ui, const MatchFrameEngine& engine, const MatchHudFrame& hud) override;
  void replay_overlay(ui::Ui& ui, std::int32_t progress) override;
  [[nodiscard]] ChosenTarget target_choice(ui::Ui& ui, MatchPresentation& presentation,
                                           const MatchFrameEngine& engine, bool immersive) override;
  [[nodiscard]] std::expected<MatchViewport, base::TextError> view_controls_and_camera(
      ui::Ui& ui, MatchPresentation& presentation, const MatchFrameEngine& engine,
      const MatchViewControls& controls) override;
  [[nodiscard]] std::expected<FrameScene, base::TextError> environment_scene(
      ui::Ui& ui, MatchPresentation& presentation, const MatchFrameEngine& engine,
      const FrameViewTransforms& transforms, std::optional<std::uint32_t> detail) override;
  [[nodiscard]] std::expected<void, base::TextError> prepare_plain_layers(MatchPresentation& presentation,
                                                                          FadePair fade) override;
  [[nodiscard]] ChosenTarget apply_map_target_click(TargetingState& targeting, const MatchViewport& viewport,
                                                    const CameraView& camera,
                                                    const MatchFrameEngine& engine) override;
  [[nodiscard]] PointerAimInput pointer_aim_input(TargetingState& targeting, const MatchViewport& viewport,
                                                  const CameraView& camera, const MatchFrameEngine& engine,
                                                  bool aiming_possible, std::int32_t current_aim) override;
  void match_world_pointer_widgets(ui::Ui& ui, const MatchViewport& viewport,
                                   const PointerAimInput& aim) override;
  [[nodiscard]] std::optional<sim::FixedPair> hover_target_point(TargetingState& targeting,
                                                                 const MatchViewport& viewport,
                                                                 const CameraView& camera,
                                                                 const MatchFrameEngine& engine) override;
  void track_team_weapon(TeamDrawState& team_draw, const MatchFrameEngine& engine) override;
  [[nodiscard]] std::optional<MarkerSprite> team_marker_sprite(const TeamDrawState& team_draw) override;
  [[nodiscard]] std::expected<void, base::TextError> paint_marker_sprite(const ui::Painter& painter,
                                                                         MatchSpriteAtlas& atlas,
                                                                         const MarkerSprite& sprite,
                                                                         ui::Vec2 pointer) override;
  void set_focus_lock_filter(const MatchViewport& viewport) override;
  [[nodiscard]] std::expected<BuiltWorldQueue, base::TextError> build_frame_world_queue(
      const MatchFrameEngine& engine, std::uint32_t frame_counter, const engine::MatchStatus& status,
      const FrameScene& scene, std::optional<std::uint8_t> label_detail) override;
  [[nodiscard]] std::expected<void, base::TextError> present_world_environment(
      WorldEnvironmentFrame& frame) override;
  [[nodiscard]] std::expected<void, base::TextError> paint_target_cursor(
      ui::Ui& ui, const MatchFrameEngine& engine, const FrameViewTransforms& transforms) override;

  // The world rectangle of the environment, which the world paint clips the terrain backdrop to.
  [[nodiscard]] const EnvironmentSceneState& environment() const noexcept { return environment_; }
  // The packets the world queue's budget dropped so far, and whether the view's notice was shown.
  [[nodiscard]] const WorldQueueDropNotice& drop_notice() const noexcept { return drops_; }

 private:
  const engine::MatchEngine* engine_;
  const WorldEntityExtras* extras_;
  CommonResourceFacts resources_;
  EnvironmentSceneState environment_{};
  WorldQueueDropNotice drops_{};
  // Set by the scene step of the frame: the theme artwork is there, so the frame builds the queue.
  bool artwork_scene_ = false;
};

}  // namespace zk::presentation
