// The world paint pass: the walk over the queue, the dispatch by kind, the replay border pieces and
// the terrain backdrop. The pass keeps nothing of its own between calls; the border textures live
// in the UI context's typed widget memory, and everything else belongs to the kinds' painters.
#include "zk/presentation/world_paint.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/match_ui/label_layout.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/environment_pass.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation {

namespace {

constexpr std::int32_t kWpFadeOne = 0x10000;
constexpr ui::Color32 kWpWhite{0xffffffff};
constexpr ui::Rect kWpWholeTexture{{0.0F, 0.0F}, {1.0F, 1.0F}};
constexpr std::size_t kWpBorderTexelBytes = 4;
constexpr std::uint8_t kWpAnnouncementCue = 3;
constexpr std::int32_t kWpVirtualCentreX = 320;
constexpr std::int32_t kWpVirtualCentreY = 240;

constexpr std::string_view kWpBorderSizeMismatch = "The replay border frame does not match its stated size.";

[[nodiscard]] std::int32_t wp_clamped_fade(std::int32_t fade) noexcept {
  return std::clamp(fade, 0, kWpFadeOne);
}

// Truncates toward zero, saturating at the ends of the i32 range; NaN gives 0.
[[nodiscard]] std::int32_t wp_saturating_int(float value) noexcept {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0F) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0F) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

[[nodiscard]] WorldPaintFrame wp_frame(WorldPaintPresentation& presentation, ui::Ui& ui,
                                       const WorldFrameInputs& inputs, bool preview) {
  WorldPaintFrame frame{presentation, ui, inputs, preview};
  const ui::Rect& view = inputs.view_rect;
  const float width = view.max.x - view.min.x;
  const float height = view.max.y - view.min.y;
  frame.view_size = {width, height};
  frame.announcement_surface = {wp_saturating_int(width), static_cast<std::int32_t>(kVirtualScreenHeight)};
  frame.stretch_scale = {width / kVirtualScreenWidth, height / kVirtualScreenHeight};
  frame.uniform_scale = std::min(frame.stretch_scale[0], frame.stretch_scale[1]);
  frame.view_usable = view.min.x < view.max.x && view.min.y < view.max.y;
  frame.fade = wp_clamped_fade(inputs.fade.outer_fade);
  return frame;
}

// The frame's texels faded with their alpha kept; a clear texel becomes fully transparent, so that
// nothing of its colour bleeds into the sampled edges.
[[nodiscard]] ui::ColorImage wp_border_image(const ReplayBorderFrame& spr, std::int32_t fade) {
  std::vector<ui::Color32> pixels;
  pixels.reserve(spr.rgba.size() / kWpBorderTexelBytes);
  for (std::size_t t = 0; t + kWpBorderTexelBytes <= spr.rgba.size(); t += kWpBorderTexelBytes) {
    const std::uint8_t a = spr.rgba[t + 3];
    if (a == 0) {
      pixels.push_back(ui::kTransparent);
      continue;
    }
    pixels.push_back(ui::Color32::rgba(world_fade_channel(fade, spr.rgba[t]),
                                       world_fade_channel(fade, spr.rgba[t + 1]),
                                       world_fade_channel(fade, spr.rgba[t + 2]), a));
  }
  return ui::color_image_new({spr.width, spr.height}, std::move(pixels));
}

