// What an explosion does to the creatures and the bodies around it. apply_blast takes one blast to
// every tumbet and every grave: it measures each one's distance from the centre, takes health off,
// pushes it away, breaks its rope, changes its movement mode and records the blast in the journal.
// projectile_blast is the same blast on the bodies in flight: it feeds the flames, and pushes,
// damages and wakes the other bodies. Every explosion of the engine runs apply_blast, then
// projectile_blast. Carving the crater and the fire and spark children are done elsewhere.
//
// Both fail with a display text and stop at the first failure; what was done to the slots, graves
// and bodies before it stays (the caller works on copies and drops them on failure).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {
struct EngineRandomSet;
struct TurnRecord;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::engine {

struct ActorControls;
struct ActorTable;
struct BlastMarker;
struct EngineInventory;
struct ExitContext;
struct RequestJournal;
struct SparkList;
struct TurnControlWords;

// One explosion to apply: the centre (16.16), the power (0..255 admitted; the word is read as
// unsigned, so a negative power is out of range), the knock percentage and the percentage flag (1:
// the blast records hit bands). It is the notice explode_at_point hands on.
using BlastNotice = ExplosionNotice;

// Bodies within this Manhattan distance of the centre take the full power.
inline constexpr std::int64_t kBlastFullPowerDistance = sim::Fixed::from_int(10).raw();
// A new speed (|vx| + |vy|) of 7 pixels per tick or more sends a knocked tumbet flying (mode 126);
// below it, it tumbles where it is (mode 125).
inline constexpr std::int32_t kBlastFlightSpeed = sim::Fixed::from_int(7).raw();
// A horizontal speed beyond this (either way) turns a knocked tumbet to face its flight.
inline constexpr std::int32_t kBlastFacingSpeed = sim::Fixed::from_percent(40).raw();
// The pose of a tumbet whose rope a blast broke, and of one it sends flying.
inline constexpr std::uint32_t kBlastTetherSprite = sim::kSpriteFastFall;
inline constexpr std::uint32_t kBlastFlightSprite = sim::kSpriteFlying;

// Hit bands: the share of the power one body took (before halving).
inline constexpr std::uint8_t kHitBandFull = 0x1;    // 100 %
inline constexpr std::uint8_t kHitBandHeavy = 0x2;   // 80..99 %
inline constexpr std::uint8_t kHitBandMedium = 0x4;  // 65..79 %
inline constexpr std::uint8_t kHitBandLight = 0x8;   // 50..64 %

inline constexpr std::string_view kBlastReceiverUnavailable = "Blast receiver terrain is unavailable: {}";
inline constexpr std::string_view kBlastArithmeticUnavailable = "Blast arithmetic is unavailable: {}";
inline constexpr std::string_view kBlastTetherUnavailable = "Blast tether reach is unavailable: {}";
inline constexpr std::string_view kGraveBlastUnavailable = "Grave blast arithmetic is unavailable: {}";
inline constexpr std::string_view kFlameBlastUnavailable = "Flame blast arithmetic is unavailable: {}";
inline constexpr std::string_view kProjectileBlastUnavailable = "Projectile blast is unavailable: {}";
inline constexpr std::string_view kPercentageBlastWithoutPower =
    "A percentage blast notice has no admitted power divisor.";

// A blast power outside 0..255.
struct BlastArithmeticError {
  std::uint32_t power = 0;
  // "InvalidPower(256)".
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const BlastArithmeticError&, const BlastArithmeticError&) = default;
};

// The reach of a blast: (2 * power + 4) pixels in 16.16.
[[nodiscard]] constexpr std::int64_t blast_reach(std::uint32_t power) noexcept {
  return std::int64_t{power} * sim::Fixed::from_int(2).raw() + sim::Fixed::from_int(4).raw();
}

// The damage and the knock-back velocity (16.16 per tick) one body takes.
struct BlastHit {
  std::int32_t damage = 0;  // 0..power
  std::int32_t knock_x = 0;
  std::int32_t knock_y = 0;
  friend bool operator==(const BlastHit&, const BlastHit&) = default;
};

// The blast on a body at offset (dx, dy) from the centre (body minus centre, 16.16): the full power
// within 10 pixels (Manhattan), falling linearly to 0 at 10 pixels plus the reach; a knock of
// direction * damage / 5 * knock percent / 100 away from the centre (none at the centre).
[[nodiscard]] std::expected<BlastHit, BlastArithmeticError> blast_hit(std::int32_t dx, std::int32_t dy,
                                                                      std::uint32_t power,
                                                                      std::int32_t knock_percent) noexcept;

// The hit band of a damage out of a power (0 below 50 %); the power must not be 0.
[[nodiscard]] std::uint8_t hit_band(std::int32_t damage, std::uint32_t power) noexcept;

