// The mission match setup: a prepared mission's sources checked and turned into the two-team setup
// of the shell with the mission's option scheme, weapon scheme and fixed seed, and the checks that
// come before a mission match may start.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/mission_progress/mission_progress.h"
#include "zk/mission_setup/mission_rules.h"
#include "zk/shell/shell_state.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::shell {
class TeamPoolService;
}

namespace zk::mission_setup {

inline constexpr std::string_view kFinishSavingText =
    "Finish saving progress before starting another mission.";
inline constexpr std::string_view kPrepareFirstText = "Prepare the mission first.";
inline constexpr std::string_view kChoiceChangedText =
    "The mission choice changed. Prepare the selected mission first.";
inline constexpr std::string_view kFolderChangedText =
    "The selected game-data folder changed. Prepare the mission again.";
inline constexpr std::string_view kChooseHumanTeamText = "Choose a human team first.";
inline constexpr std::string_view kNoLandscapeText = "The mission terrain has no complete landscape.";
inline constexpr std::string_view kWrongPageText =
    "Return to the mission menu or Results before starting a mission.";

// What the mission preparation leaves for the start: the mission's own files and where they came
// from.
struct PreparedMissionSources {
  std::vector<std::uint8_t> option_file;
  std::vector<std::uint8_t> team_pool;  // whole 412-byte records; the first is the computer team
  DescriptorWords descriptor{};
  std::vector<std::uint8_t> weapon_scheme;  // 5,344 bytes
  mission_progress::MissionIdentity identity{};
  mission_progress::OriginalMissionNumber mission;
  std::shared_ptr<const std::vector<std::uint8_t>> terrain;  // none without a complete landscape
  std::shared_ptr<const assets::AssetStore> game_data;
};

// The rewritten shell setup and what the mission imposes besides it.
struct MissionSetup {
  shell::ShellState shell;
  MissionDescriptor descriptor;
  std::uint64_t human_team_id = 0;
  mission_progress::OriginalMissionNumber mission;
  std::array<std::uint8_t, 9> tumbet_counts{};
};

// The two-team mission setup from a copy of the shell, brought to the setup page first.
[[nodiscard]] std::expected<MissionSetup, std::string> build_mission_setup(
    const PreparedMissionSources& prepared, const shell::ShellState& shell, const TeamRecord& human,
    const shell::TeamPoolService& pools);

// What the start reads of the desktop before it builds the setup.
struct MissionStartFacts {
  bool job_running = false;
  bool outcome_pending = false;
  const PreparedMissionSources* prepared = nullptr;
  mission_progress::OriginalMissionNumber selected;
  std::shared_ptr<const assets::AssetStore> game_data;
  std::optional<std::uint64_t> human_team;
};

// The start's first checks in their order; the first refusal decides.
[[nodiscard]] std::expected<void, std::string> check_mission_start(const MissionStartFacts& facts);

}  // namespace zk::mission_setup
