// A running local match with its match view, assembled from a prepared match.
//
// The prepared match keeps the match resources and the production tick services, which read them;
// its engine moves into the local runtime. The match presentation is built once from the prepared
// match on the real frame services: the atlas from the resources' sprite tables and the scene's own
// sprites, the terrain colour image from the engine's indexed landscape plane and its palette (with
// the colours the terrain preparation registered for its slots), the theme artwork from the scene resources
// and the engine's world edge, water level, detail and cloud facts. The drawing side over that presentation
// is the runtime's presentation service, which moves the team drawing, the rope drawing and the
// theme's scene on after every tick; the view services draw the frames, previewing girders from the
// prepared match's girder bank, and drawing the texts, the game announcements and the pre-action banner
// in the match's team fonts with the captions of its resources.
//
// After the engine rebuilt its terrain (a crater, a girder), the next frame draws the terrain as the
// engine's indexed plane now holds it.
//
// Every frame reads the engine's facts of its helpers and the local player's aim previews, so the
// pointer over the world aims the turn's tumbet while it aims; the frame's pointer aim is left in
// the view services for the input dispatch, which hands it to the controls.
//
// The view starts at the match's own detail level; a Visual detail choice stored in UI memory
// replaces it from the next frame on. Every frame the runtime presents draws the compact frame of the local
// runtime into the region it is given, with the runtime's outer presentation clock, unless the caller
// asks for the normal frame. A frame that fails keeps its sentence for the caller to read and the next
// frame starts over; the match itself runs on.
//
// The compact frame chooses no targets: the local runtime's targets come through its gameplay
// actions. The normal frame shows the target choice and lets a click on the world choose the active
// tumbet's target; the engine's target cursor, over the factory's view of the match beside the
// engine, says where a chosen target lands or why it is refused. After such a frame the target, the
// strike direction and the girder variant the view asked for are submitted as gameplay actions, so
// the engine sees them only once they are admitted; a refusal, the cursor's or the admission's, is
// shown as the view's target feedback line.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/target_cursor.h"
#include "zk/match_view/match_view_presentation.h"
#include "zk/preparation/match_preparation.h"
#include "zk/presentation/engine_views.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/match_view_services.h"
#include "zk/presentation/targeting_engine.h"
#include "zk/presentation/targeting_state.h"
#include "zk/presentation/terrain_change.h"
#include "zk/presentation/world_entity_sprites.h"
#include "zk/runtime/match_runtime.h"
#include "zk/view_assembly/girder_preview.h"

namespace zk::factory {
class MatchTargetCursorWorld;
}  // namespace zk::factory

namespace zk::presentation {
class AtlasFrameServices;
struct AnnouncementCaptions;
}  // namespace zk::presentation

namespace zk::root_captions {
struct OriginalCaptions;
}  // namespace zk::root_captions

namespace zk::resources {
struct MatchResources;
}  // namespace zk::resources

namespace zk::view_assembly {

// The landscape's colours as the presentation reads them: the engine's indexed plane (that of the
// cluster layer the terrain keeps as its staged copy, else the terrain's own) with its palette, the
// colours the terrain preparation registered for its slots, and what the scene resources say about
// the palette prefix. The plane is borrowed from the engine.
[[nodiscard]] presentation::NormalTerrainInputs terrain_colour_inputs(
    const engine::MatchEngine& engine, const resources::MatchResources& resources);

// The captions of the match resources as the announcements and the pre-action banner compose their
// texts from them.
[[nodiscard]] presentation::AnnouncementCaptions announcement_captions(
    const root_captions::OriginalCaptions& captions);

// What the presentation of a prepared match is built from: the parts of the prepared match and of
// its engine (which must outlive the sources) on the given frame services.
[[nodiscard]] presentation::MatchPresentationSources presentation_sources(
    const preparation::PreparedLocalMatch& prepared, const engine::MatchEngine& engine,
    const presentation::AtlasFrameServices& frames);

namespace detail {
// The match's palette fonts and captions as the view services read them.
struct MatchTextSources;

// What the runtime part of the running match reads and must therefore be made before it and go
// after it: the prepared match, the frame services and the presentation record.
struct RunningMatchParts {
  RunningMatchParts(preparation::PreparedLocalMatch prepared,
                    std::unique_ptr<presentation::AtlasFrameServices> frame_services,
                    presentation::MatchPresentation presentation);
  RunningMatchParts(RunningMatchParts&&) noexcept;
  ~RunningMatchParts();

  preparation::PreparedLocalMatch match;
  std::unique_ptr<presentation::AtlasFrameServices> frames;
  presentation::MatchPresentation record;
};
}  // namespace detail

// Which frame the running match presents: the compact frame of the local runtime, or the normal
// frame with its target choice.
enum class MatchFrameKind : std::uint8_t { kCompact, kNormal };

// What a normal frame's target choice asked for: the target chosen on the world, and the strike
// direction and girder variant the view asked for.
struct ViewRequests {
  std::optional<presentation::ChosenTarget> target;
  std::optional<std::int32_t> strike_direction;
  std::optional<std::int32_t> girder_variant;
  friend bool operator==(const ViewRequests&, const ViewRequests&) = default;
};

// The running match: the local runtime over the prepared match's engine, with its match view.
class RunningLocalMatch final : private detail::RunningMatchParts, public runtime::LocalMatchRuntime {
 public:
  // `services` are the caller's services of the runtime (clock, audio, sounds, recorder, per-visit
  // controls, stored directions); the tick services and the presentation are the match's own.
  RunningLocalMatch(detail::RunningMatchParts parts, std::unique_ptr<engine::MatchEngine> engine,
                    const runtime::MatchServices& services, runtime::DisplayRefresh refresh);
  RunningLocalMatch(const RunningLocalMatch&) = delete;
  RunningLocalMatch& operator=(const RunningLocalMatch&) = delete;
  ~RunningLocalMatch() override;

