// The projectile overlays. Both producers first check that the event's reference still names the
// live task it named when the event was observed; a stale reference is a broken link between the
// engine and the presentation and ends the frame's queue.
#include "zk/presentation/projectile_overlays.h"

#include <fmt/format.h>

#include "offworld_indicator.h"
#include "zk/sim/trig.h"

namespace zk::presentation {

namespace {

using detail::fixed_word;

std::unexpected<base::TextError> po_fail(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// The live task the reference names, or null when the index is out of range, the task is empty or
// its identity has changed.
const ProjectileOverlay* po_live_task(const PacketEngineView& engine, const WorldPacketSource& reference) {
  // The range is tested before the slot is read, so a stale index past the end ends here as null.
  if (reference.index >= engine.task_count()) return nullptr;
  const ProjectileOverlay* task = engine.task(reference.index);
  // The identity is compared because an index alone would also match a different task now held in
  // the same slot.
  if (task == nullptr || task->identity != reference.identity) return nullptr;
  return task;
}

}  // namespace

// Quiet success and failure are kept apart: another kind of reference, a projectile not in plain
// flight, a hidden one or one inside the view queues nothing, while a stale task, a missing rank
// or a bad team is an error. The rank and team are looked at only once an arrow is due.
std::expected<void, base::TextError> queue_projectile_indicator(WorldQueue& queue,
                                                                const PacketEngineView& engine,
                                                                const WorldPacketSource& reference) {
  if (reference.kind != WorldPacketSource::kCommonEntity) return {};
  const ProjectileOverlay* task = po_live_task(engine, reference);
  if (task == nullptr) return po_fail("The projectile indicator has a stale task identity.");
  if (!task->plain_flight || task->hidden) return {};
  const PacketViewBounds bounds = engine.view_bounds();
  const std::int64_t x = task->position.x;
  // The right edge mirrors the left one across a width of 1920 pixels: a left bound of 10 pixels
  // gives a right limit of 1910. A position exactly on an edge is still inside, and there is no
  // test against the bottom.
  const bool outside =
      x < bounds.left || x > 1920LL * kWorldPixel - bounds.left || task->position.y < bounds.top;
  if (!outside) return {};
  const auto rank = engine.entity_rank(reference);
  if (!rank) return po_fail("The projectile indicator has no physical registry rank.");
  // Team 0 passes this test; queue_offworld_arrow then queues the distance text without an arrow.
  if (task->owning_team > engine.team_count())
    return po_fail("The projectile indicator has an invalid owning team.");
  return queue_offworld_arrow(queue, task->position, task->velocity, task->owning_team, *rank, bounds,
                              reference);
}

// Queues the arrow for teams 1 to 6 and the distance text for every team. The one failure returns
// before the first push, so a failed call leaves the queue as it was.
std::expected<void, base::TextError> queue_offworld_arrow(WorldQueue& queue, WorldPoint position,
                                                          WorldPoint velocity, std::uint32_t owning_team,
                                                          std::uint32_t rank, PacketViewBounds bounds,
                                                          const WorldPacketSource& reference) {
  const WorldPoint arrow = detail::offworld_arrow_point(position, bounds);
  std::optional<WorldPacket> arrow_packet;
  if (owning_team >= 1 && owning_team <= 6) {
    // The vertical velocity is widened before its sign is flipped, so negating the lowest value
    // cannot overflow.
    const auto angle = sim::direction_angle(velocity.x, fixed_word(-std::int64_t{velocity.y}));
    if (!angle) return po_fail("Original stationary owned-projectile off-world arrow is undefined.");
    // The sprite number is the base plus the team, and the key is four times the rank plus a base:
    // rank 3 gives 12 plus the base.
    arrow_packet = WorldPacket{
        reference,
        EffectSpritePacket{kOffWorldArrowSpriteBase + owning_team, fixed_word(0x8000LL - *angle), arrow},
        fixed_word(4LL * rank + kProjectileArrowKeyBase)};
  }
  if (arrow_packet) queue.push_back(std::move(*arrow_packet));
  queue.push_back(
      WorldPacket{reference,
                  FontTextPacket{kWhiteTextColour, detail::offworld_distance_point(arrow, velocity),
                                 detail::offworld_distance_text(position, arrow)},
                  fixed_word(4LL * rank + kDistanceTextKeyBase)});
  return {};
}

// A hidden projectile is not turned away here but by fuse_text, which also drops times outside the
// warning limit. The rank is needed only when there is a text, so a missing one is no error
// otherwise.
std::expected<void, base::TextError> queue_fuse_text(WorldQueue& queue, const PacketEngineView& engine,
                                                     const WorldPacketSource& reference) {
  if (reference.kind != WorldPacketSource::kCommonEntity) return {};
  const ProjectileOverlay* task = po_live_task(engine, reference);
  if (task == nullptr) return po_fail("The fuse text has a stale task identity.");
  if (!task->plain_flight) return {};
  auto text =
      fuse_text(task->remaining_fuse_ms, fuse_warning_limit(engine.weapon_kinds(), *task), task->hidden);
  if (!text) return {};
  const auto rank = engine.entity_rank(reference);
  if (!rank) return po_fail("The fuse text has no physical registry rank.");
  const WorldPoint at{fixed_word(std::int64_t{task->position.x} - 8LL * kWorldPixel),
                      fixed_word(std::int64_t{task->position.y} - 8LL * kWorldPixel)};
  queue.push_back(WorldPacket{reference, AnchoredFontTextPacket{text->colour, at, std::move(text->text)},
                              fixed_word(2LL * *rank + kFuseTextKeyBase)});
  return {};
}

std::optional<FuseText> fuse_text(std::int32_t remaining_ms, std::int32_t limit_ms, bool hidden) {
  // The limit itself is excluded: with a limit of 5000, 5000 ms shows nothing and 4999 ms shows 5.
  // A limit of 0 rules out every positive time.
  if (hidden || remaining_ms == 0 || limit_ms <= remaining_ms) return std::nullopt;
  // Seconds round up, so 1 and 1000 ms both give 1 and 1001 ms gives 2. The sum is taken in 64
  // bits because adding 999 could overflow 32.
  const std::int64_t seconds = (std::int64_t{remaining_ms} + 999) / 1000;
  return FuseText{remaining_ms < kUrgentFuseMs ? kUrgentFuseColour : kWhiteTextColour,
                  fmt::format("{}", seconds)};
}

// The projectile's own limit wins over everything else, even a pending sub-effect or the override
// flag. A result of 0 means that fuse_text shows no countdown.
std::int32_t fuse_warning_limit(std::span<const std::uint8_t> weapon_kinds,
                                const ProjectileOverlay& projectile) noexcept {
  if (projectile.own_warning_limit_ms) return *projectile.own_warning_limit_ms;
  if (projectile.pending_sub_effect || projectile.override_flag) return 0;
  if (projectile.weapon_index >= weapon_kinds.size()) return 0;
  switch (weapon_kinds[projectile.weapon_index]) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 17:
    case 38:
      return kLongFuseWarningMs;
    case 33:
    case 34:
      return kShortFuseWarningMs;
    default:
      return 0;
  }
}

}  // namespace zk::presentation
