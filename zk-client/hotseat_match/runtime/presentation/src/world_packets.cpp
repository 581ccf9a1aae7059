// The world packet sizes and the tumbet producers. Every producer works on a mark of the queue's
// length and cuts the queue back to it when it fails, so that a failing tumbet leaves no packet.
#include "zk/presentation/world_packets.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "offworld_indicator.h"
#include "zk/sim/trig.h"

namespace zk::presentation {

namespace detail {

// Holds the arrow 48 pixels inside the left, right and top bounds; y has no lower limit. The right
// bound mirrors the left one in a 1920-pixel world: with left at 0, x stays between 48 and 1872
// pixels.
WorldPoint offworld_arrow_point(WorldPoint position, PacketViewBounds bounds) noexcept {
  const std::int64_t left = bounds.left;
  const std::int64_t inset = 48LL * kWorldPixel;
  const std::int64_t right = 1920LL * kWorldPixel - left - inset;
  // The min is applied last, so the right bound wins if the two limits ever cross.
  const std::int64_t x = std::min(right, std::max(left + inset, std::int64_t{position.x}));
  const std::int64_t y = std::max(std::int64_t{bounds.top} + inset, std::int64_t{position.y});
  return WorldPoint{fixed_word(x), fixed_word(y)};
}

// The straight distance from arrow to tumbet in tens of pixels, truncated: 257 pixels read "25"
// and anything under 10 reads "0". No direction between the points also gives "0".
std::string offworld_distance_text(WorldPoint position, WorldPoint arrow) {
  const auto dx = fixed_word(std::int64_t{position.x} - arrow.x);
  const auto dy = fixed_word(std::int64_t{position.y} - arrow.y);
  const auto direction = sim::fixed_direction(dx, dy);
  const std::int32_t pixels = direction ? direction->length >> 16 : 0;
  return fmt::format("{}", pixels / 10);
}

// Sets the text 32 unit vectors behind the arrow, against the velocity, so that it trails the
// arrow. Without a direction it falls on the arrow itself.
WorldPoint offworld_distance_point(WorldPoint arrow, WorldPoint velocity) noexcept {
  const auto unit = sim::fixed_direction(velocity.x, velocity.y);
  if (!unit) return arrow;
  return WorldPoint{fixed_word(std::int64_t{arrow.x} - 32LL * unit->unit_x),
                    fixed_word(std::int64_t{arrow.y} - 32LL * unit->unit_y)};
}

}  // namespace detail

namespace {

using detail::fixed_word;

// The product is formed in 32 bits, so this suits small pixel counts; sums with positions are
// widened to 64 bits by the callers.
constexpr std::int32_t wp_pixels(std::int32_t pixels) noexcept {
  return pixels * kWorldPixel;
}

std::unexpected<base::TextError> wp_fail(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// The source stays default-constructed, and no producer here fills it in afterwards.
void wp_push(WorldQueue& queue, WorldPacketPayload payload, std::int64_t key) {
  queue.push_back(WorldPacket{WorldPacketSource{}, std::move(payload), fixed_word(key)});
}

void wp_push_sprite(WorldQueue& queue, std::uint32_t sprite, std::int64_t phase, WorldPoint point,
                    std::int64_t key) {
  wp_push(queue, EffectSpritePacket{sprite, fixed_word(phase), point}, key);
}

// Cuts the queue back to its length at construction unless the producer succeeded.
class WpQueueMark {
 public:
  // Keeps a reference, so the queue must outlive the mark.
  explicit WpQueueMark(WorldQueue& queue) : queue_(queue), length_(queue.size()) {}
  WpQueueMark(const WpQueueMark&) = delete;
  WpQueueMark& operator=(const WpQueueMark&) = delete;
  // Also runs when an exception unwinds. It relies on the producers only appending: packets
  // already queued before the mark are neither reordered nor removed by them, so cutting the tail
  // is a full undo.
  ~WpQueueMark() {
    if (!kept_) queue_.resize(length_);
  }
  // To be called after the last step that can fail; a return before it drops everything pushed
  // since the mark.
  void keep() noexcept { kept_ = true; }

 private:
  WorldQueue& queue_;
  std::size_t length_;
  bool kept_ = false;
};

// The notice rises 55 pixels above its 42-pixel start while its progress goes from 0 to 0.5.
void wp_health_notice(WorldQueue& queue, const ActorOverlay& actor, std::size_t slot, std::uint32_t rank) {
  if (!actor.health_context || actor.notice_amount == 0) return;
  // Progress counts double and is capped at one. At 0.25 the rise is 0.5, which puts the notice 42
  // + 27.5 = 69.5 pixels above the actor; from 0.5 on it stays at 97 pixels.
  const std::int64_t rise = std::min<std::int64_t>(2LL * actor.notice_progress, kWorldPixel);
  const std::int64_t y = std::int64_t{actor.position.y} - wp_pixels(42) - 55 * rise;
  // Keys advance by 4 per rank, so rank 3 gets the base plus 12. The other per-actor keys use the
  // same step with their own bases.
  wp_push(queue,
          HealthNoticePacket{static_cast<std::uint32_t>(slot), WorldPoint{actor.position.x, fixed_word(y)}},
          4LL * rank + kHealthNoticeKeyBase);
}

void wp_direction_line(WorldQueue& queue, const ActorOverlay& actor) {
  if (!actor.direction_line) return;
  const DirectionLine& line = *actor.direction_line;
  const sim::FixedPair sc = sim::fixed_sine_series(line.angle);
  // The length multiplies the direction as a plain integer, in 64 bits. Here y is added, whereas
  // the rope subtracts it, so the two angles run in opposite vertical senses.
  const WorldPoint end{fixed_word(std::int64_t{actor.position.x} + std::int64_t{sc.x} * line.length),
                       fixed_word(std::int64_t{actor.position.y} + std::int64_t{sc.y} * line.length)};
  wp_push(queue, PointListPacket{{actor.position, end}}, kPointListKey);
  // The phase runs against the angle from half a cycle: an angle of 0x2000 gives 0x6000.
  wp_push_sprite(queue, kDirectionLineEndSprite, 0x8000LL - line.angle, end, kDirectionLineEndKey);
}

std::expected<void, base::TextError> wp_offworld_arrow(WorldQueue& queue, const ActorOverlay& actor,
                                                       std::size_t slot, std::uint32_t rank,
                                                       PacketViewBounds bounds) {
  const std::int64_t x = actor.position.x;
  const std::int64_t y = actor.position.y;
  const std::int64_t left = bounds.left;
  // The actor may be 16 pixels outside before an arrow appears: with left at 0, x from -16 to 1936
  // counts as in view, ends included. There is no test against a bottom edge, so an actor below
  // the view gets no arrow.
  const bool in_view = x >= left - wp_pixels(16) && x <= 1936LL * kWorldPixel - left &&
                       y >= std::int64_t{bounds.top} - wp_pixels(16);
  if (in_view) return {};
  const WorldPoint arrow = detail::offworld_arrow_point(actor.position, bounds);
  // The arrow follows the movement, not the way back to the view. The y velocity is negated before
  // the angle is taken.
  const auto angle = sim::direction_angle(actor.velocity.x, fixed_word(-std::int64_t{actor.velocity.y}));
  // Without an angle there is no sprite phase to choose, so this is an error, not an arrow left
  // out. Through queue_actor_packets it also takes back the actor's notice and direction line.
  if (!angle) {
    return std::unexpected(
        base::TextError(fmt::format("Original stationary off-world arrow is undefined (actor{}, "
                                    "position=GroundPosition {{ x: {}, y: {} }}, "
                                    "map bounds=[{}, {}, {}], velocity=0).",
                                    slot, actor.position.x, actor.position.y, bounds.left,
                                    fixed_word(1920LL * kWorldPixel - left), bounds.top)));
  }
  wp_push_sprite(queue, kOffWorldArrowSpriteBase + actor.team, 0x8000LL - *angle, arrow,
                 4LL * rank + kActorArrowKeyBase);
  wp_push(queue,
          FontTextPacket{kWhiteTextColour, detail::offworld_distance_point(arrow, actor.velocity),
                         detail::offworld_distance_text(actor.position, arrow)},
          4LL * rank + kDistanceTextKeyBase);
  return {};
}

// The rope is drawn from its anchor: segment by segment, each 8 pixels long at the running sum of
// the segment angles, and it ends at the actor itself rather than at the last computed point.
std::expected<void, base::TextError> wp_rope(WorldQueue& queue, const ActorOverlay& actor) {
  const ActorRope& rope = actor.rope;
  if (!rope.attached) return {};
  // These checks carry the code below: first() needs at least segment_count angles, and angles[0]
  // needs one segment or more. A detached rope has already returned without being checked.
  if (!rope.constraint || rope.segment_count == 0 || rope.segment_count > kMaxRopeSegments ||
      rope.segment_angles.size() < rope.segment_count) {
    return wp_fail("The attached actor draw has no bounded active constraint storage.");
  }
  const auto angles = rope.segment_angles.first(rope.segment_count);
  wp_push_sprite(queue, kRopeHookSprite, 0x8100LL + angles[0], rope.anchor, kRopeHookKey);
  std::vector<WorldPoint> points;
  points.reserve(angles.size() + 1);
  WorldPoint point = rope.anchor;
  // Unsigned, so that the running sum of angles wraps around instead of overflowing a signed
  // integer.
  std::uint32_t sum = 0;
  for (const std::int32_t angle : angles) {
    // Each point is stored before the step, so the first is the anchor and the end computed for
    // the last segment is dropped. Three segments give the anchor, two joints and the actor: four
    // points, as reserved.
    points.push_back(point);
    sum += static_cast<std::uint32_t>(angle);
    const sim::FixedPair sc = sim::fixed_sine_series(static_cast<std::int32_t>(sum));
    point = WorldPoint{fixed_word(std::int64_t{point.x} + 8LL * sc.x),
                       fixed_word(std::int64_t{point.y} - 8LL * sc.y)};
  }
  points.push_back(actor.position);
  wp_push(queue, PointListPacket{std::move(points)}, kPointListKey);
  return {};
}

// The aim that is shown: the engine's committed aim, else the local player's preview.
std::optional<AimRecord> wp_shown_aim(const ActorOverlay& actor, const ControlPreview* preview) {
  // A committed aim wins even when it is marked as not shown; wp_aim then draws nothing and the
  // preview is not consulted.
  if (actor.committed_aim) return actor.committed_aim;
  if (preview == nullptr) return std::nullopt;
  // The preview replaces the angle only when it says so, and all_slots forces the full distance of
  // one.
  return AimRecord{preview->aim_shown, preview->overrides_angle ? preview->angle : actor.current_aim,
                   preview->all_slots ? kWorldPixel : preview->distance};
}

std::expected<void, base::TextError> wp_aim(WorldQueue& queue, const ActorOverlay& actor,
                                            const ControlPreview* preview) {
  const auto aim = wp_shown_aim(actor, preview);
  // Having no aim to show is success, not failure.
  if (!actor.aiming || !aim || !aim->shown ||
      !(actor.movement_mode == kAimingMovementMode || actor.aim_flag)) {
    return {};
  }
  const bool facing_right = actor.facing >= 0;
  // Facing left reflects the angle within 0x20000, and the halving below brings it to the sine's
  // scale. An angle of 0x8000 becomes 0x4000 facing right and 0xC000 facing left.
  const std::int64_t beta = facing_right ? std::int64_t{aim->angle} : 0x20000LL - aim->angle;
  const sim::FixedPair sc = sim::fixed_sine_series(fixed_word(beta / 2));
  const std::int64_t base_x = std::int64_t{actor.position.x} + 14LL * sc.x;
  const std::int64_t base_y = std::int64_t{actor.position.y} + 14LL * sc.y;
  const std::int64_t h = aim->distance;
  // The distance is a fraction of 65536 that scales an 80-pixel reach from a base 14 pixels out.
  // At 0x8000 the crosshair lies 14 + 40 = 54 pixels from the actor. The product comes before the
  // division to keep its fraction.
  const std::int64_t reach_x = std::int64_t{sc.x} * (80 * h) / 65536;
  const std::int64_t reach_y = std::int64_t{sc.y} * (80 * h) / 65536;
  if (h != 0) {
    const std::uint32_t sprite =
        (kAimCrosshairSpriteBase + actor.team) | (facing_right ? kSpriteMirrored : 0u);
    // The phase takes the unreflected angle, since the mirror flag handles the facing. Angle
    // 0x8000 at full distance gives 0x8000 - 0x20000 + 0x20200 = 0x8200.
    wp_push_sprite(queue, sprite, std::int64_t{aim->angle} - 2 * h + 0x20200,
                   WorldPoint{fixed_word(base_x + reach_x), fixed_word(base_y + reach_y)}, kAimCrosshairKey);
  }
  if (actor.movement_mode != kChargingMovementMode) return {};
  // One dot per 4096 of charge; the remainder slides the whole row outward. A charge below 4096
  // draws none.
  const std::int32_t dots = actor.charge >> 12;
  // The crosshair may already be queued here; the caller's mark removes it.
  if (dots > kMaxChargeDots)
    return wp_fail("The committed charge exceeds the checked normal power-dot domain.");
  const std::int64_t fraction = actor.charge & 0xFFF;
  for (std::int32_t i = 1; i <= dots; ++i) {
    // A charge of 0x3800 gives three dots with a fraction of 2048, at 2048, 6348 and 10649 parts
    // of 65536 along the reach. When the fraction wraps to 0, a new dot joins and each earlier
    // place is taken over by the next dot, so the row seems to flow on.
    const std::int64_t along = (std::int64_t{i - 1} * 68812) / 16 + fraction;
    const WorldPoint at{fixed_word(base_x + reach_x * along / 65536),
                        fixed_word(base_y + reach_y * along / 65536)};
    wp_push_sprite(queue, kChargeDotSprite, std::int64_t{i - 1} * 4096, at,
                   std::int64_t{kChargeDotKeyBase} + i);
  }
  return {};
}

std::expected<void, base::TextError> wp_labels_and_aim(WorldQueue& queue, const PacketEngineView& engine,
                                                       const ActorOverlay& actor,
                                                       const ControlPreview* preview, std::size_t slot,
                                                       std::uint32_t rank, LabelScalePair scale,
                                                       std::uint32_t label_clock, std::uint8_t label_mode) {
  const std::int64_t x = actor.position.x;
  // Shifts the origin 384 pixels up, so that scaling draws toward that height. For an actor at y
  // 616 and a scale of 0.5: 1000 x 0.5 - 384 = 116.
  const std::int64_t lifted = std::int64_t{actor.position.y} + wp_pixels(384);
  // A label scale of zero skips the health and team checks along with the labels; the aim and the
  // marker are still handled.
  if (scale.label != 0) {
    if (!actor.health_context) return wp_fail("The label actor has no health context.");
    if (actor.team < 1 || actor.team > 6) return wp_fail("The label actor has no normal physical team.");
    // White and team colour alternate every 25 clock steps: steps 0 to 24 show the team colour, 25
    // to 49 white.
    const bool flash = actor.flashing && !actor.flash_suppressed && (label_clock / 25) % 2 == 1;
    const auto colour =
        static_cast<std::uint8_t>(flash ? kWhiteTextColour : kTeamLabelColourBase + actor.team);
    // At a scale of 1.0 the labels stay at the actor; smaller scales draw them toward 384 pixels
    // above the world's top.
    const std::int64_t w = lifted * scale.label / 65536 - wp_pixels(384);
    const auto label = [&](std::uint8_t line, std::int64_t y, std::int64_t key) {
      wp_push(queue,
              TumbetLabelPacket{colour, line, static_cast<std::uint32_t>(slot),
                                WorldPoint{fixed_word(x), fixed_word(y)}},
              key);
    };
    if (label_mode == 0 && !engine.team_labels_hidden(actor.team)) {
      label(0, w - wp_pixels(actor.second_line_suppressed ? 25 : 42), 4LL * rank + kLabelLine0KeyBase);
    }
    if (label_mode <= 1 && !actor.second_line_suppressed) {
      label(1, w - wp_pixels(25), 4LL * rank + kLabelLine1KeyBase);
    }
  }
  if (auto aim = wp_aim(queue, actor, preview); !aim) return aim;
  if (scale.marker != 0) {
    // 80 pixels above the actor at a scale of 1.0; one phase cycle per 50 clock steps.
    const std::int64_t y = lifted * scale.marker / 65536 - wp_pixels(464);
    wp_push_sprite(queue, kTurnMarkerSpriteBase + actor.team, std::int64_t{label_clock} * 65536 / 50,
                   WorldPoint{fixed_word(x), fixed_word(y)}, kTurnMarkerKey);
  }
  return {};
}

}  // namespace

std::uint64_t world_packet_size(const WorldPacket& packet) noexcept {
  switch (packet.kind()) {
    case WorldPacketKind::HudCue:
    case WorldPacketKind::PreActionBanner:
      return 40;
    case WorldPacketKind::ReplayBorderPiece:
      return 24;
    // Only variant 0 has a fixed size; the others carry their own.
    case WorldPacketKind::BackdropLayer: {
      const auto& layer = std::get<BackdropLayerPacket>(packet.payload);
      return layer.variant == 0 ? 36 : layer.stored_size;
    }
    case WorldPacketKind::WorldEntity:
    case WorldPacketKind::EffectSprite:
      return 36;
    case WorldPacketKind::Polyline:
      // Grows with the points: a two-point direction line counts 56. std::get throws on a mismatch
      // and this function is noexcept, so kind() must agree with the payload.
      return 12 * static_cast<std::uint64_t>(std::get<PointListPacket>(packet.payload).points.size()) + 32;
    case WorldPacketKind::GirderPreview:
    case WorldPacketKind::HealthNotice:
    case WorldPacketKind::TumbetLabel:
    case WorldPacketKind::MovingText:
    case WorldPacketKind::FontText:
    case WorldPacketKind::AnchoredFontText:
      return 52;
  }
  return 52;
}

// Clears the low 16 bits, which rounds toward minus infinity for both signs: 0x1C000 becomes
// 0x10000 and -0x4000 becomes -0x10000.
void snap_world_packet_point(WorldPacket& packet) noexcept {
  constexpr auto snap = [](WorldPoint& p) {
    p.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.x) & 0xFFFF0000u);
    p.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.y) & 0xFFFF0000u);
  };
  std::visit(
      [&](auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        // Payloads outside this list, such as effect sprites and point lists, keep their
        // fractions.
        if constexpr (std::is_same_v<T, GirderPreviewPacket> || std::is_same_v<T, HealthNoticePacket> ||
                      std::is_same_v<T, TumbetLabelPacket> || std::is_same_v<T, FontTextPacket> ||
                      std::is_same_v<T, AnchoredFontTextPacket>) {
          snap(payload.point);
        }
      },
      packet.payload);
}

