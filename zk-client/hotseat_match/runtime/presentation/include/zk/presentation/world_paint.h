// The world paint pass: one walk over the frame's ordered world queue, painting each packet in the
// order it arrives, which is the back-to-front order of the picture. The pass paints the replay
// border pieces and the terrain backdrop itself and hands every other kind to its painter through
// WorldKindPainters; health notices and name labels of a tumbet are first made to follow their
// tumbet between ticks. An announcement or banner that cannot be painted is reported through the
// HUD's announcement diagnostic and the walk goes on; any other failure ends the walk with its
// sentence, so that the frame presentation shows it and the next frame starts over.
//
// The colours the pass takes from game palettes are darkened by the frame's outer fade channel by
// channel (c - ceil(c x f / 65536)); alpha is never faded. The helpers for that darkening live
// here so that every kind's painter fades the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/base/text_error.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/fade_pair.h"
#include "zk/presentation/presentation_utilities.h"
#include "zk/presentation/runtime_accessors.h"
#include "zk/presentation/view_plane.h"
#include "zk/presentation/world_packets.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Painter;
}  // namespace zk::ui

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::presentation {

struct CameraView;
struct EnvironmentSceneState;
struct MatchSpriteAtlas;

// The virtual screen that the replay border pieces and the announcements are laid out on.
inline constexpr float kVirtualScreenWidth = 640.0F;
inline constexpr float kVirtualScreenHeight = 480.0F;
// Border pieces 9 to 12 are the top, bottom, left and right edges, stretched over the whole view.
inline constexpr std::uint32_t kFirstStretchedBorderPiece = 9;
inline constexpr std::uint32_t kLastStretchedBorderPiece = 12;
// The key of a replay border piece's texture record, with the piece number as its second part.
inline constexpr std::string_view kReplayBorderTextureKey = "round67-original-replay-border";
// A border piece's frame is no wider or taller than a texture may be.
inline constexpr std::uint32_t kMaxReplayBorderSide = 8192;

// The per-frame inputs of the world paint, filled by the frame presentation.
struct WorldFrameInputs {
  // The world's terrain texture, drawn by backdrop packets of layer 0 and by the plain environment.
  ui::TextureId terrain_texture{};
  // The match engine the kinds' painters read; never written.
  const engine::MatchEngine* engine = nullptr;
  // The world layer's painter with its clip rectangle; must be set for every pass.
  const ui::Painter* painter = nullptr;
  // The world view on screen, in points: minimum and maximum corner.
  ui::Rect view_rect{};
  // The terrain layer: screen position of world pixel (0, 0) and points per world pixel.
  std::array<float, 2> terrain_origin{};
  float terrain_zoom = 1.0F;
  // The transform of every world packet; its anchor shift is (0, 0) on entry.
  EntityView entity_view{};
  // How far the frame lies from the previous to the current tick (normalised by the motion code).
  double interpolation_fraction = 1.0;
  FadePair fade{};
  // The frame counter of this frame; the pre-action banner blinks with it and the replay border
  // textures remember it as their last use.
  std::int32_t blink_clock = 0;
  FirePresentationChoice fire{};
  // The plain environment's terrain and water band: the screen position of world pixel (0, 0), the
  // second origin the water band is measured from, and points per world pixel.
  std::array<float, 2> world_origin{};
  std::array<float, 2> water_origin{};
  float world_zoom = 1.0F;
};

// One frame of a replay border piece as the HUD's artwork gives it: its texels (red, green, blue and
// alpha, four bytes a pixel, rows from the top), its size and hotspot (the offset from its top-left
// pixel to the sprite's centre), and what identifies the sprite frame it came from. The artwork is
// decoded into texels once, when the match is prepared, so the pass only fades them.
struct ReplayBorderFrame {
  std::span<const std::uint8_t> rgba{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t hotspot_x = 0;
  std::int32_t hotspot_y = 0;
  base::Digest identity{};  // the digest of the sprite file's bytes
  std::uint32_t frame = 0;  // the frame's number in that file
};

// The texture record of one replay border piece, kept in the UI context's typed widget memory.
struct ReplayBorderTexture {
  ui::TextureHandle texture;
  base::Digest identity{};
  std::uint32_t frame = 0;
  std::int32_t outer_fade = 0;
  std::int32_t last_used = 0;  // the frame counter of its last use
};

// The services of the HUD that the pass calls.
class WorldPaintHud {
 public:
  virtual ~WorldPaintHud() = default;
  // The frame of a border piece at an animation step; none when the piece shows nothing then. The
  // frame's texels stay valid for the whole pass.
  [[nodiscard]] virtual std::expected<std::optional<ReplayBorderFrame>, base::TextError>
  replay_animation_phase(std::uint32_t piece, std::int32_t step) const = 0;
  // Shows an announcement's failure over the match.
  virtual void show_announcement_diagnostic(const ui::UiContext& context, std::string_view text) const = 0;
};

struct WorldPaintPresentation;

// What one call of the pass knows, handed to every kind's painter: the presentation, the region, the
// frame inputs and the values derived from them once per call.
struct WorldPaintFrame {
  WorldPaintPresentation& presentation;
  ui::Ui& ui;
  const WorldFrameInputs& inputs;
  bool preview = false;
  // Maximum minus minimum corner of the view rectangle.
  std::array<float, 2> view_size{};
  // The view width as an integer and the height 480: the announcement surface.
  std::array<std::int32_t, 2> announcement_surface{};
  // min(width / 640, height / 480), and (width / 640, height / 480).
  float uniform_scale = 0.0F;
  std::array<float, 2> stretch_scale{};
  // Minimum below maximum on both axes.
  bool view_usable = false;
  // The outer fade clamped to 0..65536: the fade amount of every darkening in the pass.
  std::int32_t fade = 0;
  // By actor slot, how far the slot's name label is moved up (in points, 0 or negative) so that it
  // overlaps no other tumbet's label; empty when the labels were not laid out.
  std::span<const float> label_shifts{};
};

// The shift of an actor slot's name label in this frame; 0 for a slot the layout has no entry for.
[[nodiscard]] float tumbet_label_shift(const WorldPaintFrame& frame, std::size_t slot) noexcept;

// The painters of the kinds that the pass dispatches, one entry point each. A world packet's painter
// gets the entity view to draw it through (already anchored for health notices and name labels of a
// tumbet); kinds that follow their entity in their own way anchor it themselves. Kinds 5, 11 and 12
// own heap payloads, which the pass releases after the call.
class WorldKindPainters {
 public:
  virtual ~WorldKindPainters() = default;
  // Kind 0 of sub-kind 3 and kind 1; a failure is shown as an announcement diagnostic.
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_announcement(const WorldPaintFrame& frame,
                                                                                const HudCuePacket& cue) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_pre_action_banner(
      const WorldPaintFrame& frame, const PreActionBannerPacket& banner) = 0;
  // Backdrop layer 1: a scene record; an environment sprite it hands back is drawn by the pass.
  [[nodiscard]] virtual std::expected<std::optional<EffectSpriteRequest>, base::TextError>
  paint_selected_layer(const WorldPaintFrame& frame, const BackdropLayerPacket& layer) = 0;
  // Kind 4.
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_world_entity(
      const WorldPaintFrame& frame, const WorldPacketSource& source, const WorldEntityPacket& entity,
      const EntityView& view) = 0;
  // Kinds 5, 6 and 7.
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_point_list(const WorldPaintFrame& frame,
                                                                              const WorldPacketSource& source,
                                                                              const PointListPacket& points,
                                                                              const EntityView& view) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_effect_sprite(
      const WorldPaintFrame& frame, const WorldPacketSource& source, const EffectSpritePacket& sprite,
      const EntityView& view) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_girder_preview(
      const WorldPaintFrame& frame, const GirderPreviewPacket& girder, const EntityView& view) = 0;
  // Kinds 8 to 12.
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_health_notice(
      const WorldPaintFrame& frame, const HealthNoticePacket& notice, const EntityView& view) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_tumbet_label(
      const WorldPaintFrame& frame, const TumbetLabelPacket& label, const EntityView& view) = 0;
  // Where paint_tumbet_label would draw the label line before its shift, without drawing it or
  // registering its node; none from a painter that takes no part in the labels' layout. A failure
  // here is not reported: the walk meets the same packet and reports it in its place.
  [[nodiscard]] virtual std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_tumbet_label(
      const WorldPaintFrame& frame, const TumbetLabelPacket& label, const EntityView& view);
  // Likewise for the label a tumbet's world entity packet draws after the tumbet (the classic label
  // of a preview pass), laid out as the label of the actor slot the packet's index names; none for
  // any other entity and for a tumbet without one.
  [[nodiscard]] virtual std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_entity_label(
      const WorldPaintFrame& frame, const WorldPacketSource& source, const WorldEntityPacket& entity,
      const EntityView& view);
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_moving_text(const WorldPaintFrame& frame,
                                                                               const MovingTextPacket& text,
                                                                               const EntityView& view) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_font_text(const WorldPaintFrame& frame,
                                                                             const WorldPacketSource& source,
                                                                             const FontTextPacket& text,
                                                                             const EntityView& view) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_anchored_font_text(
      const WorldPaintFrame& frame, const WorldPacketSource& source, const AnchoredFontTextPacket& text,
      const EntityView& view) = 0;
};

// What the pass reads and writes of the match presentation, and the services it calls.
struct WorldPaintPresentation {
  // The world camera; a pass without one is a broken invariant.
  const CameraView* camera = nullptr;
  // The environment's display mode and world rectangle, for the terrain backdrop.
  const EnvironmentSceneState* environment = nullptr;
  // The terrain plane's width and height in world pixels.
  std::array<std::uint16_t, 2> terrain_size{};
  // The match sprite atlas, for the environment sprites the backdrop layers hand back.
  MatchSpriteAtlas* sprites = nullptr;
  // The motion records the runtime's step keeps, for packets that follow their tumbet.
  std::span<const MotionRecord> motion_records{};
  // The point lists of the current and the previous tick by actor slot, which the lines of a moving
  // tumbet and the end of its direction line follow.
  std::span<const PointListItem> point_lists{};
  WorldKindPainters* painters = nullptr;
  const WorldPaintHud* hud = nullptr;
};

// Paints the queue in order and releases it. Succeeds when the walk reaches the end. Before the
// walk, the name labels of the queue are laid out together: the lines of one tumbet's label move
// as one, labels that would overlap another tumbet's are moved up into free rows, and the labels of
// the team whose turn it is, the acting tumbet's first, keep their places.
[[nodiscard]] std::expected<void, base::TextError> paint_world_queue(WorldPaintPresentation& presentation,
                                                                     ui::Ui& ui, WorldQueue queue,
                                                                     const WorldFrameInputs& inputs,
                                                                     bool preview);

// The pass's darkening of one channel: c - ceil(c x f / 65536), with f clamped to 0..65536.
[[nodiscard]] std::uint8_t world_fade_channel(std::int32_t fade, std::uint8_t channel) noexcept;
// Red, green and blue darkened; alpha kept.
[[nodiscard]] ui::Color32 world_fade_colour(std::int32_t fade, ui::Color32 colour) noexcept;
// A copy of a palette of `entry_size`-byte entries (3: red, green, blue; 4: with alpha, kept) with
// its colours darkened by the outer fade; none when both words of the pair are zero, so that the
// caller uses the palette itself. A trailing partial entry is copied unchanged.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> faded_palette_copy(
    const FadePair& fade, std::span<const std::uint8_t> palette, std::size_t entry_size);

}  // namespace zk::presentation
