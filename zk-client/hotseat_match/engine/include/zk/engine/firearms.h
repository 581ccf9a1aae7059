// Hand-held firearms in the engine: the per-tick step of a volley, the impact of one ray and the
// contact of a hit on an actor.
//
// The control step starts a volley (phase 1, mode 105, the next-shot pose); from then on
// firearm_world_step runs every tick for the actor. It paces the shots through the actor's
// FirearmState (0 ready, 1 firing, 2 recoil, 3 between shots, 4 finished), switches the firing
// poses and hands each shot to the simulation core's firearm (zk/sim/firearm_shots.h), which traces
// the rays and calls back apply_firearm_impact for every ray that hits. An impact raises its fire
// and damages every hittable actor and mine, crate or oil drum within its reach, falling off with
// the Manhattan distance; the damage to an actor goes through apply_actor_contact, which melee hits
// and flame contacts use as well.
//
// Failures are display texts. A failure during a volley leaves the FirearmState as the step had
// changed it before the failure; the slot itself is changed on a copy or under a mark and kept only
// on success.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/prepared_movement.h"

namespace zk::sim {
struct EngineRandomSet;
struct EffectSpriteList;
struct FirearmShotRecord;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::terrain {
struct BitPlane;
}  // namespace zk::terrain
namespace zk::weapons {
struct FirearmGroup;
}  // namespace zk::weapons

namespace zk::engine {

struct ActorTable;
struct EngineInventory;
struct ExitContext;
struct FireContext;
struct ModeContext;
struct RequestJournal;
struct SparkList;
struct TurnControlWords;

// ---------------------------------------------------------------------------------------------
// Texts and constants.

inline constexpr std::string_view kFirearmShotOutsideDomain =
    "The firearm shot is outside its checked domain.";
inline constexpr std::string_view kContactedMineUnregistered =
    "The contacted mine is no longer in the physical registry.";
inline constexpr std::string_view kRepeatedContactDivisor =
    "The repeated-contact divisor is outside the supported domain.";

// The phases of a FirearmState.
inline constexpr std::uint8_t kFirearmReady = 0;
inline constexpr std::uint8_t kFirearmFiring = 1;
inline constexpr std::uint8_t kFirearmRecoil = 2;
inline constexpr std::uint8_t kFirearmBetweenShots = 3;
inline constexpr std::uint8_t kFirearmFinished = 4;

// The contact kind of a firearm impact.
inline constexpr std::int32_t kFirearmContactKind = 3;
// The request value the Shotgun appends when it starts to raise its barrel.
inline constexpr std::uint32_t kShotgunRaiseValue = 49;

// The sprites of a firearm's poses, and the recoil countdown after a shot.
struct FirearmSprites {
  std::uint32_t next_shot = 0;    // mode 105
  std::uint32_t ready_again = 0;  // mode 103
  std::uint32_t after_shot = 0;   // mode 106
  std::int32_t recoil_ticks = 0;  // `remaining` after a shot
  std::uint32_t recoil_end = 0;   // mode 107
  friend bool operator==(const FirearmSprites&, const FirearmSprites&) = default;
};

// The sprites of firearm `id` 9..12 (Shotgun, Handgun, Uzi, Minigun); none for any other id.
[[nodiscard]] std::optional<FirearmSprites> firearm_sprites(std::int32_t id) noexcept;

// The first countdown of a shot: 20 ticks for the Shotgun, 1 for the others.
[[nodiscard]] std::int32_t firearm_first_countdown(std::int32_t id) noexcept;

// ---------------------------------------------------------------------------------------------
// The contact on an actor.

// A contact: the source (16.16), the push (16.16), the contact kind and the damage.
struct ActorContact {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t push_x = 0;
  std::int32_t push_y = 0;
  std::int32_t kind = 0;
  std::int32_t damage = 0;
  friend bool operator==(const ActorContact&, const ActorContact&) = default;
};

// What apply_actor_contact works on. `exit` finishes a torch exit before the actor is put into
// its hurt mode (its slots must be the actor table's), `view` is the collision view the hurt mode's
// movement is run against; the sparks of a hit go to `sparks` with the actor table's random words,
// its gravity and the option byte (bit 4: the variant spark kind). `tick_byte` and `tick_counter`
// are the actor table's tick byte and 32-bit tick counter.
struct ActorContactContext {
  ActorTable* actors = nullptr;
  RequestJournal* journal = nullptr;
  EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  TurnControlWords* turn_words = nullptr;
  ActorBlastWordTable* contact = nullptr;  // the per-actor contact words
  ExitContext* exit = nullptr;
  sim::MoverCollisionView view{};
  SparkList* sparks = nullptr;
  sim::EngineRandomSet* random = nullptr;
  std::int32_t gravity = 0;
  std::uint8_t spark_option = 0;
  std::uint8_t tick_byte = 0;
  std::uint32_t tick_counter = 0;
};

// Clears every actor's contact mark. The mark keeps an actor to one contact per tick (however many
// rays, flames or strikes reach it in that tick), so every tick starts with it clear; the rest of the
// contact record lasts from tick to tick.
void clear_contact_marks(ActorBlastWordTable& words) noexcept;

// Applies the contact to actor `slot`: whether the actor was hit. An actor whose contact mark is
// already set (it was contacted earlier in this tick) is not hit; one in mode 109, 129, 130 or 131 is marked
// but not hit. A vacant slot fails with the slot error's text; a repeated contact whose count reaches 0 (or
// would overflow the division) with kRepeatedContactDivisor.
[[nodiscard]] std::expected<bool, base::TextError> apply_actor_contact(ActorContactContext& context,
                                                                       std::uint64_t slot,
                                                                       const ActorContact& contact);

// ---------------------------------------------------------------------------------------------
// The impact of a ray.

// The damage of an impact at Manhattan offset (dx, dy) (16.16, both below `reach`): full power
// within 7 pixels, then reduced by (distance - 4) out of twice the reach in pixels. A `reach` that
// makes twice its pixels 0 is a broken invariant.
[[nodiscard]] std::int32_t firearm_impact_damage(std::int32_t reach, std::int32_t power, std::int32_t dx,
                                                 std::int32_t dy) noexcept;

// The mine contact receiver of the world objects: applies a contact to the installed mine of a
// projectile table entry.
class MineContactReceiver {
 public:
  virtual ~MineContactReceiver() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> mine_contact_receiver(
      ProjectileRecord& record, std::size_t index, const ActorContact& contact) = 0;
};

// What the firearm needs of the layers around it: the re-run of the shooter's prepared movement
// against the staged terrain before a shot is traced.
class FirearmMovement {
 public:
  virtual ~FirearmMovement() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> rerun_prepared_movement(std::uint64_t slot) = 0;
};

// What the firearm step and the impacts work on. `modes` lends the match sprites and the idle
// poses, `fire` is the context of the impact's fire (construct_fire_children), `terrain` the current
// terrain copy the rays are traced through, `sprites` the falling sprites of the tick (the casing).
// `movement`, when set, re-runs the shooter's prepared movement before a shot is traced.
struct FirearmContext {
  ActorContactContext contact{};
  ModeContext* modes = nullptr;
  FireContext* fire = nullptr;
  ProjectileTable* projectiles = nullptr;
  MineContactReceiver* mines = nullptr;
  FirearmMovement* movement = nullptr;
  const terrain::BitPlane* terrain = nullptr;
  sim::EffectSpriteList* sprites = nullptr;
};

// Applies one ray's impact: raises its fire, then hits every candidate actor (categories 9, 10, 13,
// 14, 23) and every mine, crate and oil drum of the projectile table within reach on both axes.
[[nodiscard]] std::expected<void, base::TextError> apply_firearm_impact(FirearmContext& context,
                                                                        const sim::FirearmShotRecord& impact);

// ---------------------------------------------------------------------------------------------
// The volley.

// Switches the actor into `mode` with the match sprite `sprite` at `phase` (the aim for the aimed
// poses). A vacant slot, a missing sprite or a provider failure gives the failure's display text.
[[nodiscard]] std::expected<void, base::TextError> set_firearm_pose(FirearmContext& context,
                                                                    std::uint64_t slot,
                                                                    sim::MovementMode mode,
                                                                    std::uint32_t sprite, std::int32_t phase);

// One tick of the actor's volley with the firearm `profile` and the actor's `aim`; whether the
// actor acted (it finished its volley and its ammunition was charged). An actor outside modes
// 103..107, dead or without health abandons the firearm.
[[nodiscard]] std::expected<bool, base::TextError> firearm_world_step(FirearmContext& context,
                                                                      std::uint64_t slot,
                                                                      const weapons::FirearmGroup& profile,
                                                                      std::int32_t aim);

}  // namespace zk::engine
