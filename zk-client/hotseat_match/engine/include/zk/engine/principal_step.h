// The principals' actor step: once per tick and occupied slot, whatever owns the actor this tick
// advances: the rope (the synchronous rope visit below), a synchronous mobility tool, a utility
// action (Skip Go, Surrender), the Nuclear Bomb, and the stages of the selected weapon's profiles in
// a fixed order (firearm, placed, strike, animal, terrain tool, melee). A stage that changed the
// terrain asks for the terrain suffix, which re-runs the actor's movement tick on the terrain with
// every recorded change applied.
//
// Every stage failure with a text stores the text in `failure_detail` (dropping the one held
// before) and the step fails with `Invalid` and the stage's fixed label. Stages of other layers are
// reached through PrincipalStages; the match assembly implements it by forwarding each call to the
// stage's own entry point (placed_actor_step, step_melee_attack, strike and firearm steps ...).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/movement_mode.h"

namespace zk::sim {
struct EngineRandomSet;
struct MoverCollisionView;
}  // namespace zk::sim
namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::engine {

class RopeModeHost;
class SlotTable;
struct ActorTable;
struct EngineInventory;
struct FirearmContext;
struct MeleeWorld;
struct PlacedContext;
struct StrikeFootprintList;
struct RequestJournal;
struct InventoryContext;
struct RopeSlotContext;

inline constexpr std::string_view kRopeSynchronousActorVisit = "rope synchronous actor visit";
inline constexpr std::string_view kFirearmCurrentTerrain = "firearm current terrain";
inline constexpr std::string_view kCurrentUtilityActor = "current utility actor";

// The rope push: a tenth of a pixel per tick on the rope (mode 120, with the same downward share),
// a twentieth while swinging otherwise; and the length step and swing step of the up and down
// inputs.
inline constexpr std::int32_t kRopeLengthStep = 0x40000;
inline constexpr std::int32_t kRopeSwingStep = 3276;
inline constexpr std::int32_t kRopePoseOffset = 48640;

// ---------------------------------------------------------------------------------------------
// The rope synchronous visit.

// What the visit needs beyond the rope slot operations: the movement entry with its settle flag
// (whether inputs are to be dropped), the flush of the actor requests and the movement tick. The
// random words of the slot table are the services' to save and restore with the slot.
class RopeVisitServices {
 public:
  virtual ~RopeVisitServices() = default;
  // The movement entry on the slot (enter_normal_mobility); true when the inputs are to be dropped.
  // On failure the slot is as it was.
  [[nodiscard]] virtual std::expected<bool, base::TextError> enter_normal_mobility(ActorTable& actors,
                                                                                   std::uint64_t slot,
                                                                                   bool settle_first) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> flush_actor_requests(ActorTable& actors) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> tick_slot_movement(ActorTable& actors,
                                                                                std::uint64_t slot) = 0;
};

// The engine's own services of the visit: the walking step of normal mobility on a copy of the slot
// (written back on success; its ledge report drops the inputs), the flush of the actor requests
// into the journal and the movement tick of the slot with the tick's movement context and the
// table's random words. MovementSessionError failures become their display texts.
class EngineRopeVisitServices final : public RopeVisitServices {
 public:
  EngineRopeVisitServices(RequestJournal& journal, const sim::MoverCollisionView& view,
                          sim::EngineRandomSet& random) noexcept
      : journal_(&journal), view_(&view), random_(&random) {}
  [[nodiscard]] std::expected<bool, base::TextError> enter_normal_mobility(ActorTable& actors,
                                                                           std::uint64_t slot,
                                                                           bool settle_first) override;
  [[nodiscard]] std::expected<void, base::TextError> flush_actor_requests(ActorTable& actors) override;
  [[nodiscard]] std::expected<void, base::TextError> tick_slot_movement(ActorTable& actors,
                                                                        std::uint64_t slot) override;

 private:
  RequestJournal* journal_;
  const sim::MoverCollisionView* view_;
  sim::EngineRandomSet* random_;
};

enum class RopeVisitOutcome : std::uint8_t { NotApplicable, Done };

// The visit for an actor in mode 112 or 120 (any other mode: not applicable, nothing touched).
[[nodiscard]] std::expected<RopeVisitOutcome, base::TextError> rope_synchronous_visit(
    RopeSlotContext& context, RopeVisitServices& services, std::uint64_t slot, bool settle_first);

// ---------------------------------------------------------------------------------------------
// The principals' step.

// What a profile stage reports.
struct PrincipalStageResult {
  bool acted = false;
  bool needs_suffix = false;
  friend bool operator==(const PrincipalStageResult&, const PrincipalStageResult&) = default;
};

// The weapon profiles the step branches on (from the selected ConfiguredWeapon).
struct PrincipalWeaponProfiles {
  std::uint32_t id = 0;
  bool firearm = false;
  bool placed = false;
  bool strike = false;
  bool animal = false;
  bool terrain_tool = false;
  bool melee = false;
  friend bool operator==(const PrincipalWeaponProfiles&, const PrincipalWeaponProfiles&) = default;
};
[[nodiscard]] PrincipalWeaponProfiles principal_weapon_profiles(
    const weapons::ConfiguredWeapon& weapon) noexcept;

// The slot words the step reads.
struct PrincipalSlotView {
  bool occupied = false;
  sim::MovementMode mode = sim::MovementMode::kIdle;
  std::uint32_t rope_active = 0;
  std::uint32_t utility_exit_word = 0;
  friend bool operator==(const PrincipalSlotView&, const PrincipalSlotView&) = default;
};

// The stages of other layers, each for the slot of the call. Texts are failure texts that the step
// stores under the stage's label; MovementSessionError results are returned unchanged.
class PrincipalStages {
 public:
  virtual ~PrincipalStages() = default;
  // Nothing for a slot of 48 or more or a vacant one.
  [[nodiscard]] virtual std::optional<PrincipalSlotView> slot_view(std::uint64_t slot) = 0;
  // The selected weapon's profiles; the index is the step's invariant (checked by the caller).
  [[nodiscard]] virtual PrincipalWeaponProfiles selected_weapon(std::uint64_t slot) = 0;

  [[nodiscard]] virtual std::expected<RopeVisitOutcome, base::TextError> rope_visit(std::uint64_t slot,
                                                                                    bool settle_first) = 0;
  // Mobility: whether a tool state is present, its visit (true: the tick is consumed), the entry and
  // advance steps of normal mobility.
  [[nodiscard]] virtual bool mobility_tool_present(std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<bool, base::TextError> mobility_synchronous_visit(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> normal_mobility_entry_step(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> normal_mobility_advance_step(
      std::uint64_t slot) = 0;

  // The utility path of Skip Go and Surrender: one call for modes 105..107 (the step's labelled
  // failure wraps it); returns the acted flag.
  [[nodiscard]] virtual std::expected<bool, base::TextError> utility_step(std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<bool, base::TextError> nuclear_actor_step(std::uint64_t slot) = 0;
  // False when no current terrain copy can be made.
  [[nodiscard]] virtual bool firearm_terrain_copy() = 0;
  [[nodiscard]] virtual std::expected<bool, base::TextError> firearm_world_step(std::uint64_t slot) = 0;
  // The placed stage; the step then skips the strike footprints the stage appended.
  [[nodiscard]] virtual std::expected<PrincipalStageResult, base::TextError> placed_actor_step(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::uint64_t strike_footprint_count() = 0;
  virtual void skip_strike_footprint(std::uint64_t index) = 0;
  [[nodiscard]] virtual std::expected<PrincipalStageResult, base::TextError> strike_actor_step(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<PrincipalStageResult, base::TextError> animal_actor_step(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<bool, base::TextError> animal_herd_step(std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<PrincipalStageResult, base::TextError> terrain_tool_actor_step(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<PrincipalStageResult, base::TextError> step_melee_attack(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> tick_slot_movement(std::uint64_t slot) = 0;

  // The terrain suffix: whether either change list holds an entry, the changed terrain (a failure
  // text), whether its row extent equals the match terrain's, and the movement tick on it.
  [[nodiscard]] virtual bool terrain_changed() = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> build_changed_terrain() = 0;
  [[nodiscard]] virtual bool changed_rows_match() = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> tick_slot_movement_on_changed(
      std::uint64_t slot) = 0;
};

// ---------------------------------------------------------------------------------------------
// The utility path (Skip Go and Surrender).

// The recovery of the actor on the staged terrain once its utility fires
// (recover_actor_on_staged_terrain with the action's staging record, which the caller holds).
class UtilityRecovery {
 public:
  virtual ~UtilityRecovery() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> recover_actor(std::uint64_t slot) = 0;
};

// One tick of the utility action of the context's slot: mode 105 counts `shooting.remaining` down
// and, in the tick it is found at 0, fires the action (flush, pending ammunition, the weapon-use
// entry 1060 with the weapon number 45 + Surrender flag, the recovery, the retreat bound, the
// finish of the action and mode 106); mode 106 counts down into 107 (or 101 with the slot's
// `utility_exit_word`); mode 107 returns to 103 while uses remain, else to 101. Returns the
// context's changed flag (the acted cell). A slot that becomes vacant on the way is a broken
// invariant ("current utility actor").
[[nodiscard]] std::expected<bool, base::TextError> utility_principal_step(InventoryContext& context,
                                                                          UtilityRecovery& recovery);

// The production stages: the rope visit, the utility path, the firearm, placed and melee stages and
// the strike footprint list are the engine's own (this file, firearms.h, placed_weapons.h,
// melee_attack.h, deferred_constructors.h); the slot
// view and the selected weapon are read from the slot table, the inventory and the configured
// weapons. Every other stage is forwarded unchanged to `layers`, the stages of the layers around
// the engine (mobility tools, the Nuclear Bomb, strikes, animals, terrain tools, the
// movement ticks and the changed terrain), which the match assembly provides.
//
// The match assembly's ActorStepServices::step_actor_principal(world, actors, slot, terrain,
// settle_first, rope_herd) builds this over the tick world's contexts and calls
// step_actor_principals(stages, cells, slot, settle_first, rope_herd), with the tick's last failure
// text and weapon-acted flag as the cells; its true result is the "handled" answer.
class EnginePrincipalStages final : public PrincipalStages {
 public:
  struct Parts {
    const SlotTable* slots = nullptr;
    const EngineInventory* inventory = nullptr;
    std::span<const weapons::ConfiguredWeapon> weapons{};
    FirearmContext* firearm = nullptr;
    PlacedContext* placed = nullptr;
    MeleeWorld* melee = nullptr;
    StrikeFootprintList* strike_footprints = nullptr;
    // The rope visit over the rope slot operations and its services.
    RopeSlotContext* rope = nullptr;
    RopeVisitServices* rope_services = nullptr;
    // The utility path over the inventory actions (its slot is set for each call).
    InventoryContext* utility = nullptr;
    UtilityRecovery* recovery = nullptr;
    PrincipalStages* layers = nullptr;
  };
  explicit EnginePrincipalStages(const Parts& parts) noexcept : parts_(parts) {}

  [[nodiscard]] std::optional<PrincipalSlotView> slot_view(std::uint64_t slot) override;
  // A selected weapon index beyond the configured weapons is a broken invariant.
  [[nodiscard]] PrincipalWeaponProfiles selected_weapon(std::uint64_t slot) override;
  [[nodiscard]] std::expected<bool, base::TextError> firearm_world_step(std::uint64_t slot) override;
  [[nodiscard]] std::expected<PrincipalStageResult, base::TextError> placed_actor_step(
      std::uint64_t slot) override;
  [[nodiscard]] std::uint64_t strike_footprint_count() override;
  void skip_strike_footprint(std::uint64_t index) override;
  // The melee step's `sequence_ended` is the acted flag, its `continue_actor` asks for the suffix.
  [[nodiscard]] std::expected<PrincipalStageResult, base::TextError> step_melee_attack(
      std::uint64_t slot) override;

  [[nodiscard]] std::expected<RopeVisitOutcome, base::TextError> rope_visit(std::uint64_t slot,
                                                                            bool settle_first) override;
  [[nodiscard]] bool mobility_tool_present(std::uint64_t slot) override {
    return parts_.layers->mobility_tool_present(slot);
  }
  [[nodiscard]] std::expected<bool, base::TextError> mobility_synchronous_visit(std::uint64_t slot) override {
    return parts_.layers->mobility_synchronous_visit(slot);
  }
  [[nodiscard]] std::expected<void, MovementSessionError> normal_mobility_entry_step(
      std::uint64_t slot) override {
    return parts_.layers->normal_mobility_entry_step(slot);
  }
  [[nodiscard]] std::expected<void, MovementSessionError> normal_mobility_advance_step(
      std::uint64_t slot) override {
    return parts_.layers->normal_mobility_advance_step(slot);
  }
  [[nodiscard]] std::expected<bool, base::TextError> utility_step(std::uint64_t slot) override;
  [[nodiscard]] std::expected<bool, base::TextError> nuclear_actor_step(std::uint64_t slot) override {
    return parts_.layers->nuclear_actor_step(slot);
  }
  [[nodiscard]] bool firearm_terrain_copy() override { return parts_.layers->firearm_terrain_copy(); }
  [[nodiscard]] std::expected<PrincipalStageResult, base::TextError> strike_actor_step(
      std::uint64_t slot) override {
    return parts_.layers->strike_actor_step(slot);
  }
  [[nodiscard]] std::expected<PrincipalStageResult, base::TextError> animal_actor_step(
      std::uint64_t slot) override {
    return parts_.layers->animal_actor_step(slot);
  }
  [[nodiscard]] std::expected<bool, base::TextError> animal_herd_step(std::uint64_t slot) override {
    return parts_.layers->animal_herd_step(slot);
  }
  [[nodiscard]] std::expected<PrincipalStageResult, base::TextError> terrain_tool_actor_step(
      std::uint64_t slot) override {
    return parts_.layers->terrain_tool_actor_step(slot);
  }
  [[nodiscard]] std::expected<void, MovementSessionError> tick_slot_movement(std::uint64_t slot) override {
    return parts_.layers->tick_slot_movement(slot);
  }
  [[nodiscard]] bool terrain_changed() override { return parts_.layers->terrain_changed(); }
  [[nodiscard]] std::expected<void, base::TextError> build_changed_terrain() override {
    return parts_.layers->build_changed_terrain();
  }
  [[nodiscard]] bool changed_rows_match() override { return parts_.layers->changed_rows_match(); }
  [[nodiscard]] std::expected<void, MovementSessionError> tick_slot_movement_on_changed(
      std::uint64_t slot) override {
    return parts_.layers->tick_slot_movement_on_changed(slot);
  }

 private:
  [[nodiscard]] const weapons::ConfiguredWeapon& weapon_of(std::uint64_t slot) const;
  Parts parts_;
};

// The engine cells the step writes.
struct PrincipalCells {
  std::optional<std::string>* failure_detail = nullptr;
  std::uint8_t* weapon_acted = nullptr;
  bool synchronous_mobility = false;
};

// One actor's principal step (the result is always true on success).
[[nodiscard]] std::expected<bool, MovementSessionError> step_actor_principals(PrincipalStages& stages,
                                                                              PrincipalCells& cells,
                                                                              std::uint64_t slot,
                                                                              bool settle_first,
                                                                              bool rope_herd_done);

// The terrain suffix with the stage's two texts (string constants).
[[nodiscard]] std::expected<void, MovementSessionError> apply_terrain_suffix(PrincipalStages& stages,
                                                                             PrincipalCells& cells,
                                                                             std::uint64_t slot,
                                                                             std::string_view terrain_text,
                                                                             std::string_view rows_text);

}  // namespace zk::engine