// The piece's texture: the stored one while it was built from the same SPR frame with the same fade
// (its last use moves to this frame), else a new one, stored in its place.
[[nodiscard]] ui::TextureId wp_border_texture(const WorldPaintFrame& frame, std::uint32_t piece,
                                              const ReplayBorderFrame& spr) {
  const ui::UiContext& context = frame.ui.context();
  const ui::WidgetId id = ui::widget_id_from_key_u32(kReplayBorderTextureKey, piece);
  {
    ui::WidgetMemoryGuard guard(context);
    std::optional<ReplayBorderTexture> stored = guard.memory().get<ReplayBorderTexture>(id);
    if (stored && stored->identity == spr.identity && stored->frame == spr.frame &&
        stored->outer_fade == frame.fade) {
      stored->last_used = frame.inputs.blink_clock;
      const ui::TextureId texture = stored->texture.id();
      guard.memory().put(id, *std::move(stored));
      return texture;
    }
  }
  ui::TextureHandle handle = ui::load_ui_texture(context, fmt::format("original-tv-border-{}", piece),
                                                 wp_border_image(spr, frame.fade), ui::TextureOptions{});
  const ui::TextureId texture = handle.id();
  ReplayBorderTexture record{std::move(handle), spr.identity, spr.frame, frame.fade,
                             frame.inputs.blink_clock};
  ui::WidgetMemoryGuard guard(context);
  guard.memory().put(id, std::move(record));
  return texture;
}

// Where a piece of the 640 x 480 virtual screen lands on the view: the edges stretched over it, the
// others kept at the uniform scale beside the nearer edge.
[[nodiscard]] ui::Rect wp_border_rect(const WorldPaintFrame& frame, const ReplayBorderPacket& packet,
                                      const ReplayBorderFrame& spr) {
  const std::int64_t left = std::int64_t{packet.point.x >> 16} - spr.hotspot_x + kWpVirtualCentreX;
  const std::int64_t top = std::int64_t{packet.point.y >> 16} - spr.hotspot_y + kWpVirtualCentreY;
  const auto x0 = static_cast<float>(left);
  const auto y0 = static_cast<float>(top);
  const auto w = static_cast<float>(spr.width);
  const auto h = static_cast<float>(spr.height);
  const ui::Rect& view = frame.inputs.view_rect;
  if (packet.piece >= kFirstStretchedBorderPiece && packet.piece <= kLastStretchedBorderPiece) {
    const auto [sx, sy] = frame.stretch_scale;
    return ui::Rect{{view.min.x + sx * x0, view.min.y + sy * y0},
                    {view.min.x + sx * (x0 + w), view.min.y + sy * (y0 + h)}};
  }
  const float s = frame.uniform_scale;
  const float cx = x0 + w / 2.0F;
  const float cy = y0 + h / 2.0F;
  const float centre_x =
      cx < kVirtualScreenWidth / 2.0F ? view.min.x + cx * s : view.max.x - (kVirtualScreenWidth - cx) * s;
  const float centre_y =
      cy < kVirtualScreenHeight / 2.0F ? view.min.y + cy * s : view.max.y - (kVirtualScreenHeight - cy) * s;
  const float half_w = w * s / 2.0F;
  const float half_h = h * s / 2.0F;
  return ui::Rect{{centre_x - half_w, centre_y - half_h}, {centre_x + half_w, centre_y + half_h}};
}

[[nodiscard]] std::expected<void, base::TextError> wp_paint_border_piece(const WorldPaintFrame& frame,
                                                                         const ReplayBorderPacket& packet) {
  if (!frame.view_usable) return {};
  auto looked_up = frame.presentation.hud->replay_animation_phase(packet.piece, packet.step);
  if (!looked_up) return std::unexpected(std::move(looked_up).error());
  if (!looked_up->has_value()) return {};
  const ReplayBorderFrame& spr = **looked_up;
  // A frame of no pixels has nothing to show; one whose texels disagree with its size, or that no
  // texture could hold, is refused before any image is made of it.
  if (spr.width == 0 || spr.height == 0) return {};
  if (spr.width > kMaxReplayBorderSide || spr.height > kMaxReplayBorderSide ||
      spr.rgba.size() != std::uint64_t{spr.width} * spr.height * kWpBorderTexelBytes) {
    return std::unexpected(base::TextError(kWpBorderSizeMismatch));
  }
  const ui::TextureId texture = wp_border_texture(frame, packet.piece, spr);
  const ui::Painter& world = *frame.inputs.painter;
  const ui::Painter clipped{world.clip.intersect(frame.inputs.view_rect).intersect(frame.ui.clip_rect()),
                            world.context, world.layer};
  (void)ui::painter_image(clipped, texture, wp_border_rect(frame, packet, spr), kWpWholeTexture, kWpWhite);
  return {};
}

