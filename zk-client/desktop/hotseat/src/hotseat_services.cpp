// The production forms and the stand-ins of the neighbouring items' services.
#include "zk/hotseat/hotseat_state.h"

#include <optional>
#include <string>
#include <vector>

#include "zk/hotseat/match_start.h"
#include "zk/match_hosting/running_match.h"
#include "zk/runtime/monotonic_clock.h"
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
    return std::unexpected(std::string(kNoRoundHistoryText));
  }
};

// No series verdict until the round series can give one.
class UndecidedSeries final : public CompetitionSeries {
 public:
  [[nodiscard]] SeriesOutcome series_outcome(const app::RoundSeries& /*series*/) const override { return {}; }
  [[nodiscard]] std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
      const app::RoundSeries& /*series*/) const override {
    return std::nullopt;
  }
};

}  // namespace

std::expected<void, std::string> HotseatServices::install_match_runtime(
    shell::DesktopState& desktop, const app::MatchSession& session,
    std::unique_ptr<view_assembly::RunningLocalMatch> runtime,
    const match_hosting::MatchInstallContext& context) {
  match_hosting::install_match_runtime(desktop, session, std::move(runtime), context);
  return {};
}

runtime::MatchServices HotseatServices::match_services() {
  static const runtime::SteadyMonotonicClock steady;
  runtime::MatchServices services;
  services.clock = &steady;
  return services;
}

std::shared_ptr<const shell::InventoryCarryOver> HotseatServices::inventory_carry_over() const {
  static const auto none = std::make_shared<const NoCarryOver>();
  return none;
}

const CompetitionSeries& HotseatServices::competition_series() const {
  static const UndecidedSeries undecided;
  return undecided;
}

}  // namespace zk::hotseat
