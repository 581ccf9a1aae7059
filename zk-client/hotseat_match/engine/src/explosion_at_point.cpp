/*
 * Takes an explosion at a point through its effects, sends the root of an actor's placed explosive
 * to an emitter, and works out how a placed object is drawn. The explosion step does no effect
 * itself: it hands the shared context to the services in a fixed order and stops at the first
 * failure. The drawing part is a pure calculation that splits on whether the object has a holder.
 * Combinations of profile, state and kind outside the drawn set come back as errors, not as a
 * default picture.
 */
#include "zk/engine/explosion_at_point.h"

#include <algorithm>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {

using base::TextError;

namespace explosion_detail {

// The flag words of a held object while its holder is active or not, and of a free object; the
// base flags word is added twice.
constexpr std::uint32_t kHeldActiveFlags = 0x80001;
constexpr std::uint32_t kHeldIdleFlags = 0xF0001;
constexpr std::uint32_t kFreeFlags = 0x50001;

// The profile and state bytes and the kind word of the combinations that are drawn.
constexpr std::uint8_t kProfileFuse = 0;
constexpr std::uint8_t kProfileHeld = 1;
constexpr std::uint8_t kProfileArmed = 2;
constexpr std::uint8_t kStateHeld = 2;
constexpr std::uint32_t kKindPlacedExplosive = 3;

// The blink of a held object: its holder's clock in quarter seconds, dark on odd quarters.
constexpr std::int32_t kBlinksPerSecond = 4;
constexpr std::int32_t kMillisecondsPerSecond = 1000;

// One in 16.16, a single step above the largest frame, so a fuse that has not started needs the
// clamp in fuse_frame.
constexpr std::int64_t kFullFrame = 65536;
constexpr std::int64_t kLastFrame = 65535;

// The words are added, not or-ed, so overlapping bits carry: a base of 0x10 with the held active
// flags gives 0x80021.
std::uint32_t flags_with(std::uint32_t base_flags, std::uint32_t flags) noexcept {
  return base_flags * 2u + flags;
}

std::expected<PlacedDrawRecord, TextError> held_draw(const PlacedDrawContext& draw,
                                                     const PlacedHolderRecord& holder,
                                                     std::uint32_t base_flags, std::uint8_t comfort_switch) {
  PlacedDrawRecord record;
  record.position = draw.position;
  record.sprite = kPlacedHeldSprite;
  if (holder.activity != 0) {
    // The product is formed unsigned so that a large clock wraps without signed overflow. A clock
    // of 300 gives 1200 / 1000 = 1, an odd quarter and dark; 500 gives 2 and the plain sprite.
    const std::int32_t quarters = static_cast<std::int32_t>(static_cast<std::uint32_t>(holder.clock) *
                                                            static_cast<std::uint32_t>(kBlinksPerSecond)) /
                                  kMillisecondsPerSecond;
    if (quarters % 2 != 0) record.sprite = kPlacedHeldBlinkSprite + comfort_switch;
  }
  if (draw.first_activity != 0 || draw.second_activity != 0) {
    // The blink chosen above is carried over by comparing sprites; the comfort switch offset is
    // not added to the active blink sprite.
    record.sprite =
        record.sprite == kPlacedHeldSprite ? kPlacedHeldActiveSprite : kPlacedHeldActiveBlinkSprite;
    // The second activity pins the frame to 0 even when the first is set too; the first alone
    // keeps the caller's frame.
    record.frame = draw.second_activity != 0 ? 0 : draw.frame;
  } else {
    record.frame = draw.frame;
  }
  record.flags = flags_with(base_flags, holder.activity != 0 ? kHeldActiveFlags : kHeldIdleFlags);
  return record;
}

// The frame of a burning fuse: 65,536 - elapsed / fuse in 16.16, clamped to the frame range.
std::expected<std::uint32_t, TextError> fuse_frame(std::int32_t fuse, std::int32_t elapsed) {
  const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsed) << 16);
  // These are the two divisions a 32-bit integer cannot do: by zero, and the smallest value by -1,
  // whose quotient does not fit.
  if (fuse == 0 || (fuse == -1 && v == std::numeric_limits<std::int32_t>::min())) {
    return std::unexpected(TextError(kPlacedFuseDivisionUnavailable));
  }
  // With a fuse of 5000 and 1250 elapsed the quotient is 16384 and the frame 49152. The
  // subtraction is 64-bit because a large negative quotient would overflow 32 bits.
  const std::int64_t frame = kFullFrame - std::int64_t{v / fuse};
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(frame, 0, kLastFrame));
}

}  // namespace explosion_detail

