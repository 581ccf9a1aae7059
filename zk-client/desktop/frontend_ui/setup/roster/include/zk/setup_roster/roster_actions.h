// The two actions behind every team row of the local setup page: a click adds the team to the six
// team slots or takes it out again, keeping the tumbets per team playable (at most 8 a team and 18
// on the field), and an edit request opens the team editor on a pool team or on a new one. Both act
// on the setup's team state and reach the rest of the desktop only through `SetupTeamServices`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace zk::formats {
class TeamPool;
}

namespace zk::setup_roster {

inline constexpr std::size_t kTeamSlots = 6;
inline constexpr std::int32_t kEmptySlot = -1;
using TeamSlots = std::array<std::int32_t, kTeamSlots>;
using TumbetCounts = std::array<std::uint8_t, kTeamSlots>;
inline constexpr TeamSlots kNoTeamSlots{kEmptySlot, kEmptySlot, kEmptySlot,
                                        kEmptySlot, kEmptySlot, kEmptySlot};

inline constexpr std::string_view kTeamNotInPool = "This team is no longer in the setup pool.";
inline constexpr std::string_view kAllSlotsOccupied = "All six team slots are occupied. Remove a team first.";

enum class EditorMode : std::uint8_t { NewTeam = 0, EditPoolTeam = 1 };

// The setup's team selection as the roster reads and changes it. The pool is borrowed from the
// desktop for the frame; the slots and counts are the desktop's values, written back by its glue.
struct SetupTeamsState {
  const formats::TeamPool* team_pool = nullptr;
  TeamSlots team_slots = kNoTeamSlots;
  // The copy of the slots that the setup keeps beside its draft.
  TeamSlots retained_team_slots = kNoTeamSlots;
  TumbetCounts tumbets_per_team{};
  // The second status text under the page; every refusal of a roster action lands here.
  std::string terrain_status;
  // The pool row that takes the focus when the team table claims it again.
  std::optional<std::uint64_t> team_to_focus;
  // A team editor request started a background load whose final status is still to be reported.
  bool editor_load_report_pending = false;
};

// What the roster needs of the desktop beyond its team state.
class SetupTeamServices {
 public:
  SetupTeamServices() = default;
  SetupTeamServices(const SetupTeamServices&) = delete;
  SetupTeamServices& operator=(const SetupTeamServices&) = delete;
  virtual ~SetupTeamServices() = default;

  // Makes the teams that `slots` choose from the retained pool the draft's teams; a refusal keeps
  // the previous draft.
  [[nodiscard]] virtual std::expected<void, std::string> apply_team_slots(const TeamSlots& slots) = 0;
  // Opens the team editor, or starts the load of the saved team library it waits for; a refusal
  // sentence otherwise.
  [[nodiscard]] virtual std::optional<std::string> edit_setup_team(EditorMode mode,
                                                                   std::uint64_t pool_index) = 0;
  [[nodiscard]] virtual bool data_operation_busy() const = 0;
  // The running data operation's status text (empty while none runs).
  [[nodiscard]] virtual std::string data_operation_status() const = 0;
  [[nodiscard]] virtual bool on_setup_page() const = 0;
};

// The most tumbets each of `teams` teams may bring (fewer than 2 count as 2, more than 6 as 6):
// 8, 6, 4, 3, 3, so that a match never holds more than 18.
[[nodiscard]] std::uint8_t most_tumbets_per_team(std::size_t teams);

// 1 for a count of 0, else the count limited to `maximum` (never 0).
[[nodiscard]] std::uint8_t default_tumbet_count(std::uint8_t count, std::uint8_t maximum);

// Positions 0 and 1 always get `count`; position k from 2 on gets it when `teams` > k, else 0.
[[nodiscard]] TumbetCounts uniform_tumbet_counts(std::size_t teams, std::uint8_t count);

// The number of occupied slots (non-negative entries).
[[nodiscard]] std::size_t occupied_slots(const TeamSlots& slots);

void toggle_roster_team(SetupTeamsState& state, SetupTeamServices& services, std::uint64_t pool_index);

void request_team_editor(SetupTeamsState& state, SetupTeamServices& services, EditorMode mode,
                         std::uint64_t pool_index);

}  // namespace zk::setup_roster
