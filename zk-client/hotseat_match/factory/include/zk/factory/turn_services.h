// The production services of the turn cycle: the steps that turn settlement reaches through
// engine::TurnSettlementServices, each forwarded to the engine's own implementation of the step, and
// the services those steps take in turn (between-turn displays, turn outcome, turn start, the
// settlement steps and the inventory actions), implemented over the tick world's records.
//
// The rising water floods the terrain through the environment's row rule, and a turn activation
// shows the fuse settings of the selected weapon as the controls layer reads them; both work on the
// tick's records at the time of the call. A few services belong to subsystems that are not part of
// the match yet (the caption tables of the game data, the world-object layer's drop placement, the
// round statistics). The parts a subsystem provides are passed in TurnServiceParts; what is left out
// gets the least the turn cycle accepts: no captions, no drop place (a pending drop is cancelled), no
// round statistics. The turn-end crates fall through the world-object layer over the engine's crate
// record when the match assembly asks for them (TurnServiceParts::turn_end_crates).
//
// The services hold no match state of their own apart from the redraw request of the current
// settlement (see EngineTurnSettlement), so one object serves every tick of a match.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/engine/inventory_actions.h"
#include "zk/engine/turn_settlement.h"

namespace zk::configuration {
struct MatchConfiguration;
}  // namespace zk::configuration

namespace zk::sim {
class MatchSpriteTable;
struct ActorTableTrailer;
}  // namespace zk::sim

namespace zk::engine {
class CrateWorldHost;
class DropPlacement;
class RootCaptionTables;
class SelectedFuseSettings;
class SlotTable;
class TurnCrateSource;
class WaterRowRule;
struct ProjectileRecord;
struct Statistics;
struct SelectionCounters;
struct TickMovementContext;
struct TickWorld;
struct TurnCycleRecords;
struct WorldObjectWords;
}  // namespace zk::engine

