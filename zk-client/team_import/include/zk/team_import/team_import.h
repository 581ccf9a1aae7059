// The earlier game's teams as they reach the program. A GAME configuration names its selected teams
// by their texts; `import_game_team_selection` finds each one's single exact record in a team pool
// and gives the six selection slots. A setup's pool and slots give the selected names, the records
// the network pages carry, the team picker's snapshot and the library identities of the selection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::formats {
class TeamPool;
}

namespace zk::team_import {

using SelectionSlots = std::array<std::int32_t, team_library::kSelectionSlots>;

// The six selection slots that the GAME configuration's team slots name in `pool` (each occupied slot
// keeps its position, the others stay -1), or the first refusal's sentence. Pure.
[[nodiscard]] std::expected<SelectionSlots, std::string> import_game_team_selection(
    const formats::TeamPool& pool, base::Bytes game);

// One name per slot that holds an index, in slot order: the record's name (its bytes as the
// characters of the same code) or "Team {index + 1}" when the index is no record or its name has no
// terminator. Empty without a pool or with bytes that are no pool.
[[nodiscard]] std::vector<std::string> selected_pool_team_names(std::optional<base::Bytes> pool,
                                                                std::span<const std::int32_t, 6> slots);

// Copies of the pool records that the indexes name, in order; stops at the first index beyond the
// pool and leaves its sentence in `error`.
class SelectedPoolRecords {
 public:
  SelectedPoolRecords(base::Bytes pool, std::span<const std::int32_t> indexes, std::string& error) noexcept
      : pool_(pool), indexes_(indexes), error_(&error) {}
  [[nodiscard]] std::optional<team_library::TeamRecord> next();

 private:
  base::Bytes pool_;
  std::span<const std::int32_t> indexes_;
  std::size_t position_ = 0;
  bool ended_ = false;
  std::string* error_;
};

[[nodiscard]] inline SelectedPoolRecords selected_pool_records(base::Bytes pool,
                                                               std::span<const std::int32_t> indexes,
                                                               std::string& error) noexcept {
  return {pool, indexes, error};
}

// What the play page's team picker opens with: the pool's records, and for each selected team in
// slot order its record index with the tumbet count of its listed position.
struct PlayTeamPickerSnapshot {
  std::vector<team_library::TeamRecord> records;
  std::vector<std::pair<std::int32_t, std::uint8_t>> selected;
  friend bool operator==(const PlayTeamPickerSnapshot&, const PlayTeamPickerSnapshot&) = default;
};

[[nodiscard]] PlayTeamPickerSnapshot play_team_picker_snapshot(
    const formats::TeamPool* pool, std::span<const std::int32_t, 6> slots,
    std::span<const std::uint8_t, 6> tumbet_counts);

// The library identities of the selected pool teams, in slot order: the team at the same position
// when its record is the pool record byte for byte, else the only team with that record; a slot
// whose record has no such team, or two, contributes nothing. `pool` is a checked pool.
[[nodiscard]] std::vector<team_library::LibraryTeamId> match_pool_selection_to_library(
    base::Bytes pool, std::span<const std::int32_t, 6> slots,
    std::span<const team_library::LibraryTeam> teams);

}  // namespace zk::team_import
