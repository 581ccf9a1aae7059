// The application model's transitions. Each one checks its screen first, then its data, and makes
// its change only after every check passed, so a refusal leaves the state as it was.
#include "zk/app/app_state.h"

#include <algorithm>
#include <limits>
#include <set>

#include "zk/base/crash.h"

namespace zk::app {
namespace {

// The highest 64-bit value marks an exhausted counter. peek_session_id refuses it instead of
// returning it, so the id->value + 1 that callers store cannot wrap to 0 and start repeating ids.
constexpr std::uint64_t kLastSessionId = std::numeric_limits<std::uint64_t>::max();

// The next session id, without taking it: the caller advances the counter when it commits.
std::expected<SessionId, AppError> peek_session_id(const AppState& state) {
  if (state.next_session_id == kLastSessionId)
    return std::unexpected(app_error_of(AppError::Kind::IdExhausted));
  return SessionId{state.next_session_id};
}

// The screen and focus after the top frame `removed` was taken off the stack.
void settle_after_pop(AppState& state, EditorKind removed) {
  // Callers pop the frame first, so an empty stack means the bottom editor was just closed, and
  // Setup focuses the entry it was opened for: closing Weapons lands on editor(Weapons). Otherwise
  // screen and focus follow the frame now on top.
  if (state.editors.empty()) {
    state.screen = AppScreen::Setup;
    state.focus = AppField::editor(removed);
  } else {
    state.screen = AppScreen::editor(state.editors.back().kind);
    state.focus = AppField::editor(state.editors.back().kind);
  }
}

}  // namespace

// The first failed set insert is the repeat, and the error carries that id: for ids 4, 9, 4 the
// third entry is refused with team 4. An empty list passes. Later lookups by team depend on unique
// ids, since team_position stops at the first match.
std::expected<void, AppError> check_team_list(const std::vector<SetupTeamEntry>& teams) {
  if (teams.size() > kMaxSetupTeams) return std::unexpected(app_error_of(AppError::Kind::DraftTooLarge));
  std::set<std::uint64_t> seen;
  for (const SetupTeamEntry& entry : teams) {
    if (!seen.insert(entry.team_id.value).second) {
      AppError error = app_error_of(AppError::Kind::DuplicateTeamId);
      error.team = entry.team_id;
      return std::unexpected(std::move(error));
    }
  }
  return {};
}

std::expected<AppState, AppError> new_app_state(SetupDraft draft) {
  if (auto checked = check_team_list(draft.teams); !checked) return std::unexpected(checked.error());
  AppState state;
  state.setup = std::move(draft);
  return state;
}

std::expected<void, AppError> home_action(AppState& state, bool to_multiplayer) {
  if (state.screen.tag != AppScreen::Home)
    return std::unexpected(invalid_transition(state.screen, "home action"));
  state.last_issue.reset();
  if (to_multiplayer) {
    state.screen = AppScreen::Multiplayer;
    state.focus = AppField::multiplayer(MultiplayerRole::Host);
  } else {
    state.screen = AppScreen::Setup;
    state.focus = AppField::Teams;
  }
  return {};
}

std::expected<void, AppError> edit_setup_draft(AppState& state, SetupDraft draft) {
  if (state.screen.tag != AppScreen::Setup) {
    return std::unexpected(invalid_transition(state.screen, "edit setup draft"));
  }
  if (auto checked = check_team_list(draft.teams); !checked) return checked;
  state.setup = std::move(draft);
  state.last_issue.reset();
  return {};
}

// The new frame starts from a copy of the draft one level down: the setup for a first editor, the
// team editor's draft for a sound-bank editor above it. Edits stay in the frame until close_editor
// commits them.
std::expected<void, AppError> open_editor(AppState& state, EditorKind kind) {
  const bool from_setup = state.screen.tag == AppScreen::Setup;
  // A sound-bank editor may stack on the team editor, for the team's speech bank.
  const bool over_team_editor =
      state.screen == AppScreen::editor(EditorKind::Teams) && kind == EditorKind::SoundBanks;
  if (!from_setup && !over_team_editor)
    return std::unexpected(invalid_transition(state.screen, "open editor"));
  // Opening an editor uses up one counter value although the frame does not store it. With the
  // counter at 5 it becomes 6, and a match started next gets id 6, so match ids can have gaps.
  const auto id = peek_session_id(state);
  if (!id) return std::unexpected(id.error());
  EditorFrame frame{.draft = from_setup ? state.setup : state.editors.back().draft, .kind = kind};
  state.next_session_id = id->value + 1;
  state.last_issue.reset();
  state.editors.push_back(std::move(frame));
  state.screen = AppScreen::editor(kind);
  state.focus = AppField::editor(kind);
  return {};
}

// Only the top frame changes. Checking the list here is what lets close_editor hand the draft down
// without checking it again.
std::expected<void, AppError> edit_editor_draft(AppState& state, SetupDraft draft) {
  if (auto checked = check_team_list(draft.teams); !checked) return checked;
  if (state.editors.empty()) return std::unexpected(invalid_transition(state.screen, "edit editor draft"));
  state.editors.back().draft = std::move(draft);
  state.last_issue.reset();
  return {};
}

// A commit goes down one level only. With SoundBanks open over Teams, applying SoundBanks writes
// into the Teams frame, and setup changes only when Teams is applied too. Without commit the
// removed draft is dropped.
std::expected<void, AppError> close_editor(AppState& state, bool commit) {
  if (state.editors.empty()) return std::unexpected(invalid_transition(state.screen, "close editor"));
  EditorFrame removed = std::move(state.editors.back());
  state.editors.pop_back();
  if (commit) {
    if (state.editors.empty()) {
      state.setup = std::move(removed.draft);
    } else {
      state.editors.back().draft = std::move(removed.draft);
    }
  }
  state.last_issue.reset();
  // Only the draft member may have been moved out of removed, so its kind can still be read.
  settle_after_pop(state, removed.kind);
  return {};
}

std::expected<void, AppError> apply_editor(AppState& state) {
  return close_editor(state, true);
}

// The returned pointer aims into state.session, which state owns, so it must not be used after the
// session is replaced or reset, as continue_round and go_back from a match do. Starting also
// replaces the series, with its retained rounds and win tallies.
std::expected<const MatchSession*, AppError> start_match(AppState& state, const MatchStartRequest& request) {
  if (state.screen.tag != AppScreen::Setup)
    return std::unexpected(invalid_transition(state.screen, "start match"));
  // A seed fixed in the setup must equal the request's: 42 against 43 is refused, while an unset
  // seed accepts any. This refusal records the issue and moves the focus, but session, series and
  // counter stay untouched.
  if (state.setup.seed && *state.setup.seed != request.seed) {
    ValidationIssue issue = make_validation_issue(AppField::Seed, kResolvedSeedDiffers);
    state.last_issue = issue;
    state.focus = AppField::Seed;
    return std::unexpected(validation_error(std::move(issue)));
  }
  const auto id = peek_session_id(state);
  if (!id) return std::unexpected(id.error());
  state.next_session_id = id->value + 1;
  state.session = MatchSession{.setup = state.setup,
                               .resolved_seed = request.seed,
                               .start_flag = request.start_flag,
                               .id = *id,
                               .token = request.token};
  state.series = start_round_series(*state.session);
  state.last_match_ticks.reset();
  state.last_issue.reset();
  state.screen = AppScreen::match(*id);
  state.focus = AppField::Match;
  return &*state.session;
}

// The next round is built from the last session's setup, not from state.setup. Session, series and
// counter are assigned only once prepare_next_round has accepted the round.
std::expected<const MatchSession*, AppError> continue_round(AppState& state,
                                                            std::optional<std::uint32_t> seed_override,
                                                            const MatchStartRequest& request) {
  if (state.screen.tag != AppScreen::Results) {
    return std::unexpected(invalid_transition(state.screen, "continue round"));
  }
  if (!state.series) {
    return std::unexpected(
        round_series_error({.kind = RoundSeriesError::Kind::MissingSeries, .session = {}, .team = {}}));
  }
  if (auto ready = next_round_readiness(*state.series); !ready) {
    return std::unexpected(round_series_error(ready.error()));
  }
  if (!state.session) {
    return std::unexpected(
        round_series_error({.kind = RoundSeriesError::Kind::SessionMismatch, .session = {}, .team = {}}));
  }
  // Without an override the last resolved seed is reused: after a round on 42 the request must
  // carry 42, but with an override of 99 it must carry 99.
  const std::uint32_t next_seed = seed_override.value_or(state.session->resolved_seed);
  if (request.seed != next_seed) {
    // The focus stays: the results page has no seed field to point at.
    ValidationIssue issue = make_validation_issue(AppField::Seed, kResolvedSeedDiffers);
    state.last_issue = issue;
    return std::unexpected(validation_error(std::move(issue)));
  }
  const auto id = peek_session_id(state);
  if (!id) return std::unexpected(id.error());
  MatchSession next{.setup = state.session->setup,
                    .resolved_seed = next_seed,
                    .start_flag = request.start_flag,
                    .id = *id,
                    .token = request.token};
  // Setup and resolved_seed are kept equal for this round. The series' settings comparison leaves
  // the seed out, so writing it here does not count as a changed setup.
  next.setup.seed = next_seed;
  auto series = prepare_next_round(*state.series, next, seed_override);
  if (!series) return std::unexpected(round_series_error(series.error()));
  state.next_session_id = id->value + 1;
  state.setup = next.setup;
  state.session = std::move(next);
  state.series = std::move(*series);
  state.last_match_ticks.reset();
  state.last_issue.reset();
  state.screen = AppScreen::match(*id);
  state.focus = AppField::Match;
  return &*state.session;
}

// An id comes back only when a match or its results are left; other successful steps return an
// empty optional. Leaving an editor this way discards its draft, like close_editor without commit.
std::expected<std::optional<SessionId>, AppError> go_back(AppState& state) {
  switch (state.screen.tag) {
    case AppScreen::Home:
      return std::unexpected(invalid_transition(state.screen, "back"));
    case AppScreen::Setup:
      state.screen = AppScreen::Home;
      state.focus = AppField::home(SessionKind::LocalHotseat);
      state.last_issue.reset();
      return std::nullopt;
    case AppScreen::Multiplayer:
      state.screen = AppScreen::Home;
      state.focus = AppField::home(SessionKind::Multiplayer);
      state.last_issue.reset();
      return std::nullopt;
    case AppScreen::Editor: {
      ZK_CHECK(!state.editors.empty(), "the editor screen has an editor frame");
      const EditorKind removed = state.editors.back().kind;
      state.editors.pop_back();
      state.last_issue.reset();
      settle_after_pop(state, removed);
      return std::nullopt;
    }
    case AppScreen::Match:
    case AppScreen::Results: {
      // The id lives in the screen value, so it is read before the screen is replaced. The series
      // stays in place, but continue_round refuses to resume it from Setup.
      const SessionId left = state.screen.session_id;
      state.screen = AppScreen::Setup;
      state.focus = AppField::Teams;
      state.session.reset();
      state.last_match_ticks.reset();
      state.last_issue.reset();
      return left;
    }
  }
  return std::unexpected(invalid_transition(state.screen, "back"));
}

std::expected<void, AppError> restore_frontend_snapshot(AppState& state, const AppState& snapshot) {
  if (state.screen.tag != AppScreen::Setup || state.session || snapshot.screen.tag != AppScreen::Home ||
      snapshot.session) {
    return std::unexpected(invalid_transition(state.screen, "restore frontend snapshot"));
  }
  // The counter must not move backwards: with 12 here and 9 in the snapshot, 12 is kept, so ids
  // used since the snapshot are not issued again. The assignment below would overwrite the current
  // value.
  const std::uint64_t counter = std::max(state.next_session_id, snapshot.next_session_id);
  state = snapshot;
  state.session.reset();
  state.next_session_id = counter;
  return {};
}

}  // namespace zk::app

