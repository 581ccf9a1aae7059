// The deferred constructor step: the engine's second weapons pass of a tick. The tick runs it once,
// after every actor has had its actor step (which already moved every body one tick) and before turn
// settlement. It does what must happen once per tick rather than once per actor, in a fixed order:
//   0. the tick report bytes;
//   1. the strike constructor footprints of the change log;
//   2. the pending constructors (the bodies flagged to go off at once), on the private actor block;
//   3. a request flush;
//   4. the retirement of the actor slots that left the match;
//   5. the graves: their activity box, bubbles, bursts and removal at the removal row;
//   6. the grave request: a tumbet whose death animation has ended becomes a grave (the request is
//      withdrawn once its grave is made, so no record is left naming a vacant slot);
//   7. the blasts of the graves that burst;
//   8. the kind step of every live projectile record in ascending creation order, records made
//      during the pass being visited in the same pass after all older ones;
//   9. the private actor block written back, announcements from the caption notices and the
//      engine's terrain copy.
// Every failure ends the step at once with its text; the private actor block is then not written
// back, while the engine parts changed before the failure keep their new values (the tick that calls
// the step works on copies of them and drops them on failure).
//
// The engine parts the step reaches only through another subsystem (the constructors, the blasts,
// the kind steps, the explosion of a finished animal, the caption formatting and the terrain copy)
// are the DeferredConstructorServices; the production services forward to the engine's own steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/root_hud.h"

namespace zk::sim {
struct ActorTableTrailer;
}  // namespace zk::sim

