// The supply preview of the results pages and the setup pages: per selected team, the weapon stock
// the current setup gives its slot and, when the last round of the running series was played with
// this setup, the stock the team kept from it; with the crate and weapon settings of the option
// scheme. It is built afresh from the setup each time a view asks and changes nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/app_state.h"
#include "zk/base/bytes.h"
#include "zk/formats/option_scheme.h"
#include "zk/series_inventory/inventory_carry_over.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::stockpiling {

inline constexpr std::string_view kSupplySlotsMismatch =
    "The supply preview does not match the selected team slots.";
inline constexpr std::string_view kSupplyTeamMissing = "The completed supplies are missing a selected team.";

// Option words the preview reads.
inline constexpr std::size_t kStockpileControlWord = 22;
inline constexpr std::size_t kCrateChanceWord = 23;
inline constexpr std::size_t kIntelligentCratesWord = 24;
inline constexpr std::size_t kCrateHealthDifferenceWord = 25;
inline constexpr std::size_t kSecretWeaponsWord = 27;

struct SupplyRow {
  // The team name, escaped for display.
  std::string name;
  // The team's physical slot, 0 to 5.
  std::uint8_t slot = 0;
  // What the team kept from the last round, when that round belongs to this setup.
  std::optional<series_inventory::SlotStock> carried;
  // The stock of the team's slot in the setup's rules.
  series_inventory::SlotStock setup_stock{};
  friend bool operator==(const SupplyRow&, const SupplyRow&) = default;
};

struct SupplyPreview {
  // One per selected team, in selection order.
  std::vector<SupplyRow> rows;
  bool stockpiling = false;
  // Off the results page always; on it, when the series allows another round.
  bool next_round_possible = false;
  bool secret_weapons = false;
  // Percentages.
  std::uint8_t crate_chance = 0;
  std::uint8_t intelligent_crates = 0;
  std::uint8_t crate_health_difference = 0;
  friend bool operator==(const SupplyPreview&, const SupplyPreview&) = default;
};

// The shell page the preview is shown on, as far as the preview tells pages apart.
enum class SupplyPage : std::uint8_t { Other, Match, Results };

// What the preview reads of the desktop. Borrowed for the call.
struct SupplySetup {
  // The application model: its setup draft, its session and its round series.
  const app::AppState* app = nullptr;
  // The image of the setup's option scheme; none when the setup has none.
  std::optional<base::Bytes> option_scheme;
  // The rules derived from the setup: a sentence, none, or the starting health and stock.
  std::expected<std::optional<formats::SetupRuleEffects>, std::string> rules;
  // None when the setup has no team pool.
  const formats::TeamPool* team_pool = nullptr;
  std::span<const std::int32_t, team_library::kSelectionSlots> slots;
  SupplyPage page = SupplyPage::Other;
};

// None when the setup has no option scheme, no rules, no team pool or no selected team; otherwise
// the preview, or the sentence of the rules, the team selection, the option scheme or the rows.
[[nodiscard]] std::expected<std::optional<SupplyPreview>, std::string> stockpile_supply_preview(
    const SupplySetup& setup);

// The series' last round when it was played with the current setup draft (its teams one by one, its
// option, weapon and terrain references), the shell is on the match or results page with the
// series' current session, and the round kept an inventory; else null.
[[nodiscard]] const app::RetainedRound* matching_last_round(const app::AppState& app,
                                                            const app::RoundSeries& series, SupplyPage page);

// The row of a selected team and the setup team in the same position.
[[nodiscard]] std::expected<SupplyRow, std::string> next_supply_row(
    const team_library::SelectedPoolTeam& selected, const app::SetupTeamEntry& team,
    const app::RetainedRound* last_round, const series_inventory::StockTable& stock);

// The rows of the selected teams in order, or the first row's sentence.
[[nodiscard]] std::expected<std::vector<SupplyRow>, std::string> collect_supply_rows(
    std::span<const team_library::SelectedPoolTeam> selected, std::span<const app::SetupTeamEntry> teams,
    const app::RetainedRound* last_round, const series_inventory::StockTable& stock);

}  // namespace zk::stockpiling
