// The contact rules that tell the kinds of flying body apart.
//
// Every body the projectile step moves runs the same physics tick (body_physics.h); what differs is
// the rule applied where the sweep stopped it at a contact: which contacts trigger it, whether it
// may ricochet, which impact cue it raises and when, whether it steps over a ledge, how an animal
// reacts, and the bursts of strike bombs. This file holds those rules, the kind tick of each kind
// (the physics tick with the kind's rule and its reading of the force words) and the choice of the
// kind from a record.
//
// An impact cue is a journal effect of kind 17 for the body's entity carrying the cue record
// (sound, 0, 1.0, contact speed / 5, 0). Mines, crates, Ming Vases and strike payloads raise theirs
// while the tick runs, so a refused cue fails the tick; projectiles and oil drums record them and the
// projectile step raises them once the tick has succeeded, each after a request flush.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/body_physics.h"
#include "zk/engine/session_error.h"

namespace zk::sim {
struct PhysicalBody;
struct EngineRandom;
}  // namespace zk::sim

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::engine {

struct ActorTable;
struct ExplosionContext;
struct ProjectileRecord;
struct RequestJournal;
struct StagedCollisionContext;

// ---------------------------------------------------------------------------------------------
// Numbers the rules use.

inline constexpr std::uint32_t kImpactCueEffectKind = 17;
inline constexpr std::uint32_t kMineContactCue = 73;
inline constexpr std::uint32_t kOilDrumContactCue = 73;
inline constexpr std::uint32_t kCrateContactCue = 76;
inline constexpr std::uint32_t kMingVaseContactCue = 79;
// The projectile cues: a thud for grenade-like weapons, a squelch for the bananas and the Dudiv
// Adered, the chant of the Holy Grenade.
inline constexpr std::uint32_t kThudContactCue = 79;
inline constexpr std::uint32_t kSquelchContactCue = 77;
inline constexpr std::uint32_t kChantContactCue = 72;

// Weapon numbers the rules single out.
namespace contact_weapon {
inline constexpr std::uint8_t kGrenade = 5;
inline constexpr std::uint8_t kClusterBomb = 6;
inline constexpr std::uint8_t kBananaBomb = 7;
inline constexpr std::uint8_t kHomingCluster = 8;
inline constexpr std::uint8_t kDynamite = 17;
inline constexpr std::uint8_t kDudivAdered = 33;
inline constexpr std::uint8_t kHolyGrenade = 34;
inline constexpr std::uint8_t kPetrolBomb = 37;
inline constexpr std::uint8_t kMingVase = 38;
}  // namespace contact_weapon

// The launch class of the weapons whose projectiles raise impact cues.
inline constexpr std::int32_t kCueLaunchClass = 3;
// `behaviour` bit 24: the projectile raises its trail rate at contacts.
inline constexpr std::uint32_t kTrailAtContactBehaviour = 1u << 24;
// The trigger mask of an anonymous world projectile that walks like an animal: categories 9, 10,
// 11, 12 and 18.
inline constexpr std::uint32_t kWalkingWorldTriggerMask = 0x41E00;
// A draw below this (one in 16) lets a bouncing animal turn to face its way of travel.
inline constexpr std::uint32_t kAnimalTurnDraw = 1u << 28;

// The labels under which the projectile step reports a failed tick of each kind.
inline constexpr std::string_view kMineTickLabel = "mine shared physics/contact";
inline constexpr std::string_view kAnimalTickLabel = "animal shared physics/contact";
inline constexpr std::string_view kCrateTickLabel = "crate shared physics/contact";
inline constexpr std::string_view kWorldTickLabel = "world shared physics/contact";
inline constexpr std::string_view kMingTickLabel = "Ming synchronous physics/contact";
inline constexpr std::string_view kStrikeTickLabel = "strike synchronous physics/contact";
inline constexpr std::string_view kAnimalProfileLabel = "animal checked profile";

// ---------------------------------------------------------------------------------------------
// Weapon words.

// The strike contact words of a payload's weapon. State 2 reads the burst categories, power,
// spread and its knock percentage; the other states read the burst flag (bit 0), categories,
// parameter (the knock percentage of their burst), power, spread and the contact cue sound.
struct StrikeContactWords {
  std::uint32_t burst_flag = 0;
  std::uint32_t burst_categories = 0;
  std::int32_t burst_parameter = 0;
  std::int32_t burst_power = 0;
  std::int32_t power_spread = 0;   // percent
  std::uint32_t contact_cue = 0;   // 0: none
  std::int32_t knock_percent = 0;  // state 2
  friend bool operator==(const StrikeContactWords&, const StrikeContactWords&) = default;
};

// The words of a weapon that the projectile step and the contact rules read and the configured
// weapon does not hold: the launch class, the footprint selectors of a strike payload (for strike
// states 0 and 1, for state 2, for states 3 and above), the animal trigger mask and the strike
// contact words. The caller keeps one per configured weapon, in the same order.
struct ProjectileWeaponWords {
  std::int32_t launch_class = 0;
  std::array<std::uint32_t, 3> strike_footprints{3, 3, 3};
  std::uint32_t animal_trigger_mask = 0;
  StrikeContactWords strike_contact{};
  friend bool operator==(const ProjectileWeaponWords&, const ProjectileWeaponWords&) = default;
};

// ---------------------------------------------------------------------------------------------
// Services of the animal host.

// The animal host's move of an animal body: re-marks the body's initial overlaps, probes at (x, y)
// and, when free, moves the body there and clears its `at_rest`; answers whether it moved.
class AnimalMoveHost {
 public:
  [[nodiscard]] virtual std::expected<bool, base::TextError> animal_try_move(sim::PhysicalBody& body,
                                                                             StagedCollisionContext& staged,
                                                                             std::int32_t x,
                                                                             std::int32_t y) = 0;

 protected:
  ~AnimalMoveHost() = default;
};

// ---------------------------------------------------------------------------------------------
// Cues.

// The impact cue of a contact at velocity (vx, vy): (sound, 0, 1.0, (|vx| + |vy|) / 5, 0).
[[nodiscard]] CueRequest impact_cue(std::uint32_t sound, std::int32_t vx, std::int32_t vy) noexcept;

// The cues a tick recorded for the projectile step to raise after it (at most one per contact).
struct RecordedCues {
  std::array<CueRequest, 2> cues{};
  std::uint8_t count = 0;
  void add(const CueRequest& cue) noexcept;
  [[nodiscard]] std::span<const CueRequest> entries() const noexcept { return {cues.data(), count}; }
  friend bool operator==(const RecordedCues&, const RecordedCues&) = default;
};

// Raises recorded cues in order, each after a request flush, for the entity with the given handle
// (the body's order) and owner value. The first refusal is returned unchanged.
[[nodiscard]] std::expected<void, MovementSessionError> raise_recorded_cues(
    RequestJournal& journal, ActorTable& actors, std::uint64_t entity, std::uint64_t handle,
    std::uint64_t owner_value, std::span<const CueRequest> cues);

// What the caller of raise_recorded_cues knows of the slots' requests.
enum class CueFlush : std::uint8_t {
  kFlushFirst,    // nothing: the requests are flushed before the cues
  kSlotsFlushed,  // a flush has emptied every slot and nothing has touched the slots, their cursors
                  // or the poison latch since, so a flush would find nothing and is left out
};

// The same raise, with the flush left out when the caller knows that it would find nothing. Then
// the cues (at most as many as a tick records) go in all or none, so that the raise needs no mark
// around it.
[[nodiscard]] std::expected<void, MovementSessionError> raise_recorded_cues(
    RequestJournal& journal, ActorTable& actors, std::uint64_t entity, std::uint64_t handle,
    std::uint64_t owner_value, std::span<const CueRequest> cues, CueFlush flush);

// The owner value a record's cues carry: its owner tag's two words, the first in the low half.
[[nodiscard]] std::uint64_t owner_tag_value(const ProjectileRecord& record) noexcept;

// The cue a projectile of weapon number `id` raises at its contacts: only for launch class 3 and
// numbers below 38, and never for a Holy Grenade that is a fragment.
[[nodiscard]] std::optional<std::uint32_t> projectile_cue_sound(std::uint8_t id, std::int32_t launch_class,
                                                                std::uint32_t fragment) noexcept;

// The power of a strike burst: one draw b (its low byte), q = power * spread / 100 and
// power + (q * b) / 255 - q.
[[nodiscard]] std::int32_t strike_burst_power(std::int32_t power, std::int32_t spread,
                                              sim::EngineRandom& random) noexcept;

// ---------------------------------------------------------------------------------------------
// The kind ticks.

enum class ProjectileKind : std::uint8_t {
  kMine,
  kAnimal,
  kMingVase,
  kStrikePayload,
  kProjectile,
  kWorldProjectile,  // world kinds 0 and 1
  kCrate,
  kOilDrum,
};

// The kind of a live record, in the dispatch order: a mine, else an animal, else (not a world
// object) a Ming Vase, a strike payload or a projectile, else by world kind. A record that is not
// a world object must name a weapon of the table, and a world kind outside -1..3 is a broken
// invariant.
[[nodiscard]] ProjectileKind projectile_kind(const ProjectileRecord& record,
                                             std::span<const weapons::ConfiguredWeapon> descriptors);

// The label a failed tick of the kind is reported under; the projectile kind reports the physics
// error's own text instead (see kind_failure).
[[nodiscard]] std::string_view kind_tick_label(ProjectileKind kind) noexcept;
// The step's error for a failed tick of the kind.
[[nodiscard]] MovementSessionError kind_failure(ProjectileKind kind,
                                                const ProjectilePhysicsError& error) noexcept;

// What a kind tick works on beside the record.
struct KindTickContext {
  BodyTickEnvironment environment{};
  StagedCollisionContext* staged = nullptr;
  // The tick's working random state, and the match's own state, which the strike rule brings up to
  // date before a burst (whose services may draw from it) and reads back after it.
  sim::EngineRandom* random = nullptr;
  sim::EngineRandom* match_random = nullptr;
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  std::span<const weapons::ConfiguredWeapon> descriptors{};
  std::span<const ProjectileWeaponWords> weapon_words{};
  std::size_t index = 0;  // the record's slot in the projectile table
  AnimalMoveHost* animals = nullptr;
  // The explosion of a strike burst; its world objects are the projectile table.
  ExplosionContext* explosion = nullptr;
};

struct KindTickOutcome {
  BodyPhysicsOutcome physics{};
  // Projectiles and oil drums: the cues to raise after the tick.
  RecordedCues cues{};
  // Whether the tick may have changed other records of the table (a strike burst or an animal
  // move went through a service).
  bool services_called = false;
};

// The tick of the record's kind on `record` (the step's working copy). A failure is the kind's
// label (or, for a projectile, the physics text), or "animal checked profile".
[[nodiscard]] std::expected<KindTickOutcome, MovementSessionError> step_kind_tick(ProjectileKind kind,
                                                                                  ProjectileRecord& record,
                                                                                  KindTickContext& context);

// The rules one by one, as objects for step_body_physics. Each checks the category first.

// A mine: cue 73 at once with the velocity at the contact, the tumbet push, the one-pixel step over
// a ledge when `step_over` is set, else the bounce; never triggers or ricochets.
class MineContactRule final : public BodyContactRule {
 public:
  MineContactRule(const ProjectileRecord& record, KindTickContext& context) noexcept
      : record_(record), context_(context) {}
  [[nodiscard]] std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                       const StagedContact& contact,
                                                                       ContactDirection direction,
                                                                       StagedCollisionContext& staged,
                                                                       sim::EngineRandom& random) override;

 private:
  const ProjectileRecord& record_;
  KindTickContext& context_;
};

