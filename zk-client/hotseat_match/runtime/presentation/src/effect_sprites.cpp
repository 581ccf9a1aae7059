// Effect sprites: a request's phase selects one step of the sprite's cycle with the same phase rule
// as every other user of the earlier game's sprites, the step names a prepared frame of the atlas,
// and the frame's hotspot is put on the request's anchor. Nothing is painted for a sprite that has
// no frame there or lies wholly outside the clip; neither is an error.
#include "zk/presentation/effect_sprites.h"

#include <cmath>
#include <utility>

#include "zk/base/try.h"
#include "zk/formats/spr.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/frame_paint.h"
#include "zk/ui/paint.h"

namespace zk::presentation {

namespace {

// The step a phase selects from the sprite's frame count and animation flags.
[[nodiscard]] std::expected<std::uint16_t, base::TextError> effect_phase_step(const AtlasSprite& sprite,
                                                                              std::int32_t phase) {
  const formats::SprSpriteHeader header{sprite.header_word, sprite.flags, sprite.width, sprite.height,
                                        sprite.frame_count};
  const auto step = formats::spr_frame_index_for_phase(header, phase);
  if (!step) return std::unexpected(base::TextError(step.error().message()));
  return *step;
}

[[nodiscard]] const AtlasSprite* effect_sprite_record(const MatchSpriteAtlas& sprites, std::uint32_t number) {
  const auto found = sprites.index.find(number & kSpriteWordNumberMask);
  if (found == sprites.index.end() || found->second >= sprites.sprites.size()) return nullptr;
  return &sprites.sprites[found->second];
}

// The larger (lower bound) or smaller (upper bound) of the sprite's edge and the clip's. A clip edge
// that is not a number leaves the sprite's edge as it is; a sprite edge that is not a number stays
// so, and the sprite then counts as not visible rather than taking the clip's extent.
[[nodiscard]] float effect_clip_low(float own, float clip) noexcept {
  return std::isnan(own) || std::isnan(clip) || own >= clip ? own : clip;
}
[[nodiscard]] float effect_clip_high(float own, float clip) noexcept {
  return std::isnan(own) || std::isnan(clip) || own <= clip ? own : clip;
}

// Paints the resolved frame, if any; true when something was painted.
[[nodiscard]] std::expected<bool, base::TextError> effect_sprite_paint(const ui::Painter& painter,
                                                                       MatchSpriteAtlas& sprites,
                                                                       const EffectSpriteRequest& request) {
  const std::optional<ResolvedEffectSprite> resolved =
      ZK_TRY(resolve_effect_sprite(painter.clip, sprites, request));
  if (!resolved) return false;
  AtlasPage& page = sprites.sprites[resolved->sprite].pages[resolved->frame / kAtlasFramesPerPage];
  paint_prepared_frame(painter, page, resolved->frame % kAtlasFramesPerPage, resolved->rect,
                       resolved->mirrored, kEnvironmentEffectFrameTexture, nullptr);
  return true;
}

}  // namespace

std::expected<std::optional<ResolvedEffectSprite>, base::TextError> resolve_effect_sprite(
    const ui::Rect& clip, const MatchSpriteAtlas& sprites, const EffectSpriteRequest& request) {
  if (sprites.sprites.empty()) return std::nullopt;
  const auto word = static_cast<std::uint32_t>(request.sprite_word);
  const AtlasSprite* sprite = effect_sprite_record(sprites, word);
  if (sprite == nullptr) return std::nullopt;

  const std::uint16_t step = ZK_TRY(effect_phase_step(*sprite, request.phase));
  if (step >= sprite->steps.size() || !sprite->steps[step].present) return std::nullopt;

  const std::uint64_t frame = sprite->steps[step].frame_index;
  const std::uint64_t page = frame / kAtlasFramesPerPage;
  const std::uint64_t slot = frame % kAtlasFramesPerPage;
  if (page >= sprite->pages.size() || sprite->pages[page].scene_atlas == nullptr ||
      slot >= sprite->pages[page].scene_atlas->frames.size()) {
    return std::unexpected(base::TextError(kMissingEffectFrameText));
  }
  const SceneAtlasPlacement& at = sprite->pages[page].scene_atlas->frames[slot];

  const bool mirrored = (word & kSpriteWordMirrored) != 0;
  const std::int64_t ax = request.anchor[1];
  const std::int64_t ay = request.anchor[3];
  const std::int64_t dx = at.geometry.hotspot_x;
  const std::int64_t dy = at.geometry.hotspot_y;
  const std::int64_t w = at.width;
  const std::int64_t h = at.height;
  const std::int64_t left = mirrored ? ax - w + dx : ax - dx;
  const std::int64_t top = ay - dy;

  ResolvedEffectSprite out;
  out.sprite = static_cast<std::size_t>(sprite - sprites.sprites.data());
  out.frame = frame;
  out.mirrored = mirrored;
  out.rect.min = {request.position.x + static_cast<float>(left) * request.scale,
                  request.position.y + static_cast<float>(top) * request.scale};
  out.rect.max = {out.rect.min.x + static_cast<float>(w) * request.scale,
                  out.rect.min.y + static_cast<float>(h) * request.scale};
  out.visible.min = {effect_clip_low(out.rect.min.x, clip.min.x),
                     effect_clip_low(out.rect.min.y, clip.min.y)};
  out.visible.max = {effect_clip_high(out.rect.max.x, clip.max.x),
                     effect_clip_high(out.rect.max.y, clip.max.y)};
  // Written so that a not-a-number extent counts as empty.
  if (!(out.visible.width() > 0.0F && out.visible.height() > 0.0F)) return std::nullopt;
  return out;
}

std::expected<void, base::TextError> draw_effect_sprite(const ui::Painter& painter, MatchSpriteAtlas& sprites,
                                                        const EffectSpriteRequest& request) {
  (void)ZK_TRY(effect_sprite_paint(painter, sprites, request));
  return {};
}

std::expected<bool, base::TextError> effect_sprite_phase_present(const MatchSpriteAtlas& sprites,
                                                                 std::uint32_t sprite_number,
                                                                 std::int32_t phase) {
  const AtlasSprite* sprite = effect_sprite_record(sprites, sprite_number);
  if (sprite == nullptr) return false;
  const std::uint16_t step = ZK_TRY(effect_phase_step(*sprite, phase));
  return step < sprite->steps.size() && sprite->steps[step].present;
}

std::expected<bool, base::TextError> draw_pointer_sprite(const ui::Painter& painter,
                                                         MatchSpriteAtlas& sprites, ui::Vec2 point,
                                                         std::int32_t sprite_word) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  const auto number = static_cast<std::uint32_t>(sprite_word) & kSpriteWordNumberMask;
  if (!ZK_TRY(effect_sprite_phase_present(sprites, number, kPointerSpritePhase))) return false;
  EffectSpriteRequest request;
  request.position = point + ui::Vec2{kPointerSpriteOffset, kPointerSpriteOffset};
  request.scale = 1.0F;
  request.sprite_word = sprite_word;
  request.phase = kPointerSpritePhase;
  return effect_sprite_paint(painter, sprites, request);
}

std::uint32_t pointer_sprite_number(std::optional<std::uint8_t> team) noexcept {
  if (!team || *team < 1 || *team > 6) return kPointerSpriteWithoutTeam;
  return kPointerSpriteBase + *team;
}

ui::LayerId pointer_sprite_layer() {
  return ui::LayerId{ui::widget_id_from_key(kPointerSpriteLayerKey), kPointerSpriteLayerOrder};
}

}  // namespace zk::presentation
