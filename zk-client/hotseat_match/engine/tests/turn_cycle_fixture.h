// A prepared match with a tick world over it, for the tests of the turn start and the between-turn
// displays: the engine's slots are the working slot table, the world's records are filled from
// the engine as the tick fills them.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_settlement.h"
#include "zk/engine/turn_start.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/roster.h"

namespace zk::engine::turn_cycle_test {

// Caption tables that spell out what was asked: "<kind>:<byte>:<parameter>".
class SpelledCaptions final : public RootCaptionTables {
 public:
  std::expected<std::optional<std::string>, base::TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t byte, std::uint32_t, std::string_view parameter) const override {
    if (refuse) return std::unexpected(base::TextError("caption tables refused"));
    return fmt::format("{}:{}:{}", kind, byte, parameter);
  }
  bool refuse = false;
};

struct TurnCycleMatch {
  explicit TurnCycleMatch(std::size_t teams = 2, std::size_t members = 3) {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(teams, members));
    if (!prepared) throw std::runtime_error(prepared.error());
    engine = build_match_engine(std::move(*prepared));
    trailer = engine->trailer;
    refill_world();
  }

  // A new tick world over the engine's records (after the test changed the engine).
  void refill_world() {
    world = std::make_unique<TickWorld>();
    world->configuration = &engine->configuration;
    world->terrain = &engine->terrain;
    *world->statistics.borrow_mut() = engine->statistics;
    {
      auto environment = world->environment.borrow_mut();
      environment->controller = engine->environment.controller;
    }
    {
      auto hud = world->root_hud.borrow_mut();
      hud->hud = engine->root_hud;
    }
    {
      auto inventory = world->inventory.borrow_mut();
      inventory->inventory = engine->inventory;
    }
    *world->turn.borrow_mut() = TickTurn{engine->turn, engine->turn_control};
    {
      auto journal = world->journal.borrow_mut();
      journal->registry = engine->common_registry;
    }
    *world->sudden_death.borrow_mut() = engine->sudden_death;
  }

  // Lets the roster's turn rule choose the first turn, as settlement does before the turn start.
  sim::TurnStep choose_first_turn() {
    auto turn = world->turn.borrow_mut();
    const sim::MatchRoster roster = sim::roster_snapshot(slots().slots(), team_sizes());
    return sim::advance_turn(turn->turn, roster, false, false);
  }

  [[nodiscard]] sim::TeamSizes team_sizes() const {
    sim::TeamSizes sizes{};
    for (std::size_t t = 0; t < sizes.size(); ++t) sizes[t] = engine->configuration.roster[t].count;
    return sizes;
  }

  [[nodiscard]] SlotTable& slots() { return engine->actors; }
  [[nodiscard]] sim::TurnRecord turn() const { return world->turn.borrow()->turn; }
  [[nodiscard]] TurnControlWords control() const { return world->turn.borrow()->control; }
  [[nodiscard]] EngineInventory inventory() const { return world->inventory.borrow()->inventory; }
  [[nodiscard]] RootHud hud() const { return world->root_hud.borrow()->hud; }
  [[nodiscard]] std::vector<JournalIndexEntry> journal_index() const {
    return world->journal.borrow()->index;
  }
  [[nodiscard]] std::string last_failure() const { return world->last_failure.borrow()->value_or(""); }

  void set_selection_mode(std::uint8_t mode) {
    world->environment.borrow_mut()->controller.selection_mode = mode;
  }

  std::unique_ptr<MatchEngine> engine;
  sim::ActorTableTrailer trailer{};
  std::unique_ptr<TickWorld> world;
  TurnSettlementState state{};
  TurnCycleRecords records{};
  TickMovementContext context{};
};

}  // namespace zk::engine::turn_cycle_test
