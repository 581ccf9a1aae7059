// The teams of a setup's pool that take part in a match: six selection slots name pool records by
// index, and the selection checks each named record before it is played (a name of 1 to 16 bytes,
// distinct from the other selected names, a speech bank of at most 32 bytes and tumbet names of at
// most 16). Also the one selected team that may open the missions as a human team.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/formats/team_record.h"

namespace zk::team_library {

inline constexpr std::size_t kSelectionSlots = 6;
// An empty selection slot; any other negative value is invalid.
inline constexpr std::int32_t kEmptySelectionSlot = -1;
inline constexpr std::size_t kMaxSelectedTeamNameBytes = 16;
inline constexpr std::size_t kMaxSelectedSpeechBankBytes = 32;
inline constexpr std::size_t kMaxSelectedTumbetNameBytes = 16;

struct SelectedPoolTeam {
  // A view into the pool.
  formats::TeamRecordView record;
  // The selection slot, 0 to 5.
  std::uint8_t slot = 0;
  std::uint32_t pool_index = 0;
};

// The selected teams in slot order, empty slots skipped; or the sentence of the first slot that fails
// its checks. Pure: any thread may call it.
[[nodiscard]] std::expected<std::vector<SelectedPoolTeam>, std::string> select_pool_teams(
    const formats::TeamPool& pool, std::span<const std::int32_t, kSelectionSlots> slots);

struct SingleSelectedTeam {
  std::uint32_t pool_index = 0;
  // The record's controller word is 0; false when there is no pool or the index is beyond it.
  bool human = false;
  friend bool operator==(const SingleSelectedTeam&, const SingleSelectedTeam&) = default;
};

// The only slot that names a pool index, or none when no slot or more than one does.
[[nodiscard]] std::optional<SingleSelectedTeam> single_selected_human_team(
    const formats::TeamPool* pool, std::span<const std::int32_t, kSelectionSlots> slots);

// The record's signed 32-bit controller word: 0 for a human team, 1 to 100 for a computer team's
// difficulty. The whole word decides: a word of 256 is a computer team whose low byte is zero.
[[nodiscard]] std::int32_t team_cpu_word(formats::TeamRecordView record);

}  // namespace zk::team_library
