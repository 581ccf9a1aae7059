// The animals of a running match: the profiles the animal actors and the animal step read, taken
// from the configured weapons; the animal list the owner input works on, kept in the projectile
// table's animal records; the animal actors of one call (the release of a Sheep and its kin, with
// the constructor that builds the released animal's record); and the animal step of the deferred
// pass with the animal host's walk probes.
//
// The animal actors' own state (the phase, the countdowns and the release pacing of every slot)
// lives with the controls' records (MatchControlState), from tick to tick; everything else is the
// tick world's.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "use_mark_latch.h"
#include "zk/animal_host/animal_actor.h"
#include "zk/base/text_error.h"
#include "zk/engine/animal_input.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/principal_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/session_error.h"
#include "zk/engine/weapon_commands.h"

namespace zk::configuration {
struct MatchConfiguration;
}
namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::sim {
struct EffectSpriteList;
struct MatchActorSlot;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::terrain_source {
class TerrainSource;
}
namespace zk::engine {
class GirderStamper;
class TerrainChangeLog;
struct ActorStepWorld;
struct ActorTable;
struct CommandWorld;
struct CrateCollectionState;
struct EngineInventory;
struct MatchCommand;
struct ModeContext;
struct RequestJournal;
struct TickWorld;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources;

// The release class of every animal: one animal per use (the paced classes 4 and 6 belong to no
// animal of the catalogue).
inline constexpr std::int32_t kAnimalReleaseClass = 2;
// The animal mode of the Super Sheep, the one animal its owner steers in flight.
inline constexpr std::uint8_t kSteeredAnimalMode = 1;
// The launch power a released animal's body is built with (percent).
inline constexpr std::uint8_t kAnimalBodyPower = 100;

// The animal actors' profile of every configured weapon, in the list's order (absent for a weapon
// without an animal).
[[nodiscard]] std::vector<animal_host::AnimalProfile> match_animal_profiles(
    std::span<const weapons::ConfiguredWeapon> weapons);

// The animal step's profile of every configured weapon, in the list's order (the walk, climb and
// jump words of the animal group; zero for a weapon without an animal).
[[nodiscard]] std::vector<engine::AnimalStepProfile> match_animal_step_profiles(
    std::span<const weapons::ConfiguredWeapon> weapons);

// The owner-input profile of a weapon's animal: the Super Sheep flies under control with its launch
// sound; every other animal only goes off on a Fire. None for a weapon without an animal.
[[nodiscard]] std::optional<engine::AnimalControlProfile> animal_control_profile(
    const weapons::ConfiguredWeapon& weapon) noexcept;

// The animal list over the projectile table: entry i is table record i. A vacant record, one
// without an animal event and one whose animal is already going off or gone read as vacant
// entries. The owner input's flight phase is the animal event's kind (0 walking, 1 flying, 2 its
// flight over), its heading the event's direction and its facing the event's facing; a Fire that
// sets the animal off raises the record's triggered byte, and a delayed trigger becomes the
// animal's fuse.
class ProjectileAnimalList final : public engine::AnimalList {
 public:
  ProjectileAnimalList(engine::ProjectileTable& table, std::span<const weapons::ConfiguredWeapon> weapons)
      : table_(&table), weapons_(weapons) {}
  [[nodiscard]] std::size_t animal_count() const override;
  [[nodiscard]] engine::AnimalOwnerRecord read_animal(std::size_t index) const override;
  // A vacant record holds no animal.
  [[nodiscard]] std::size_t next_animal(std::size_t first) const override;
  void write_animal(std::size_t index, const engine::AnimalOwnerRecord& record) override;
  [[nodiscard]] std::optional<engine::AnimalControlProfile> animal_profile(
      std::uint64_t profile) const override;

 private:
  engine::ProjectileTable* table_;
  std::span<const weapons::ConfiguredWeapon> weapons_;
};

// The owner input of the command dispatch over the world's projectile table.
[[nodiscard]] std::expected<bool, engine::MovementSessionError> match_animal_owner_input(
    engine::CommandWorld& world, const engine::MatchCommand& command, std::uint64_t slot,
    engine::ProjectileTable& projectiles);

// Arms the exit record of the turn owner's tumbet for an animal use its Fire is about to begin. The
// match arms a tumbet's exit record (`exit_flag` set, the weapon's number in `exit_word`) only when
// the player switches tumbets or a weapon is chosen under synchronous mobility, so the tumbet a turn
// starts with would never let its animal go. The record is armed only for a Fire that goes ahead: the
// owner's, in the turn's first phase, with stock left, an animal selected and the tumbet ready to
// take it out (or in the air, to let it go at once) and at no other action.
void arm_animal_use(engine::CommandWorld& world, const engine::MatchCommand& command,
                    const sim::MatchActorSlot& slot_copy, std::uint64_t slot, bool may_act);

// The weapon-use marks of the animal releases: the actor step hands a tumbet to its principals'
// step (where the animal stage runs) only while its weapon-use mark is set. A tumbet is marked while
// it takes out, holds or releases an animal, or its release pacing still has animals to let go; the
// mark is cleared once that is over, unless another use set it.
class AnimalUseMarks {
 public:
  void update(engine::ActorStepWorld& world, const engine::ActorTable& actors, std::uint64_t slot,
              std::span<const weapons::ConfiguredWeapon> weapons,
              const animal_host::AnimalActorTable& animals) noexcept;

 private:
  UseMarkLatch latch_;
};

// What the animal actors of one call work on. Every pointer must be set but `weapon_acted` (a cell of
// the call when it is missing), `modes` and one of `sequence` and `tick`.
struct AnimalCallRecords {
  animal_host::AnimalActorTable* table = nullptr;
  const configuration::MatchConfiguration* configuration = nullptr;
  const MatchStepResources* resources = nullptr;
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  // The actor mode context; when it is null, the call makes its own over the match sprites with
  // `configuration_byte`.
  engine::ModeContext* modes = nullptr;
  std::uint8_t configuration_byte = 0;
  engine::EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  std::uint8_t* weapon_acted = nullptr;
  engine::ProjectileTable* projectiles = nullptr;
  // The projectile sequence; when it is null, a construction borrows it from `tick` for its call.
  std::uint64_t* sequence = nullptr;
  engine::TickWorld* tick = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  engine::TerrainChangeLog* changes = nullptr;
  const engine::GirderStamper* girders = nullptr;
};

// The animal actors of one call over its records: the engine's animal actors with the match's
// profiles and the constructor of the released animals, and the weapon commands that reach them.
class MatchAnimalActors {
 public:
  explicit MatchAnimalActors(const AnimalCallRecords& records);
  MatchAnimalActors(const MatchAnimalActors&) = delete;
  MatchAnimalActors& operator=(const MatchAnimalActors&) = delete;
  ~MatchAnimalActors();

  [[nodiscard]] animal_host::AnimalActors& actors() noexcept;
  [[nodiscard]] engine::AnimalCommands& commands() noexcept;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The principals' animal stage of a slot whose selected weapon is an animal: one step of its animal
// actor. A step that released an animal (which marks the weapon used) reports that it acted; the
// terrain suffix (the tumbet's movement tick) follows every step of an occupied slot.
[[nodiscard]] std::expected<engine::PrincipalStageResult, base::TextError> step_match_animal_actor(
    const AnimalCallRecords& records, std::uint64_t slot);

// The herd step after the animal stage's suffix: the release pacing of a slot with pending animals;
// true when it cleared the slot's settle flag.
[[nodiscard]] std::expected<bool, base::TextError> step_match_animal_herd(const AnimalCallRecords& records,
                                                                          std::uint64_t slot);

// What the animal step of the deferred pass works on beside its kind-step context.
struct AnimalStepRecords {
  const configuration::MatchConfiguration* configuration = nullptr;
  const MatchStepResources* resources = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::EngineInventory* inventory = nullptr;
  engine::CrateCollectionState* crates = nullptr;
  sim::EffectSpriteList* sprites = nullptr;
  // The terrain the kind steps see: the tick's copy when it holds one.
  const terrain_source::TerrainSource* terrain = nullptr;
  std::span<const std::uint8_t> plane{};
};

// The services of one animal kind step (engine::step_animal) over its kind-step context: the
// animal host's moves and walk probes, the crate collection of the animal's owner and the match's
// profiles. It must not outlive the context or the records.
class MatchAnimalStep {
 public:
  MatchAnimalStep(const engine::KindStepContext& context, const AnimalStepRecords& records);
  MatchAnimalStep(const MatchAnimalStep&) = delete;
  MatchAnimalStep& operator=(const MatchAnimalStep&) = delete;
  ~MatchAnimalStep();

  [[nodiscard]] engine::AnimalStepServices& services() noexcept;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zk::factory
