// The match rules a local setup resolves to: starting health and inventories from the applied
// options and weapons files, with the inventories a completed round of the same series carried over.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/formats/option_scheme.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"

namespace zk::shell {

inline constexpr std::string_view kRetainedPoolUnavailable = "The retained team pool is unavailable.";
inline constexpr std::string_view kRetainedSlotsMismatch =
    "The retained team slots do not match the completed round.";

using TeamInventories = std::array<formats::WeaponInventory, formats::kSetupTeams>;

// The round series' carry-over of the inventories that survived a round into the next setup.
class InventoryCarryOver {
 public:
  virtual ~InventoryCarryOver() = default;
  // The six inventories of the next round, from the current ones, the draft's teams with the pool
  // records the slots select, and the last round's results; or a sentence.
  [[nodiscard]] virtual std::expected<TeamInventories, std::string> carry_over_inventories(
      const TeamInventories& current, std::span<const SetupTeamEntry> teams, const formats::TeamPool& pool,
      const PoolSlots& slots, const app::RetainedRound& last_round) const = 0;

 protected:
  InventoryCarryOver() = default;
  InventoryCarryOver(const InventoryCarryOver&) = default;
  InventoryCarryOver& operator=(const InventoryCarryOver&) = default;
};

// The round series' own carry-over: the draft's teams, each in the physical slot the pool
// selection gives it, take the stock the last round retained for them; every other slot keeps the
// current stock. A retained inventory that does not fit the slots is refused with its sentence.
class SeriesInventoryCarryOver final : public InventoryCarryOver {
 public:
  [[nodiscard]] std::expected<TeamInventories, std::string> carry_over_inventories(
      const TeamInventories& current, std::span<const SetupTeamEntry> teams, const formats::TeamPool& pool,
      const PoolSlots& slots, const app::RetainedRound& last_round) const override;
};

struct SetupRules {
  formats::SetupRuleEffects effects;
  std::uint64_t options_identity = 0;
  std::optional<std::uint64_t> weapons_identity;
  bool unlimited = false;
};

// Nothing until an options projection, an options file, a weapons file and a weapons selection are
// all there; otherwise the rules or the sentence that refused them. Allowed on every page.
[[nodiscard]] std::expected<std::optional<SetupRules>, std::string> resolve_setup_rules(
    const ShellState& state, bool unlimited, const TeamPoolService& teams, const InventoryCarryOver& carry);

}  // namespace zk::shell
