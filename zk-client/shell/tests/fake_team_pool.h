// The team selection for the shell's tests: every slot that is not -1 must name a record of the pool,
// and a GAME configuration selects the slots the test gave it.
#pragma once

#include "zk/formats/team_record.h"
#include "zk/shell/team_pool_service.h"

namespace zk::shell::testing {

class FakeTeamPoolService final : public TeamPoolService {
 public:
  [[nodiscard]] std::expected<std::size_t, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, kPoolSlots> slots) const override {
    std::size_t count = 0;
    for (const std::int32_t slot : slots) {
      if (slot == kEmptyPoolSlot) continue;
      if (slot < 0 || static_cast<std::size_t>(slot) >= pool.record_count())
        return std::unexpected(std::string("Choose teams that exist in the team pool."));
      ++count;
    }
    return count;
  }
  [[nodiscard]] std::expected<PoolSlots, std::string> select_pool_slots_from_game(
      const formats::TeamPool&, base::Bytes) const override {
    if (!game_slots) return std::unexpected(std::string("The GAME configuration names no pool team."));
    return *game_slots;
  }

  std::optional<PoolSlots> game_slots;
};

}  // namespace zk::shell::testing
