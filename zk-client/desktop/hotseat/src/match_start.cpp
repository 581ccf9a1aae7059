// The local match start, the synchronous preparation and the team check.
#include "zk/hotseat/match_start.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <utility>

#include "zk/base/decimal_seed.h"
#include "zk/hotseat/preparation_poll.h"
#include "zk/hotseat/setup_services.h"
#include "zk/match_hosting/running_match.h"
#include "zk/match_replays/local_match_replays.h"
#include "zk/round_series/rematch.h"
#include "zk/settings_file/user_folder.h"
#include "zk/shell/desktop_state.h"
#include "zk/view_assembly/running_match.h"

namespace zk::hotseat {
namespace {

// Matches on the team id alone, so check_match_snapshot accepts the snapshot's rows in whatever
// order they come.
bool selected(std::span<const app::SetupTeamEntry> entries, std::uint64_t team) {
  return std::ranges::any_of(entries,
                             [team](const app::SetupTeamEntry& e) { return e.team_id.value == team; });
}

}  // namespace

// Returns the text of the first rule that fails, in the order team count, team rows, active
// tumbet, weapons. Equal counts, listed ids and no repeats together tie the rows to the chosen
// teams. With entries 1, 2, 3 and rows 1, 2, 2 the counts agree and each id is listed, and only
// the repeat test finds that team 3 has no row.
std::expected<void, std::string> check_match_snapshot(const runtime::TurnHud& snapshot,
                                                      std::span<const app::SetupTeamEntry> entries) {
  const std::size_t n = entries.size();
  // The size comparison has to stand beside the row loop: rows 1, 2 for entries 1, 2, 3 would pass
  // each test in the loop although one team is absent.
  if (n < kMinLocalTeams || n > kMaxLocalTeams || snapshot.team_rows.size() != n)
    return std::unexpected(std::string(kTeamCountText));
  for (std::size_t i = 0; i < snapshot.team_rows.size(); ++i) {
    const runtime::HudTeamRow& row = snapshot.team_rows[i];
    // Only the rows before i are searched. The range is empty for the first row, and of two equal
    // rows it is the later one that fails.
    const bool repeated = std::ranges::any_of(
        snapshot.team_rows.begin(), snapshot.team_rows.begin() + static_cast<std::ptrdiff_t>(i),
        [&row](const runtime::HudTeamRow& earlier) { return earlier.team == row.team; });
    // A name made only of Unicode white space counts as no name, because it is trimmed before the
    // test for empty.
    if (base::trim_unicode_white_space(row.name).empty() || !selected(entries, row.team) || repeated)
      return std::unexpected(std::string(kTeamInformationText));
  }
  // Having no active tumbet is allowed. When there is one, its team is looked up in the rows,
  // which the loop above has already tied to the entries.
  if (snapshot.active_tumbet) {
    const std::uint64_t team = snapshot.active_tumbet->team;
    const bool listed = std::ranges::any_of(snapshot.team_rows,
                                            [team](const runtime::HudTeamRow& r) { return r.team == team; });
    if (!listed) return std::unexpected(std::string(kActiveTumbetText));
  }
  // The check runs on every frame of a match: the codes seen so far are kept in one set rather than
  // searched for again before each row.
  const auto& weapons = snapshot.weapon_palette;
  // Code 0 is refused for a selected weapon, while weapon_code is not looked at when nothing is
  // selected. An overlong palette clears the flag here, so the loop below does not start.
  bool consistent =
      weapons.size() <= kMaxWeaponRows && (!snapshot.weapon_selected || snapshot.weapon_code != 0);
  // One bit for each value a std::uint8_t can hold, so test and set cannot be given a position
  // outside the set.
  std::bitset<256> seen;
  for (std::size_t i = 0; consistent && i < weapons.size(); ++i) {
    const std::uint8_t code = weapons[i].code;
    // Codes 3, 7, 3 fail at the third row, where bit 3 is already set; a code of 0 fails at once.
    // The loop condition then ends the search.
    consistent = code != 0 && !seen.test(code);
    seen.set(code);
  }
  if (!consistent) return std::unexpected(std::string(kWeaponInformationText));
  return {};
}

// The seed in this record is the one the preparation settled on. The next-round paths compare it
// with the seed they asked for, so it must come from the identity and not from the request.
app::MatchStartRequest match_start_record(const preparation::PreparedLocalMatch& prepared) {
  const preparation::MatchIdentityRecord& identity = prepared.identity();
  // The schema version fills the upper 32 bits and the tag is placed below it: version 2 with tag
  // 5 gives 0x200000005. The cast comes before the shift because a 32-bit value cannot be shifted
  // by 32.
  return {.token = (static_cast<std::uint64_t>(identity.schema.version) << 32) | identity.schema.tag,
          .seed = identity.seed,
          .start_flag = identity.seed_origin};
}

// Both the synchronous preparation and the worker take their inputs from here, so a new input
// added in this function reaches both paths. The shell comes by value and is used up along the
// way.
preparation::MatchPreparationInputs preparation_inputs(
    const shell::DesktopState& desktop, const HotseatState& hotseat, const HotseatServices& services,
    shell::ShellState shell, const std::optional<SeedPlan>& plan,
    const std::optional<FollowUpMarker>& follow_up, std::optional<std::uint32_t> fixed_seed) {
  preparation::MatchPreparationInputs inputs;
  inputs.archives =
      resources::MatchResourceRequest{hotseat.settings.landscape_path, hotseat.settings.tumbet_archive_path};
  // Must read the shell before it is moved into the setup services further down.
  inputs.setup = configuration_setup(shell, hotseat.settings);
  inputs.fixed_seed = fixed_seed;
  // Only a follow-up round overrides the start order. The marker's position goes in as the seed of
  // the order and its team as the starting index; for a first round the override keeps its
  // default.
  if (follow_up)
    inputs.start_order_override = {.present = 1,
                                   .seed = follow_up->position,
                                   .starting_index = static_cast<std::uint8_t>(follow_up->team)};
  inputs.setup_services =
      std::make_shared<ShellSetupServices>(std::move(shell), services.inventory_carry_over());
  inputs.store = desktop.asset_store();
  // No plan gives a match seed of 0. A seed fixed by the caller does not pass through here but
  // through fixed_seed above.
  inputs.match_seed = plan ? plan->match_seed : 0;
  // An adopted user terrain stands for the landscape path it was adopted under.
  const data_source::UserTerrainSlot& user = desktop.data().user_terrain();
  // All three conditions are needed: a terrain adopted under another path than the one now in the
  // settings must not be used for this match, and a slot can have a name without a landscape.
  if (user.name && *user.name == hotseat.settings.landscape_path && user.landscape != nullptr)
    inputs.preloaded_landscape = std::pair{*user.name, user.landscape};
  return inputs;
}

std::expected<PreparedRuntime, std::string> assemble_prepared_match(preparation::PreparedLocalMatch prepared,
                                                                    HotseatServices& services) {
  // Read first, because the next statement moves the prepared match away. The replay source is not
  // set here; callers that need one add it or keep it themselves.
  const app::MatchStartRequest start = match_start_record(prepared);
  auto assembled = view_assembly::assemble_match_runtime(std::move(prepared), services.match_services());
  if (!assembled) return std::unexpected(assembled.error().message());
  return PreparedRuntime{std::move(*assembled), start};
}

// Does the whole preparation on the calling thread and returns once the match is assembled or a
// step has failed. The inputs are only read, since the replay source is built from the same ones
// afterwards.
std::expected<PreparedRuntime, std::string> prepare_hotseat_runtime(
    const preparation::MatchPreparationInputs& inputs, HotseatServices& services) {
  auto prepared = preparation::prepare_local_match(inputs);
  if (!prepared) return std::unexpected(std::move(prepared).error());
  auto match = assemble_prepared_match(std::move(*prepared), services);
  if (!match) return std::unexpected(std::move(match).error());
  match->replays = match_replays::prepared_match_replay_source(inputs);
  return match;
}

std::vector<std::string> seed_protected_folders(const shell::DesktopState& desktop) {
  std::vector<std::string> opened;
  // A desktop without a data folder adds nothing to the list, instead of handing on an empty path.
  if (const std::string folder = desktop.data_folder(); !folder.empty()) opened.push_back(folder);
  return settings_file::protected_game_data_folders(opened);
}

// The synchronous counterpart of the worker path: it loads the seed plan, prepares, checks and
// stores the next seed. It starts no session and installs nothing; the caller does that with the
// result.
std::expected<PreparedRuntime, std::string> prepare_match_now(
    shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services, shell::ShellState shell,
    const std::optional<FollowUpMarker>& follow_up, std::optional<std::uint32_t> fixed_seed) {
  const std::vector<std::string> guarded = seed_protected_folders(desktop);
  // Copied now because the shell is moved into the inputs below, while the snapshot check still
  // needs the chosen teams after the preparation.
  const std::vector<app::SetupTeamEntry> teams = shell.app->setup_draft().teams;
  auto plan = load_match_seed(hotseat.seed, guarded, fixed_seed.has_value(), follow_up.has_value());
  if (!plan) return std::unexpected(std::move(plan).error());
  const preparation::MatchPreparationInputs inputs =
      preparation_inputs(desktop, hotseat, services, std::move(shell), *plan, follow_up, fixed_seed);
  auto match = prepare_hotseat_runtime(inputs, services);
  if (!match) return std::unexpected(std::move(match).error());
  const std::shared_ptr<const runtime::TurnHud> snapshot = match->runtime->hud_snapshot();
  // Without a snapshot there are no team rows to compare, so this is reported as a wrong team
  // count.
  if (snapshot == nullptr) return std::unexpected(std::string(kTeamCountText));
  if (auto checked = check_match_snapshot(*snapshot, teams); !checked)
    return std::unexpected(std::move(checked).error());
  // The plan has two layers: the outer one was an error, handled above, and the inner one may be
  // empty, in which case nothing is stored. Storing comes after the check, so a preparation that
  // fails does not advance the stored seed. A failed store gives up the match.
  if (*plan) {
    if (auto stored = store_next_match_seed(hotseat.seed, guarded, **plan); !stored)
      return std::unexpected(std::move(stored).error());
  }
  return match;
}

// The caller must take the before copy ahead of starting the session, since that copy is what the
// desktop returns to on failure. The runtime is handed over in either case.
std::expected<void, std::string> install_started_match(
    shell::DesktopState& desktop, HotseatServices& services, const app::MatchSession& session,
    std::unique_ptr<view_assembly::RunningLocalMatch> runtime, const shell::ShellState& before,
    const match_hosting::MatchInstallContext& context) {
  if (auto installed = services.install_match_runtime(desktop, session, std::move(runtime), context);
      !installed) {
    // The shell went to Match with the start; without a match it goes back to where it was, so
    // that no page shows a match that is not there.
    desktop.return_to_shell(before);
    return installed;
  }
  return {};
}

// For new matches only, once their session has started. Follow-up rounds skip it, so that the
// statistics of the series run on from round to round.
void start_series_credit(shell::DesktopState& desktop, HotseatState& hotseat, HotseatServices& services) {
  begin_series_statistics(hotseat.statistics);
  services.load_team_library_for_match(desktop, hotseat);
  follow_captured_credit(hotseat.statistics);
}

// Tries the worker first and prepares on the spot only when that path answers NotStarted. An error
// from the worker path ends the start and does not fall back.
std::expected<void, std::string> begin_hotseat_match(shell::DesktopState& desktop, HotseatState& hotseat,
                                                     HotseatServices& services) {
  if (desktop.page() != shell::ShellPage::Setup || desktop.data_job_running())
    return std::unexpected(std::string(kStartOffSetupText));
  // The seed text is applied again before the draft's seed is read, so the match uses what the
  // field holds now. Text that is refused stops the start here.
  const std::string seed_text = desktop.shell().seed_text;
  if (auto applied = desktop.type_setup_seed(seed_text); !applied) return applied;
  const std::optional<std::uint32_t> typed = desktop.shell().app->setup_draft().seed;
  auto started = start_match_preparation(desktop, hotseat, services, desktop.shell(), std::nullopt,
                                         RoundRequest{}, typed);
  if (!started) return std::unexpected(std::move(started).error());
  // Success here means only that the worker is running. No session exists yet;
  // poll_match_preparation starts and installs the match on a later frame.
  if (*started == PreparationStart::Started) return {};

  auto prepared = prepare_match_now(desktop, hotseat, services, desktop.shell(), std::nullopt, typed);
  if (!prepared) return std::unexpected(std::move(prepared).error());
  // Taken after the preparation and before the session starts, so that a failed installation
  // returns to the setup page.
  const shell::ShellState before = desktop.shell();
  auto session = desktop.start_setup_round(prepared->start);
  if (!session) return std::unexpected(std::move(session).error());
  start_series_credit(desktop, hotseat, services);
  return install_started_match(desktop, services, *session, std::move(prepared->runtime), before,
                               local_install_context(hotseat, std::move(prepared->replays)));
}

match_hosting::MatchInstallContext local_install_context(
    const HotseatState& hotseat, std::shared_ptr<const action_replay::ReplayRuntimeSource> replays) {
  return {.demonstration = hotseat.demonstration_marker,
          .mission = false,
          .victories_required = hotseat.settings.victories_required,
          .replay_source = std::move(replays)};
}

// Works on its own shell up to the point where the session has started, so an error before that
// leaves the desktop's shell as it was. The teams are checked against the mission's draft, not the
// desktop's.
std::expected<app::SessionId, std::string> start_mission_runtime(shell::DesktopState& desktop,
                                                                 HotseatState& hotseat,
                                                                 HotseatServices& services,
                                                                 shell::ShellState mission_shell,
                                                                 preparation::PreparedLocalMatch prepared) {
  auto match = assemble_prepared_match(std::move(prepared), services);
  if (!match) return std::unexpected(std::move(match).error());
  const std::shared_ptr<const runtime::TurnHud> snapshot = match->runtime->hud_snapshot();
  if (snapshot == nullptr) return std::unexpected(std::string(kTeamCountText));
  if (auto checked = check_match_snapshot(*snapshot, mission_shell.app->setup_draft().teams); !checked)
    return std::unexpected(std::move(checked).error());
  auto session = shell::start_setup_match(mission_shell, match->start);
  if (!session) return std::unexpected(std::move(session).error());
  // The desktop's own shell is kept before the mission's replaces it; going back after a failed
  // installation depends on this order.
  const shell::ShellState before = desktop.shell();
  desktop.install_prepared_shell(std::move(mission_shell));
  // A mission belongs to no series, so the team statistics begin empty and start_series_credit is
  // not called.
  hotseat.statistics = TeamStatisticsState{};
  if (auto installed =
          install_started_match(desktop, services, *session, std::move(match->runtime), before,
                                {.demonstration = false, .mission = true, .victories_required = 0});
      !installed)
    return std::unexpected(std::move(installed).error());
  return session->id;
}

FollowUpMarker next_round_start_position(const app::RoundSeries& series, bool same_seed) {
  std::vector<std::uint32_t> status;
  status.reserve(series.rounds.size());
  // One flag for each retained round in series order: settled, unsettled, settled becomes 1, 0, 1.
  // The rotation works from these flags, the team count and the series seed.
  for (const app::RetainedRound& round : series.rounds) status.push_back(round.settled ? 1u : 0u);
  const auto [seed, team] = round_series::rematch_rotation({.team_count = series.profile.setup.teams.size(),
                                                            .seed = series.seed_choice.seed,
                                                            .round_status = status},
                                                           same_seed);
  return {seed, team};
}

// The refusals come first and each has its own text; up to the call that starts the preparation
// nothing on the desktop has been changed. As with a first match, the worker is tried before the
// synchronous path.
std::expected<void, std::string> start_next_local_round(shell::DesktopState& desktop, HotseatState& hotseat,
                                                        HotseatServices& services, bool same_seed) {
  if (services.network_session_active(desktop)) return std::unexpected(std::string(kNetworkNextRoundText));
  if (services.mission_running(desktop)) return std::unexpected(std::string(kMissionNextRoundText));
  if (desktop.page() != shell::ShellPage::Results)
    return std::unexpected(std::string(kNextRoundOffResultsText));
  const app::AppState& app = desktop.shell().app->state();
  if (!app.series) return std::unexpected(std::string(kNoRoundHistoryText));
  if (auto ready = app::next_round_readiness(*app.series); !ready)
    return std::unexpected(shell::app_error_text(app::round_series_error(ready.error())));

  // A series keeps its seed from round to round; only a seed entered for the round overrides it.
  std::optional<std::uint32_t> entered;
  if (!same_seed) {
    auto typed = base::parse_decimal_seed(desktop.match_fields().last_seed_text);
    if (!typed) return std::unexpected(round_series::rematch_seed_format_text());
    entered = *typed;
  }
  if (!app.session) return std::unexpected(std::string(kNoCompletedSessionText));
  // If the finished session ran with 1234 and no seed was entered, 1234 is requested and
  // seed_override stays false. An entered 99 is requested instead and sets the override.
  const std::optional<std::uint32_t> requested = entered.value_or(app.session->resolved_seed);
  const RoundRequest request{.kind = kFollowUpRoundWithSeed,
                             .requested_seed = *requested,
                             .same_seed = same_seed,
                             .seed_override = entered.has_value()};
  const FollowUpMarker marker = next_round_start_position(*app.series, same_seed);

  auto started =
      start_match_preparation(desktop, hotseat, services, desktop.shell(), marker, request, requested);
  if (!started) return std::unexpected(std::move(started).error());
  if (*started == PreparationStart::Started) return {};
  auto prepared = prepare_match_now(desktop, hotseat, services, desktop.shell(), marker, requested);
  if (!prepared) return std::unexpected(std::move(prepared).error());
  // Checked before the series goes on, so a match prepared with another seed than the requested
  // one does not become a round of it.
  if (requested && prepared->start.seed != *requested)
    return std::unexpected(std::string(kRematchSeedChangedText));
  const shell::ShellState before = desktop.shell();
  // A new seed is passed on only for an entered one. Otherwise the series gets none and keeps its
  // own.
  const std::optional<std::uint32_t> new_seed =
      request.seed_override ? std::optional<std::uint32_t>(prepared->start.seed) : std::nullopt;
  auto session = shell::app_result_text(desktop.continue_series_round(new_seed, prepared->start));
  if (!session) return std::unexpected(std::move(session).error());
  return install_started_match(desktop, services, *session, std::move(prepared->runtime), before,
                               local_install_context(hotseat, std::move(prepared->replays)));
}

}  // namespace zk::hotseat
