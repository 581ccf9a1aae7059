// The inventory domain of a team, the function-key and next-weapon steps, the effective selection
// and the direction prompt.
#include "zk/controls/weapon_menu.h"

#include <vector>

#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/sim/actor_slot.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::controls {
namespace {

constexpr std::uint8_t kTurnPhaseTurn = 1;
constexpr std::uint32_t kFirstFunctionKey = 5;
constexpr std::uint32_t kLastFunctionKey = 16;
constexpr std::uint32_t kTumbetsPerTeam = 8;

// Menu rows and codes index the engine's ammunition and delay arrays directly, so these limits may
// not exceed the engine's.
static_assert(kMenuWeaponRows <= engine::kInventoryWeapons && kMenuWeaponCodes <= engine::kInventoryWeapons);
static_assert(kMenuTeams == engine::kInventoryTeams);

// The first row of the table with that code.
[[nodiscard]] std::optional<std::uint32_t> row_of(std::span<const MenuWeaponRow> table, std::uint8_t code) {
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (table[row].code == code) return static_cast<std::uint32_t>(row);
  }
  return std::nullopt;
}

// No row, or one outside the table, gives no code, which next_of takes as no selection.
[[nodiscard]] std::optional<std::uint8_t> code_of(std::span<const MenuWeaponRow> table,
                                                  std::optional<std::uint32_t> row) {
  if (!row || *row >= table.size()) return std::nullopt;
  return table[*row].code;
}

// Ammunition needs no test here: build_inventory_domain drops items with neither ammunition nor
// delay, so one without a delay has a non-zero count and therefore a row in the table. Callers
// rely on this when they turn an offered code back into a row.
[[nodiscard]] bool offered(const InventoryItem& item) noexcept {
  return item.present == 1 && item.delay == 0;
}

// The next code after `selected` among `codes`, wrapping, or the first when it is not among them.
[[nodiscard]] std::optional<std::uint8_t> next_of(const std::vector<std::uint8_t>& codes,
                                                  std::optional<std::uint8_t> selected) {
  if (codes.empty()) return std::nullopt;
  // With codes 4, 7 and 9, a selected 7 gives 9, a selected 9 wraps to 4, and a selected 5 or no
  // selection gives 4.
  for (std::size_t n = 0; selected && n < codes.size(); ++n) {
    if (codes[n] == *selected) return codes[(n + 1) % codes.size()];
  }
  return codes.front();
}

// The slot of the turn's tumbet; a turn naming a slot outside the table is a broken invariant.
[[nodiscard]] std::size_t active_slot(const WeaponMenuTurn& turn) {
  // Team and tumbet count from 1, so team 2 and tumbet 3 give slot 10. A 0 wraps in the unsigned
  // arithmetic, which is well defined, and the check below stops it before the slot is used.
  const std::uint64_t slot =
      (std::uint64_t{turn.team} - 1) * kTumbetsPerTeam + (std::uint64_t{turn.tumbet} - 1);
  ZK_CHECK(turn.team >= 1 && turn.tumbet >= 1 && slot < sim::kActorSlots, "weapon menu active actor slot");
  return static_cast<std::size_t>(slot);
}

// A team of 0 wraps to a huge index that build_inventory_domain refuses, so here it ends as an
// error text and not as a failed check.
[[nodiscard]] std::expected<InventoryDomain, base::TextError> turn_domain(const WeaponMenuSource& source) {
  ZK_CHECK(source.inventory != nullptr, "weapon menu without an engine inventory");
  std::expected<InventoryDomain, engine::MovementSessionError> domain =
      build_inventory_domain(*source.inventory, source.table, std::uint64_t{source.turn.team} - 1);
  if (!domain) return std::unexpected(base::TextError(weapon_menu_unavailable(domain.error())));
  return *std::move(domain);
}

// A terrain-tool use that has left its idle state or is still counting down.
[[nodiscard]] bool terrain_tool_busy(const engine::TerrainToolState& tool) noexcept {
  return tool.phase != 0 || tool.remaining != 0;
}

}  // namespace

// Rows keep the order of the configured weapons, so a row number means the same weapon in this
// table and in the inventory's ammunition.
std::vector<MenuWeaponRow> menu_weapon_rows(std::span<const weapons::ConfiguredWeapon> weapons) {
  std::vector<MenuWeaponRow> rows;
  rows.reserve(weapons.size());
  for (const weapons::ConfiguredWeapon& w : weapons) rows.push_back({w.id, w.strike.carrier.horizontal != 0});
  return rows;
}

