// The services a running match view hands to present_match_frame: the production side of
// MatchFrameServices over one match engine.
//
// With the theme artwork the scene step composes the ordinary scene for the view, shades its plain
// layers and hands the world queue its scene children; the world paint draws the selected backdrop
// layers from it and clips the terrain to the scene's world rectangle. Without the artwork the
// environment pass draws the terrain and builds the plain queue itself. The world paint draws the
// world entities, the lines and effect sprites, and the health notices, name labels and texts (in
// the palette fonts the caller hands over, drawn by the HUD's palette-font renderer, else in the UI
// font); the team markers, the target cursor and, with a target resolver, the target choice come from
// the targeting facts of the engine. The game announcement (the current one of the engine's
// announcement queue) and the pre-action banner are painted by the HUD's announcement surface in the
// palette fonts of the match HUD's artwork, and their failures noted as the frame's announcement
// diagnostic.
//
// The page controls, the camera's moves and the pointer targeting steps read the engine and the
// targeting facts; the pointer's aim takes the controls' aim domains when the caller hands them
// over. What the engine and these sources do not hold draws nothing and succeeds: the HUD and its
// panels and, until the caller hands over its service, the girder preview. The services read the
// engine and never change it; the engine, the extras and everything the sources point to must outlive
// them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "zk/base/text_error.h"
#include "zk/presentation/effect_queue.h"
#include "zk/presentation/environment_pass.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/pointer_targeting.h"
#include "zk/presentation/presentation_helpers.h"
#include "zk/presentation/presentation_utilities.h"
#include "zk/presentation/targeting_engine.h"

namespace zk::engine {
struct AnnouncementQueue;
struct RootHud;
struct MatchEngine;
}  // namespace zk::engine

namespace zk::match_ui {
struct ClassicLabelResources;
struct WorldPointer;
}  // namespace zk::match_ui
namespace zk::match_ui_resources {
struct MatchUiResources;
}  // namespace zk::match_ui_resources

namespace zk::resources {
struct SceneResources;
}  // namespace zk::resources

namespace zk::presentation {

class AnnouncementServices;
struct AnnouncementCaptions;
struct AnnouncementQueueState;
class GirderPreviewSource;
class OriginalTextRenderer;
class WorldEntityExtras;
struct PaletteFont;

// What a match view draws with beside the engine; every pointer may be null, and what it would
// draw is then left out.
struct MatchViewSources {
  // The match resources' common-resource facts that the weapon body art reads.
  CommonResourceFacts resources{};
  // The scene resources (or their load failure) the theme artwork was built from; the scene is
  // composed only with them.
  const std::expected<resources::SceneResources, base::TextError>* scene = nullptr;
  // Resolves the targets the targeting panel accepts; without it the target choice is not shown.
  const TargetResolver* target_resolver = nullptr;
  // The controls' chosen targets and girder variants.
  TargetingSideRecords targeting{};
  // The team fonts of the colour indices 9 to 15 (entry colour - 9); without them every world text is
  // drawn in the UI font.
  std::array<const PaletteFont*, kPaletteFontSlots> palette_fonts{};
  // The match HUD's artwork, whose palette fonts (selectors 1 to 8 and 16 to 27) the announcements
  // and the pre-action banner are drawn in; without it, or without the font a text names, the
  // announcement is not drawn and its failure becomes the frame's announcement diagnostic. Its
  // replay border sprites and animated replay sprite draw the replay frame (without it no piece is
  // drawn), and its failure texts for them are named by the replay frame's accessibility node.
  const match_ui_resources::MatchUiResources* ui_resources = nullptr;
  // Draws the palette-font texts instead of the HUD's renderer when set.
  OriginalTextRenderer* text_renderer = nullptr;
  const GirderPreviewSource* girders = nullptr;
  // The caption resources the announcements and the banner compose their texts from.
  const AnnouncementCaptions* captions = nullptr;
  // Gives the announcement queue, the captions, the banner's team and the reduce-flashing preference
  // instead of the engine, the captions above and the frame when set; the HUD's announcement surface
  // paints them either way.
  const AnnouncementServices* announcements = nullptr;
  // The controls' aim domains, which snap the pointer's aim; without them the aim is used as it is.
  AimDomainSnap aim_domain = nullptr;
  // The team records, computer flags and team fonts the classic labels over the tumbets are drawn
  // from; without them no tumbet carries a classic label.
  const match_ui::ClassicLabelResources* labels = nullptr;
};

// The engine's announcement queue as the announcements read it: the current slot is the head's, shown
// while the queue runs an announcement, slid in as far as the announcement's opacity. The queue's
// records are the root HUD's caption entries: a caption is a literal announcement in the font of its
// display word; a turn's activation, which carries the selected weapon's settings, composes the
// weapon's caption for its team (the settings' words are the form, the fuse seconds, the herd flag and
// count, the weapon code, the stock and the bounce side; weapon codes 1 to 48 name the caption
// resources' weapon names in order).
[[nodiscard]] AnnouncementQueueState engine_announcement_queue(const engine::AnnouncementQueue& queue,
                                                               const engine::RootHud& hud) noexcept;

// The world pointer record of a frame's pointer aim step, as the desktop's input dispatch reads it
// in the next frame; its frame is set when it is stored.
[[nodiscard]] match_ui::WorldPointer world_pointer_record(const PointerAimInput& aim) noexcept;

class MatchViewServices final : public MatchFrameServices {
 public:
  // `extras` answers for the entity values the engine does not keep; `resources` are the match
  // resources' common-resource facts that the weapon body art reads.
  MatchViewServices(const engine::MatchEngine& engine, const WorldEntityExtras& extras,
                    CommonResourceFacts resources = {}) noexcept;
  MatchViewServices(const engine::MatchEngine& engine, const WorldEntityExtras& extras,
                    const MatchViewSources& sources) noexcept;

