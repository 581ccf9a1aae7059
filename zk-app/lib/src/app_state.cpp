// The application model's transitions. Each one checks its screen first, then its data, and makes
// its change only after every check passed, so a refusal leaves the state as it was.
#include "zk/app/app_state.h"

#include <algorithm>
#include <limits>
#include <set>

#include "zk/base/crash.h"

namespace zk::app {
namespace {

constexpr std::uint64_t kLastSessionId = std::numeric_limits<std::uint64_t>::max();

// The next session id, without taking it: the caller advances the counter when it commits.
std::expected<SessionId, AppError> peek_session_id(const AppState& state) {
  if (state.next_session_id == kLastSessionId)
    return std::unexpected(app_error_of(AppError::Kind::IdExhausted));
  return SessionId{state.next_session_id};
}

// The screen and focus after the top frame `removed` was taken off the stack.
void settle_after_pop(AppState& state, EditorKind removed) {
  if (state.editors.empty()) {
    state.screen = AppScreen::Setup;
    state.focus = AppField::editor(removed);
  } else {
    state.screen = AppScreen::editor(state.editors.back().kind);
    state.focus = AppField::editor(state.editors.back().kind);
  }
}

}  // namespace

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

std::expected<void, AppError> open_editor(AppState& state, EditorKind kind) {
  const bool from_setup = state.screen.tag == AppScreen::Setup;
  // A sound-bank editor may stack on the team editor, for the team's speech bank.
  const bool over_team_editor =
      state.screen == AppScreen::editor(EditorKind::Teams) && kind == EditorKind::SoundBanks;
  if (!from_setup && !over_team_editor)
    return std::unexpected(invalid_transition(state.screen, "open editor"));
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

std::expected<void, AppError> edit_editor_draft(AppState& state, SetupDraft draft) {
  if (auto checked = check_team_list(draft.teams); !checked) return checked;
  if (state.editors.empty()) return std::unexpected(invalid_transition(state.screen, "edit editor draft"));
  state.editors.back().draft = std::move(draft);
  state.last_issue.reset();
  return {};
}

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
  settle_after_pop(state, removed.kind);
  return {};
}

std::expected<void, AppError> apply_editor(AppState& state) {
  return close_editor(state, true);
}

std::expected<const MatchSession*, AppError> start_match(AppState& state, const MatchStartRequest& request) {
  if (state.screen.tag != AppScreen::Setup)
    return std::unexpected(invalid_transition(state.screen, "start match"));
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
  const std::uint64_t counter = std::max(state.next_session_id, snapshot.next_session_id);
  state = snapshot;
  state.session.reset();
  state.next_session_id = counter;
  return {};
}

}  // namespace zk::app
