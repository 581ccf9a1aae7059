// The inner services of the turn cycle's production services: the small production classes that
// stand in for subsystems the match does not have yet, and the adapters that give the engine's
// steps the services they take over one tick world.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/engine/between_turns.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/turn_outcome.h"
#include "zk/engine/turn_start.h"
#include "zk/factory/turn_services.h"
#include "zk/sim/roster.h"

namespace zk::engine {
struct TickWorld;
}

namespace zk::factory::turn_services_detail {

// A stage's failure text kept as the tick's last failure, reported under the stage's label.
[[nodiscard]] engine::MovementSessionError stage_failure(engine::TickWorld& world, std::string text,
                                                         std::string_view label);

// The configured member counts of teams 1 to 6.
[[nodiscard]] sim::TeamSizes configured_team_sizes(const configuration::MatchConfiguration& configuration);
[[nodiscard]] engine::CueRoster configured_cue_roster(const configuration::MatchConfiguration& configuration);

// A match without caption tables: every caption is absent.
class AbsentCaptionTables final : public engine::RootCaptionTables {
 public:
  [[nodiscard]] std::expected<std::optional<std::string>, base::TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t byte, std::uint32_t selector,
      std::string_view parameter) const override;
};

// The controls layer's fuse settings of the selected weapons over the tick world: each call reads
// the tick's inventory (the caller holds the root HUD, never the inventory) and the armed records of
// the controls that the tick services bound, when they did.
class TickFuseSettings final : public engine::SelectedFuseSettings {
 public:
  TickFuseSettings(const EngineTurnSettlement& owner, const engine::TickWorld& world) noexcept
      : owner_(owner), world_(world) {}
  [[nodiscard]] std::optional<engine::FuseSettings> selected_fuse_settings(
      std::span<const configuration::ConfigTeam> teams, std::uint64_t slot) const override;

 private:
  const EngineTurnSettlement& owner_;
  const engine::TickWorld& world_;
};

