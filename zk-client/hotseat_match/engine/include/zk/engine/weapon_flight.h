// The weapon flight step: the deferred pass's kind step for an ordinary weapon projectile or one of
// its fragments (a record with no mine, world object, strike carrier, flame, fireball or animal
// part). The body has already moved this tick. The step, in order:
//   A. makes the smoke puffs of a body whose behaviour has bit 24 (four EffectRandom steps a puff);
//   B. advances the animation phase of a body with a strike sprite;
//   C. runs the body's fuses and end conditions (advance_body_timers), stopping the fuse's sound
//      loop when the fuse runs out;
//   D. plays the fuse beep, and E. the chant of the holy grenade;
//   F. steers a homing body toward its target (and announces the homing to its team once);
//   G. explodes the body when its timers say so, else
//   H. emits its trail of smoke in the air or bubbles in water;
//   I. widens the activity box of a body that stays, or retires a removed one.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/kind_step.h"
#include "zk/sim/trig.h"

namespace zk::engine {

struct CueRoster;
struct HomingExplosionContext;
struct HomingPart;
struct ProjectileRecord;
struct ProjectileWeaponProfile;

// ---------------------------------------------------------------------------------------------
// Texts and constants.

inline constexpr std::string_view kSpriteFamilyProfileText = "The projectile sprite has no checked family profile.";
inline constexpr std::string_view kSteeringArithmeticPrefix = "Target steering arithmetic is unavailable: ";
inline constexpr std::string_view kTrailLifetimeText =
    "The projectile trail lifetime has no admitted nonnegative bounded packet.";

inline constexpr std::int32_t kFlightPuffBit = 1 << 24;
inline constexpr std::int32_t kFlightPuffRateLoss = 3'276;
inline constexpr std::int32_t kFlightPuffSprite = 505;
// The sound loops a running-out fuse stops.
inline constexpr std::array<std::uint32_t, 4> kFuseLoopCues{65'565, 65'566, 65'569, 65'570};
// The homing steering word while homing is active.
inline constexpr std::int32_t kHomingActive = 2;
// The team cue of a homing body that starts steering.
inline constexpr std::uint32_t kHomingAnnouncementSound = 59;
inline constexpr std::uint32_t kHomingAnnouncementKind = 8;
// The chant's effect (kind 21) and its cue (sound 71, cue kind 4).
inline constexpr std::uint32_t kChantEffectKind = 21;
inline constexpr std::uint32_t kChantSound = 71;
inline constexpr std::uint32_t kChantCueKind = 4;
inline constexpr std::uint8_t kChantWeapon = 34;

// ---------------------------------------------------------------------------------------------
// The weapon words the step reads that the configured weapon does not hold.

// The sprite and timer words of a weapon's descriptor: the sprite family (-1 none), the sprite
// variant word, the sprite-speed flag, the fuse profile tag (2 absent), the timer option tag (2
// absent) and its parameter, and whether a fragment of an animal weapon has a fragment-trail block
// (its two rates are the animal group's dry and wet trail words).
struct FlightWeaponWords {
  std::int32_t sprite_family = -1;
  std::int32_t sprite_variant = 0;
  std::uint8_t sprite_speed = 0;
  std::int32_t fuse_profile_tag = 2;
  std::uint8_t timer_option_tag = 2;
  std::int32_t timer_parameter = 0;
  bool fragment_trail = false;
  // The fuse-cue word of the weapon's profile: the beep reaches tumbets within twice this many
  // pixels.
  std::int32_t fuse_cue = 0;
  friend bool operator==(const FlightWeaponWords&, const FlightWeaponWords&) = default;
};

// ---------------------------------------------------------------------------------------------
// Homing.

// Reads the terrain the mode-2 steering probes: whether the pixel is solid (a pixel outside the
// view's clip is not).
class SteeringTerrain {
 public:
  [[nodiscard]] virtual bool solid(std::int32_t x, std::int32_t y) const = 0;

