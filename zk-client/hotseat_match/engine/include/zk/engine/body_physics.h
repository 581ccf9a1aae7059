// The physics tick of one flying or rolling body: a resting check, water, gravity and wind, a swept
// move of at most two passes through the staged collision context with a contact rule at every
// contact, rolling spin, a speed clamp and a settle check.
//
// Every kind of body runs the same tick; the kinds differ only in their contact rule. The plain
// rule (trigger, ricochet, bounce) is here with its parts, so that the other kinds' rules can
// reuse them. Graves run the same tick on their own body. All arithmetic is 16.16 fixed point;
// a failed tick is reported at once and the caller drops its working copy.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zk::sim {
struct PhysicalBody;
struct EngineRandom;
}  // namespace zk::sim

namespace zk::engine {

struct ProjectileRecord;
struct StagedCollisionContext;
struct StagedContact;

// The side on which a swept body met an obstacle.
enum class ContactDirection : std::uint8_t {
  kUp = 1,     // moving up: a ceiling
  kRight = 2,  // moving right: a wall on its right
  kDown = 3,   // moving down: the floor
  kLeft = 4,   // moving left
};

struct ProjectilePhysicsError {
  enum class Cause : std::uint8_t {
    RemovedBody,
    UnsupportedCategory,
    ContactPreparation,  // an overlap, gravity, wind, support or contact-rule failure
    SweepRemainingFraction,
    SweepSignedMagnitude,
    SweepCoordinateOverflow,
    SweepContactQuery,
    AngularZeroDivisor,
    AngularQuotientOverflow,
  };
  Cause cause = Cause::ContactPreparation;
  std::uint8_t category = 0;  // UnsupportedCategory

  // The projectile tick's text of the failure.
  // The fixed text of the cause; message() is the same text as a string.
  [[nodiscard]] std::string_view text() const noexcept;
  [[nodiscard]] std::string message() const;
  friend bool operator==(const ProjectilePhysicsError&, const ProjectilePhysicsError&) = default;
};

// What the tick reads beside the body.
struct BodyTickEnvironment {
  std::int32_t gravity = 0;  // 16.16, the configured gravity
  std::int32_t wind = 0;     // 16.16
  std::uint32_t tick = 0;    // the engine's tick counter
  // Staggers the rest check: the slot index of a projectile record, the entity id of a grave.
  std::uint32_t rest_stagger = 0;
  std::int32_t water_level = 0;  // whole pixels; rows below it are water
};

// How the gravity-and-wind step reads `air_damping` and `wind_factor`: as named, or swapped (the
// wind is scaled by `air_damping` and the velocity damped by `wind_factor`), as the Ming Vase,
// strike payloads, animals and cue-raising projectiles do.
enum class ForceRoles : std::uint8_t { kNamed, kSwapped };

// The rule a kind applies where the sweep stopped its body at a contact.
class BodyContactRule {
 public:
  [[nodiscard]] virtual std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                               const StagedContact& contact,
                                                                               ContactDirection direction,
                                                                               StagedCollisionContext& staged,
                                                                               sim::EngineRandom& random) = 0;
  // Whether the rule may change more of what the body's probes test than the velocities of the
  // rows and bodies it met: their states, flags or positions, the footprints or the terrain, or
  // the whole staged context. The body's tick takes its candidate rows and its terrain plan again
  // after each contact of a rule that may.
  [[nodiscard]] virtual bool may_restage() const noexcept { return true; }

 protected:
  ~BodyContactRule() = default;
};

struct BodyPhysicsOutcome {
  bool stepped = false;           // false: inactive, suspended or resting, nothing changed
  bool skipped_on_water = false;  // entered water fast and flat and bounced off the surface
  bool entered_water = false;     // in water this tick and not the one before
  std::uint8_t contacts = 0;      // contacts handed to the rule (at most two)
  friend bool operator==(const BodyPhysicsOutcome&, const BodyPhysicsOutcome&) = default;
};

