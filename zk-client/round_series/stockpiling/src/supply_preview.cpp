// The supply preview's steps in their order: a setup without an option scheme, rules, pool or
// selected team has simply no preview; the first refusal after that is the preview's sentence.
#include "zk/stockpiling/supply_preview.h"

#include <algorithm>

#include "zk/base/crash.h"
#include "zk/base/windows_1252.h"

namespace zk::stockpiling {
namespace {

// Going through unsigned keeps the low 8 bits of a negative word too: 300 gives 44, -1 gives 255.
// The preview calls it only on words of a scheme that passed the range check.
std::uint8_t low_byte(std::int32_t word) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(word) & 0xFFu);
}

// Order and count matter: the same teams in another order are another setup.
bool same_setup_teams(std::span<const app::SetupTeamEntry> a, std::span<const app::SetupTeamEntry> b) {
  return std::ranges::equal(a, b, [](const app::SetupTeamEntry& x, const app::SetupTeamEntry& y) {
    return x.team_id == y.team_id && x.origin_ref == y.origin_ref;
  });
}

}  // namespace

// The result points into the series' rounds, so it holds only until that list changes.
const app::RetainedRound* matching_last_round(const app::AppState& app, const app::RoundSeries& series,
                                              SupplyPage page) {
  if (series.rounds.empty()) return nullptr;
  if (page != SupplyPage::Match && page != SupplyPage::Results) return nullptr;
  if (!app.session || app.session->id != series.current_session) return nullptr;
  // Only the newest round is considered. An older round with the same setup is not searched for,
  // even when the newest one does not match.
  const app::RetainedRound& last = series.rounds.back();
  const app::SetupDraft& draft = app.setup;
  if (!same_setup_teams(last.setup.teams, draft.teams)) return nullptr;
  if (last.setup.options != draft.options || last.setup.weapons != draft.weapons ||
      last.setup.terrain != draft.terrain)
    return nullptr;
  // With this check the preview never passes on a round without an inventory; the same check in
  // next_supply_row serves its direct callers.
  if (!last.inventory) return nullptr;
  return &last;
}

// The selected team gives the name and slot, the setup team only the id that finds its inventory
// entry. A missing entry is reported before a bad name.
std::expected<SupplyRow, std::string> next_supply_row(const team_library::SelectedPoolTeam& selected,
                                                      const app::SetupTeamEntry& team,
                                                      const app::RetainedRound* last_round,
                                                      const series_inventory::StockTable& stock) {
  SupplyRow row;
  if (last_round != nullptr) {
    if (!last_round->inventory) return std::unexpected(std::string(kSupplyTeamMissing));
    // Found by id, not position, so the inventory may be in any order. A missing team is a
    // refusal, because an empty carried stock already means that no round applies.
    const auto entry = std::ranges::find(*last_round->inventory, team.team_id, &app::InventoryEntry::team_id);
    if (entry == last_round->inventory->end()) return std::unexpected(std::string(kSupplyTeamMissing));
    row.carried = entry->stock;
  }
  const auto name = formats::team_name_text(selected.record);
  if (!name) return std::unexpected(name.error().message());
  row.name = base::escape_legacy_text(*name);
  // The selection gives slots 0 to 5 only.
  ZK_CHECK(selected.slot < series_inventory::kStockSlots, "a selected team's slot is a stock slot");
  row.slot = selected.slot;
  row.setup_stock = stock[selected.slot];
  return row;
}

std::expected<std::vector<SupplyRow>, std::string> collect_supply_rows(
    std::span<const team_library::SelectedPoolTeam> selected, std::span<const app::SetupTeamEntry> teams,
    const app::RetainedRound* last_round, const series_inventory::StockTable& stock) {
  // The loop reads both lists at the same index, so a shorter team list would be read past its
  // end.
  ZK_CHECK(selected.size() <= teams.size(), "every selected team has its setup team");
  std::vector<SupplyRow> rows;
  rows.reserve(selected.size());
  for (std::size_t i = 0; i < selected.size(); ++i) {
    auto row = next_supply_row(selected[i], teams[i], last_round, stock);
    // All or nothing: one refused team discards the rows already built.
    if (!row) return std::unexpected(std::move(row).error());
    rows.push_back(std::move(*row));
  }
  return rows;
}

std::expected<std::optional<SupplyPreview>, std::string> stockpile_supply_preview(const SupplySetup& setup) {
  ZK_CHECK(setup.app != nullptr, "the supply preview reads the application model");
  const app::AppState& app = *setup.app;
  // The order decides the answer: a setup without a scheme has no preview even when its rules were
  // refused.
  if (!setup.option_scheme) return std::nullopt;
  if (!setup.rules) return std::unexpected(setup.rules.error());
  // Two layers: the outer one holds a refusal, the inner one says whether there are any rules.
  if (!*setup.rules) return std::nullopt;
  if (setup.team_pool == nullptr) return std::nullopt;
  auto selected = team_library::select_pool_teams(*setup.team_pool, setup.slots);
  if (!selected) return std::unexpected(std::move(selected).error());
  // Compared before the empty check, so no selected team against two setup teams is a mismatch,
  // while none against none is simply no preview.
  if (selected->size() != app.setup.teams.size()) return std::unexpected(std::string(kSupplySlotsMismatch));
  if (selected->empty()) return std::nullopt;
  const base::Bytes image = *setup.option_scheme;
  // Must come before the words are read: low_byte would silently turn an oversized percentage into
  // a small one, 300 into 44.
  if (auto checked = formats::check_option_scheme_ranges(image); !checked)
    return std::unexpected(checked.error().message());

  const app::RetainedRound* last_round =
      app.series ? matching_last_round(app, *app.series, setup.page) : nullptr;
  // On the results page a missing series also means no next round.
  const bool next_round_possible =
      setup.page != SupplyPage::Results || (app.series && app::next_round_readiness(*app.series).has_value());
  auto rows = collect_supply_rows(*selected, app.setup.teams, last_round, (*setup.rules)->inventory);
  if (!rows) return std::unexpected(std::move(rows).error());

  const auto word = [&](std::size_t i) { return formats::option_word_or(image, i, 0).second; };
  return SupplyPreview{.rows = std::move(*rows),
                       .stockpiling = word(kStockpileControlWord) != 0,
                       .next_round_possible = next_round_possible,
                       .secret_weapons = word(kSecretWeaponsWord) != 0,
                       .crate_chance = low_byte(word(kCrateChanceWord)),
                       .intelligent_crates = low_byte(word(kIntelligentCratesWord)),
                       .crate_health_difference = low_byte(word(kCrateHealthDifferenceWord))};
}

}  // namespace zk::stockpiling
