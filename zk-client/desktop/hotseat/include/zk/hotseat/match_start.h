// Starting a local match from the setup: the start itself, the synchronous preparation used while
// background preparation is off, and the check that every prepared or running local match must
// pass against the teams the user selected. Every operation returns success or the sentence the
// calling page shows; a refusal leaves the setup, the shell page and the stored seed as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/app/round_series.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/preparation/match_preparation.h"
#include "zk/runtime/turn_hud.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::view_assembly {
class RunningLocalMatch;
}  // namespace zk::view_assembly

namespace zk::match_hosting {
struct MatchInstallContext;
}  // namespace zk::match_hosting

namespace zk::action_replay {
class ReplayRuntimeSource;
}  // namespace zk::action_replay

namespace zk::hotseat {

inline constexpr std::string_view kStartOffSetupText = "Finish loading and open local hotseat setup first.";
inline constexpr std::string_view kTeamCountText =
    "Local hotseat requires two through six selected teams and matching match information.";
inline constexpr std::string_view kTeamInformationText = "Match team information does not match your setup.";
inline constexpr std::string_view kActiveTumbetText = "The active tumbet does not belong to a selected team.";
inline constexpr std::string_view kWeaponInformationText = "Match weapon information is inconsistent.";
inline constexpr std::string_view kRematchSeedChangedText =
    "The prepared rematch changed your requested seed.";

inline constexpr std::string_view kNetworkNextRoundText =
    "In a network game the host starts the next match from the lobby.";
inline constexpr std::string_view kMissionNextRoundText =
    "Use mission Retry or Next mission; ordinary rematch cannot replace mission rules.";
inline constexpr std::string_view kNextRoundOffResultsText =
    "Finish the current match before starting a rematch.";
inline constexpr std::string_view kNoRoundHistoryText = "The completed round history is unavailable.";
inline constexpr std::string_view kNoCompletedSessionText = "The completed session is absent.";

inline constexpr std::size_t kMinLocalTeams = 2;
inline constexpr std::size_t kMaxLocalTeams = 6;
inline constexpr std::size_t kMaxWeaponRows = 49;

// The series' starting position for a follow-up round; present only for a follow-up round, where
// it also makes the seed plan a follow-up plan.
struct FollowUpMarker {
  std::uint32_t position = 0;
  std::uint32_t team = 0;
};

// A prepared local match, ready to install, with the start parameters the shell's start takes and
// the source that prepares it again for its replays (none: its replays are refused).
struct PreparedRuntime {
  std::unique_ptr<view_assembly::RunningLocalMatch> runtime;
  app::MatchStartRequest start;
  std::shared_ptr<const action_replay::ReplayRuntimeSource> replays{};
};

// The selected teams against a prepared or running match's HUD record.
[[nodiscard]] std::expected<void, std::string> check_match_snapshot(
    const runtime::TurnHud& snapshot, std::span<const app::SetupTeamEntry> entries);

// The start parameters a prepared match reports: the schema of its state projection as the
// configuration value, the seed it actually uses and where that seed came from.
[[nodiscard]] app::MatchStartRequest match_start_record(const preparation::PreparedLocalMatch& prepared);

// What a preparation of `shell` (a copy of the desktop's shell state) is given, the same for the
// worker and for the synchronous preparation. A follow-up round carries its marker as the start
// order's override and its requested seed, if any, as the fixed seed.
[[nodiscard]] preparation::MatchPreparationInputs preparation_inputs(
    const shell::DesktopState& desktop, const HotseatState& hotseat, const HotseatServices& services,
    shell::ShellState shell, const std::optional<SeedPlan>& plan,
    const std::optional<FollowUpMarker>& follow_up, std::optional<std::uint32_t> fixed_seed);

// The running match of a prepared one, with its start parameters; the prepared match is taken
// over either way.
[[nodiscard]] std::expected<PreparedRuntime, std::string> assemble_prepared_match(
    preparation::PreparedLocalMatch prepared, HotseatServices& services);

// A hotseat match prepared in place from `inputs` (no preparation cache, a fresh read cache) and
// assembled into its running match, with its start parameters and the source its replays are
// prepared from again.
[[nodiscard]] std::expected<PreparedRuntime, std::string> prepare_hotseat_runtime(
    const preparation::MatchPreparationInputs& inputs, HotseatServices& services);

// A new series starts with the local match: its statistics begin afresh and the match's competition
// credit is captured.
void start_series_credit(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services);

// The canonical game-data folders that user records must stay out of.
[[nodiscard]] std::vector<std::string> seed_protected_folders(const shell::DesktopState& desktop);

// The synchronous preparation on the calling thread: seed plan, preparation, the team check and
// the stored next seed. `fixed_seed` is the seed the match must use, none for a planned one.
[[nodiscard]] std::expected<PreparedRuntime, std::string> prepare_match_now(
    shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services, shell::ShellState shell,
    const std::optional<FollowUpMarker>& follow_up, std::optional<std::uint32_t> fixed_seed);

// The last step of every start: the installation of the started session's runtime. A refused installation
// puts the shell state back to `before`, taken ahead of the shell's start, so no page shows a match that is
// not there.
[[nodiscard]] std::expected<void, std::string> install_started_match(
    shell::DesktopState& desktop, HotseatServices& services, const app::MatchSession& session,
    std::unique_ptr<view_assembly::RunningLocalMatch> runtime, const shell::ShellState& before,
    const match_hosting::MatchInstallContext& context);

// How the match host installs a match of the local setup: counted, with the setup's victories, and
// replayed from `replays`.
[[nodiscard]] match_hosting::MatchInstallContext local_install_context(
    const HotseatState& hotseat, std::shared_ptr<const action_replay::ReplayRuntimeSource> replays = nullptr);

// A new match from the local setup: on the worker while background preparation is on (the poll
// finishes it), else prepared and installed at once.
[[nodiscard]] std::expected<void, std::string> begin_hotseat_match(shell::DesktopState& desktop,
                                                                   HotseatState& hotseat,
                                                                   HotseatServices& services);

// The last step of a mission's start: the prepared mission match checked against the mission's
// teams, the shell's start on the mission's shell state, which then replaces the desktop's, the
// team statistics cleared (a mission never counts for them) and the match installed. The mission's
// shell state and the prepared match are taken over either way.
[[nodiscard]] std::expected<app::SessionId, std::string> start_mission_runtime(
    shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services,
    shell::ShellState mission_shell, preparation::PreparedLocalMatch prepared);

// The series' starting position for its next round: the number of counted retained rounds, plus
// one unless the round replays the same seed, modulo the team count; with the series' seed.
[[nodiscard]] FollowUpMarker next_round_start_position(const app::RoundSeries& series, bool same_seed);

// The next round of a local series from the results page, or a rematch of the last round
// (`same_seed`). The round keeps the seed the last round used unless the next-round seed text, when
// not blank and not a rematch, names the seed the round must use instead.
[[nodiscard]] std::expected<void, std::string> start_next_local_round(shell::DesktopState& desktop,
                                                                      HotseatState& hotseat,
                                                                      HotseatServices& services,
                                                                      bool same_seed);

}  // namespace zk::hotseat
