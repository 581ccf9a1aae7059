// Test doubles of the world paint's services: kind painters that record what they were asked to
// paint (and fail on request), a HUD whose replay animation serves frames set per piece and which
// records the diagnostics it was asked to show, and a harness that runs the pass inside one UI
// frame over a presentation of plain fields.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "paint_frame_support.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/environment_pass.h"
#include "zk/presentation/world_paint.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::presentation::test {

// What a kind painter saw of the pass's derived values.
struct FrameFacts {
  // The fields are copies, so a test can read them after the run without holding on to the frame
  // the painter was given. record() fills them by position, so their order here must match the
  // initialiser there.
  bool preview = false;
  std::array<std::int32_t, 2> announcement_surface{};
  float uniform_scale = 0.0F;
  bool view_usable = false;
  std::int32_t fade = 0;
};

// Each override boils its packet down to a short label and passes it to record(), which does all
// the storing and failing. The labels are what tests compare and what fail_on matches, so changing
// one changes both.
class KindPaintersDouble final : public WorldKindPainters {
 public:
  // The call that fails is listed too, since record() stores the label before it compares it with
  // fail_on.
  std::vector<std::string> calls;
  // Announcements, banners and backdrop layers add nothing here, so an index into views is not an
  // index into calls when a queue mixes them with world packets.
  std::vector<EntityView> views;  // of the world packets, in call order
  // Empty until the first painter call, then overwritten by each later one. An empty value after a
  // run therefore means that no kind painter was reached.
  std::optional<FrameFacts> last_frame;
  // The call that fails, with the text "failed: " and the call.
  std::string fail_on;
  // Every layer call that does not fail returns this request, and it stays set from run to run.
  // While it is empty, a layer call succeeds without asking for a sprite.
  std::optional<EffectSpriteRequest> handed_back;

  std::expected<void, base::TextError> paint_announcement(const WorldPaintFrame& frame,
                                                          const HudCuePacket&) override {
    return record(frame, "announcement");
  }
  std::expected<void, base::TextError> paint_pre_action_banner(const WorldPaintFrame& frame,
                                                               const PreActionBannerPacket& banner) override {
    return record(frame, fmt::format("banner {}", banner.team));
  }
  std::expected<std::optional<EffectSpriteRequest>, base::TextError> paint_selected_layer(
      const WorldPaintFrame& frame, const BackdropLayerPacket& layer) override {
    // The failure is checked first, so a layer told to fail returns only the error and never the
    // sprite request.
    if (auto recorded = record(frame, fmt::format("layer {}", layer.index)); !recorded) {
      return std::unexpected(recorded.error());
    }
    return handed_back;
  }
  std::expected<void, base::TextError> paint_world_entity(const WorldPaintFrame& frame,
                                                          const WorldPacketSource&,
                                                          const WorldEntityPacket& entity,
                                                          const EntityView& view) override {
    // The label takes the packet's index, so a packet built as {0, 7, 0, 0, 0, {}} is recorded as
    // "entity 7".
    return record(frame, fmt::format("entity {}", entity.index), view);
  }
  std::expected<void, base::TextError> paint_point_list(const WorldPaintFrame& frame,
                                                        const WorldPacketSource&,
                                                        const PointListPacket& points,
                                                        const EntityView& view) override {
    // Only the number of points is kept, so two lists of equal length give the same label whatever
    // their coordinates.
    return record(frame, fmt::format("points {}", points.points.size()), view);
  }
  std::expected<void, base::TextError> paint_effect_sprite(const WorldPaintFrame& frame,
                                                           const WorldPacketSource&,
                                                           const EffectSpritePacket& sprite,
                                                           const EntityView& view) override {
    return record(frame, fmt::format("sprite {}", sprite.sprite), view);
  }
  std::expected<void, base::TextError> paint_girder_preview(const WorldPaintFrame& frame,
                                                            const GirderPreviewPacket& girder,
                                                            const EntityView& view) override {
    return record(frame, fmt::format("girder {}", girder.cell), view);
  }
  std::expected<void, base::TextError> paint_health_notice(const WorldPaintFrame& frame,
                                                           const HealthNoticePacket& notice,
                                                           const EntityView& view) override {
    return record(frame, fmt::format("health {}", notice.slot), view);
  }
  std::expected<void, base::TextError> paint_tumbet_label(const WorldPaintFrame& frame,
                                                          const TumbetLabelPacket& label,
                                                          const EntityView& view) override {
    return record(frame, fmt::format("label {}", label.slot), view);
  }
  std::expected<void, base::TextError> paint_moving_text(const WorldPaintFrame& frame,
                                                         const MovingTextPacket&,
                                                         const EntityView& view) override {
    // The packet adds nothing to the label, so several moving texts in one queue can be told apart
    // only by their place in calls and views.
    return record(frame, "moving", view);
  }
  std::expected<void, base::TextError> paint_font_text(const WorldPaintFrame& frame, const WorldPacketSource&,
                                                       const FontTextPacket& text,
                                                       const EntityView& view) override {
    return record(frame, "font " + text.text, view);
  }
  std::expected<void, base::TextError> paint_anchored_font_text(const WorldPaintFrame& frame,
                                                                const WorldPacketSource&,
                                                                const AnchoredFontTextPacket& text,
                                                                const EntityView& view) override {
    return record(frame, "anchored " + text.text, view);
  }