// Lists what a team holds, column by column and by ascending code within each. The team counts
// from 0 here, unlike in WeaponMenuTurn.
std::expected<InventoryDomain, engine::MovementSessionError> build_inventory_domain(
    const engine::EngineInventory& inventory, std::span<const MenuWeaponRow> table, std::uint64_t team) {
  if (team >= kMenuTeams || table.size() > kMenuWeaponRows) {
    return std::unexpected(engine::MovementSessionError::invalid(kMenuDomainText));
  }
  std::array<bool, 256> seen{};
  for (const MenuWeaponRow& row : table) {
    // A repeated code is refused because row_of finds only its first row, and the ammunition of
    // the second would never show.
    if (seen[row.code]) return std::unexpected(engine::MovementSessionError::invalid(kMenuCapabilityText));
    seen[row.code] = true;
  }

  InventoryDomain domain;
  for (std::size_t f = 1; f <= kMenuColumns; ++f) {
    InventoryColumn& column = domain.columns[f - 1];
    column.number = static_cast<std::int32_t>(f);
    std::size_t filled = 0;
    // Stops once the column is full, so further codes of that column are left out.
    for (std::size_t code = 0; code < kMenuWeaponCodes && filled < kColumnItems; ++code) {
      const auto weapon = static_cast<std::uint8_t>(code);
      if (weapon_column(weapon) != static_cast<std::int32_t>(f)) continue;
      const std::optional<std::uint32_t> row = row_of(table, weapon);
      // Ammunition is indexed by table row but delay by weapon code. A code without a row has no
      // ammunition, yet can still be listed through its delay.
      const std::int32_t ammunition = row ? inventory.ammo[*row][team] : 0;
      const std::int32_t delay = inventory.delay[code][team];
      // Only an exact 0 counts as empty; a negative count stays listed.
      if (ammunition == 0 && delay == 0) continue;
      column.items[filled++] = InventoryItem{1, ammunition, delay, weapon};
    }
  }
  domain.filled = kMenuColumns;
  return domain;
}

bool domain_offers(const InventoryDomain& domain, std::uint8_t code) noexcept {
  for (const InventoryColumn& column : domain.columns) {
    for (const InventoryItem& item : column.items) {
      if (offered(item) && item.code == code) return true;
    }
  }
  return false;
}

// The columns form one ring, so the last offered item of a column leads to the first of the next
// column that offers one, and the end leads back to the start.
std::optional<std::uint8_t> domain_next_offered(const InventoryDomain& domain,
                                                std::optional<std::uint8_t> selected) noexcept {
  std::vector<std::uint8_t> codes;
  codes.reserve(kMenuColumns * kColumnItems);
  for (const InventoryColumn& column : domain.columns) {
    for (const InventoryItem& item : column.items) {
      if (offered(item)) codes.push_back(item.code);
    }
  }
  return next_of(codes, selected);
}

std::string weapon_menu_unavailable(const engine::MovementSessionError& error) {
  // The menu's own refusals are bounds failures; their debugging form names the variant and its text.
  std::string text(kMenuUnavailablePrefix);
  if (error.cause == engine::MovementSessionError::Cause::Invalid) {
    text += "Bounds(" + base::quoted(error.text) + ")";
  } else {
    text += error.message();
  }
  return text;
}

// An inactive turn is an error here, whereas effective_selection answers it with an empty
// selection.
std::expected<std::optional<std::uint32_t>, base::TextError> column_step(
    const WeaponMenuSource& source, std::int32_t column, std::optional<std::uint32_t> selected_row) {
  if (!source.turn.active) return std::unexpected(base::TextError(kNoWeaponOwnerText));
  const InventoryDomain domain = ZK_TRY(turn_domain(source));
  ZK_CHECK(column >= 1 && column <= static_cast<std::int32_t>(kMenuColumns), "weapon menu column");

  std::vector<std::uint8_t> codes;
  for (const InventoryItem& item : domain.columns[static_cast<std::size_t>(column - 1)].items) {
    if (offered(item)) codes.push_back(item.code);
  }
  // A selection from another column is not among these codes, so the step starts at the first
  // offered item of this column.
  const std::optional<std::uint8_t> chosen = next_of(codes, code_of(source.table, selected_row));
  // A column that offers nothing is a success without a row, which lets the caller keep its
  // present selection.
  if (!chosen) return std::optional<std::uint32_t>{};
  return row_of(source.table, *chosen);
}

