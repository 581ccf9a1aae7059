// The moment a melee weapon acts, and the contact transaction its blows share.
//
// strike_melee runs when the wind-up of a ground strike runs out, or at once for a Kamikaze fired in
// the air: it checks the firing direction, marks the turn as attacked, sets the retreat bound and
// the pending ammunition, queues the weapon's sound, starts the kind's action (the Fire Punch rise,
// the Zorudi Vado's fireball, the Kamikaze's launch, the Prod's and the Baseball Bat's blow) and
// moves the actor's melee record to its next phase.
//
// run_melee_contact walks every touchable entity (tumbets, projectile records, graves), keeps those
// of an admitted category inside the query's rectangle and hands each to its hit routine (the
// MeleeHitReceiver), with a hit sound and a spark per hit.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/sim/trig.h"

namespace zk::weapons {
struct ConfiguredWeapon;
struct MeleeGroup;
}  // namespace zk::weapons

namespace zk::engine {

struct MeleeState;
struct MeleeWorld;

// ---------------------------------------------------------------------------------------------
// Kinds, texts and constants.

// The kind codes of a melee profile.
inline constexpr std::int32_t kMeleeFirePunch = 0;
inline constexpr std::int32_t kMeleeZorudiVado = 1;
inline constexpr std::int32_t kMeleeKamikaze = 2;
inline constexpr std::int32_t kMeleeProd = 3;
inline constexpr std::int32_t kMeleeBaseballBat = 4;

// The phases of a melee record.
inline constexpr std::uint8_t kMeleeReady = 0;
inline constexpr std::uint8_t kMeleeWindingUp = 1;
inline constexpr std::uint8_t kMeleeInMotion = 2;
inline constexpr std::uint8_t kMeleeRecovering = 3;
inline constexpr std::uint8_t kMeleeDeciding = 4;
inline constexpr std::uint8_t kMeleeFinished = 5;

// The Baseball Bat's recovery countdown after its blow (ticks).
inline constexpr std::int32_t kBaseballBatRecovery = 25;

inline constexpr std::string_view kMeleeFiringDirectionPrefix = "The melee firing direction is unavailable: ";
inline constexpr std::string_view kMeleeContactGeometryPrefix = "Melee contact geometry is unavailable: ";
inline constexpr std::string_view kMeleeContactFailedPrefix = "Melee contact transaction failed: ";
inline constexpr std::string_view kMeleeTaskRegistryFull =
    "The shared task registry is full at the original 0x900000-byte task arena bound.";
inline constexpr std::string_view kMeleeChildSequenceExhausted = "The child sequence is exhausted.";
inline constexpr std::string_view kMeleeConstructedIdentity =
    "The constructed task identity is outside its normal registry.";

// ---------------------------------------------------------------------------------------------
// Contact queries.

// One strike's contact test; positions and vectors in 16.16.
struct MeleeContactQuery {
  std::int32_t centre_x = 0;
  std::int32_t centre_y = 0;
  std::int32_t reach_x = 0;  // half-extents of the test rectangle
  std::int32_t reach_y = 0;
  std::int32_t damage = 0;
  std::int32_t push_x = 0;
  std::int32_t push_y = 0;
  std::int32_t hit_kind = 0;
  std::int32_t sound = 0;         // 0: none
  std::int32_t spark_sprite = 0;  // 0: none
  std::uint32_t categories = 0;   // one bit per contact category; bit 18 is never admitted
  bool strict = false;            // skip moving entities and the striker; no distance falloff
  friend bool operator==(const MeleeContactQuery&, const MeleeContactQuery&) = default;
};

// The queries of the four kinds that strike through the contact transaction; `words` are the
// profile words P1..P7, (x, y) the actor's position and `facing` +1 or -1 (none otherwise).
[[nodiscard]] std::optional<MeleeContactQuery> fire_punch_contact_query(const weapons::MeleeGroup& melee,
                                                                        std::int32_t x, std::int32_t y,
                                                                        std::int32_t facing);
[[nodiscard]] std::optional<MeleeContactQuery> kamikaze_contact_query(const weapons::MeleeGroup& melee,
                                                                      std::int32_t x, std::int32_t y,
                                                                      std::int32_t facing);
[[nodiscard]] std::optional<MeleeContactQuery> prod_contact_query(const weapons::MeleeGroup& melee,
                                                                  std::int32_t x, std::int32_t y,
                                                                  std::int32_t facing);
// (dx, dy) is the melee direction from facing and aim.
[[nodiscard]] std::optional<MeleeContactQuery> baseball_bat_contact_query(const weapons::MeleeGroup& melee,
                                                                          std::int32_t x, std::int32_t y,
                                                                          std::int32_t facing,
                                                                          sim::FixedPair direction);

// ---------------------------------------------------------------------------------------------
// Entities and hits.

// One touchable entity: its id (0..47 tumbets, 48..559 and 609.. projectile records, 560..607
// graves), position, contact category and whether it moves.
struct PhysicalContact {
  std::uint64_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t category = 0;
  bool moving = false;
  friend bool operator==(const PhysicalContact&, const PhysicalContact&) = default;
};

// The next touchable entity at or after `cursor`, the cursor moved past it; none at the end.
[[nodiscard]] std::optional<PhysicalContact> next_physical_contact(const MeleeWorld& world,
                                                                   std::uint64_t& cursor);

// The hit a contact hands on.
struct MeleeHit {
  std::int32_t centre_x = 0;  // 16.16
  std::int32_t centre_y = 0;
  std::int32_t push_x = 0;
  std::int32_t push_y = 0;
  std::int32_t hit_kind = 0;
  std::int32_t damage = 0;
  friend bool operator==(const MeleeHit&, const MeleeHit&) = default;
};

// The hit routines of the entities: a tumbet's contact (between two request flushes, against the
// terrain with its changes) and a projectile record's contact receiver. Any other id, the graves
// included, and a vacant record fail with kContactedEntityUnavailable (blast_sparks.h).
class MeleeHitReceiver {
 public:
  virtual ~MeleeHitReceiver() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_melee_hit(MeleeWorld& world,
                                                                             std::uint64_t entity,
                                                                             const MeleeHit& hit) = 0;
};

// The fireball of a Zorudi Vado strike, built into the projectile table and registered as a fire
// task source: the actor's position, the direction (facing, 0), the target point, the launch
// percentage (30 or 60), the fuse (ms) and the weapon's index and profile words.
struct FireballLaunch {
  std::uint64_t slot = 0;
  std::uint64_t weapon = 0;  // descriptor index
  sim::FixedPair position{};
  sim::FixedPair direction{};
  sim::FixedPair target{};
  std::int32_t bounce = 30;
  std::int32_t fuse_ms = 0;
};
class ZorudiVadoLauncher {
 public:
  virtual ~ZorudiVadoLauncher() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> launch_fireball(MeleeWorld& world,
                                                                             const FireballLaunch& launch) = 0;
};

// ---------------------------------------------------------------------------------------------
// The strike and the contact transaction.

// The strike of slot `slot` with its selected weapon (`weapon` is the descriptor index). Writes the
// actor's melee record (`state` is that record) directly; a failure leaves it as the strike left it.
[[nodiscard]] std::expected<void, base::TextError> strike_melee(MeleeWorld& world, std::uint64_t slot,
                                                                std::uint64_t weapon, MeleeState& state);

// The number of entities hit, or the first hit's failure text.
[[nodiscard]] std::expected<std::uint32_t, base::TextError> run_melee_contact(MeleeWorld& world,
                                                                              std::uint64_t source,
                                                                              const MeleeContactQuery& query);

// The start of a ground strike by the player controls: with the record in phase 0 and fewer strikes
// made than the weapon allows, one more strike, countdown 1, phase 1, and the actor in mode 105 (the
// mode phase 1 requires). False when no strike starts.
[[nodiscard]] std::expected<bool, base::TextError> start_ground_melee(MeleeWorld& world, std::uint64_t slot);

// A Kamikaze fired in the air (modes 117, 118, 119, 123, with a use in progress): one more strike,
// the Kamikaze request (kind 1, 20, 28, 3, 1) and strike_melee at once. False when it does not start.
[[nodiscard]] std::expected<bool, base::TextError> start_airborne_kamikaze(MeleeWorld& world,
                                                                           std::uint64_t slot);

}  // namespace zk::engine