[[nodiscard]] std::expected<void, base::TextError> wp_paint_backdrop(const WorldPaintFrame& frame,
                                                                     const BackdropLayerPacket& layer) {
  // The plain environment draws its own terrain, and its queue carries no scene records.
  if (frame.preview) return {};
  const WorldFrameInputs& inputs = frame.inputs;
  if (layer.layer == 0) {
    ZK_CHECK(frame.presentation.environment != nullptr, "environment scene state of the world paint");
    const ui::Painter painter = world_clip_painter(*frame.presentation.environment, *inputs.painter);
    const auto [width, height] = frame.presentation.terrain_size;
    const auto [ox, oy] = inputs.terrain_origin;
    const float zoom = inputs.terrain_zoom;
    const ui::Rect rect{{ox, oy},
                        {ox + static_cast<float>(width) * zoom, oy + static_cast<float>(height) * zoom}};
    (void)ui::painter_image(painter, inputs.terrain_texture, rect, kWpWholeTexture, kWpWhite);
    return {};
  }
  if (layer.layer != 1) return {};
  auto sprite = frame.presentation.painters->paint_selected_layer(frame, layer);
  if (!sprite) return std::unexpected(std::move(sprite).error());
  if (!sprite->has_value()) return {};
  ZK_CHECK(frame.presentation.sprites != nullptr, "match sprite atlas of the world paint");
  return draw_effect_sprite(*inputs.painter, *frame.presentation.sprites, **sprite);
}

// Health notices and name labels of a tumbet follow it between ticks, outside preview passes.
[[nodiscard]] std::expected<EntityView, base::TextError> wp_actor_view(const WorldPaintFrame& frame,
                                                                       const WorldPacketSource& source) {
  const EntityView& view = frame.inputs.entity_view;
  if (frame.preview || source.kind != WorldPacketSource::kActor ||
      source.index > std::numeric_limits<std::uint8_t>::max()) {
    return view;
  }
  const MotionKey key = MotionKey::actor(static_cast<std::uint8_t>(source.index));
  return anchor_entity_view(
      view, interpolate_motion(frame.presentation.motion_records, key, frame.inputs.interpolation_fraction));
}

// A scene packet's failure reaches the caller only for the border and the backdrop; announcements
// and banners are reported over the match and the walk goes on.
[[nodiscard]] std::expected<void, base::TextError> wp_paint_packet(const WorldPaintFrame& frame,
                                                                   const WorldPacket& packet) {
  WorldKindPainters& painters = *frame.presentation.painters;
  const EntityView& view = frame.inputs.entity_view;
  const auto shown =
      [&](std::expected<void, base::TextError> result) -> std::expected<void, base::TextError> {
    if (!result)
      frame.presentation.hud->show_announcement_diagnostic(frame.ui.context(), result.error().message());
    return {};
  };
  return std::visit(
      [&](const auto& payload) -> std::expected<void, base::TextError> {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, HudCuePacket>) {
          if (payload.cue != kWpAnnouncementCue) return {};
          return shown(painters.paint_announcement(frame, payload));
        } else if constexpr (std::is_same_v<Payload, PreActionBannerPacket>) {
          return shown(painters.paint_pre_action_banner(frame, payload));
        } else if constexpr (std::is_same_v<Payload, ReplayBorderPacket>) {
          return wp_paint_border_piece(frame, payload);
        } else if constexpr (std::is_same_v<Payload, BackdropLayerPacket>) {
          return wp_paint_backdrop(frame, payload);
        } else if constexpr (std::is_same_v<Payload, WorldEntityPacket>) {
          return painters.paint_world_entity(frame, packet.source, payload, view);
        } else if constexpr (std::is_same_v<Payload, PointListPacket>) {
          return painters.paint_point_list(frame, packet.source, payload, view);
        } else if constexpr (std::is_same_v<Payload, EffectSpritePacket>) {
          return painters.paint_effect_sprite(frame, packet.source, payload, view);
        } else if constexpr (std::is_same_v<Payload, GirderPreviewPacket>) {
          return painters.paint_girder_preview(frame, payload, view);
        } else if constexpr (std::is_same_v<Payload, HealthNoticePacket>) {
          auto anchored = wp_actor_view(frame, packet.source);
          if (!anchored) return std::unexpected(std::move(anchored).error());
          return painters.paint_health_notice(frame, payload, *anchored);
        } else if constexpr (std::is_same_v<Payload, TumbetLabelPacket>) {
          auto anchored = wp_actor_view(frame, packet.source);
          if (!anchored) return std::unexpected(std::move(anchored).error());
          return painters.paint_tumbet_label(frame, payload, *anchored);
        } else if constexpr (std::is_same_v<Payload, MovingTextPacket>) {
          return painters.paint_moving_text(frame, payload, view);
        } else if constexpr (std::is_same_v<Payload, FontTextPacket>) {
          return painters.paint_font_text(frame, packet.source, payload, view);
        } else {
          static_assert(std::is_same_v<Payload, AnchoredFontTextPacket>);
          return painters.paint_anchored_font_text(frame, packet.source, payload, view);
        }
      },
      packet.payload);
}

