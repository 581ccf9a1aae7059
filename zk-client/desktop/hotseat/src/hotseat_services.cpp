// The stand-ins of the neighbouring items' services.
#include "zk/hotseat/hotseat_state.h"

#include <string>

#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_rules.h"
#include "zk/view_assembly/running_match.h"

namespace zk::hotseat {
namespace {

// Until the round series carries surviving inventories into the next round, a follow-up round's
// rules are refused rather than started with inventories the series never granted.
class NoCarryOver final : public shell::InventoryCarryOver {
 public:
  [[nodiscard]] std::expected<shell::TeamInventories, std::string> carry_over_inventories(
      const shell::TeamInventories& /*current*/, std::span<const app::SetupTeamEntry> /*teams*/,
      const formats::TeamPool& /*pool*/, const shell::PoolSlots& /*slots*/,
      const app::RetainedRound& /*last_round*/) const override {
    return std::unexpected(std::string("The completed round history is unavailable."));
  }
};

}  // namespace

std::expected<void, std::string> HotseatServices::install_match_runtime(
    shell::DesktopState& desktop, const app::MatchSession& session,
    std::unique_ptr<view_assembly::RunningLocalMatch> runtime) {
  desktop.begin_match(std::move(runtime), session.id.value);
  desktop.match_fields().last_seed_text = std::to_string(session.resolved_seed);
  return {};
}

std::shared_ptr<const shell::InventoryCarryOver> HotseatServices::inventory_carry_over() const {
  static const auto none = std::make_shared<const NoCarryOver>();
  return none;
}

}  // namespace zk::hotseat
