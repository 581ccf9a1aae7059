// Strikes from the air: the facts that admit a strike, the commit of its Fire command and the
// tumbet's radio call, the launch that builds the strike carrier into the projectile table, the
// carrier's flight with its payload drops, and the turning of a payload's contact into cues and
// bursts.
//
// A carrier enters the world 208 pixels above the top and 1024 pixels before its target, against
// its flight. While it approaches it widens the strike activity box; once it is within its lead
// distance of the target it drops one payload per tick at its own position until none is left,
// then flies on and is removed beyond the world's sides. A weapon without a carrier sprite drops
// all its payloads in a row at launch and needs no carrier. The payloads are ordinary projectiles
// from then on; their contacts come back here through strike_contact_burst and
// strike_contact_effect.
//
// Strikes are also launched at once, without the radio call, by a tumbet on a Bungee or a Parachute
// (admit_strike_target) or on the rope (admit_rope_strike).
//
// Failures are display texts that the callers label or end the tick with; the tick is all or
// nothing, so a launch that fails after its carrier record was taken leaves that record as written
// for the tick's working copy only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/projectile_record.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::sim {
struct EngineRandomSet;
struct TurnRecord;
}  // namespace zk::sim

namespace zk::engine {

using BlastNotice = ExplosionNotice;

struct ActorTable;
struct CameraRegionBox;
struct ExplosionRootWorld;
struct EngineInventory;
struct ModeContext;
struct RequestJournal;
struct StagedRecovery;

// ---------------------------------------------------------------------------------------------
// Weapons and profiles.

// The weapon numbers of strike kinds 0..7: Air Strike, Homing Strike, Napalm Strike, Mail Strike,
// MB Bomb, Sheep Strike, Carpet Bomb, Donkey.
inline constexpr std::array<std::uint8_t, 8> kStrikeWeapons{21, 22, 23, 24, 36, 39, 40, 44};

// The weapons are the configuration's weapon list (weapons::ConfiguredWeapon); a record's `weapon`
// and an actor's selected weapon index it. A weapon's strike profile is its `strike` group (absent
// when `strike.payload.tag` is -1); its carrier body is built from the payload's launch words.

// What the controls keep per actor for a strike: the chosen world target (16.16) and the strike
// direction (-1, 0 or +1).
struct StrikeAim {
  std::uint8_t target_present = 0;
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  std::int32_t direction = 0;
  friend bool operator==(const StrikeAim&, const StrikeAim&) = default;
};

// One entry of the tick's list of launched strikes.
struct LaunchedStrike {
  std::uint64_t weapon = 0;  // descriptor index
  StrikeTarget target{};
  friend bool operator==(const LaunchedStrike&, const LaunchedStrike&) = default;
};

// ---------------------------------------------------------------------------------------------
// Constants and texts.

inline constexpr std::uint32_t kStrikeRadioPose = 300;
inline constexpr std::uint32_t kStrikeRadioSprite = 303;
inline constexpr std::uint32_t kStrikeUseEntry = 1060;
inline constexpr std::uint32_t kStrikeActivityEntry = 18;
inline constexpr std::uint32_t kStrikeActivityValue = 12;
inline constexpr std::uint32_t kStrikeCarrierCueKind = 5;
inline constexpr std::uint32_t kStrikeCarrierEffectKind = 21;
inline constexpr std::uint32_t kStrikePayloadEffectKind = 17;
// The carrier starts this far before its target (against its flight) and this high above row 0.
inline constexpr std::int32_t kStrikeCarrierLead = 1024;
inline constexpr std::int32_t kStrikeCarrierStartY = -208;
// A carrier with nothing left to drop is removed beyond these x positions (whole pixels).
inline constexpr std::int32_t kStrikeCarrierLeftExit = -1024;
inline constexpr std::int32_t kStrikeCarrierRightExit = 2944;
// The camera region entry the carriers widen while they approach.
inline constexpr std::size_t kStrikeActivityRegion = 6;

inline constexpr std::string_view kNoStrikeCarrierProfile = "No checked strike carrier profile.";
inline constexpr std::string_view kStrikeSequenceExhausted = "The registry appearance sequence is exhausted.";
inline constexpr std::string_view kCarrierWithoutProfile =
    "The registered strike carrier has no checked profile.";
inline constexpr std::string_view kNotStrikeCarrier = "The registry entry is not a strike carrier.";
inline constexpr std::string_view kAttachedStrikeWithoutProfile =
    "The selected attached class3 has no checked carrier profile.";
inline constexpr std::string_view kAttachedFactoryOwnersMissing =
    "The attached class3 factory owners were not lent by this transaction.";
inline constexpr std::string_view kAttachedStrikeWithoutTarget =
    "Choose a world target and direction for the attached strike.";
inline constexpr std::string_view kStrikeCarrierFireOwner =
    "The strike carrier constructor lost its fire owner.";
inline constexpr std::string_view kStrikeActivityIdentity = "match activity entity identity";
inline constexpr std::string_view kStrikeActivityBudget = "match entity activity budget";

// ---------------------------------------------------------------------------------------------
// Services of the neighbouring parts.

// A payload the carrier drops: its owner, position and velocity (16.16; vertical 0), the target and
// a zero word, and the target record's bounce and fuse.
struct StrikePayloadDrop {
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  std::uint32_t zero = 0;
  std::uint32_t bounce = 0;
  std::uint32_t fuse = 0;
  friend bool operator==(const StrikePayloadDrop&, const StrikePayloadDrop&) = default;
};

// What the payload drops need of the constructors and the terrain copy.
class StrikePayloadServices {
 public:
  virtual ~StrikePayloadServices() = default;
  // Builds the payload of weapon `weapon` into the table (construct_strike_footprints) and answers
  // its index.
  [[nodiscard]] virtual std::expected<std::size_t, base::TextError> construct_payload(
      ProjectileTable& table, std::uint64_t weapon, const StrikePayloadDrop& drop) = 0;
  // Sets off the bodies built to go off at once; a lost fire owner fails with `owner_text`.
  [[nodiscard]] virtual std::expected<void, base::TextError> detonate_flagged_projectiles(
      ProjectileTable& table, std::string_view owner_text) = 0;
  // Replaces the held terrain copy by the current terrain.
  [[nodiscard]] virtual std::expected<void, base::TextError> refresh_terrain_copy() = 0;
};

// The production payload services: each payload is built by construct_strike_footprints with the
// explosion root world's constructor world (whose table must be the one the payload goes into), the
// flagged bodies go off through detonate_flagged_projectiles (whose closures answer their own
// refusal when the fire owner is missing), and the world's terrain copy is refreshed from its
// change log.
class ConstructedStrikePayloads final : public StrikePayloadServices {
 public:
  explicit ConstructedStrikePayloads(ExplosionRootWorld& world) noexcept : world_(&world) {}
  [[nodiscard]] std::expected<std::size_t, base::TextError> construct_payload(
      ProjectileTable& table, std::uint64_t weapon, const StrikePayloadDrop& drop) override;
  [[nodiscard]] std::expected<void, base::TextError> detonate_flagged_projectiles(
      ProjectileTable& table, std::string_view owner_text) override;
  [[nodiscard]] std::expected<void, base::TextError> refresh_terrain_copy() override;