// The acting tumbet's slot and team, when a turn has an owner.
struct WpActiveTumbet {
  std::size_t slot = 0;
  std::int32_t team = 0;
};

[[nodiscard]] std::optional<WpActiveTumbet> wp_active_tumbet(const engine::MatchEngine* engine) {
  if (engine == nullptr) return std::nullopt;
  const sim::TurnRecord& turn = engine->turn;
  if ((turn.owner_present & 1u) == 0 || turn.owner_team < 1 || turn.owner_member < 1) return std::nullopt;
  const std::size_t slot = (std::size_t{turn.owner_team} - 1u) * sim::kTeamMembers + (turn.owner_member - 1u);
  return WpActiveTumbet{slot, turn.owner_team};
}

// One tumbet's label as the layout sees it: the union of its lines' rectangles.
struct WpLabelGroup {
  std::size_t slot = 0;
  match_ui::LabelBox box{};
};

// Lays out the queue's name labels and writes each slot's shift; the slots without a label keep 0.
void wp_lay_out_labels(const WorldPaintFrame& frame, const WorldQueue& queue,
                       std::array<float, kPacketActorSlots>& shifts) {
  const std::optional<WpActiveTumbet> active = wp_active_tumbet(frame.inputs.engine);
  std::vector<WpLabelGroup> groups;
  WorldKindPainters& painters = *frame.presentation.painters;
  for (const WorldPacket& packet : queue) {
    // The name label lines of the queue, and the classic labels that tumbet packets draw after
    // their tumbets in a preview pass.
    std::size_t slot = kPacketActorSlots;
    std::expected<std::optional<TumbetLabelPlace>, base::TextError> place = std::nullopt;
    if (const auto* label = std::get_if<TumbetLabelPacket>(&packet.payload)) {
      auto anchored = wp_actor_view(frame, packet.source);
      if (!anchored) continue;
      slot = label->slot;
      place = painters.place_tumbet_label(frame, *label, *anchored);
    } else if (const auto* entity = std::get_if<WorldEntityPacket>(&packet.payload)) {
      slot = entity->index;
      place = painters.place_entity_label(frame, packet.source, *entity, frame.inputs.entity_view);
    }
    if (slot >= kPacketActorSlots || !place || !place->has_value()) continue;
    const ui::Rect& rect = (*place)->rect;
    const bool kept = active && (*place)->team == active->team;
    const auto group = std::ranges::find(groups, slot, &WpLabelGroup::slot);
    if (group == groups.end()) {
      groups.push_back(WpLabelGroup{slot, match_ui::LabelBox{rect, kept}});
    } else {
      ui::Rect& joined = group->box.rect;
      joined = ui::Rect{{std::min(joined.min.x, rect.min.x), std::min(joined.min.y, rect.min.y)},
                        {std::max(joined.max.x, rect.max.x), std::max(joined.max.y, rect.max.y)}};
      group->box.kept = group->box.kept || kept;
    }
  }
  // The acting tumbet's label goes first, so that of the kept labels it is the one that never moves.
  if (active) {
    const auto acting = std::ranges::find(groups, active->slot, &WpLabelGroup::slot);
    if (acting != groups.end()) std::rotate(groups.begin(), acting, acting + 1);
  }
  std::vector<match_ui::LabelBox> boxes;
  boxes.reserve(groups.size());
  for (const WpLabelGroup& group : groups) boxes.push_back(group.box);
  const std::vector<float> moved = match_ui::separate_labels(boxes);
  for (std::size_t k = 0; k < groups.size(); ++k) shifts[groups[k].slot] = moved[k];
}

}  // namespace