 private:
  // Stores the frame facts, the view and the label in that order, and only then decides on
  // failure. A failing call thus leaves the same traces as a successful one.
  std::expected<void, base::TextError> record(const WorldPaintFrame& frame, std::string call,
                                              std::optional<EntityView> view = std::nullopt) {
    last_frame = FrameFacts{frame.preview, frame.announcement_surface, frame.uniform_scale, frame.view_usable,
                            frame.fade};
    // The painters of announcements, banners and layers pass no view, and for them nothing is
    // added.
    if (view) views.push_back(*view);
    calls.push_back(call);
    // The whole label must match: "entity 1" does not fail "entity 10". The error text is built
    // from the label, so a test can tell which call an error or a diagnostic came from.
    if (call == fail_on) return std::unexpected(base::TextError("failed: " + call));
    return {};
  }
};

// A border frame whose texels the double owns.
struct BorderFrameData {
  // The lookup sets the frame's rgba from this vector each time, so a test may edit or shorten the
  // texels between runs and the next lookup serves the new state.
  std::vector<std::uint8_t> rgba;
  ReplayBorderFrame frame{};
};

class HudDouble final : public WorldPaintHud {
 public:
  // Keyed by piece alone. The step of a lookup is recorded but does not choose a frame, so a piece
  // shows the same frame at every step.
  std::map<std::uint32_t, BorderFrameData> frames;
  // An unset optional equals no piece number, so by default no lookup fails.
  std::optional<std::uint32_t> failing_piece;
  // Mutable because the overridden methods are const. Entries are added before the outcome is
  // known, so failed lookups and lookups without a frame are listed as well.
  mutable std::vector<std::pair<std::uint32_t, std::int32_t>> lookups;
  mutable std::vector<std::string> diagnostics;

  // There are three outcomes: an error for the failing piece, an empty optional for a piece
  // without an entry, and otherwise the stored frame. The error is tested first, so a piece that
  // has a frame can still be made to fail.
  std::expected<std::optional<ReplayBorderFrame>, base::TextError> replay_animation_phase(
      std::uint32_t piece, std::int32_t step) const override {
    lookups.emplace_back(piece, step);
    if (failing_piece == piece) {
      return std::unexpected(base::TextError(fmt::format("no replay animation for piece {}", piece)));
    }
    const auto found = frames.find(piece);
    if (found == frames.end()) return std::nullopt;
    // The local copy is needed because the method is const and the stored frame must not be
    // changed when its rgba is filled in.
    ReplayBorderFrame frame = found->second.frame;
    frame.rgba = found->second.rgba;
    return frame;
  }
  void show_announcement_diagnostic(const ui::UiContext&, std::string_view text) const override {
    // The text is copied into a string, since a string_view need not outlive the call.
    diagnostics.emplace_back(text);
  }
};

