// The weapon menu of a turn team: twelve columns, one per function key F1 to F12, each holding up to
// four weapons in weapon-code order (codes 1 to 4 in F1, 45 to 48 in F12). The grid (the inventory
// domain) is built on demand from the engine's ammunition and delay tables; on it the function keys
// and the next-weapon key step through the offered weapons, the effective selection of the active
// tumbet is worked out with the runtime's pending commands taken into account, and the Girder and
// horizontal-strike direction prompt is decided. Nothing is cached between calls.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"

namespace zk::engine {
struct EngineInventory;
}
namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::controls {

inline constexpr std::size_t kMenuColumns = 12;
inline constexpr std::size_t kColumnItems = 4;
inline constexpr std::size_t kMenuWeaponCodes = 49;  // codes 0 to 48, 0 = no weapon
inline constexpr std::size_t kMenuWeaponRows = 49;
inline constexpr std::size_t kMenuTeams = 6;
inline constexpr std::uint8_t kGirderCode = 27;

inline constexpr std::string_view kMenuDomainText = "weapon menu inventory domain";
inline constexpr std::string_view kMenuCapabilityText = "weapon menu physical capability";
inline constexpr std::string_view kNoWeaponOwnerText = "There is no active weapon owner.";
inline constexpr std::string_view kMenuUnavailablePrefix = "Weapon menu is unavailable: ";

// The function-key column of a weapon code: (code + 3) / 4.
[[nodiscard]] constexpr std::int32_t weapon_column(std::uint8_t code) noexcept {
  return (code + 3) / 4;
}

struct InventoryItem {
  std::int32_t present = 0;  // 1 = present
  std::int32_t ammunition = 0;
  std::int32_t delay = 0;  // turns still to wait
  std::uint8_t code = 0;
  friend bool operator==(const InventoryItem&, const InventoryItem&) = default;
};

struct InventoryColumn {
  std::array<InventoryItem, kColumnItems> items{};
  std::int32_t number = 0;  // 1 to 12
  friend bool operator==(const InventoryColumn&, const InventoryColumn&) = default;
};

struct InventoryDomain {
  std::array<InventoryColumn, kMenuColumns> columns{};
  std::size_t filled = 0;
  friend bool operator==(const InventoryDomain&, const InventoryDomain&) = default;
};

// One row of the match weapon table as the menu reads it.
struct MenuWeaponRow {
  std::uint8_t code = 0;
  bool horizontal_strike = false;
};

// The engine's turn: `turn.active`, `turn.team` (1 to 6), `turn.tumbet` (1 to 8) and `turn.phase`.
struct WeaponMenuTurn {
  bool active = false;
  std::uint8_t team = 0;
  std::uint8_t tumbet = 0;
  std::uint8_t phase = 0;
};

// What the menu reads of the engine: the turn, the inventory (ammunition per weapon row and team,
// delays per weapon code and team, the actors' controls) and the weapon table.
struct WeaponMenuSource {
  WeaponMenuTurn turn{};
  const engine::EngineInventory* inventory = nullptr;
  std::span<const MenuWeaponRow> table{};
};

// A pending command as the effective selection reads it.
struct PendingSelectionCommand {
  enum class Kind : std::uint8_t {
    kWeaponSelection,  // a gameplay weapon selection of `code`
    kFunctionKey,      // a classic shortcut key of `value` 5 to 16 (F1 to F12)
    kStepWeapon,       // a pressed Previous weapon or Next weapon control
    kOther,
  };
  Kind kind = Kind::kOther;
  std::uint8_t code = 0;
  std::uint32_t value = 0;
  std::uint64_t receipt = 0;
};

// The remembered direction prompt: its owner's team and tumbet, and the weapon it was shown for.
struct DirectionPromptMemory {
  std::optional<std::pair<std::uint8_t, std::uint8_t>> owner{};
  std::optional<std::uint8_t> weapon{};
};

// What the direction prompt reads of the runtime beside the menu.
struct DirectionPromptInputs {
  bool match_running = false;
  bool weapon_selected = false;  // the runtime's weapon-selected flag
  DirectionPromptMemory memory{};
};

// The menu's rows of the match weapon table: each weapon's code and horizontal-strike flag.
[[nodiscard]] std::vector<MenuWeaponRow> menu_weapon_rows(std::span<const weapons::ConfiguredWeapon> weapons);

[[nodiscard]] std::expected<InventoryDomain, engine::MovementSessionError> build_inventory_domain(
    const engine::EngineInventory& inventory, std::span<const MenuWeaponRow> table, std::uint64_t team);

// An item of that code is present with no delay.
[[nodiscard]] bool domain_offers(const InventoryDomain& domain, std::uint8_t code) noexcept;

// The next offered code after the selected one in menu order, wrapping; the first offered code
// without a selection or when the selected code is not offered; nothing when nothing is offered.
[[nodiscard]] std::optional<std::uint8_t> domain_next_offered(const InventoryDomain& domain,
                                                              std::optional<std::uint8_t> selected) noexcept;

// The text a refused domain gives its callers.
[[nodiscard]] std::string weapon_menu_unavailable(const engine::MovementSessionError& error);

// The weapon row a function key of column `column` (1 to 12) selects: the next offered weapon of
// the column after the selected one, wrapping, or the column's first; nothing when the column
// offers nothing.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, base::TextError> column_step(
    const WeaponMenuSource& source, std::int32_t column, std::optional<std::uint32_t> selected_row);

// The active tumbet's selection (its weapon row) once the pending commands are applied: all of them,
// or with `bounded` only those whose receipt is below `receipt_bound`.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, base::TextError> effective_selection(
    const WeaponMenuSource& source, std::span<const PendingSelectionCommand> pending, bool bounded,
    std::uint64_t receipt_bound);

// Whether the Girder or horizontal-strike direction prompt should be shown for the active tumbet.
[[nodiscard]] bool direction_prompt_due(const WeaponMenuSource& source,
                                        std::span<const PendingSelectionCommand> pending,
                                        const DirectionPromptInputs& inputs);

}  // namespace zk::controls