std::expected<std::optional<TumbetLabelPlace>, base::TextError> WorldKindPainters::place_tumbet_label(
    const WorldPaintFrame&, const TumbetLabelPacket&, const EntityView&) {
  return std::nullopt;
}

std::expected<std::optional<TumbetLabelPlace>, base::TextError> WorldKindPainters::place_entity_label(
    const WorldPaintFrame&, const WorldPacketSource&, const WorldEntityPacket&, const EntityView&) {
  return std::nullopt;
}

float tumbet_label_shift(const WorldPaintFrame& frame, std::size_t slot) noexcept {
  return slot < frame.label_shifts.size() ? frame.label_shifts[slot] : 0.0F;
}

std::uint8_t world_fade_channel(std::int32_t fade, std::uint8_t channel) noexcept {
  const std::int64_t d = -std::int64_t{wp_clamped_fade(fade)};
  const std::int64_t c = channel;
  // An arithmetic shift of the negative product rounds toward minus infinity, which subtracts the
  // ceiling of c x f / 65536.
  return static_cast<std::uint8_t>((c + ((c * d) >> 16)) & 0xFF);
}

ui::Color32 world_fade_colour(std::int32_t fade, ui::Color32 colour) noexcept {
  return ui::Color32::rgba(world_fade_channel(fade, colour.r()), world_fade_channel(fade, colour.g()),
                           world_fade_channel(fade, colour.b()), colour.a());
}

std::optional<std::vector<std::uint8_t>> faded_palette_copy(const FadePair& fade,
                                                            std::span<const std::uint8_t> palette,
                                                            std::size_t entry_size) {
  ZK_CHECK(entry_size == 3 || entry_size == 4, "palette entries of three or four bytes");
  if (fade.outer_fade == 0 && fade.whiteout == 0) return std::nullopt;
  std::vector<std::uint8_t> copy(palette.begin(), palette.end());
  for (std::size_t e = 0; e + entry_size <= copy.size(); e += entry_size) {
    for (std::size_t c = 0; c < 3; ++c) copy[e + c] = world_fade_channel(fade.outer_fade, copy[e + c]);
  }
  return copy;
}

std::expected<void, base::TextError> paint_world_queue(WorldPaintPresentation& presentation, ui::Ui& ui,
                                                       WorldQueue queue, const WorldFrameInputs& inputs,
                                                       bool preview) {
  ZK_CHECK(presentation.camera != nullptr, "initialized match camera");
  ZK_CHECK(inputs.painter != nullptr, "world layer painter of the world paint");
  ZK_CHECK(presentation.painters != nullptr && presentation.hud != nullptr, "world paint services");
  WorldPaintFrame frame = wp_frame(presentation, ui, inputs, preview);
  std::array<float, kPacketActorSlots> label_shifts{};
  wp_lay_out_labels(frame, queue, label_shifts);
  frame.label_shifts = label_shifts;
  for (const WorldPacket& packet : queue) {
    // The packets still waiting, heap payloads included, go with the queue when the walk stops.
    if (auto painted = wp_paint_packet(frame, packet); !painted) return painted;
  }
  return {};
}

}  // namespace zk::presentation
