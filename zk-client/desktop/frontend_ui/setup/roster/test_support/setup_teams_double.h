// Test support of the setup page's team blocks: `RecordingTeamServices`, the double of the desktop's
// team services (draft application, team editor, data operation and page), and a builder of team
// pools whose records carry chosen controller words and statistics.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/setup_roster/roster_actions.h"

namespace zk::setup_roster::testing {

class RecordingTeamServices final : public SetupTeamServices {
 public:
  [[nodiscard]] std::expected<void, std::string> apply_team_slots(const TeamSlots& slots) override {
    applied.push_back(slots);
    if (apply_refusal) return std::unexpected(*apply_refusal);
    return {};
  }
  [[nodiscard]] std::optional<std::string> edit_setup_team(EditorMode mode,
                                                           std::uint64_t pool_index) override {
    edits.emplace_back(mode, pool_index);
    if (edit_starts_load) busy = true;
    return edit_refusal;
  }
  [[nodiscard]] bool data_operation_busy() const override { return busy; }
  [[nodiscard]] std::string data_operation_status() const override { return busy ? status : std::string(); }
  [[nodiscard]] bool on_setup_page() const override { return setup_page; }

  std::vector<TeamSlots> applied;
  std::vector<std::pair<EditorMode, std::uint64_t>> edits;
  std::optional<std::string> apply_refusal;
  std::optional<std::string> edit_refusal;
  bool edit_starts_load = false;
  bool busy = false;
  std::string status = "Loading saved teams…";
  bool setup_page = true;
};

// One team of a built pool: its name, controller word and the seven statistics in table order
// (Played, Won, Lost, Kills, Killed, Difference, Points).
struct PoolTeam {
  std::string name;
  std::int32_t controller = 0;
  std::array<std::int32_t, 7> statistics{};
};

[[nodiscard]] std::vector<std::uint8_t> team_pool_bytes(const std::vector<PoolTeam>& teams);
[[nodiscard]] formats::TeamPool team_pool_of(const std::vector<PoolTeam>& teams);
// Writes a signed 32-bit word into a record of pool bytes.
void put_i32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value);

}  // namespace zk::setup_roster::testing