  [[nodiscard]] ComfortChoice comfort_choice(const ui::UiContext& context) override;
  [[nodiscard]] bool reduce_flashing() override;
  [[nodiscard]] std::optional<FirePresentationChoice> match_status_panels(
      ui::Ui& ui, const MatchFrameEngine& engine, const engine::MatchStatus& status) override;
  void clear_announcement_diagnostic(const ui::UiContext& context) override;
  void match_hud(ui::Ui& ui, const MatchFrameEngine& engine, const MatchHudFrame& hud) override;
  void replay_overlay(ui::Ui& ui, std::int32_t progress, const ui::Rect& viewport) override;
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
      const FrameScene& scene, std::optional<std::uint8_t> label_detail,
      std::span<const ReplayFrameItem> replay_items) override;
  [[nodiscard]] std::expected<void, base::TextError> present_world_environment(
      WorldEnvironmentFrame& frame) override;
  [[nodiscard]] std::expected<void, base::TextError> paint_target_cursor(
      ui::Ui& ui, const MatchFrameEngine& engine, const FrameViewTransforms& transforms) override;

  // The world rectangle of the environment, which the world paint clips the terrain backdrop to.
  [[nodiscard]] const EnvironmentSceneState& environment() const noexcept { return environment_; }
  // The packets the world queue's budget dropped so far, and whether the view's notice was shown.
  [[nodiscard]] const WorldQueueDropNotice& drop_notice() const noexcept { return drops_; }
  // What the pointer aim step of the last frame reported: the aim steps and the turn that the
  // caller's input dispatch hands to the controls as the pointer aim.
  [[nodiscard]] const PointerAimInput& last_pointer_aim() const noexcept { return pointer_aim_; }

 private:
  const engine::MatchEngine* engine_;
  const WorldEntityExtras* extras_;
  MatchViewSources sources_;
  EnvironmentSceneState environment_{};
  WorldQueueDropNotice drops_{};
  // Set by the scene step of the frame: the theme artwork composed a scene, so the frame builds the
  // queue from it.
  bool artwork_scene_ = false;
  // The presentation of the frame under way, for the world queue's team markers and scene children.
  const MatchPresentation* frame_presentation_ = nullptr;
  // The pointer steps' facts, read once per frame by the map click, the first of the three steps.
  std::optional<PointerTargetingFacts> pointer_facts_;
  PointerAimInput pointer_aim_{};
};

}  // namespace zk::presentation