// No place for a dropped object: the timed drops cancel every pending drop.
class NoDropPlace final : public engine::DropPlacement {
 public:
  [[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>> find_drop_place() override;
  [[nodiscard]] std::expected<void, engine::MovementSessionError> register_world_object(
      std::int32_t x, std::int32_t y, std::int32_t kind_word, std::int32_t value) override;
};

// The damage notice of the damage display. The round statistics have credited every hit when its
// receipt was committed (OutcomeAdapters::record_statistics_receipts); the notice checks that the
// damage the display is about to acknowledge belongs to tumbets of the match's teams.
class DamageDisplayNotice final : public engine::StatisticsNotice {
 public:
  [[nodiscard]] std::expected<void, base::TextError> record_statistics_notice(
      engine::ActorTable& actors, std::span<const std::uint32_t> teams) override;
};

// The busy words of the world-object records, read from the records' own parts.
class RecordWorldObjects final : public engine::WorldObjectReader {
 public:
  [[nodiscard]] engine::WorldObjectWords world_object_words(
      const engine::ProjectileRecord& record) const override;
};

// The settlement steps' and the inventory actions' services over one tick world. The methods borrow
// nothing of the world except settle_utility_actor, which borrows the turn record (the caller holds
// the inventory, the journal and the world objects).
class TickAdapters final : public engine::SettlementServices, public engine::InventoryServices {
 public:
  TickAdapters(const EngineTurnSettlement& owner, engine::TickWorld& world) : owner_(owner), world_(world) {}
  [[nodiscard]] engine::TickWorld& world() noexcept { return world_; }

  // SettlementServices.
  [[nodiscard]] std::expected<void, base::TextError> push_common_cue_receipt(
      engine::RequestJournal& journal, const engine::CommonCueRecord& cue,
      const sim::MatchRoster& roster) override;
  [[nodiscard]] std::expected<void, base::TextError> settle_utility_actor(engine::ActorTable& actors,
                                                                          engine::EngineInventory& inventory,
                                                                          engine::RequestJournal& journal,
                                                                          engine::TickWorldObjects& objects,
                                                                          std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> weapon_selection_state(
      engine::RequestJournal& journal, engine::ActorTable& actors, std::uint64_t slot,
      const engine::WeaponSelectionInput& input) override;
  [[nodiscard]] std::expected<void, base::TextError> announce_sudden_death(
      std::vector<engine::CueRequest>& cues, engine::RootHud& hud, sim::EngineRandomSet& random) override;
  [[nodiscard]] std::expected<void, base::TextError> apply_sudden_death_health(
      engine::RequestJournal& journal, engine::ActorTable& actors) override;

  // InventoryServices.
  [[nodiscard]] std::expected<void, base::TextError> push_controller_reply(engine::RequestJournal& journal,
                                                                           const engine::ActorTable& actors,
                                                                           std::uint32_t team) override;
  [[nodiscard]] std::expected<void, base::TextError> push_surrender_reply(engine::RequestJournal& journal,
                                                                          const engine::ActorTable& actors,
                                                                          std::uint32_t team) override;

 private:
  const EngineTurnSettlement& owner_;
  engine::TickWorld& world_;
};

// The inventory actions' context for the current actor `slot` over the given records.
struct InventoryRecords {
  engine::ActorTable& actors;
  engine::EngineInventory& inventory;
  sim::TurnRecord& turn;
  engine::TurnControlWords& turn_words;
  engine::RequestJournal& journal;
};
[[nodiscard]] engine::InventoryContext inventory_context(const TurnServiceParts& parts,
                                                         InventoryRecords records,
                                                         engine::InventoryServices& services,
                                                         std::uint8_t& changed, std::uint64_t slot,
                                                         std::uint32_t now);

// The between-turn displays' services: the team bars' motion of the tick, the damage notice, the
// registry's retirement and the caption tables.
class DisplayAdapters final : public engine::BetweenTurnsServices {
 public:
  DisplayAdapters(const EngineTurnSettlement& owner, engine::TeamBarMotion& motion)
      : owner_(owner), motion_(motion) {}
  [[nodiscard]] std::int32_t team_bars_slide_position() override;
  [[nodiscard]] std::int32_t& team_bars_slide_target() override;
  [[nodiscard]] engine::StatisticsNotice& damage_notice() override;
  [[nodiscard]] engine::IdentityRetirement& identity_retirement() override;
  [[nodiscard]] const engine::RootCaptionTables& caption_tables() override;
  [[nodiscard]] bool hud_request_pending(const engine::TickWorld& world) override;

 private:
  const EngineTurnSettlement& owner_;
  engine::TeamBarMotion& motion_;
  DamageDisplayNotice notice_;
  engine::JournalIdentityRetirement retirement_;
};

// The turn outcome's services over the records the outcome holds.
class OutcomeAdapters final : public engine::TurnOutcomeServices {
 public:
  OutcomeAdapters(const EngineTurnSettlement& owner, engine::TurnSettlementState& state,
                  engine::TurnOutcomeRecords records, TickAdapters& replies, engine::Statistics& statistics,
                  std::optional<std::uint64_t> recorded_receipts, std::uint32_t now)
      : owner_(owner),
        state_(state),
        records_(records),
        replies_(replies),
        statistics_(statistics),
        recorded_receipts_(recorded_receipts),
        now_(now) {}
  // The statistics switches are the selections of the tick (the cycle's selection list): the owner
  // boundaries of the tick's receipts. The receipts are credited from the prefix on, the switches
  // rebased to it, and the attribution clear of a finished turn (the receipt count the settlement
  // recorded) ends the owner's share; the selection list is consumed.
  [[nodiscard]] std::expected<std::uint64_t, base::TextError> statistics_switches(
      const engine::RequestJournal& journal) override;
  [[nodiscard]] std::expected<void, base::TextError> record_statistics_receipts(
      const engine::RequestJournal& journal, std::uint64_t prefix) override;
  [[nodiscard]] std::expected<std::int64_t, base::TextError> received_damage(std::uint32_t team) override;
  [[nodiscard]] std::expected<void, base::TextError> end_finished_cpu_task(
      const engine::EngineInventory& inventory) override;
  [[nodiscard]] std::expected<void, base::TextError> end_cpu_task(
      const engine::EngineInventory& inventory) override;
  [[nodiscard]] std::expected<void, base::TextError> finish_tumbet_inventory_turn(
      std::uint64_t slot) override;

 private:
  const EngineTurnSettlement& owner_;
  engine::TurnSettlementState& state_;
  engine::TurnOutcomeRecords records_;
  TickAdapters& replies_;
  engine::Statistics& statistics_;
  std::optional<std::uint64_t> recorded_receipts_;
  std::uint32_t now_;
};

// The records the turn start holds while it runs: the actor table with its trailer, the turn
// cycle's records and the settlement's state.
struct StartRecords {
  engine::SlotTable& slots;
  sim::ActorTableTrailer& trailer;
  engine::TurnCycleRecords& cycle;
  engine::TurnSettlementState& state;
};

// The turn start's services.
class StartAdapters final : public engine::TurnStartServices {
 public:
  StartAdapters(const EngineTurnSettlement& owner, engine::TickWorld& world, engine::TeamBarMotion& motion,
                StartRecords records);
  [[nodiscard]] std::int32_t& team_bars_slide_target() override;
  [[nodiscard]] engine::SelectionCounters selection_counters(const engine::Statistics& statistics,
                                                             std::uint64_t slot) override;
  [[nodiscard]] const engine::CaptionContext& caption_context() override;
  [[nodiscard]] const engine::SelectedFuseSettings& selected_fuse_settings() override;
  [[nodiscard]] engine::SettlementServices& settlement_services() override;
  [[nodiscard]] engine::WeaponSelectionInput weapon_selection_input(const engine::TickWorld& world,
                                                                    std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, engine::MovementSessionError> start_cpu_turn_task(
      engine::TickWorld& world, sim::ActorTableTrailer& trailer, std::uint8_t team,
      std::uint32_t living) override;
  [[nodiscard]] std::expected<void, engine::MovementSessionError> raise_round_clock_caption(
      engine::TickWorld& world, sim::ActorTableTrailer& trailer, std::uint32_t round_clock) override;
  [[nodiscard]] std::expected<void, engine::MovementSessionError> start_turn_controls(
      engine::TickWorld& world, std::uint64_t slot, std::uint8_t team) override;

 private:
  // The activation of the slot's remembered weapon (when the tick services bound their controls).
  [[nodiscard]] std::expected<void, engine::MovementSessionError> activate_remembered_weapon(
      engine::TickWorld& world, std::uint64_t slot);

  const EngineTurnSettlement& owner_;
  engine::TeamBarMotion& motion_;
  StartRecords records_;
  TickAdapters settlement_;
  engine::CaptionContext captions_;
  TickFuseSettings fuses_;
};

[[nodiscard]] engine::DropPlacement& no_drop_place();

}  // namespace zk::factory::turn_services_detail