namespace zk::engine {

struct ActorTable;
struct AnimalStepServices;
struct DeathAnimation;
struct MeleeWorld;
struct RequestJournal;
struct WeaponFlightState;
struct WorldStepServices;
class WeaponFlightServices;

inline constexpr std::string_view kDeferredFireOwnerText = "The deferred constructor lost its fire owner.";
inline constexpr std::string_view kOrderedAttackSourceText =
    "The ordered attack task has an invalid source identity.";

// The largest record index whose task slot a retirement may release (entity 63,860).
inline constexpr std::size_t kLargestRetiredRecord = 63'763;

// Graves.
inline constexpr std::int32_t kGraveBurstDamage = 100;
inline constexpr std::int32_t kGraveBurstPower = 20;
inline constexpr std::int32_t kGraveBurstDrop = 10 << 16;  // the crater is ten pixels below the grave
inline constexpr std::int32_t kGravePhaseStep = 1'310;     // 0.02 s per tick
inline constexpr std::int32_t kGraveBubbleStep = 0x4000;   // one bubble every fourth tick
inline constexpr std::int32_t kWetGraveMask = 0x400000;    // a wet grave feels only the water
inline constexpr std::int32_t kNewGraveMask = 0x440000;
inline constexpr std::int32_t kGravePopVelocity = -2 * 65'536;  // a new grave pops upward

// One entry of the change log's strike footprint list: the descriptor index and the launch it builds.
struct StrikeFootprintEntry {
  std::uint64_t descriptor = 0;
  ConstructorLaunch launch{};
};

// The constructor entries of the change log that the step builds: the list and the indexes of the
// entries to skip.
struct StrikeFootprintList {
  std::vector<StrikeFootprintEntry> entries{};
  std::vector<std::uint64_t> skip{};
  friend bool operator==(const StrikeFootprintList&, const StrikeFootprintList&) = default;
};

// The request the death animation leaves when it ends: the tumbet in `slot` becomes a grave.
struct GraveRequest {
  std::uint32_t present = 0;  // 1: set
  std::uint64_t slot = 0;
  friend bool operator==(const GraveRequest&, const GraveRequest&) = default;
};

// One caption notice that the tick's steps left for the announcements.
struct CaptionNotice {
  std::uint8_t kind = 0;  // 0 a number caption, 1 a named caption, 2 the fixed text
  std::uint8_t argument = 0;
  std::int32_t name_index = -1;
  std::uint32_t value = 0;
  std::uint32_t anchor = 0;
  std::array<std::uint8_t, 4> extra{};
  friend bool operator==(const CaptionNotice&, const CaptionNotice&) = default;
};

// The caption texts of the match resources that the announcements read.
struct DeferredCaptions {
  std::optional<std::string> number_caption{};      // kind 0, one number
  std::optional<std::string> named_caption{};       // kind 1, a number and a name
  std::optional<std::string> fixed_text{};          // kind 2
  std::optional<std::vector<std::string>> names{};  // NUL-padded byte strings
};

// The kind step a record is given to, by the first rule that holds.
enum class DeferredKind : std::uint8_t {
  skipped,         // common debris and fire sparks: the common children step moves them
  mine_or_object,  // a mine or a world object
  strike_carrier,
  flame,
  zorudi_vado,
  animal,
  weapon_flight,
};
[[nodiscard]] DeferredKind deferred_kind_of(const ProjectileRecord& record) noexcept;

// The words of a weapon descriptor that decide whether its strike footprint entries are built. The
// configured weapon does not hold the behaviour code or the sprite family, so the match assembly
// fills one per descriptor, in the descriptor list's order.
inline constexpr std::int32_t kStrikeConstructorBehaviour = 29;
struct StrikeDescriptorWords {
  std::int32_t behaviour = 0;
  bool animal = false;              // the descriptor has an animal profile
  std::int32_t sprite_family = -1;  // -1: none
  friend bool operator==(const StrikeDescriptorWords&, const StrikeDescriptorWords&) = default;
};

// Whether a strike footprint entry of this descriptor is built: behaviour code 29, no animal profile
// and no sprite family.
[[nodiscard]] bool builds_strike_footprints(const StrikeDescriptorWords& descriptor) noexcept;

// One pair of the visit order.
struct DeferredVisit {
  std::uint64_t order = 0;
  std::size_t index = 0;
  friend bool operator==(const DeferredVisit&, const DeferredVisit&) = default;
};

// The (order, index) pairs of the live records, ascending by order (stable).
[[nodiscard]] std::vector<DeferredVisit> deferred_visit_order(const ProjectileTable& table);
// Appends the live records not yet in the list, ascending by order among themselves.
void merge_new_records(const ProjectileTable& table, std::vector<DeferredVisit>& visits);

// What a Zorudi Vado step is given besides its record: the record's entity number and its owner's
// slot.
struct ZorudiVadoOwner {
  std::uint64_t entity = 0;
  std::uint64_t slot = 0;
  friend bool operator==(const ZorudiVadoOwner&, const ZorudiVadoOwner&) = default;
};

// The entity number of projectile record `index`: index + 48 below 512, else index + 97.
[[nodiscard]] constexpr std::uint64_t projectile_entity(std::size_t index) noexcept {
  return index < 512 ? index + 48 : index + 97;
}

// The engine's own steps that the deferred step calls. The production services (provided by the
// match assembly behind TickServices::step_homing_constructors) forward to
// construct_strike_footprints, detonate_flagged_projectiles, apply_blast with projectile_blast,
// emit_normal_scene_effect, run_deferred_kind_step below, explode_homing_child with the kind-step
// closures, the caption formatting and current_terrain_copy / refresh_terrain_copy; they also take
// `inventory.homing_announced` for the flight steps in begin_projectile_pass and write it back in
// end_projectile_pass.
class DeferredConstructorServices {
 public:
  virtual ~DeferredConstructorServices() = default;

  // Step 1: builds the body of one strike footprint entry.
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_strike_footprint(
      const StrikeFootprintEntry& entry) = 0;
  // Step 2: the pending constructors on the private actor block, answering `refusal` when a
  // constructed child loses its fire owner.
  [[nodiscard]] virtual std::expected<void, base::TextError> run_pending_constructors(
      ActorTable& actors, std::string_view refusal) = 0;
  // Step 5: one scene bubble of a wet grave.
  [[nodiscard]] virtual std::expected<void, base::TextError> emit_scene_child(
      const sim::NormalSceneEffect& effect, std::int32_t water_level) = 0;
  // Step 7: apply_blast with the notice, then projectile_blast over the projectile table.
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_grave_blast(ActorTable& actors,
                                                                               const BlastNotice& notice) = 0;
  // Step 8: the start of the projectile pass (the terrain copy for the kind steps when the change
  // log holds changes), one kind step on the working copy of record `index`, the explosion of a
  // triggered animal, the refresh after a Zorudi Vado step, and the end of the pass.
  [[nodiscard]] virtual std::expected<void, base::TextError> begin_projectile_pass(bool terrain_changed) = 0;
  [[nodiscard]] virtual KindStepResult step_kind(DeferredKind kind, ActorTable& actors, std::size_t index,
                                                 ProjectileRecord& record,
                                                 const std::optional<ZorudiVadoOwner>& owner) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> explode_record(
      ActorTable& actors, std::size_t index, const ProjectileRecord& record) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> refresh_terrain_copy() = 0;
  virtual void end_projectile_pass() = 0;
  // Step 9: formats a caption with its arguments (numbers and at most one name).
  [[nodiscard]] virtual std::expected<std::string, base::TextError> format_caption(
      std::string_view caption, std::span<const std::int64_t> numbers,
      std::optional<std::string_view> name) = 0;
  // Step 9: replaces the engine's terrain copy by a fresh copy of the changed terrain, or clears it.
  [[nodiscard]] virtual std::expected<void, base::TextError> replace_engine_terrain_copy(
      bool terrain_changed) = 0;
};

// The engine parts the step works on. The actor block is the caller's; the step works on a private
// copy of it and writes it back only when every step succeeded.
struct DeferredWorld {
  ActorTable* actors = nullptr;
  sim::ActorTableTrailer* tail = nullptr;
  std::int32_t water_level = 0;                          // the block tail's water row
  std::span<const StrikeDescriptorWords> descriptors{};  // one per weapon descriptor
  std::array<std::uint8_t, 6> team_present{};            // team 1..6
  std::uint8_t friction_percent = 0;