 private:
  ExplosionRootWorld* world_;
};

// What a launch needs of the actor movement on the current terrain.
class StrikeLaunchServices {
 public:
  virtual ~StrikeLaunchServices() = default;
  // recover_actor_on_staged_terrain for the slot on the current terrain (with its recorded
  // changes), with the exit words and the attack flag.
  [[nodiscard]] virtual std::expected<void, base::TextError> recover_launching_actor(ActorTable& actors,
                                                                                     std::uint64_t slot,
                                                                                     std::int32_t exit_count,
                                                                                     std::int32_t exit_limit,
                                                                                     bool attack) = 0;
};

// The production recovery: recover_actor_on_staged_terrain over the recovery the caller set up on
// the current terrain (with its recorded changes), with the exit count and limit as the two halves
// of its stamp pair (low and high) and the attack flag as its marker.
class StagedStrikeRecovery final : public StrikeLaunchServices {
 public:
  explicit StagedStrikeRecovery(StagedRecovery& recovery) noexcept : recovery_(&recovery) {}
  [[nodiscard]] std::expected<void, base::TextError> recover_launching_actor(ActorTable& actors,
                                                                             std::uint64_t slot,
                                                                             std::int32_t exit_count,
                                                                             std::int32_t exit_limit,
                                                                             bool attack) override;