// An atlas of one sprite with one 20 x 8 frame whose hotspot is (5, 3).
inline MatchSpriteAtlas one_frame_atlas(std::uint32_t id) {
  // The frame fits its 32 x 16 page: 1 + 20 = 21 across and 1 + 8 = 9 down. The geometry repeats
  // the size and adds the hotspot.
  SceneAtlasPlacement at{1, 1, 20, 8, {}};
  at.geometry.width = 20;
  at.geometry.height = 8;
  at.geometry.hotspot_x = 5;
  at.geometry.hotspot_y = 3;
  auto page_atlas = std::make_shared<SceneAtlas>();
  page_atlas->width = 32;
  page_atlas->height = 16;
  // Four bytes a texel give 32 x 16 x 4 = 2048 bytes, all 255, which is opaque white.
  page_atlas->rgba.assign(32u * 16u * 4u, 255);
  page_atlas->frames = {at};
  AtlasPage page;
  page.scene_atlas = std::move(page_atlas);
  AtlasSprite sprite;
  sprite.sprite_id = id;
  sprite.frame_count = 1;
  sprite.steps = {AtlasStep{true, 0}};
  sprite.pages.push_back(std::move(page));
  MatchSpriteAtlas atlas;
  atlas.sprites.push_back(std::move(sprite));
  // Indexing comes last, when the sprite list is complete.
  index_match_sprite_atlas(atlas);
  return atlas;
}

// The presentation's fields and the services, and one UI frame per run; the painter of the frame
// inputs is made inside the frame on the harness's layer and clip.
struct WorldPaintHarness {
  // The context lives as long as the harness, so what one run keeps in widget memory is still
  // there for the next. The texture cache tests rely on this.
  ui::UiContext context;
  KindPaintersDouble painters;
  HudDouble hud;
  // Optional so that a test can reset it, in which case presentation() hands the pass a null
  // camera.
  std::optional<CameraView> camera = new_camera_view(1920, 696, 1280, 720, 1.0);
  EnvironmentSceneState environment{};
  std::array<std::uint16_t, 2> terrain_size{1920, 696};
  MatchSpriteAtlas sprites;
  std::vector<MotionRecord> motion;
  // Kept between runs, so a test that paints twice changes only the fields it cares about. The
  // painter pointer is the exception: run_frame() sets and clears it.
  WorldFrameInputs inputs{};
  ui::LayerId layer{ui::widget_id_from_key("world-paint-test"), 1};
  // As large as the screen and larger than the views the tests use, so a narrower clip on a shape
  // comes from the pass and not from the harness.
  ui::Rect painter_clip{{0, 0}, {2000, 2000}};
  // Holds success until run() has written to it, because a default std::expected<void, E> has a
  // value. Checking it before a run proves nothing.
  std::expected<void, base::TextError> result;

  WorldPaintHarness() { inputs.view_rect = ui::Rect{{0, 0}, {640, 480}}; }

  // Built anew for each run, so edits to the camera, atlas or motion records take effect. It
  // points into the harness, which must therefore stay in place and outlive it.
  [[nodiscard]] WorldPaintPresentation presentation() {
    WorldPaintPresentation p;
    p.camera = camera ? &*camera : nullptr;
    p.environment = &environment;
    p.terrain_size = terrain_size;
    p.sprites = &sprites;
    p.motion_records = motion;
    p.painters = &painters;
    p.hud = &hud;
    return p;
  }

  // One frame in which `paint` runs with the region and the frame inputs' painter set.
  ui::FrameOutput run_frame(const std::function<void(ui::Ui&)>& paint) {
    ui::FrameInput input;
    input.screen_rect = ui::Rect{{0, 0}, {2000, 2000}};
    return run_paint_frame(
        context,
        [&](ui::Ui& ui) {
          // The painter is a local of this callback and the inputs hold only its address, so it is
          // valid just while the paint function runs.
          const ui::Painter painter = ui::make_painter(ui.context(), layer, painter_clip);
          inputs.painter = &painter;
          paint(ui);
          // Cleared before the painter goes out of scope, so that the inputs, which live on, keep
          // no dangling pointer.
          inputs.painter = nullptr;
        },
        std::move(input));
  }

  // One frame of the world paint of the queue; its result is kept in `result`.
  ui::FrameOutput run(WorldQueue queue, bool preview = false) {
    return run_frame([&](ui::Ui& ui) {
      WorldPaintPresentation p = presentation();
      // The queue is moved into the pass, so this callback is good for one call; a second would
      // find the queue already moved from.
      result = paint_world_queue(p, ui, std::move(queue), inputs, preview);
    });
  }
};

}  // namespace zk::presentation::test
