// The resolution of a setup's match rules, with the carry-over of a completed round's inventories.
#include "zk/shell/setup_rules.h"

#include <algorithm>
#include <vector>

#include "zk/series_inventory/inventory_carry_over.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::shell {
namespace {

// The completed round whose inventories the next round of the same series carries over, when the
// draft still has its teams and selections.
const app::RetainedRound* carried_round(const ShellState& state) {
  // Each test below must hold, or the round starts from the state's own inventories. Files, pools
  // and landscapes get a new identity each time they are applied, so applying even the same
  // weapons file again ends the carry-over: a round played with identity 7 no longer matches a
  // draft that now holds 8.
  if (state.page != ShellPage::Match && state.page != ShellPage::Results) return nullptr;
  const app::AppState& model = state.app->state();
  if (!model.session || !model.series) return nullptr;
  if (model.session->id != model.series->current_session) return nullptr;
  if (model.series->rounds.empty()) return nullptr;
  const app::RetainedRound& last = model.series->rounds.back();
  if (!last.inventory) return nullptr;
  const SetupDraft& draft = state.app->setup_draft();
  if (last.setup.teams != draft.teams) return nullptr;
  if (last.setup.options != draft.options) return nullptr;
  // Two absent weapon identities would compare equal, so presence is tested on its own.
  if (!last.setup.weapons || last.setup.weapons != draft.weapons) return nullptr;
  if (last.setup.terrain != draft.terrain) return nullptr;
  // Points into the application model's round list and must not be kept once that list can change.
  return &last;
}

}  // namespace

// Maps teams to pool slots, runs the carry-over on a plain stock table and copies the result back
// into the setup's own table type. Without a retained inventory the current tables come back
// unchanged.
std::expected<TeamInventories, std::string> SeriesInventoryCarryOver::carry_over_inventories(
    const TeamInventories& current, std::span<const SetupTeamEntry> teams, const formats::TeamPool& pool,
    const PoolSlots& slots, const app::RetainedRound& last_round) const {
  static_assert(formats::kSetupTeams == series_inventory::kStockSlots);
  static_assert(formats::kGameWeaponSlotCount == app::kInventorySlots);
  if (!last_round.inventory) return current;
  auto selected = team_library::select_pool_teams(pool, slots);
  if (!selected) return std::unexpected(std::move(selected).error());
  // The i-th team of the draft plays in the slot of the i-th selected record.
  if (selected->size() != teams.size()) return std::unexpected(std::string(kRetainedSlotsMismatch));
  // Pairs by position, not by slot number: if the selected records sit in slots 0 and 3, the first
  // draft team is assigned slot 0 and the second slot 3. The size test above keeps the index valid
  // for both lists.
  std::vector<series_inventory::SlotAssignment> assignment;
  assignment.reserve(teams.size());
  for (std::size_t i = 0; i < teams.size(); ++i)
    assignment.push_back({.team_id = teams[i].team_id, .slot = (*selected)[i].slot});
  series_inventory::StockTable table{};
  // std::ranges::copy does not check the room at its destination, so the two table types must keep
  // the same dimensions; the assertions above tie their constants together.
  for (std::size_t s = 0; s < table.size(); ++s) std::ranges::copy(current[s], table[s].begin());
  auto carried = series_inventory::carry_inventory(table, assignment, *last_round.inventory);
  if (!carried) return std::unexpected(std::move(carried).error());
  TeamInventories next{};
  for (std::size_t s = 0; s < next.size(); ++s) std::ranges::copy((*carried)[s], next[s].begin());
  return next;
}

// Has three outcomes: an empty optional while options or weapons are not yet in place, a sentence
// when a check fails, and the rules otherwise. Callers must not treat the empty optional as a
// failure.
std::expected<std::optional<SetupRules>, std::string> resolve_setup_rules(const ShellState& state,
                                                                          bool unlimited,
                                                                          const TeamPoolService& teams,
                                                                          const InventoryCarryOver& carry) {
  const SetupDraft& draft = state.app->setup_draft();
  if (state.options_projection_marker == kNoOptionsProjection || !state.options_file ||
      state.weapons_file_present == 0 || !draft.weapons) {
    return std::nullopt;
  }
  const auto view = formats::check_option_scheme_ranges(*state.options_file);
  if (!view) return std::unexpected(view.error().message());
  const formats::WeaponInventory base = formats::weapon_scheme_inventory(state.weapons_file, unlimited);

  // Starts from the inventories held in the state, which apply_game_configuration_to_setup fills,
  // and replaces them below when a completed round carries over.
  TeamInventories inventories{};
  for (std::size_t k = 0; k < inventories.size(); ++k) {
    std::copy(state.team_inventories[k].begin(), state.team_inventories[k].end(), inventories[k].begin());
  }
  // A matching round needs the pool to place its teams. The selected count must equal the draft's
  // team count, since carrying over pairs the two lists by position; three selected records
  // against two teams are refused.
  if (const app::RetainedRound* round = carried_round(state)) {
    if (!state.team_pool) return std::unexpected(std::string(kRetainedPoolUnavailable));
    const auto count = teams.select_pool_teams(*state.team_pool, state.pool_slots);
    if (!count) return std::unexpected(count.error());
    if (*count != draft.teams.size()) return std::unexpected(std::string(kRetainedSlotsMismatch));
    auto carried =
        carry.carry_over_inventories(inventories, draft.teams, *state.team_pool, state.pool_slots, *round);
    if (!carried) return std::unexpected(carried.error());
    inventories = *carried;
  }
  // The identities travel with the effects, so a holder can tell which options and weapons the
  // rules were made from.
  return SetupRules{.effects = formats::apply_setup_rule_effects(*view, inventories, base),
                    .options_identity = state.options_identity,
                    .weapons_identity = draft.weapons,
                    .unlimited = unlimited};
}

}  // namespace zk::shell