  // The runtime's present-frame operation: the clock catch-up, then the frame of the match view and,
  // after a normal frame, the submission of what its target choice asked for.
  void present_frame(ui::Ui& ui) override;
  // The same frame for a caller that submits what it asked for itself (a network match, whose
  // input goes through its own gate): the frame's failure, or what a normal frame asked for, taken
  // from the view (a compact frame asks for nothing). The view's pending refusal moves to its
  // feedback line as after every normal frame.
  [[nodiscard]] std::expected<ViewRequests, base::TextError> present_frame_requests(ui::Ui& ui);
  // Shows a refusal of what the view asked for on its target feedback line.
  void show_target_refusal(std::string text);
  // The runtime's status panels beside the battlefield: projectiles in flight and, while fire burns,
  // the fire counts with the fire presentation choices. Nothing is drawn in the immersive view.
  void draw_status_panels(ui::Ui& ui) override;
  // The runtime's palette text: the request's kind is the font selector, drawn in the HUD's palette
  // fonts or the match's team fonts at the request's 16.16 scale; the report tells what was painted.
  void draw_palette_text(const runtime::PaletteTextRequest& request) override;
  // The weapon icons of the HUD's artwork, highlighted or plain, with the digest of their artwork;
  // weapon_icon gives the highlighted one. The weapon name operation gives the failure text the
  // artwork kept for a weapon's highlighted icon.
  [[nodiscard]] std::shared_ptr<const runtime::WeaponIcon> weapon_icon(std::size_t slot) const override;
  [[nodiscard]] std::shared_ptr<const runtime::WeaponIcon> weapon_icon_variant(
      std::size_t slot, bool highlighted) const override;
  [[nodiscard]] std::optional<std::string> weapon_name(std::size_t slot) const override;

  // The frame the next frames present; the compact frame until the caller chooses. Back in the
  // compact frame targeting is no longer available, so that a click on the world chooses nothing.
  void present_frames_as(MatchFrameKind kind) noexcept;
  [[nodiscard]] MatchFrameKind frame_kind() const noexcept { return frame_kind_; }

  // The last frame's chosen target, or the sentence that ended it; none before the first frame.
  [[nodiscard]] const std::optional<std::expected<presentation::ChosenTarget, base::TextError>>& last_frame()
      const noexcept {
    return last_frame_;
  }
  [[nodiscard]] presentation::MatchPresentation& view() noexcept { return record; }
  [[nodiscard]] const presentation::MatchPresentation& view() const noexcept { return record; }
  [[nodiscard]] const match_view::MatchViewPresentation& drawing() const noexcept { return drawing_; }
  [[nodiscard]] const preparation::PreparedLocalMatch& prepared() const noexcept { return match; }
  [[nodiscard]] presentation::MatchViewServices& view_services() noexcept { return view_services_; }

 private:
  // Answers for the entity values the engine does not keep (none of them here).
  presentation::WorldEntityExtras extras_;
  match_view::MatchViewPresentation drawing_;
  // The girder preview reads the prepared match's girder bank; the view services read it.
  BankGirderPreview girder_preview_;
  // The team fonts and the captions of the prepared match, which the view services' texts and
  // announcements are drawn and composed from.
  std::unique_ptr<const detail::MatchTextSources> texts_;
  // The view services read the controls' chosen targets where the tick services keep them, and
  // the girder variants and the girder images from here: the variants are copied before each frame.
  engine::CursorGirderImages cursor_girders_;
  std::array<std::int32_t, preparation::kPreparedActorSlots> girder_variants_{};
  // The target cursor's world of the factory and the resolver over it, which the normal frame's
  // target choice and map clicks ask where a target lands.
  std::unique_ptr<factory::MatchTargetCursorWorld> cursor_world_;
  presentation::EngineTargetResolver target_resolver_;
  presentation::MatchViewServices view_services_;
  std::optional<std::expected<presentation::ChosenTarget, base::TextError>> last_frame_;
  // The engine facts the frame's helpers read (the turn's tumbet and its aim among them) and the
  // aim previews of the local player, filled again before each frame.
  presentation::PresentationFactsStorage helper_facts_;
  std::array<std::int32_t, presentation::kPacketActorSlots> preview_aim_flags_{};
  // The engine's terrain as the view last drew it; a crater or a girder moves the engine on.
  presentation::DrawnTerrainRevision drawn_terrain_;
  MatchFrameKind frame_kind_ = MatchFrameKind::kCompact;

  // The clock catch-up and the frame of the match view; the frame's answer is kept in last_frame_.
  void draw_frame(ui::Ui& ui);
  // What the last normal frame asked for, cleared from the view.
  [[nodiscard]] ViewRequests take_view_requests();
  // Submits the target, strike direction and girder variant the last normal frame asked for.
  void submit_view_choices();
};

// Takes the prepared match over and assembles its running match: the presentation's build failure
// (the drowning provider, the atlas, the terrain palette) is returned and nothing is kept. With
// `retained_atlas` (the atlas of an earlier presentation of the same data, without its textures) the
// atlas is copied from it instead of decoded again.
[[nodiscard]] std::expected<std::unique_ptr<RunningLocalMatch>, base::TextError> assemble_match_runtime(
    preparation::PreparedLocalMatch prepared, const runtime::MatchServices& services,
    runtime::DisplayRefresh refresh = runtime::DisplayRefresh::k60,
    const std::vector<presentation::AtlasSprite>* retained_atlas = nullptr);

}  // namespace zk::view_assembly