std::expected<void, TextError> explode_at_point(ExplosionContext& context, const ExplosionNotice& notice,
                                                bool exclude, std::uint64_t exclude_serial) {
  ZK_CHECK(context.world_objects != nullptr && context.terrain != nullptr && context.journal != nullptr &&
               context.services != nullptr,
           "explosion context holds its records");
  ExplosionServices& services = *context.services;
  // Runs before the plane is chosen: the service gets the context itself, so changed terrain it
  // leaves there is what the blast then reads.
  ZK_TRY(services.construct_fire_children(context, notice, kExplosionChildProfile));
  // The source's own plane is only taken after its layout invariant was checked.
  const std::span<const std::uint8_t> plane =
      terrain_source::staged_or_private_layout(context.changed_terrain, *context.terrain);
  ZK_TRY(services.apply_blast(context, notice, plane));
  return services.blast_world_objects(*context.world_objects, notice, exclude, exclude_serial,
                                      context.journal->blast_marks);
}

std::expected<void, TextError> emit_placed_explosive_root(ExplosionRootEmitter& emitter, ActorTable& actors,
                                                          std::uint64_t slot,
                                                          const PlacedRootParameters& parameters) {
  ZK_CHECK(actors.slots != nullptr, "actor table holds its slots");
  // Must come before the slot is indexed below; an empty slot is an ordinary error, while a
  // missing table is a crash.
  if (!slot_holds_actor(*actors.slots, slot)) return std::unexpected(session_text(actor_slot_error()));
  const sim::MovementRecord& movement = (*actors.slots)[slot].movement;
  return emitter.emit_actor_explosion_root(actors, slot, movement.team, movement.member, parameters,
                                           kPlacedPetrolRootRefusal);
}

// A holder decides the branch first, and then only the held profile in the held state is drawn.
// Without one the object must be a placed explosive outside the held state, and its profile picks
// the armed or the fuse sprites.
std::expected<PlacedDrawRecord, TextError> placed_draw_profile(
    const PlacedObjectRecord& object, const PlacedDrawContext& draw,
    const std::optional<PlacedHolderRecord>& holder, std::int32_t fallback_fuse, std::uint32_t base_flags,
    std::uint8_t comfort_switch) {
  using namespace explosion_detail;
  if (holder) {
    if (object.profile != kProfileHeld || object.state != kStateHeld) {
      return std::unexpected(TextError(kPlacedDrawPairingUnsupported));
    }
    return held_draw(draw, *holder, base_flags, comfort_switch);
  }
  if (object.state == kStateHeld || object.kind != kKindPlacedExplosive) {
    return std::unexpected(TextError(kPlacedDrawPairingUnsupported));
  }
  const bool active = draw.first_activity != 0 || draw.second_activity != 0;
  PlacedDrawRecord record;
  record.flags = flags_with(base_flags, kFreeFlags);
  record.position = draw.position;
  if (object.profile == kProfileArmed) {
    record.sprite = active ? kPlacedArmedActiveSprite : kPlacedArmedSprite;
    record.frame = active ? 0 : draw.frame;
    return record;
  }
  if (object.profile == kProfileFuse) {
    // A fuse of 0 means the object has none of its own; if the fallback is 0 as well, fuse_frame
    // refuses the draw.
    const std::int32_t fuse = object.fuse != 0 ? object.fuse : fallback_fuse;
    // Worked out before the activity is looked at, so an unusable fuse is an error even for an
    // active object, whose frame would be 0.
    const std::uint32_t frame = ZK_TRY(fuse_frame(fuse, draw.elapsed));
    record.sprite = active ? kPlacedFuseActiveSprite : kPlacedFuseSprite;
    record.frame = active ? 0 : frame;
    return record;
  }
  // Reached by a free object with the held profile or with a profile above 2.
  return std::unexpected(TextError(kPlacedDrawPairingUnsupported));
}

}  // namespace zk::engine