// An animal: the contact tally, then it goes off (walk tag 2 or a trigger category) or it tries the
// pixel below: blocked, it stops; free, it bounces and may turn.
class AnimalContactRule final : public BodyContactRule {
 public:
  AnimalContactRule(ProjectileRecord& record, std::uint32_t trigger_mask, KindTickContext& context) noexcept
      : record_(record), trigger_mask_(trigger_mask), context_(context) {}
  [[nodiscard]] std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                       const StagedContact& contact,
                                                                       ContactDirection direction,
                                                                       StagedCollisionContext& staged,
                                                                       sim::EngineRandom& random) override;

 private:
  ProjectileRecord& record_;
  std::uint32_t trigger_mask_;
  KindTickContext& context_;
};

// A Ming Vase: plain trigger and ricochet, then a flush, cue 79 at once and the bounce.
class MingVaseContactRule final : public BodyContactRule {
 public:
  MingVaseContactRule(const ProjectileRecord& record, KindTickContext& context) noexcept
      : record_(record), context_(context) {}
  [[nodiscard]] std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                       const StagedContact& contact,
                                                                       ContactDirection direction,
                                                                       StagedCollisionContext& staged,
                                                                       sim::EngineRandom& random) override;

 private:
  const ProjectileRecord& record_;
  KindTickContext& context_;
};