namespace zk::factory {

struct MatchControlState;
struct MatchStepResources;

// The stage labels under which a stage's own failure text is kept in the tick's last failure
// (settle_turn_text then reports that text).
inline constexpr std::string_view kTeamBarsLabel = "settlement team bars";
inline constexpr std::string_view kTimedDropsLabel = "settlement timed drops";
inline constexpr std::string_view kCurrentUtilityLabel = "current utility release";
inline constexpr std::string_view kSuddenDeathLabel = "settlement sudden death";
inline constexpr std::string_view kTurnOutcomeLabel = "settlement turn outcome";
inline constexpr std::string_view kTurnStatisticsLabel = "settlement turn statistics";
inline constexpr std::string_view kStatisticsOwnerLabel = "turn start statistics owner";
inline constexpr std::string_view kInventoryRetirementLabel = "inventory turn-end action";
inline constexpr std::string_view kRoundClockCaptionLabel = "round clock caption";
inline constexpr std::string_view kDropRegistrationLabel = "timed drop registration";

// What the services take from the match resources and the subsystems around the engine. Only the
// sprite table is required; every pointer must outlive the services. A part that works on the
// tick's records is called while the step holds some of them; it may borrow only the others:
// - the water rule, from the team bars step, which holds the root HUD, the team bars, the shared
//   words, the environment, the announcements, the ambient loop, the journal, the working terrain
//   and the terrain-changed mark;
// - the drop placement, from the timed drops, which hold the timed drops;
// - the crate host and source, from the turn-end crates, which hold nothing;
// - the caption tables and the fuse settings, while the root HUD is held.
struct TurnServiceParts {
  // The resources' sprite table (the inventory actions look the utility and idle poses up in it).
  sim::MatchSpriteTable* sprites = nullptr;
  // The inventory actions' weapon table: the descriptor list that the actors' selected weapons index
  // (configured_weapon_descriptors gives it; the caller keeps the storage) with the capability records
  // and configuration words of the utilities. Without them a tumbet that holds a utility cannot leave
  // its pose, and the action fails with its own text.
  engine::InventoryWeaponTable weapons{};
  // The caption tables of the match resources; none: every caption is absent.
  const engine::RootCaptionTables* captions = nullptr;
  // The prefix text of the turn activation caption (a text beginning with "!" clears the ring).
  std::optional<std::string> activation_prefix{};
  // Fuse settings that replace the controls layer's (a test double); none: the settings of the
  // weapon the tumbet has selected, from the tick's inventory.
  const engine::SelectedFuseSettings* fuses = nullptr;
  // A terrain rule for the rising water that replaces the environment's (a test double); none: each
  // row the water reaches is flooded in the tick's working copy of the terrain.
  engine::WaterRowRule* water_rows = nullptr;
  // The world-object layer's drop placement; none: no place is found and pending drops are cancelled.
  engine::DropPlacement* drop_placement = nullptr;
  // Whether crates fall when a turn has settled: the world-object layer places them over the tick's
  // records and the engine's crate record, with the footprints of the tick services that settle
  // their turns through these services (EngineTurnSettlement::bind_controls). The match assembly
  // sets it; without it, or without bound resources, no turn-end crate falls.
  bool turn_end_crates = false;
  // A crate host and crate record that replace the world-object layer's (test doubles); with both
  // they are used whatever turn_end_crates says.
  engine::CrateWorldHost* crate_world = nullptr;
  engine::TurnCrateSource* crate_source = nullptr;
};

// The retreat times the configuration gives weapon number `id`: the firearm's, the melee profile's
// and the terrain tool's where the weapon has them, and the fire part's retreat time. Nothing when
// the configuration lists no weapon with that number.
[[nodiscard]] std::optional<engine::WeaponRetreatProfile> configured_retreat_profile(
    const configuration::MatchConfiguration& configuration, std::uint8_t id);

// The weapon descriptor list of the configuration in its own order (the order in which the
// inventory's weapon entries index it): the weapon numbers, utility words 0.
[[nodiscard]] std::vector<engine::InventoryWeaponDescriptor> configured_weapon_descriptors(
    const configuration::MatchConfiguration& configuration);

// The capability record (family, kind, value) of every weapon number 0 ..= 48 from the
// configuration's descriptor words: the inventory actions' weapon table needs them beside the
// descriptors, as a tumbet that holds Skip Go or Surrender is checked against its utility's record.
[[nodiscard]] std::vector<engine::WeaponCapability> configured_weapon_capabilities(
    const configuration::MatchConfiguration& configuration);

// The words the settlement's busy test reads of a world-object record, from the record's own parts.
[[nodiscard]] engine::WorldObjectWords record_world_object_words(const engine::ProjectileRecord& record);

// The selection counters of the intelligent tumbet selection: the damage the tumbet dealt and the
// damage it took in the round (the engine's statistics counters 1 and 2) and its starting health.
[[nodiscard]] engine::SelectionCounters statistics_selection_counters(const engine::Statistics& statistics,
                                                                      std::uint64_t slot);

class EngineTurnSettlement final : public engine::TurnSettlementServices {
 public:
  explicit EngineTurnSettlement(TurnServiceParts parts);

