// What the shell's setup transitions need of the team library: choosing the setup's teams from a
// retained pool of the earlier game's team records, by six slots or by a GAME configuration.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "zk/base/bytes.h"

namespace zk::formats {
class TeamPool;
}

namespace zk::shell {

inline constexpr std::size_t kPoolSlots = 6;
inline constexpr std::int32_t kEmptyPoolSlot = -1;
using PoolSlots = std::array<std::int32_t, kPoolSlots>;

class TeamPoolService {
 public:
  virtual ~TeamPoolService() = default;
  // The number of teams the slots select (empty slots skipped), or the selection's sentence.
  [[nodiscard]] virtual std::expected<std::size_t, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, kPoolSlots> slots) const = 0;
  // The six slots naming the pool records of a GAME configuration's teams, or a sentence.
  [[nodiscard]] virtual std::expected<PoolSlots, std::string> select_pool_slots_from_game(
      const formats::TeamPool& pool, base::Bytes game_configuration) const = 0;

 protected:
  TeamPoolService() = default;
  TeamPoolService(const TeamPoolService&) = default;
  TeamPoolService& operator=(const TeamPoolService&) = default;
};

// The team library's own selection, the one the match preparation makes, counted; a GAME
// configuration's teams are found in the pool by the strict team import.
class LibraryPoolTeams final : public TeamPoolService {
 public:
  [[nodiscard]] std::expected<std::size_t, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, kPoolSlots> slots) const override;
  [[nodiscard]] std::expected<PoolSlots, std::string> select_pool_slots_from_game(
      const formats::TeamPool& pool, base::Bytes game_configuration) const override;
};

}  // namespace zk::shell