 protected:
  ~SteeringTerrain() = default;
};

struct SteeringResult {
  sim::FixedPair velocity{};
  bool delay_ended = false;  // the delay ran out this tick
  friend bool operator==(const SteeringResult&, const SteeringResult&) = default;
};

// One tick of the homing state (`homing` of the record: kind is the mode, delay and duration the
// delay and the steering time left, with the target, the steered velocity and the activity word):
// the new velocity, or the text of the failed velocity clamp.
[[nodiscard]] std::expected<SteeringResult, base::TextError> steer_toward_target(
    HomingPart& homing, sim::FixedPair position, sim::FixedPair velocity, bool in_water,
    std::int32_t trigger_mask, const SteeringTerrain& terrain);

// The mode-2 heading: the velocity turned away from terrain found ahead along the heading.
[[nodiscard]] sim::FixedPair avoid_terrain_heading(sim::FixedPair position, sim::FixedPair target,
                                                   sim::FixedPair velocity, const SteeringTerrain& terrain);

// ---------------------------------------------------------------------------------------------
// Trails.

// A trail rule: the air and water rates, the smoke sprite and the lifetime percent.
struct TrailRule {
  std::int32_t air_rate = 0;
  std::int32_t water_rate = 0;
  std::int32_t sprite = 629;
  std::int32_t lifetime_percent = 100;
  friend bool operator==(const TrailRule&, const TrailRule&) = default;
};

// The trail of the record's weapon (by weapon, fragment trail, strike payload trail, vase and
// weapon rates, the first that applies); none for a weapon without a trail.
[[nodiscard]] std::optional<TrailRule> flight_trail_rule(const ProjectileRecord& record,
                                                         const weapons::ConfiguredWeapon& weapon,
                                                         const FlightWeaponWords& words);

// One trail entry: a smoke puff with its two random values, or a bubble with one.
struct TrailEntry {
  bool smoke = false;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  friend bool operator==(const TrailEntry&, const TrailEntry&) = default;
};

// Adds the rate of this tick to the fraction (air rate x 1.0 / 25 above water, else water rate x
// 1.0 / 200) and makes one entry per whole unit, drawing from EffectRandom.
void accumulate_fragment_trail(std::int32_t& fraction, const TrailRule& rule, bool above,
                               sim::EngineRandom& effects, std::vector<TrailEntry>& entries);

// ---------------------------------------------------------------------------------------------
// The services of the step that live elsewhere.

// What the flight step asks of the deferred pass: the fuse beep (profile lookup and the common
// registry's cue builder), the explosion of a record (the homing explosion with the kind-step
// closures), the terrain the homing probes, and the team cue of a homing announcement.
class WeaponFlightServices {
 public:
  // Queues the beep of variant 0..2 at the record's position for its weapon.
  [[nodiscard]] virtual std::expected<void, base::TextError> fuse_beep(const ProjectileRecord& record,
                                                                       std::uint8_t variant) = 0;
  // Explodes the record (the working copy of table record `index`).
  [[nodiscard]] virtual std::expected<void, base::TextError> explode(const ProjectileRecord& record,
                                                                     std::size_t index) = 0;
  // The terrain of the tick for the homing probes.
  [[nodiscard]] virtual const SteeringTerrain& steering_terrain() = 0;
  // Queues the team cue (sound, cue kind, volume and pitch 1.0) for team 1..6.
  [[nodiscard]] virtual std::expected<void, base::TextError> team_cue(std::uint32_t team, std::uint32_t sound,
                                                                      std::uint32_t kind) = 0;

 protected:
  ~WeaponFlightServices() = default;
};

// The services over the engine's own parts, for the deferred pass: the beep through the weapon's
// profile (child_projectile_profile), the late-fuse cue of the common registry and
// push_common_cue_receipt; the explosion through explode_homing_child with the context the pass
// lends (its closures the kind-step closures); the homing probes on the staged terrain when one is
// staged, else on the terrain source's own plane; team cues on the turn-flow channel. The journal
// is borrowed from the kind-step context for each call.
class EngineFlightServices final : public WeaponFlightServices, private SteeringTerrain {
 public:
  EngineFlightServices(KindStepContext& context, HomingExplosionContext& explosion,
                       std::span<const ProjectileWeaponProfile> profiles, std::span<const FlightWeaponWords> words,
                       const CueRoster& roster) noexcept;
  [[nodiscard]] std::expected<void, base::TextError> fuse_beep(const ProjectileRecord& record,
                                                               std::uint8_t variant) override;
  [[nodiscard]] std::expected<void, base::TextError> explode(const ProjectileRecord& record,
                                                             std::size_t index) override;
  [[nodiscard]] const SteeringTerrain& steering_terrain() override { return *this; }
  [[nodiscard]] std::expected<void, base::TextError> team_cue(std::uint32_t team, std::uint32_t sound,
                                                              std::uint32_t kind) override;

 private:
  [[nodiscard]] bool solid(std::int32_t x, std::int32_t y) const override;
  KindStepContext& context_;
  HomingExplosionContext& explosion_;
  std::span<const ProjectileWeaponProfile> profiles_;
  std::span<const FlightWeaponWords> words_;
  const CueRoster& roster_;
};

// The engine words the step reads and the flags it may change.
struct WeaponFlightState {
  std::span<const FlightWeaponWords> words{};  // by descriptor index; empty: default words
  std::span<std::uint32_t, 6> homing_announced;
  std::uint32_t team_count = 0;
};

// The step over the context's working record. Success leaves the copy for the deferred pass to
// write back; a removed record has been released and made vacant.
[[nodiscard]] std::expected<void, base::TextError> weapon_flight_kind_step(KindStepContext& context,
                                                                           WeaponFlightState& state,
                                                                           WeaponFlightServices& services);

}  // namespace zk::engine