  [[nodiscard]] std::expected<void, engine::MovementSessionError> advance_team_bars(
      engine::SlotTable& slots, sim::ActorTableTrailer& trailer, engine::TickWorld& world) override;
  [[nodiscard]] std::expected<void, engine::MovementSessionError> drop_timed_objects(
      engine::SlotTable& slots, sim::ActorTableTrailer& trailer, engine::TickWorld& world) override;
  [[nodiscard]] std::optional<engine::WeaponRetreatProfile> weapon_retreat_profile(
      const engine::TickWorld& world, std::uint8_t id) override;
  [[nodiscard]] std::uint8_t current_weapon_id(const engine::TickWorld& world, std::uint64_t slot) override;
  [[nodiscard]] bool world_objects_unsettled(const engine::TickWorld& world) override;
  [[nodiscard]] bool world_objects_active(const engine::TickWorld& world) override;
  [[nodiscard]] bool tasks_active(const engine::TickWorld& world) override;
  [[nodiscard]] std::expected<void, engine::MovementSessionError> record_statistics_receipts(
      engine::TickWorld& world) override;
  [[nodiscard]] bool hud_request_pending(const engine::TickWorld& world) override;
  [[nodiscard]] std::expected<bool, engine::MovementSessionError> between_turn_displays(
      engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
      engine::TickWorld& world, const engine::SettlementTickFlags& flags) override;
  [[nodiscard]] std::expected<void, engine::MovementSessionError> release_current_utility(
      engine::SlotTable& slots, engine::TickWorld& world, std::uint64_t slot) override;
  [[nodiscard]] std::expected<bool, engine::MovementSessionError> statistics_turn_notice(
      engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
      engine::TickWorld& world) override;
  [[nodiscard]] std::expected<bool, engine::MovementSessionError> advance_sudden_death(
      engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
      engine::TickWorld& world, const engine::SettlementTickFlags& flags) override;
  [[nodiscard]] std::expected<bool, engine::MovementSessionError> drop_turn_end_crates(
      engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
      engine::TickWorld& world) override;
  [[nodiscard]] std::expected<void, engine::MovementSessionError> turn_outcome(
      engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
      engine::TickWorld& world, const engine::TurnOwnerFollowUp& follow_up,
      engine::TurnResult& result) override;
  [[nodiscard]] std::expected<engine::TurnResult, engine::MovementSessionError> start_turn(
      engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
      engine::TickWorld& world, std::uint8_t team, std::uint8_t tumbet,
      const engine::TickMovementContext& context) override;
  [[nodiscard]] std::expected<bool, engine::MovementSessionError> retire_inventory_actor(
      engine::SlotTable& slots, engine::TickWorld& world, std::uint64_t slot,
      std::uint32_t active_clock) override;
  void mark_controlled_tumbet(engine::SlotTable& slots, bool active, std::uint64_t slot,
                              bool phase_flag) override;

  // The parts, for the adapters of the inner services.
  [[nodiscard]] const TurnServiceParts& parts() const noexcept { return parts_; }
  [[nodiscard]] const engine::RootCaptionTables& captions() const noexcept;

  // The controls' records and the match resources of the tick services that settle their turns
  // through this object (EngineTickServices binds them, and unbinds them when it goes). Without
  // them a turn start activates no remembered weapon.
  void bind_controls(MatchControlState* controls, const MatchStepResources* resources) noexcept {
    controls_ = controls;
    resources_ = resources;
  }
  [[nodiscard]] MatchControlState* controls() const noexcept { return controls_; }
  [[nodiscard]] const MatchStepResources* resources() const noexcept { return resources_; }

 private:
  TurnServiceParts parts_;
  MatchControlState* controls_ = nullptr;
  const MatchStepResources* resources_ = nullptr;
  // The team bars and the timed drops (the first two steps of a settlement) asked for a redraw. The
  // HUD wait code they would set lives in the settlement's working state, which those two services do
  // not receive; the between-turn displays, the first service of the same settlement that does,
  // take the request over. Cleared when a settlement starts.
  bool redraw_requested_ = false;

  // Whether a world object or a grave still moves or waits, as the settlement asked last: settlement
  // asks up to three times a tick (unsettled, then active for the quiet field and for the motion).
  // The answer reads the tick world's world objects and nothing else, and these cannot change
  // without an exclusive borrow, which the record counts: while the world and its count are the
  // ones noted, the answer holds. It is dropped when a settlement starts, so that no later tick's
  // world (which may lie where this one did, with the same count) ever meets it.
  struct ObjectsBusy {
    const engine::TickWorld* world = nullptr;
    std::uint64_t borrows = 0;
    bool busy = false;
  };
  [[nodiscard]] bool world_objects_busy(const engine::TickWorld& world);
  std::optional<ObjectsBusy> objects_busy_;
};

}  // namespace zk::factory