std::expected<void, base::TextError> queue_actor_packets(WorldQueue& queue, const PacketEngineView& engine,
                                                         const ControlPreview* preview, std::size_t slot,
                                                         std::uint32_t label_clock, std::uint8_t label_mode) {
  // The slot is range-checked before the engine is asked; an out-of-range slot and an absent actor
  // give the same error.
  const ActorOverlay* actor = slot < kPacketActorSlots ? engine.actor(slot) : nullptr;
  if (actor == nullptr) return wp_fail("The admitted actor identity is no longer live.");
  const auto rank = engine.actor_rank(slot);
  if (!rank) return wp_fail("The actor overlay has no common rank.");
  WpQueueMark mark(queue);
  // The notice and the direction line come before the skip_overlay test, so they appear even for
  // an actor whose overlay is skipped.
  wp_health_notice(queue, *actor, slot, *rank);
  wp_direction_line(queue, *actor);
  if (!actor->skip_overlay) {
    if (auto arrow = wp_offworld_arrow(queue, *actor, slot, *rank, engine.view_bounds()); !arrow)
      return arrow;
    if (auto labels = wp_labels_and_aim(queue, engine, *actor, preview, slot, *rank, actor->label_scale,
                                        label_clock, label_mode);
        !labels) {
      return labels;
    }
    if (auto rope = wp_rope(queue, *actor); !rope) return rope;
  }
  mark.keep();
  return {};
}

// Unlike queue_actor_packets, takes rank and scales from the caller, ignores skip_overlay and the
// actor's own label_scale, and queues no notice, direction line, arrow or rope.
std::expected<void, base::TextError> queue_actor_labels_and_aim(
    WorldQueue& queue, const PacketEngineView& engine, const ControlPreview* preview, std::size_t slot,
    std::uint32_t rank, LabelScalePair scale, std::uint32_t label_clock, std::uint8_t label_mode) {
  const ActorOverlay* actor = slot < kPacketActorSlots ? engine.actor(slot) : nullptr;
  if (actor == nullptr) return wp_fail("The admitted actor identity is no longer live.");
  // Needed even for this one call, which can fail in the aim after the labels are queued.
  WpQueueMark mark(queue);
  if (auto labels =
          wp_labels_and_aim(queue, engine, *actor, preview, slot, rank, scale, label_clock, label_mode);
      !labels) {
    return labels;
  }
  mark.keep();
  return {};
}

}  // namespace zk::presentation