// Replays the pending commands in order over the stored selection and returns the result; the
// inventory is not changed. Each step starts from the outcome of the one before, so the order of
// the commands matters.
std::expected<std::optional<std::uint32_t>, base::TextError> effective_selection(
    const WeaponMenuSource& source, std::span<const PendingSelectionCommand> pending, bool bounded,
    std::uint64_t receipt_bound) {
  if (!source.turn.active) return std::optional<std::uint32_t>{};
  ZK_CHECK(source.inventory != nullptr, "weapon menu without an engine inventory");
  const engine::ActorControls& controls = source.inventory->actor_controls[active_slot(source.turn)];
  std::optional<std::uint32_t> selected;
  if (controls.selection_present != 0) selected = controls.selected_weapon;

  const InventoryDomain domain = ZK_TRY(turn_domain(source));
  for (const PendingSelectionCommand& command : pending) {
    // The bound is exclusive: with a bound of 5, receipt 4 counts and receipt 5 does not. Later
    // commands are still looked at, so receipts need not be in order.
    if (bounded && command.receipt >= receipt_bound) continue;
    switch (command.kind) {
      case PendingSelectionCommand::Kind::kWeaponSelection:
        // A weapon that is missing or delayed leaves the earlier selection standing.
        if (domain_offers(domain, command.code)) selected = row_of(source.table, command.code);
        break;
      case PendingSelectionCommand::Kind::kFunctionKey:
        if (command.value >= kFirstFunctionKey && command.value <= kLastFunctionKey) {
          // Key 5 gives column 1 and key 16 gives column 12. Other keys are dropped above, before
          // column_step could fail its column check.
          const auto column = static_cast<std::int32_t>(command.value - (kFirstFunctionKey - 1));
          if (const std::optional<std::uint32_t> row = ZK_TRY(column_step(source, column, selected)))
            selected = row;
        }
        break;
      case PendingSelectionCommand::Kind::kStepWeapon:
        if (const std::optional<std::uint8_t> next =
                domain_next_offered(domain, code_of(source.table, selected))) {
          selected = row_of(source.table, *next);
        }
        break;
      case PendingSelectionCommand::Kind::kOther:
        break;
    }
  }
  return selected;
}

// The prompt is due for a girder or a horizontal strike that is selected and in stock, while no
// shot or terrain tool is under way.
bool direction_prompt_due(const WeaponMenuSource& source, std::span<const PendingSelectionCommand> pending,
                          const DirectionPromptInputs& inputs) {
  const WeaponMenuTurn& turn = source.turn;
  if (!inputs.match_running || turn.phase != kTurnPhaseTurn || !turn.active) return false;
  ZK_CHECK(source.inventory != nullptr, "weapon menu without an engine inventory");
  const engine::ActorControls& controls = source.inventory->actor_controls[active_slot(turn)];
  if (controls.shooting.phase != 0 || terrain_tool_busy(controls.terrain_tool)) return false;

  // Unbounded, so commands still waiting already count towards the prompt.
  const std::expected<std::optional<std::uint32_t>, base::TextError> selection =
      effective_selection(source, pending, false, 0);
  // A failed selection means no prompt; the error is not passed on.
  if (!selection || !*selection || **selection >= source.table.size()) return false;
  const std::uint32_t row = **selection;
  // A stored selection can name a row that has run out, since only pending commands are tested
  // against the domain. The row fits the array because building the domain limited the table size.
  if (source.inventory->ammo[row][turn.team - 1] == 0) return false;
  const MenuWeaponRow& weapon = source.table[row];
  if (weapon.code != kGirderCode && !weapon.horizontal_strike) return false;

  const bool same_owner = inputs.memory.owner == std::pair{turn.team, turn.tumbet};
  const bool same_weapon = inputs.memory.weapon == weapon.code;
  // For the remembered owner and weapon the weapon_selected input decides; a change of either
  // makes the prompt due at once.
  if (same_owner && same_weapon) return inputs.weapon_selected;
  return true;
}

}  // namespace zk::controls