// The words of an actor's contact record that a blast reads and writes: the guard that keeps its
// pending shot from being charged, the knocked mark, the halving of every damage it takes (which
// also spares it the knock-back), and the total of the damage it was dealt.
struct ActorBlastWords {
  std::uint32_t ammo_guard = 0;
  std::uint32_t knocked = 0;
  std::uint32_t damage_halving = 0;
  std::uint32_t damage_total = 0;
  // The rest of the contact record that a contact on the actor reads and writes: the mark of a
  // contact already taken, the factor a kind-1 contact sets (16.16), the tick of the last hurt cue,
  // the count of repeated contacts (kinds 2 and 7) and the tick byte of the last stamped contact.
  std::uint32_t contact_mark = 0;
  std::int32_t contact_factor = 0;
  std::uint32_t hurt_cue_tick = 0;
  std::int32_t repeat_contacts = 0;
  std::uint8_t contact_stamp = 0;
  friend bool operator==(const ActorBlastWords&, const ActorBlastWords&) = default;
};
using ActorBlastWordTable = std::array<ActorBlastWords, sim::kActorSlots>;

// Ends whatever a knocked actor was about to do with its weapon records: the aim's countdown and
// phase, the firearm volley (phase 4), the melee strikes and the terrain tool (phase 5), each with
// its countdowns at 0.
void clear_pending_controls(ActorControls& controls) noexcept;

// What apply_blast works on. The exit context is also the scene context of the exit-mode finish
// and lends the match sprite table; its slots must be the actor table's.
struct BlastContext {
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  ExitContext* exit = nullptr;
  // The terrain whose layout the receiver plane must have, and the collision view (footprint,
  // bodies) the tumbling of a knocked tumbet is run against; its terrain is replaced by the
  // receiver plane.
  const terrain_source::TerrainSource* terrain = nullptr;
  sim::MoverCollisionView view{};
  // The control state: the weapon table, the selections and the ammunition, and every actor's
  // weapon records (its pending shot, its loop byte and the records a knock-back clears).
  EngineInventory* inventory = nullptr;
  ActorBlastWordTable* contact = nullptr;
  // The turn and the turn words beside it.
  sim::TurnRecord* turn = nullptr;
  TurnControlWords* turn_words = nullptr;
  GraveTable* graves = nullptr;
  BlastMarker* marker = nullptr;  // the journal's blast_marker
  // The sparks of a hit: the engine's spark list, its random words and gravity, the option byte
  // (bit 4: the variant spark kind).
  SparkList* sparks = nullptr;
  sim::EngineRandomSet* random = nullptr;
  std::int32_t gravity = 0;
  std::uint8_t spark_option = 0;
  // The actor table's tether tick byte, stored in a slot whose rope a blast breaks.
  std::uint8_t tether_tick = 0;
};

// Applies the blast to every tumbet (all modes but 109 and 129..131) and every dry grave, reading
// `receiver` (the live terrain plane or its staged copy) for the tumbling of the knocked tumbets.
[[nodiscard]] std::expected<void, base::TextError> apply_blast(BlastContext& context,
                                                               const BlastNotice& notice,
                                                               std::span<const std::uint8_t> receiver);

// The flame part of a body, which a blast feeds instead of pushing.
class FlameBlastReceiver {
 public:
  virtual ~FlameBlastReceiver() = default;
  // Feeds the flame of record `index`: a flame within power * 10 pixels (Manhattan, not at the
  // centre) grows and is pushed away from the centre. Fails with the arithmetic error's text.
  [[nodiscard]] virtual std::expected<void, base::TextError> flame_blast_response(
      ProjectileRecord& record, std::size_t index, const BlastNotice& notice) = 0;
};

// The world-object words a blast changes on a body that is no flame: the crate that is shaken
// loose and the oil drum that is set to ignite. The blast keeps the damage itself, in the record's
// `blast_damage`, and asks for these by that total.
class BodyBlastReceiver {
 public:
  virtual ~BodyBlastReceiver() = default;
  // Whether the step's main pass passes over the record (and so does the blast).
  [[nodiscard]] virtual bool skipped_by_main_pass(const ProjectileRecord& record,
                                                  std::size_t index) const = 0;
  // A crate with blast damage: its damping becomes 1.0, its phase accumulator 0, its state 103.
  virtual void loosen_crate(ProjectileRecord& record, std::size_t index) = 0;
  // An oil drum with blast damage that is not burning yet is set to ignite.
  virtual void ignite_oil_drum(ProjectileRecord& record, std::size_t index) = 0;
};

struct ProjectileBlastReceivers {
  FlameBlastReceiver* flames = nullptr;
  BodyBlastReceiver* bodies = nullptr;
};

// The blast on every body of the table but the vacant ones, the excluded identity (when `exclude`
// is set), sparks and debris and what the step's main pass skips. Every body that is not removed
// adds the damage to its `blast_damage`, whatever its kind, and a crate or an oil drum answers to
// that total. Percentage notices set `hit_bands` for every body but the oil drums.
[[nodiscard]] std::expected<void, base::TextError> projectile_blast(ProjectileTable& table,
                                                                    const BlastNotice& notice, bool exclude,
                                                                    std::uint64_t excluded_identity,
                                                                    std::uint8_t& hit_bands,
                                                                    ProjectileBlastReceivers receivers);

}  // namespace zk::engine
