// The Zorudi Vado's fireball in flight.
//
// After the Zorudi Vado melee move its fireball travels straight along its row, six times its
// speed per tick, and knocks away the first tumbet, grave or body it meets (bodies of contact
// category 9, 10, 13, 14 or 23 within just under 4 px across and 20 px up or down). It bursts into
// a particle when it hits something, meets solid terrain or runs out of time; it is dropped without
// a burst when it leaves the horizontal range of the landscape. The deferred pass calls the step
// once per tick for a record whose `dragon_ball.present` is non-zero.
//
// The step works through the melee host's services (the contact walk, the melee hit, the effect
// sound and particle, the source check) over the MeleeWorld the deferred pass lends it: the
// journal, the actor block, the terrain source with its change log and the hit receiver.
//
// The ball is thrown by the strike of the Zorudi Vado: launch_dragon_ball builds its record into the
// projectile table, where the deferred pass of the same tick finds it.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/kind_step.h"
#include "zk/sim/trig.h"

namespace zk::weapons {
struct MeleeGroup;
}  // namespace zk::weapons

namespace zk::engine {

struct DragonBallPacket;
struct FireballLaunch;
struct MeleeWorld;

inline constexpr std::string_view kDragonBallIdentityText =
    "A Zorudi Vado visit requires its ordered child identity.";

// The horizontal range the ball stays in (16.16, inclusive): the narrow one when the
// configuration's range flag is set or the terrain source's flag word is non-zero.
inline constexpr std::int32_t kDragonBallNarrowLow = -30 * 65'536;
inline constexpr std::int32_t kDragonBallNarrowHigh = 1'950 * 65'536;
inline constexpr std::int32_t kDragonBallWideLow = -2'078 * 65'536;
inline constexpr std::int32_t kDragonBallWideHigh = 3'998 * 65'536;

// The burst particle's sprite.
inline constexpr std::uint32_t kDragonBallBurstSprite = 504;

// What the step reads besides the packet: whether the narrow range applies.
struct DragonBallRange {
  bool narrow = false;
  friend bool operator==(const DragonBallRange&, const DragonBallRange&) = default;
};

// One tick of the ball: moves it, runs down its time, tests the bodies and then the terrain at the
// new point, and answers whether the record stays (keep) or is retired. `entity` is the record's
// entity number (48 or more, else "A Zorudi Vado visit requires its ordered child identity.") and
// `owner_slot` the slot of the tumbet that threw it. The world's journal is flushed before a
// success; a failed flush gives the display text of its error. On failure the packet is left as it
// was.
[[nodiscard]] KindStepResult step_dragon_ball(MeleeWorld& world, DragonBallRange range, std::uint64_t entity,
                                              std::uint64_t owner_slot, DragonBallPacket& packet);

// The packet of a new ball at `position`: it travels along its row at speed 1.0 (6 px per tick) in
// the direction of `direction`'s sign, and carries the weapon's seven profile words (launch sound,
// hit sound, sprite, damage, knock power, knock angle, lifetime in ms) as its words 2 to 8, the
// lifetime also as its remaining time.
[[nodiscard]] DragonBallPacket new_dragon_ball_packet(const weapons::MeleeGroup& melee,
                                                      sim::FixedPair position,
                                                      sim::FixedPair direction) noexcept;

// Throws the ball of a Zorudi Vado strike: claims a record of the world's projectile table (the first
// vacant one, else a new one; kMeleeTaskRegistryFull when the table is full), takes `sequence` as its
// task identity (kMeleeChildSequenceExhausted at its maximum), builds its body from the launch and
// the weapon's launch words, checks the record index (kMeleeConstructedIdentity), registers it as a
// fire task source (journalled, not ranked; normal when the turn's tumbet is a team 1..6 member
// 1..8, whose slot is then the task) and stores the record with its packet, owned by the striker.
// The sequence advances by one. On failure the table holds no new record and the sequence is left.
[[nodiscard]] std::expected<void, base::TextError> launch_dragon_ball(MeleeWorld& world,
                                                                      std::uint64_t& sequence,
                                                                      const FireballLaunch& launch);

// The kind step over the context's working record: step_dragon_ball with the record's entity
// number and its packet, which is written back (with `dragon_ball.present` 1) only on success. The
// owner's slot is (team - 1) x 8 + member - 1; the deferred pass has already checked the owner.
[[nodiscard]] KindStepResult zorudi_vado_kind_step(KindStepContext& context, MeleeWorld& world,
                                                   DragonBallRange range);

}  // namespace zk::engine