namespace zk::app {
namespace {

std::unexpected<AppError> series_refusal(RoundSeriesError::Kind kind) {
  return std::unexpected(round_series_error({.kind = kind, .session = {}, .team = {}}));
}

// The position of `team` in the session's team list, or none.
std::optional<std::size_t> team_position(const MatchSession& session, TeamId team) {
  for (std::size_t i = 0; i < session.setup.teams.size(); ++i) {
    if (session.setup.teams[i].team_id == team) return i;
  }
  return std::nullopt;
}

// Rows of tumbets: each of a session team, member 1 to 8, no (team, member) twice, at most eight per
// team in all. Sorted stably by team position, then member.
template <typename Row>
std::optional<std::vector<Row>> sorted_roster(const MatchSession& session, std::span<const Row> rows) {
  // Checking the count first keeps an oversized list from being walked. Missing members are
  // accepted, and an empty list gives an empty roster rather than none.
  if (rows.size() > kMaxMembersPerTeam * session.setup.teams.size()) return std::nullopt;
  std::set<std::pair<std::size_t, std::uint8_t>> seen;
  for (const Row& row : rows) {
    const auto position = team_position(session, row.team_id);
    if (!position || row.member < 1 || row.member > kMaxMembersPerTeam) return std::nullopt;
    if (!seen.insert({*position, row.member}).second) return std::nullopt;
  }
  // With session teams 7, 3 the rows (3,1), (7,2), (7,1) come out as (7,1), (7,2), (3,1). The
  // comparator can dereference team_position because the loop above found a place for every row.
  std::vector<Row> sorted(rows.begin(), rows.end());
  std::ranges::stable_sort(sorted, [&](const Row& a, const Row& b) {
    const std::size_t pa = *team_position(session, a.team_id);
    const std::size_t pb = *team_position(session, b.team_id);
    return pa != pb ? pa < pb : a.member < b.member;
  });
  return sorted;
}

// One entry per session team, in the session's team order; none when a team is missing or repeated.
template <typename Entry>
std::optional<std::vector<Entry>> one_per_team(const MatchSession& session, std::span<const Entry> entries) {
  const std::size_t teams = session.setup.teams.size();
  // Equal counts, known teams and no slot filled twice together mean that every slot is filled,
  // which makes the dereference in the last loop valid. For teams 7, 3 the entries 3, 7 land in
  // slots 1 and 0.
  if (entries.size() != teams) return std::nullopt;
  std::vector<std::optional<Entry>> placed(teams);
  for (const Entry& entry : entries) {
    const auto position = team_position(session, entry.team_id);
    if (!position || placed[*position]) return std::nullopt;
    placed[*position] = entry;
  }
  std::vector<Entry> ordered;
  ordered.reserve(teams);
  for (const auto& entry : placed) ordered.push_back(*entry);
  return ordered;
}

// The setup's seed is not compared, as rounds may use different ones. keeps_series_settings in
// round_series.cpp makes the same comparison when a round is prepared; if the two differed, a
// round could start and then be refused at its end.
bool keeps_profile(const RoundSeries& series, const MatchSession& session) {
  const MatchSession& profile = series.profile;
  return session.setup.teams == profile.setup.teams && session.setup.options == profile.setup.options &&
         session.setup.weapons == profile.setup.weapons && session.setup.terrain == profile.setup.terrain &&
         session.token == profile.token;
}

// The report columns that the compact statistics repeat, in the order of its five counters.
constexpr std::size_t kStatisticsColumns[] = {3, 5, 7, 4, 6};

// Counter i is held against report column kStatisticsColumns[i], so damage_received is compared
// with column 3 and damage_dealt with column 5. A column not marked known is a mismatch. Row order
// does not matter.
bool statistics_match_report(std::span<const TumbetStatisticsRow> statistics,
                             const std::vector<RoundReportRow>& rows) {
  // A repeated statistics row could match one report row twice under equal counts; finish_match's
  // sorted_roster call on the statistics refuses that case.
  if (statistics.size() != rows.size()) return false;
  for (const TumbetStatisticsRow& stat : statistics) {
    const auto row = std::ranges::find_if(
        rows, [&](const RoundReportRow& r) { return r.team_id == stat.team_id && r.member == stat.member; });
    if (row == rows.end()) return false;
    const std::int32_t counters[] = {stat.damage_received, stat.damage_dealt, stat.own_damage, stat.kills,
                                     stat.own_kills};
    for (std::size_t i = 0; i < std::size(kStatisticsColumns); ++i) {
      const StatColumn& column = row->columns[kStatisticsColumns[i]];
      if (column.known != 1 || column.value != counters[i]) return false;
    }
  }
  return true;
}

}  // namespace

// Lists are checked and ordered into locals, the round is pushed onto a copy of the series, and
// state is assigned only at the end. Observations and report are both optional, but a series with
// a settled rule refuses a round without observations.
std::expected<void, AppError> finish_match(AppState& state, SessionId id, std::uint64_t ticks,
                                           std::uint64_t outcome, TeamId winner,
                                           const std::optional<RoundObservations>& observations,
                                           const std::optional<RoundReport>& report) {
  using Kind = RoundSeriesError::Kind;
  if (state.screen != AppScreen::match(id))
    return std::unexpected(invalid_transition(state.screen, "finish match"));
  if (!state.series) return series_refusal(Kind::MissingSeries);
  if (!state.session) return series_refusal(Kind::SessionMismatch);
  const RoundSeries& series = *state.series;
  const MatchSession& session = *state.session;
  const RoundObservations* seen = observations ? &*observations : nullptr;

  std::optional<std::uint8_t> settled;
  if (seen) {
    // settled is empty without observations, and 0 when there is no report, no rule and no list
    // but health. Only the value 1 has an effect below: it demands a draw, waives the all-zero
    // test and is stored with the round.
    const bool claims = report || seen->statistics || seen->inventory || seen->eligibility ||
                        seen->rule != SeriesRule::NotSettled;
    settled = claims ? seen->settled_profile : std::uint8_t{0};
  }

  std::optional<RoundReport> sorted_report;
  if (report) {
    for (const RoundReportRow& row : report->rows) {
      if (row.name.size() > kMaxReportNameBytes) return series_refusal(Kind::StatisticsRosterMismatch);
    }
    auto rows = sorted_roster<RoundReportRow>(session, report->rows);
    if (!rows) return series_refusal(Kind::StatisticsRosterMismatch);
    sorted_report = RoundReport{
        .rows = std::move(*rows), .time_known = report->time_known, .time_seconds = report->time_seconds};
    if (seen && seen->statistics && !statistics_match_report(*seen->statistics, sorted_report->rows)) {
      return series_refusal(Kind::StatisticsRosterMismatch);
    }
  }

  if (session.id != series.current_session) return series_refusal(Kind::SessionMismatch);
  if (std::ranges::any_of(series.rounds,
                          [&](const RetainedRound& r) { return r.session_id == session.id; })) {
    return std::unexpected(
        round_series_error({.kind = Kind::AlreadyCompleted, .session = session.id, .team = {}}));
  }
  if (!keeps_profile(series, session)) return series_refusal(Kind::SetupChanged);
  if (outcome == kOutcomeWinner && !team_position(session, winner)) {
    return std::unexpected(round_series_error({.kind = Kind::UnknownWinner, .session = {}, .team = winner}));
  }
  // push_retained_round makes the same test, but a failure there would trip the ZK_CHECK, so a
  // full history is answered here as an ordinary refusal.
  if (series.rounds.size() >= kMaxRetainedRounds) return series_refusal(Kind::HistoryFull);

  std::optional<std::vector<HealthObservation>> health;
  std::optional<std::vector<InventoryEntry>> inventory;
  std::optional<std::vector<EligibilityEntry>> eligibility;
  if (seen) {
    health = one_per_team<HealthObservation>(session, seen->health);
    if (!health) return series_refusal(Kind::HealthRosterMismatch);
    auto ordered = order_inventory(session.setup.teams, seen->inventory);
    if (!ordered) return std::unexpected(round_series_error(ordered.error()));
    inventory = std::move(*ordered);
    if (seen->eligibility) {
      eligibility = one_per_team<EligibilityEntry>(session, *seen->eligibility);
      if (!eligibility) return series_refusal(Kind::OutcomeHealthRosterMismatch);
      for (std::size_t i = 0; i < eligibility->size(); ++i) {
        const std::int32_t value = (*eligibility)[i].value;
        // Both lists are in session order, so index i is the same team in each. A value must be 0
        // or the team's health: with health 40, values 0 and 40 pass and 25 is refused.
        if (value != 0 && value != (*health)[i].health) return series_refusal(Kind::SeriesOutcomeMismatch);
      }
    }
  }
  if (settled == 1 && outcome != kOutcomeDraw) return series_refusal(Kind::SeriesOutcomeMismatch);

  const SeriesRule brought = seen ? seen->rule : SeriesRule::NotSettled;
  const std::uint8_t brought_target = seen ? seen->target : std::uint8_t{0};
  bool rule_applies = false;
  // A rule can be adopted only with the first round. Wins are credited only under a rule, so a
  // later adoption would leave earlier rounds out of the tallies. Afterwards each round must bring
  // the same rule.
  if (series.rule == SeriesRule::NotSettled) {
    if (!series.rounds.empty() && brought != SeriesRule::NotSettled)
      return series_refusal(Kind::SeriesProfileChanged);
    rule_applies = brought != SeriesRule::NotSettled;
  } else {
    if (brought != series.rule ||
        (series.rule == SeriesRule::FirstToTarget && brought_target != series.target)) {
      return series_refusal(Kind::SeriesProfileChanged);
    }
    rule_applies = true;
  }
  std::optional<std::size_t> credited;
  if (rule_applies) {
    // The round is judged on the eligibility list when there is one, else on the health list.
    std::vector<std::int32_t> values;
    if (eligibility) {
      for (const EligibilityEntry& e : *eligibility) values.push_back(e.value);
    } else if (health) {
      for (const HealthObservation& h : *health) values.push_back(h.health);
    }
    // The winner needs a positive value and every other team exactly 0. With the winner in place
    // 0, values 60, 0, 0 pass and 60, 10, 0 are refused.
    if (outcome == kOutcomeWinner) {
      const std::size_t at = *team_position(session, winner);
      for (std::size_t i = 0; i < values.size(); ++i) {
        const bool ok = i == at ? values[i] > 0 : values[i] == 0;
        if (!ok) return series_refusal(Kind::SeriesOutcomeMismatch);
      }
      credited = at;
    } else if (settled != 1) {
      // Without a winner no team is credited and every value has to be 0: a draw with 0, 15 is
      // refused unless settled is 1.
      if (std::ranges::any_of(values, [](std::int32_t v) { return v != 0; })) {
        return series_refusal(Kind::SeriesOutcomeMismatch);
      }
    }
  }

  std::optional<std::vector<TumbetStatisticsRow>> statistics;
  if (seen && seen->statistics) {
    statistics = sorted_roster<TumbetStatisticsRow>(session, *seen->statistics);
    if (!statistics) return series_refusal(Kind::StatisticsRosterMismatch);
  }

  RoundSeries next = series;
  const std::optional<TeamId> credited_team =
      credited ? std::optional<TeamId>(session.setup.teams[*credited].team_id) : std::nullopt;
  // Every check above makes this succeed: the history has room and the winner is a profile team.
  auto pushed = push_retained_round(next,
                                    RetainedRound{.setup = session.setup,
                                                  .resolved_seed = session.resolved_seed,
                                                  .start_flag = session.start_flag,
                                                  .session_id = session.id,
                                                  .token = session.token,
                                                  .outcome = outcome,
                                                  .winner = winner,
                                                  .health = std::move(health),
                                                  .statistics = std::move(statistics),
                                                  .inventory = std::move(inventory),
                                                  .eligibility = std::move(eligibility),
                                                  .report = std::move(sorted_report),
                                                  .seed_choice = series.seed_choice,
                                                  .ticks = ticks,
                                                  .settled = settled == 1},
                                    credited_team);
  ZK_CHECK(pushed.has_value(), "a checked round is retained");
  // Without observations the rule is still NotSettled at this point, since a settled series would
  // have refused the round above.
  if (seen) {
    next.rule = seen->rule;
    next.target = seen->target;
  }
  state.series = std::move(next);
  state.last_match_ticks = ticks;
  state.screen = AppScreen::results(id);
  state.focus = AppField::Results;
  return {};
}

}  // namespace zk::app
