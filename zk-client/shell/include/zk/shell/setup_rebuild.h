// Rebuilding a whole shell state from a stored or received setup, by replaying the shell's own
// transitions on a fresh state in a fixed order, and putting back the selections a mission replaced.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"

namespace zk::shell {

inline constexpr std::string_view kStoredSlotsWithoutPool =
    "Saved setup selects teams without a stored team pool.";
inline constexpr std::string_view kSessionSlotsWithoutPool =
    "The host's Setup selects teams without a team pool.";

// What the scheme library's setup import needs to say about a GAME configuration: nothing, or its
// refusal sentence.
class SetupImportService {
 public:
  virtual ~SetupImportService() = default;
  [[nodiscard]] virtual std::expected<void, std::string> import_game_configuration(
      base::Bytes bytes) const = 0;

 protected:
  SetupImportService() = default;
  SetupImportService(const SetupImportService&) = default;
  SetupImportService& operator=(const SetupImportService&) = default;
};

// One of the user's saved setups, as raw material.
struct StoredSetup {
  std::string seed_text;
  std::string setup_notes;
  std::optional<std::vector<std::uint8_t>> team_pool;
  std::optional<std::vector<std::uint8_t>> options_file;
  std::optional<std::vector<std::uint8_t>> weapons_file;
  std::optional<std::vector<std::uint8_t>> game_configuration;
  PoolSlots pool_slots{kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot,
                       kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot};
};

// The setup a network host shares.
struct SessionSetup {
  std::optional<std::vector<std::uint8_t>> team_pool;
  std::optional<std::vector<std::uint8_t>> options_file;
  std::optional<std::vector<std::uint8_t>> weapons_file;
  std::optional<std::vector<std::uint8_t>> game_configuration;
  PoolSlots pool_slots{kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot,
                       kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot};
  std::optional<std::uint32_t> seed;
};

// The state a rebuild starts from: the initial shell state, on Play.
[[nodiscard]] ShellState fresh_rebuild_state();

// The shell state a saved setup makes, or the sentence of the first step that refused it. Pure: it
// may run on a worker.
[[nodiscard]] std::expected<ShellState, std::string> restore_setup_draft(const StoredSetup& stored,
                                                                         const TeamPoolService& teams,
                                                                         const SetupImportService& import);

// The shell state a host's setup makes, or the sentence of the first step that refused it.
[[nodiscard]] std::expected<ShellState, std::string> rebuild_session_setup(const SessionSetup& setup,
                                                                           const TeamPoolService& teams);

// Cancelling the match preparation, which the missions' return asks for.
class MatchPreparationControl {
 public:
  virtual ~MatchPreparationControl() = default;
  // Stops a running preparation and restores the setup state; nothing when none runs.
  virtual void cancel_match_preparation() = 0;
  [[nodiscard]] virtual bool preparation_running() const = 0;
  // Sets the running preparation's cancellation flag without waiting for it.
  virtual void request_preparation_cancel() = 0;

 protected:
  MatchPreparationControl() = default;
  MatchPreparationControl(const MatchPreparationControl&) = default;
  MatchPreparationControl& operator=(const MatchPreparationControl&) = default;
};

inline constexpr std::uint8_t kNoMissionSelection = 255;
inline constexpr std::size_t kHotseatSetupBytes = 9;

// The mission fields of the desktop that the return from a mission reads and restores.
struct MissionReturnState {
  bool active_mission = false;
  // The shell state saved when the mission match started, and when the missions page was opened from
  // Play.
  std::optional<ShellState> saved_at_mission_start;
  std::optional<ShellState> saved_at_missions_open;
  bool missions_open = false;
  std::uint8_t missions_companion = 0;
  std::string missions_status;
  std::uint8_t missions_selection = kNoMissionSelection;
  std::array<std::uint8_t, 2> mission_state_bytes{};
  // The six per-slot tumbet counts and the three setup bytes after them, with their saved copy.
  std::array<std::uint8_t, kHotseatSetupBytes> hotseat_setup{};
  std::array<std::uint8_t, kHotseatSetupBytes> saved_hotseat_setup{};
  bool hotseat_setup_saved = false;
};

// When a mission match or its results, or the missions' Play page, is being left: puts the shell
// state saved before the mission back and clears the mission. Whether the page was handled.
bool restore_selections_after_mission(ShellState& shell, MissionReturnState& missions,
                                      MatchPreparationControl& preparation);

}  // namespace zk::shell