// A strike payload: plain trigger and ricochet, then by strike state the bounce with a burst at the
// point (state 2), or the contact cue, the bounce and a burst handed to the strike carrier.
class StrikePayloadContactRule final : public BodyContactRule {
 public:
  StrikePayloadContactRule(const ProjectileRecord& record, std::int32_t state,
                           const StrikeContactWords& words, KindTickContext& context) noexcept
      : record_(record), state_(state), words_(words), context_(context) {}
  [[nodiscard]] std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                       const StagedContact& contact,
                                                                       ContactDirection direction,
                                                                       StagedCollisionContext& staged,
                                                                       sim::EngineRandom& random) override;

 private:
  const ProjectileRecord& record_;
  std::int32_t state_;
  const StrikeContactWords& words_;
  KindTickContext& context_;
};

// A projectile that raises cues or a trail: the trail rate grows by half the contact speed (bit 24),
// plain trigger and ricochet, the cue recorded with the velocity after the ricochet, the bounce.
class ProjectileContactRule final : public BodyContactRule {
 public:
  ProjectileContactRule(ProjectileRecord& record, std::optional<std::uint32_t> cue) noexcept
      : record_(record), cue_(cue) {}
  [[nodiscard]] std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                       const StagedContact& contact,
                                                                       ContactDirection direction,
                                                                       StagedCollisionContext& staged,
                                                                       sim::EngineRandom& random) override;
  [[nodiscard]] const RecordedCues& cues() const noexcept { return cues_; }
  // The plain rule with a recorded cue: velocities only.
  [[nodiscard]] bool may_restage() const noexcept override { return false; }

 private:
  ProjectileRecord& record_;
  std::optional<std::uint32_t> cue_;
  RecordedCues cues_{};
};

