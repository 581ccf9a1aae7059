// The restoration of the last battle setup, once per run: the first time the setup page shows with
// the team library ready, the option and weapon schemes, the teams, the tumbets per team, the wins
// and the landscape that were in use are put back into the setup, and whatever cannot be restored
// is named in one notice on the setup page. The landscape waits as a pending choice until the setup
// page can prepare it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/battle_setup/battle_setup.h"
#include "zk/setup_modern/scheme_application.h"

namespace zk::shell {
class TeamPoolService;
}  // namespace zk::shell

namespace zk::setup_modern {

inline constexpr std::string_view kNotRestoredPrefix = "Part of your last battle setup was not restored: ";
inline constexpr std::string_view kTeamsNotInLibrary = "its teams are no longer in your library";
inline constexpr std::string_view kLandscapeNotPrepared = "Your last landscape could not be prepared: ";
inline constexpr std::string_view kNotInDataFolder = " is not in this game-data folder.";
inline constexpr std::string_view kSetupBusy = "Setup is busy.";
inline constexpr std::string_view kWorkshopSchemeRefused = "The Workshop scheme could not be selected: ";
inline constexpr std::string_view kPreparingLastLandscape = "Preparing your last landscape…";
inline constexpr std::size_t kRestoredTeamSlots = 6;

using TumbetCounts = std::array<std::uint8_t, kRestoredTeamSlots>;

// The user's team library as the restoration reads it: the ids in library order and the 412-byte
// records behind them, in the same order.
struct SetupTeamLibrary {
  std::vector<std::uint64_t> ids{};
  std::vector<std::uint8_t> records{};
  // The library's load has been asked for, or the setup already holds whole team records.
  bool ready = false;
  // No library operation (a load, a save) runs.
  bool idle = true;
};

// The landscape waiting to be prepared: the saved terrain request with its object code word.
struct PendingLandscape {
  terrain::TerrainRequest request{};
  std::uint8_t top_border = 0;
};

// What the setup keeps of the restoration between frames.
struct SetupRestorationState {
  bool setup_restored = false;  // never cleared within a run
  std::string setup_notice{};
  std::optional<PendingLandscape> pending_landscape{};
  TumbetCounts tumbets_per_team{};
  std::uint8_t wins_needed = 1;
  // The library id of each setup slot, 0 for an empty slot.
  std::array<std::uint64_t, kRestoredTeamSlots> setup_team_origins{};
  SchemeOrigins origins{};
};

// The library positions of the saved teams, in saved order: each id takes the first library entry
// that has it, an entry is taken once, and at most six are taken; ids not in the library are skipped.
[[nodiscard]] std::vector<std::size_t> choose_saved_teams(std::span<const std::uint64_t> saved,
                                                          std::span<const std::uint64_t> library);

// The saved counts for `teams` setup teams: a slot's 0 takes the first slot's count, each count is
// held to 1 up to the largest count that many teams allow, and slots from `teams` on become 0.
[[nodiscard]] TumbetCounts restored_tumbet_counts(const TumbetCounts& saved, std::size_t teams);

// A saved 1 to 9 replaces `current`; any other value leaves it.
[[nodiscard]] std::uint8_t restored_wins(std::uint8_t saved, std::uint8_t current);

// "Part of your last battle setup was not restored: " with the problems joined by "; " and ".".
[[nodiscard]] std::string restoration_notice(std::span<const std::string> problems);

// The landscape's theme must name a folder that holds "Level.dir" and its water one that holds
// "Water.dir" (exact bytes); otherwise the missing name followed by " is not in this game-data
// folder.".
[[nodiscard]] std::optional<std::string> landscape_folder_problem(const terrain::TerrainRequest& request,
                                                                  std::span<const std::string> level_folders,
                                                                  std::span<const std::string> water_folders);

// What the restoration changes and reads; the selectors' record changes through its owner's
// `record_scheme_choice`.
struct RestorationDesktop {
  shell::SetupShell* shell = nullptr;
  setup_selectors::SchemeChoiceRecorder record_scheme_choice{};
  SetupRestorationState* state = nullptr;
  // The saved setup read at start; the restoration consumes it.
  std::optional<battle_setup::BattleSetup>* saved = nullptr;
  const SetupTeamLibrary* library = nullptr;
  const shell::TeamPoolService* teams = nullptr;
};

// The restoration gate and the restoration itself. Nothing happens once the restoration has run, or
// while the library is not ready or not idle (false then); otherwise the flag is set, the saved
// setup is taken and each of its parts is put back, problems gathered into the setup notice. True
// when the restoration ran in this call.
bool restore_saved_battle_setup(const RestorationDesktop& desktop);

// A scheme chosen in the Workshop for the setup, applied without a file name; a refusal becomes the
// setup notice.
void apply_workshop_scheme(const RestorationDesktop& desktop, setup_selectors::SchemeKind kind,
                           std::optional<std::vector<std::uint8_t>>& pending);

// The preparation of the pending landscape, as the terrain editor's job starts it: the request, its
// object code word with both option bytes set, and the progress text. An error text on refusal.
using LandscapeJobStart = std::function<std::expected<void, std::string>(const PendingLandscape& landscape,
                                                                         std::string_view progress)>;

// The folders of the open game data that hold a file of this name.
using FoldersWithFile = std::function<std::vector<std::string>(std::string_view file_name)>;

// The facts of the frame that the landscape step waits for.
struct LandscapeConditions {
  bool on_setup = false;
  bool setup_idle = false;  // no preparation, terrain edit, terrain job or match; game data open
  bool uses_selected_terrain = false;
};

// Takes the pending landscape when the conditions hold (else it stays): one the setup already uses
// is dropped, one whose folders are missing, or whose job cannot start, leaves its reason in the
// setup notice. True when a preparation was started.
bool prepare_pending_landscape(SetupRestorationState& state, const LandscapeConditions& conditions,
                               const FoldersWithFile& folders_with_file, const LandscapeJobStart& start);

}  // namespace zk::setup_modern
