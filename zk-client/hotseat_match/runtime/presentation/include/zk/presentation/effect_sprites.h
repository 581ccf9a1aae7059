// Effect sprites: the match sprites drawn at a screen point rather than as world entities (the
// sprites the backdrop layers hand back, team markers and the pointer in team colour). A request
// names a sprite and an animation phase; the phase picks one of the sprite's atlas frames, whose
// hotspot goes on the anchor, and the frame is painted through the prepared frame paint when any of
// it lies inside the painter's clip. The sprite set is the match sprite atlas itself: its records
// hold the phase table, the animation flags and the pages of 18 frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::presentation {

struct MatchSpriteAtlas;

// Bit 18 of a sprite word mirrors the sprite horizontally; the low 16 bits are the sprite number.
inline constexpr std::uint32_t kSpriteWordMirrored = 1u << 18;
inline constexpr std::uint32_t kSpriteWordNumberMask = 0xFFFF;

// The pointer is drawn at five eighths of its cycle, ten points right of and below the pointer.
inline constexpr std::int32_t kPointerSpritePhase = 0xA000;
inline constexpr float kPointerSpriteOffset = 10.0F;
// The pointer sprite of team t (1 to 6) is this base plus t; 616 stands in when no team is known.
inline constexpr std::uint32_t kPointerSpriteBase = 615;
inline constexpr std::uint32_t kPointerSpriteWithoutTeam = 616;
// The match view paints the pointer on its own layer above the world.
inline constexpr std::string_view kPointerSpriteLayerKey = "match-world-pointer";
inline constexpr std::uint8_t kPointerSpriteLayerOrder = 3;

inline constexpr std::string_view kMissingEffectFrameText = "Missing checked environment effect frame.";

struct EffectSpriteRequest {
  ui::Vec2 position{};  // screen point, in points
  // The second and fourth values are the anchor's x and y offsets in sprite pixels.
  std::array<std::int16_t, 4> anchor{};
  float scale = 1.0F;  // points per sprite pixel
  std::int32_t sprite_word = 0;
  std::int32_t phase = 0;  // 65,536 per cycle
};

struct ResolvedEffectSprite {
  std::size_t sprite = 0;   // record index in the atlas
  std::uint64_t frame = 0;  // prepared frame number: page frame / 18, slot frame % 18
  ui::Rect rect{};          // the whole frame on the screen
  ui::Rect visible{};       // the part inside the clip
  bool mirrored = false;
  friend bool operator==(const ResolvedEffectSprite&, const ResolvedEffectSprite&) = default;
};

// The frame a request shows and where, or nothing when the sprite is unknown, has no frame in that
// phase, or has no part of positive size inside the clip. Fails with the phase selection sentence
// or kMissingEffectFrameText.
[[nodiscard]] std::expected<std::optional<ResolvedEffectSprite>, base::TextError> resolve_effect_sprite(
    const ui::Rect& clip, const MatchSpriteAtlas& sprites, const EffectSpriteRequest& request);

// Resolves the request in the painter's clip and paints the frame under the effect texture name,
// without a camera (the page is uploaded on its first paint).
[[nodiscard]] std::expected<void, base::TextError> draw_effect_sprite(const ui::Painter& painter,
                                                                      MatchSpriteAtlas& sprites,
                                                                      const EffectSpriteRequest& request);

// Whether the sprite has a frame in that phase; an unknown sprite has none.
[[nodiscard]] std::expected<bool, base::TextError> effect_sprite_phase_present(
    const MatchSpriteAtlas& sprites, std::uint32_t sprite_number, std::int32_t phase);

// Paints the pointer sprite at `point` when its pointer phase has a frame; true when a frame was
// painted. A point with a coordinate that is not finite draws nothing.
[[nodiscard]] std::expected<bool, base::TextError> draw_pointer_sprite(const ui::Painter& painter,
                                                                       MatchSpriteAtlas& sprites,
                                                                       ui::Vec2 point,
                                                                       std::int32_t sprite_word);

// The pointer sprite of the highlighted team (1 to 6), or the stand-in without one.
[[nodiscard]] std::uint32_t pointer_sprite_number(std::optional<std::uint8_t> team) noexcept;
// The layer the match view paints the pointer sprite on.
[[nodiscard]] ui::LayerId pointer_sprite_layer();

}  // namespace zk::presentation