 private:
  StagedRecovery* recovery_;
};

// ---------------------------------------------------------------------------------------------
// The carrier step.

// What the carrier step works on: the weapons, the journal and the actors (for the flushes), the
// projectile table the payloads go into, the strike activity box and the step's activity flag, and
// the carrier's own table index (its entity number).
struct StrikeCarrierContext {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  ProjectileTable* projectiles = nullptr;
  CameraRegionBox* activity_box = nullptr;
  bool* activity_marked = nullptr;
  StrikePayloadServices* payloads = nullptr;
  std::size_t index = 0;
};

// One tick of the carrier `carrier` (its working copy), or its launch tick with `launch`. Answers
// whether the carrier stays; a carrier that does not stay is retired by the caller.
[[nodiscard]] std::expected<bool, base::TextError> step_strike_carrier(StrikeCarrierContext& context,
                                                                       ProjectileRecord& carrier,
                                                                       bool launch);

// Marks the step's activity and journals the carrier's activity entry {entity, 18, 12}.
[[nodiscard]] std::expected<void, base::TextError> mark_strike_activity(StrikeCarrierContext& context);

// Drops one payload of the carrier's weapon; false (and nothing changed) when no record can be
// taken for it.
[[nodiscard]] std::expected<bool, base::TextError> drop_strike_payload(StrikeCarrierContext& context,
                                                                       std::uint64_t weapon,
                                                                       const StrikePayloadDrop& drop);

// The lead distance of a carrier (16.16): 4/3 of the spacing, or with a growing radius at least the
// horizontal factor over the depth band (100, 145 or 180) times the target's depth below row -208.
[[nodiscard]] std::int32_t strike_lead_distance(const weapons::StrikeCarrier& carrier,
                                                std::int32_t target_y) noexcept;

// ---------------------------------------------------------------------------------------------
// The host: facts, commit, radio call, launch and admission.

// What a strike call reads and changes beside the actor table. `aims` and `mobility_uses` hold one
// entry per actor slot (`mobility_uses` is the `uses` word of each actor's mobility record). The
// mode context lends the provider switch and the match sprites. `busy` is the caller's busy flag,
// `roofed` the landscape's roof flag; `factory_owners_lent` tells an attached launch that its
// transaction lent the constructors' owners.
struct StrikeHostContext {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  ModeContext* modes = nullptr;
  sim::EngineRandomSet* random = nullptr;
  std::span<const StrikeAim> aims{};
  std::span<const std::int32_t> mobility_uses{};
  bool busy = false;
  bool roofed = false;
  bool factory_owners_lent = false;
  std::vector<LaunchedStrike>* launched = nullptr;
  // The registry sequence: the next carrier's `order`.
  std::uint64_t* sequence = nullptr;
  StrikeLaunchServices* launch = nullptr;
  // The carrier step of a launch; its weapons, journal and actors are the host's.
  StrikeCarrierContext carrier{};
};

struct StrikeFireFacts {
  std::uint8_t weapon = 0;  // the selected weapon's number
  bool ready = false;       // AimControl.phase is 0
  bool busy = false;
  bool has_ammunition = false;  // the turn's actor in an active turn, with ammunition
  bool target_chosen = false;   // a target and a direction
  bool roofed = false;
  friend bool operator==(const StrikeFireFacts&, const StrikeFireFacts&) = default;
};

// The facts of the selected weapon of the occupied slot.
[[nodiscard]] StrikeFireFacts strike_fire_facts(const StrikeHostContext& context, std::uint64_t slot);

// Commits the Fire of a strike: the use's weapon number, both closing words 1 and no charge.
void commit_strike_selection(std::span<const weapons::ConfiguredWeapon> weapons, EngineInventory& inventory,
                             std::uint64_t slot);

// The radio call: mode 105 with the aim held, the radio pose and sprite, and a radio request drawn
// from EngineRandom (sound 24 with 5 when bit 16 of the draw is set, else 42 with 3).
[[nodiscard]] std::expected<void, base::TextError> step_strike_host(StrikeHostContext& context,
                                                                    std::uint64_t slot);

// What a launch reads of the calling actor and its controls.
struct StrikeTargetFields {
  std::array<std::int32_t, 2> position{};  // 16.16
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::int32_t direction = 0;  // -1 or +1
  std::uint8_t fuse = 0;       // 0..4 for 1..5 seconds
  std::uint8_t bounce = 0;     // 0: low
  friend bool operator==(const StrikeTargetFields&, const StrikeTargetFields&) = default;
};

// The target fields of the occupied slot with an admitted target (both are broken invariants
// otherwise: "current strike actor").
[[nodiscard]] StrikeTargetFields read_strike_target(const StrikeHostContext& context, std::uint64_t slot);

// The target record of the fields: direction in 16.16, bounce 60 or 30, fuse 1000 * (fuse + 1)
// below 5, else 0.
[[nodiscard]] StrikeTarget build_strike_target(const StrikeTargetFields& fields) noexcept;

// Launches the strike of the slot's selected weapon at the target: the shot is charged, the use
// journalled, the actor recovered on the current terrain, the retreat bound set, the strike listed
// and its carrier built and stepped once.
[[nodiscard]] std::expected<void, base::TextError> launch_strike(StrikeHostContext& context,
                                                                 std::uint64_t slot,
                                                                 const StrikeTarget& target);

// The launch from a Bungee or a Parachute.
[[nodiscard]] std::expected<void, base::TextError> admit_strike_target(StrikeHostContext& context,
                                                                       std::uint64_t slot);

// The launch from the rope: the actor requests are flushed first, no factory owners are needed.
[[nodiscard]] std::expected<void, base::TextError> admit_rope_strike(StrikeHostContext& context,
                                                                     std::uint64_t slot);

// ---------------------------------------------------------------------------------------------
// Payload contacts.

// A contact event of a strike payload: tag 1 is a burst whose words are (knock percentage, power,
// x, y); any other tag is a cue whose words are (sound, first factor, second factor, word).
struct StrikeContactEvent {
  std::uint32_t tag = 0;
  std::array<std::int32_t, 4> words{};
  friend bool operator==(const StrikeContactEvent&, const StrikeContactEvent&) = default;
};
inline constexpr std::uint32_t kStrikeContactBurst = 1;

// What a payload contact works on: the journal and the actors (flushed before a cue), the payload's
// table index, and the explosion context of a burst.
struct StrikeContactContext {
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  std::size_t index = 0;
  ExplosionContext* explosion = nullptr;
};

// Turns the event into a burst (percentage flag 0, no cue) or a cue (no burst) and applies it.
[[nodiscard]] std::expected<void, base::TextError> strike_contact_burst(StrikeContactContext& context,
                                                                        const ProjectileRecord& payload,
                                                                        const StrikeContactEvent& event);

// Journals the cue for the payload's entity (effect kind 17, after a flush), then sets off the
// burst: its fire children, its blast on the creatures over the current terrain and its blast on
// the bodies.
[[nodiscard]] std::expected<void, base::TextError> strike_contact_effect(
    StrikeContactContext& context, const ProjectileRecord& payload, const std::optional<CueRequest>& cue,
    const std::optional<BlastNotice>& burst);

}  // namespace zk::engine