  ProjectileTable* projectiles = nullptr;
  GraveTable* graves = nullptr;
  std::array<std::int32_t, 48>* bubble_phase = nullptr;  // water[].bubble_phase
  std::optional<std::uint8_t>* death_requested = nullptr;
  std::optional<DeathAnimation>* death_animation = nullptr;
  GraveRequest* grave_request = nullptr;
  const std::vector<std::uint64_t>* retired_slots = nullptr;

  StrikeFootprintList* strike_footprints = nullptr;
  std::vector<BlastNotice>* craters = nullptr;
  std::uint64_t other_changes = 0;  // terrain changes besides the craters
  // The constructors' next creation order: the pass looks for new records only when a visit has
  // advanced it (null: after every visit).
  const std::uint64_t* sequence = nullptr;

  // The activity box of the moving graves (the camera region record has no room for it).
  CameraRegionBox* grave_activity = nullptr;
  RequestJournal* journal = nullptr;
  std::int32_t removal_row = 0;

  std::span<const CaptionNotice> notices{};
  const DeferredCaptions* captions = nullptr;  // null: the resources carry no captions
  RootHud* announcements = nullptr;

  // Tick report bytes.
  std::uint8_t mode = 0;  // the engine's mode byte
  std::uint32_t turn_phase = 0;
  std::array<std::uint8_t, 3>* report = nullptr;
};

// Runs the step; see the file comment.
[[nodiscard]] std::expected<void, base::TextError> step_deferred_constructors(
    DeferredWorld& world, DeferredConstructorServices& services);

// The grave a tumbet becomes: the body that pops up from the actor's position, the team and facing
// of the actor.
[[nodiscard]] GraveRecord new_grave(std::int32_t x, std::int32_t y, std::uint32_t team, std::int32_t facing,
                                    std::uint8_t friction_percent) noexcept;

// The kind steps as the production services' step_kind calls them: builds the kind-step context of
// one record over the shared parts and hands it to the mine and world-object step, the strike
// carrier step, the flame step, the Zorudi Vado step, the animal step or the weapon flight step.
// Every pointer must be set before a record of its kind is stepped (a missing one is a broken
// invariant).
struct DeferredKindStepParts {
  KindStepShared* shared = nullptr;
  sim::ActorTableTrailer* tail = nullptr;  // the private block tail of the step
  std::int32_t removal_row = 0;
  ProjectileTable* projectiles = nullptr;
  std::vector<BlastNotice>* craters = nullptr;
  CameraBounds bounds{};
  WorldStepServices* world_objects = nullptr;
  MeleeWorld* melee = nullptr;
  bool narrow_zorudi_range = false;
  AnimalStepServices* animals = nullptr;
  WeaponFlightState* flight = nullptr;
  WeaponFlightServices* flight_services = nullptr;
};

// One kind step of record `index` on its working copy; the weapon flight step always answers keep
// (it retires its own record). The Zorudi Vado owner is checked by the caller.
[[nodiscard]] KindStepResult run_deferred_kind_step(DeferredKindStepParts& parts, DeferredKind kind,
                                                    ActorTable& actors, std::size_t index,
                                                    ProjectileRecord& record);

}  // namespace zk::engine