// One tick of the body with the given contact rule. The body, the random state and the staged
// context are updated in place; on failure they may hold partial changes, so callers work on
// copies.
[[nodiscard]] std::expected<BodyPhysicsOutcome, ProjectilePhysicsError> step_body_physics(
    sim::PhysicalBody& body, const BodyTickEnvironment& environment, StagedCollisionContext& staged,
    sim::EngineRandom& random, BodyContactRule& rule, ForceRoles roles = ForceRoles::kNamed);

// The tick with the plain contact rule: world objects of kinds 0 and 1 and silent projectiles.
[[nodiscard]] std::expected<BodyPhysicsOutcome, ProjectilePhysicsError> step_plain_body(
    ProjectileRecord& record, const BodyTickEnvironment& environment, StagedCollisionContext& staged,
    sim::EngineRandom& random);

// Gravity and wind on a body that is not in water (sets `airborne` when they act).
[[nodiscard]] std::expected<void, ProjectilePhysicsError> apply_gravity_and_wind(
    sim::PhysicalBody& body, const BodyTickEnvironment& environment, const StagedCollisionContext& staged,
    ForceRoles roles = ForceRoles::kNamed);

// The settle check after the move: a still body with support below (or no longer airborne) and out
// of water comes to rest.
[[nodiscard]] std::expected<void, ProjectilePhysicsError> settle_body(sim::PhysicalBody& body,
                                                                      const StagedCollisionContext& staged);

// The plain contact rule, and its parts for the kinds that combine them differently.
[[nodiscard]] std::expected<void, ProjectilePhysicsError> plain_contact_rule(sim::PhysicalBody& body,
                                                                             const StagedContact& contact,
                                                                             ContactDirection direction,
                                                                             StagedCollisionContext& staged,
                                                                             sim::EngineRandom& random);
// A category above 31 is the unsupported-category error.
[[nodiscard]] std::expected<void, ProjectilePhysicsError> check_contact_category(std::uint8_t category);
// Triggers the body (recording its impact velocity) when the category is in its trigger mask;
// true when it did. The category must be at most 31.
bool plain_trigger(sim::PhysicalBody& body, std::uint8_t category) noexcept;
// The ricochet option at a contact in `direction` (one random draw when it rolls); true when the
// ricochet count ran out and the body was triggered.
bool plain_ricochet(sim::PhysicalBody& body, ContactDirection direction, sim::EngineRandom& random) noexcept;

// The plain rule as a contact rule object.
class PlainContactRule final : public BodyContactRule {
 public:
  [[nodiscard]] std::expected<void, ProjectilePhysicsError> at_contact(sim::PhysicalBody& body,
                                                                       const StagedContact& contact,
                                                                       ContactDirection direction,
                                                                       StagedCollisionContext& staged,
                                                                       sim::EngineRandom& random) override;
  // The bounce gives velocities only.
  [[nodiscard]] bool may_restage() const noexcept override { return false; }
};

// The bounce: offered first to push_tumbet_at_contact; otherwise restitution on the normal and
// friction on the tangential component, then finish_contact_bounce.
void bounce_at_contact(sim::PhysicalBody& body, const StagedContact& contact, ContactDirection direction,
                       StagedCollisionContext& staged) noexcept;
// The end of a bounce: a body slower than 0.4 (|vx| + |vy|) stops dead, and the partner's reported
// velocity (likewise stopped when slow) goes into its actor row or its other-body entry (marked).
void finish_contact_bounce(sim::PhysicalBody& body, const StagedContact& contact,
                           StagedCollisionContext& staged) noexcept;
// The momentum exchange with a tumbet partner that is flying or tumbling (modes 118, 123..126);
// true when it took the impact, with both velocities replaced.
bool push_tumbet_at_contact(sim::PhysicalBody& body, std::uint64_t partner, ContactDirection direction,
                            StagedCollisionContext& staged) noexcept;

}  // namespace zk::engine