// A crate: cue 76 at once (owner 0) with the velocity at the contact, then the bounce; crates never
// trigger or ricochet.
class CrateContactRule final : public BodyContactRule {
 public:
  CrateContactRule(const ProjectileRecord& record, KindTickContext& context) noexcept
      : record_(record), context_(context) {}
  [[nodiscard]] std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                       const StagedContact& contact,
                                                                       ContactDirection direction,
                                                                       StagedCollisionContext& staged,
                                                                       sim::EngineRandom& random) override;

 private:
  const ProjectileRecord& record_;
  KindTickContext& context_;
};

// A body that records the cue `sound` with the velocity at every contact (also a triggering one)
// and then applies the plain rule: oil drums (73) and graves (75).
class RecordingPlainContactRule final : public BodyContactRule {
 public:
  explicit RecordingPlainContactRule(std::uint32_t sound) noexcept : sound_(sound) {}
  [[nodiscard]] std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                       const StagedContact& contact,
                                                                       ContactDirection direction,
                                                                       StagedCollisionContext& staged,
                                                                       sim::EngineRandom& random) override;
  [[nodiscard]] const RecordedCues& cues() const noexcept { return cues_; }
  // The plain rule with a recorded cue: velocities only.
  [[nodiscard]] bool may_restage() const noexcept override { return false; }

 private:
  std::uint32_t sound_;
  RecordedCues cues_{};
};

}  // namespace zk::engine
