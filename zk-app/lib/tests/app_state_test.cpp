/*
 * Drives the application state through its screen transitions and checks what each step leaves in
 * the screen, focus, drafts, session and series. Two helpers bring an AppState to Setup or
 * Results, and the tests then call transition functions that either change the state in place or
 * return an error. Several refusal tests copy the state first and compare it whole afterwards, so
 * a refusal that changes even one compared member fails. The RoundSeries tests work on a bare
 * series to check winner rules, retained rounds, inventory order and readiness. The AppTypes tests
 * pin exact debug strings and the length limit of issue messages.
 */
#include "zk/app/app_state.h"

#include <gtest/gtest.h>

#include <limits>

namespace zk::app {
namespace {

// Keeps the ids in the order given and does not filter repeats, which the duplicate tests depend
// on: {5, 7, 5, 7} becomes four entries.
SetupDraft draft_with_teams(std::initializer_list<std::uint64_t> ids) {
  SetupDraft draft;
  for (const std::uint64_t id : ids)
    draft.teams.push_back({.origin_ref = std::nullopt, .team_id = TeamId{id}});
  return draft;
}

// Ids run from 1 to count because i + 1 is used, so no id repeats and a refusal of the draft can
// come from its size alone.
SetupDraft draft_of_size(std::size_t count) {
  SetupDraft draft;
  for (std::size_t i = 0; i < count; ++i)
    draft.teams.push_back({.origin_ref = std::nullopt, .team_id = TeamId{i + 1}});
  return draft;
}

// The draft must be one that new_app_state accepts, since the result is dereferenced right after
// the check. EXPECT is used because ASSERT macros only work in functions returning void. No
// session id is consumed on the way, so the first match or editor opened on this state takes id 1.
AppState on_setup(SetupDraft draft = {}) {
  auto state = new_app_state(std::move(draft));
  EXPECT_TRUE(state);
  EXPECT_TRUE(home_action(*state, false));
  return *state;
}

// A state on Results(id) of a series whose last round was completed with seed `seed`.
AppState on_results(std::uint32_t seed = 9) {
  // Two teams are enough for tests that set tallies by hand. The draft requests no seed, so the
  // caller's seed is accepted as it is.
  AppState state = on_setup(draft_with_teams({1, 2}));
  const auto started = start_match(state, {.token = 77, .seed = seed, .start_flag = 3});
  EXPECT_TRUE(started);
  // The round is retained by hand instead of through finish_match, so the tallies stay at zero and
  // the rule stays NotSettled until a test changes them.
  RetainedRound round;
  round.setup = state.session->setup;
  round.resolved_seed = seed;
  // Must equal the series' current session. A last round with another id counts as not completed,
  // and continue_round could not go on from it.
  round.session_id = state.session->id;
  round.token = state.session->token;
  state.series->rounds.push_back(round);
  // Sets the screen alone. The focus stays on Match from start_match, and
  // ContinueRoundStartsTheNextRound checks for exactly that value.
  state.screen = AppScreen::results(state.session->id);
  return state;
}

TEST(AppState, NewStateStartsOnHome) {
  const auto state = new_app_state({});
  ASSERT_TRUE(state);
  EXPECT_EQ(state->screen, AppScreen::Home);
  // The counter holds the id that will be handed out next, not the last one used, so the first
  // session gets SessionId(1).
  EXPECT_EQ(state->next_session_id, 1u);
  EXPECT_EQ(state->focus, AppField::home(SessionKind::LocalHotseat));
  EXPECT_TRUE(state->editors.empty());
  EXPECT_FALSE(state->session);
  EXPECT_FALSE(state->series);
}

// The limit is inclusive: 128 teams pass and 129 are refused. The draft that breaks both rules
// reports DraftTooLarge, so the size is judged ahead of the ids.
TEST(AppState, TeamListLimitAndDuplicates) {
  EXPECT_TRUE(new_app_state(draft_of_size(128)));
  SetupDraft too_many = draft_of_size(129);
  too_many.teams[5].team_id = too_many.teams[4].team_id;  // repeated ids do not change the verdict
  const auto refused = new_app_state(too_many);
  ASSERT_FALSE(refused);
  EXPECT_EQ(display_app_error(refused.error()), "Application state error: DraftTooLarge");

  // Both 5 and 7 occur twice. The error names 5, because the third entry is the first to repeat an
  // earlier one.
  const auto duplicate = new_app_state(draft_with_teams({5, 7, 5, 7}));
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().kind, AppError::Kind::DuplicateTeamId);
  EXPECT_EQ(duplicate.error().team, TeamId{5});
  EXPECT_EQ(display_app_error(duplicate.error()), "Application state error: DuplicateTeamId(TeamId(5))");
}

// Equality covers origin_ref as well as team_id: an absent reference differs from 9, and 9 differs
// from 8, although the team id is 4 throughout.
TEST(AppState, TeamEntriesCompareTheirReferences) {
  const SetupTeamEntry plain{.origin_ref = std::nullopt, .team_id = TeamId{4}};
  const SetupTeamEntry referenced{.origin_ref = 9, .team_id = TeamId{4}};
  EXPECT_EQ(plain, plain);
  EXPECT_NE(plain, referenced);
  // The extra parentheses stop the preprocessor from splitting the braced initializer at its comma
  // into separate macro arguments.
  EXPECT_NE(referenced, (SetupTeamEntry{.origin_ref = 8, .team_id = TeamId{4}}));
  // References take no part in the duplicate check: the ids decide.
  SetupDraft draft;
  draft.teams = {plain, referenced};
  EXPECT_EQ(new_app_state(draft).error().kind, AppError::Kind::DuplicateTeamId);
}

// The flag picks the branch, false for Setup and true for Multiplayer, and each branch sets its
// own focus. The action is bound to the Home screen, so a second call from Multiplayer is refused
// whatever the flag says.
TEST(AppState, HomeActionLeadsToSetupOrMultiplayer) {
  AppState local = *new_app_state({});
  ASSERT_TRUE(home_action(local, false));
  EXPECT_EQ(local.screen, AppScreen::Setup);
  EXPECT_EQ(local.focus, AppField::Teams);

  AppState network = *new_app_state({});
  ASSERT_TRUE(home_action(network, true));
  EXPECT_EQ(network.screen, AppScreen::Multiplayer);
  EXPECT_EQ(network.focus, AppField::multiplayer(MultiplayerRole::Host));
  // invalid_transition builds the same error value the transition returns, so one comparison
  // covers the kind, the screen at the time of the call and the operation name.
  EXPECT_EQ(home_action(network, false).error(), invalid_transition(AppScreen::Multiplayer, "home action"));
}

// An edit needs the Setup screen and a valid draft. The first draft is valid, so its refusal comes
// from the screen; the later one has the right screen but repeats id 3.
TEST(AppState, EditSetupDraftOnlyOnSetup) {
  AppState home = *new_app_state({});
  EXPECT_EQ(edit_setup_draft(home, draft_with_teams({1})).error(),
            invalid_transition(AppScreen::Home, "edit setup draft"));
  AppState state = on_setup();
  ASSERT_TRUE(edit_setup_draft(state, draft_with_teams({1, 2})));
  EXPECT_EQ(state.setup, draft_with_teams({1, 2}));
  // Taken after the accepted edit, so the comparison below proves that the refused draft did not
  // replace {1, 2}.
  const AppState before = state;
  EXPECT_EQ(edit_setup_draft(state, draft_with_teams({3, 3})).error().kind, AppError::Kind::DuplicateTeamId);
  EXPECT_EQ(state, before);
}

// No editor is open, so both edits must fail, and the kind of error reveals the order of the
// checks. 200 teams exceed the limit of 128 and report DraftTooLarge; 2 teams pass that check and
// then meet the missing editor.
TEST(AppState, EditorDraftCheckRunsBeforeTheStack) {
  AppState state = on_setup();
  const auto refused = edit_editor_draft(state, draft_of_size(200));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, AppError::Kind::DraftTooLarge);
  EXPECT_EQ(edit_editor_draft(state, draft_of_size(2)).error(),
            invalid_transition(AppScreen::Setup, "edit editor draft"));
}

// Editors form a stack in which each frame carries its own draft. From a Teams frame, Options is
// refused while SoundBanks may go on top, and a commit moves a draft down one level at a time.
TEST(AppState, SoundBankEditorStacksOnTheTeamEditorOnly) {
  AppState state = on_setup(draft_with_teams({1}));
  ASSERT_TRUE(open_editor(state, EditorKind::Teams));
  EXPECT_EQ(state.screen, AppScreen::editor(EditorKind::Teams));
  EXPECT_EQ(state.next_session_id, 2u) << "opening an editor consumes a session id";

  // The copy includes the session counter, so the comparison also shows that a refused open takes
  // no id.
  const AppState before = state;
  const auto refused = open_editor(state, EditorKind::Options);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), invalid_transition(AppScreen::editor(EditorKind::Teams), "open editor"));
  EXPECT_EQ(state, before);

  ASSERT_TRUE(open_editor(state, EditorKind::SoundBanks));
  EXPECT_EQ(state.editors.size(), 2u);
  EXPECT_EQ(state.screen, AppScreen::editor(EditorKind::SoundBanks));
  EXPECT_EQ(state.focus, AppField::editor(EditorKind::SoundBanks));
  // SoundBanks is now the top frame, and it does not accept another SoundBanks above it.
  EXPECT_EQ(open_editor(state, EditorKind::SoundBanks).error().kind, AppError::Kind::InvalidTransition);

  // Committing the bank frame writes into the team frame; committing again writes the setup draft.
  ASSERT_TRUE(edit_editor_draft(state, draft_with_teams({1, 2})));
  // The top frame's {1, 2} goes into the Teams frame below it. The setup draft still holds {1} at
  // this point, because one frame is left to commit.
  ASSERT_TRUE(close_editor(state, true));
  EXPECT_EQ(state.screen, AppScreen::editor(EditorKind::Teams));
  EXPECT_EQ(state.editors.back().draft, draft_with_teams({1, 2}));
  EXPECT_EQ(state.setup, draft_with_teams({1}));
  // Commits the last frame, which empties the stack and returns to Setup. The focus lands on the
  // entry of the editor just closed, not on the Teams field that a fresh Setup screen starts with.
  ASSERT_TRUE(apply_editor(state));
  EXPECT_EQ(state.screen, AppScreen::Setup);
  EXPECT_EQ(state.focus, AppField::editor(EditorKind::Teams));
  EXPECT_EQ(state.setup, draft_with_teams({1, 2}));
}

// The first close empties the stack and returns to Setup, so the second has nothing to close. Its
// message prints the error like a debug dump, with the operation in quotes.
TEST(AppState, RefusedCloseReadsAsTheDebugForm) {
  AppState state = on_setup();
  ASSERT_TRUE(open_editor(state, EditorKind::Teams));
  ASSERT_TRUE(close_editor(state, false));
  const auto refused = close_editor(state, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(display_app_error(refused.error()),
            "Application state error: InvalidTransition { screen: Setup, operation: \"close editor\" }");
  // A screen that carries a value prints it nested, as in Editor(Teams). The error is built
  // directly here, so no state has to be brought into that situation.
  EXPECT_EQ(
      app_error_to_string(invalid_transition(AppScreen::editor(EditorKind::Teams), "close editor")),
      "Application state error: InvalidTransition { screen: Editor(Teams), operation: \"close editor\" }");
}

// The edit to {4} lives in the editor frame alone, and closing with false drops it together with
// the frame. The focus still returns to the Weapons entry, as it does after a commit.
TEST(AppState, CloseWithoutCommitDiscardsTheDraft) {
  AppState state = on_setup(draft_with_teams({1}));
  ASSERT_TRUE(open_editor(state, EditorKind::Weapons));
  ASSERT_TRUE(edit_editor_draft(state, draft_with_teams({4})));
  ASSERT_TRUE(close_editor(state, false));
  EXPECT_EQ(state.setup, draft_with_teams({1}));
  EXPECT_EQ(state.focus, AppField::editor(EditorKind::Weapons));
}

// The largest 64-bit value counts as exhausted and is not handed out; adding one to it would wrap
// to 0 and ids would start to repeat. Matches and editors draw from the same counter, so both are
// refused.
TEST(AppState, ExhaustedSessionIdsChangeNothing) {
  AppState state = on_setup();
  state.next_session_id = std::numeric_limits<std::uint64_t>::max();
  const AppState before = state;
  const auto match = start_match(state, {.token = 1, .seed = 1, .start_flag = 0});
  ASSERT_FALSE(match);
  EXPECT_EQ(display_app_error(match.error()), "Application state error: IdExhausted");
  EXPECT_EQ(open_editor(state, EditorKind::Teams).error().kind, AppError::Kind::IdExhausted);
  EXPECT_EQ(state, before);
}

// A draft that requests seed 42 can only start with a resolved seed of 42. Unlike most refusals in
// these tests, this one does write to the state: it records an issue and moves the focus to the
// field to correct.
TEST(AppState, StartMatchChecksTheRequestedSeed) {
  SetupDraft draft = draft_with_teams({3, 4});
  draft.seed = 42;
  AppState state = on_setup(draft);
  const auto refused = start_match(state, {.token = 5, .seed = 41, .start_flag = 1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(display_app_error(refused.error()),
            "Session validation failed: Resolved seed differs from the requested seed.");
  EXPECT_EQ(state.screen, AppScreen::Setup);
  EXPECT_EQ(state.focus, AppField::Seed);
  ASSERT_TRUE(state.last_issue);
  EXPECT_EQ(state.last_issue->field, AppField::Seed);
  // The refused start took no id, which is why the retry below still receives SessionId(1).
  EXPECT_EQ(state.next_session_id, 1u);

  // Repeats the request on the same state with the matching seed. Success must also clear the
  // issue that the first attempt left behind.
  const auto started = start_match(state, {.token = 5, .seed = 42, .start_flag = 1});
  ASSERT_TRUE(started);
  // The first star unwraps the result, the second follows the pointer-like value inside it to the
  // session.
  const MatchSession& session = **started;
  EXPECT_EQ(session.id, SessionId{1});
  EXPECT_EQ(session.resolved_seed, 42u);
  EXPECT_EQ(session.start_flag, 1);
  EXPECT_EQ(session.token, 5u);
  EXPECT_EQ(session.setup, draft);
  EXPECT_EQ(state.screen, AppScreen::match(SessionId{1}));
  EXPECT_EQ(state.focus, AppField::Match);
  EXPECT_FALSE(state.last_issue);
  ASSERT_TRUE(state.series);
  // The series keeps the started session as its profile, against which later rounds are compared.
  // Tallies follow the draft's team order at zero wins, and the rule stays NotSettled as no round
  // has finished yet.
  EXPECT_EQ(state.series->profile, session);
  EXPECT_EQ(state.series->tallies, (std::vector<WinTally>{{TeamId{3}, 0}, {TeamId{4}, 0}}));
  EXPECT_EQ(state.series->seed_choice.kind, SeedChoice::Kind::FirstRound);
  EXPECT_EQ(state.series->rule, SeriesRule::NotSettled);
}

// The draft leaves its seed unset, so there is nothing for the resolved seed to differ from, and
// the session takes over the value from the request.
TEST(AppState, WithoutARequestedSeedAnySeedStarts) {
  AppState state = on_setup();
  ASSERT_TRUE(start_match(state, {.token = 0, .seed = 123456, .start_flag = 0}));
  EXPECT_EQ(state.session->resolved_seed, 123456u);
}

TEST(AppState, BackFromResultsGivesTheSessionAndKeepsTheSeries) {
  AppState state = on_setup();
  // An id other than the default 1 makes sure that the value returned by go_back really comes from
  // the session.
  state.next_session_id = 9;
  ASSERT_TRUE(start_match(state, {.token = 0, .seed = 1, .start_flag = 0}));
  // Skips finish_match by setting the screen and the tick count by hand. The screen must carry the
  // id of the running session.
  state.screen = AppScreen::results(SessionId{9});
  state.last_match_ticks = 500;
  const auto left = go_back(state);
  ASSERT_TRUE(left);
  // A successful go_back holds an optional session id. An empty optional compares unequal to
  // SessionId(9), so this line covers both presence and value.
  EXPECT_EQ(*left, SessionId{9});
  EXPECT_EQ(state.screen, AppScreen::Setup);
  EXPECT_EQ(state.focus, AppField::Teams);
  // Session and tick count belong to the match that was left and are cleared, while the series
  // with its history stays.
  EXPECT_FALSE(state.session);
  EXPECT_FALSE(state.last_match_ticks);
  EXPECT_TRUE(state.series);
}

// Home has nothing behind it and refuses. From Setup and Multiplayer the step leads Home, with the
// focus on the entry that led to the screen: LocalHotseat for the one, Multiplayer for the other.
TEST(AppState, BackByScreen) {
  AppState home = *new_app_state({});
  EXPECT_EQ(go_back(home).error(), invalid_transition(AppScreen::Home, "back"));

  AppState setup = on_setup();
  ASSERT_TRUE(go_back(setup));
  EXPECT_EQ(setup.screen, AppScreen::Home);
  EXPECT_EQ(setup.focus, AppField::home(SessionKind::LocalHotseat));

  AppState network = *new_app_state({});
  ASSERT_TRUE(home_action(network, true));
  ASSERT_TRUE(go_back(network));
  EXPECT_EQ(network.focus, AppField::home(SessionKind::Multiplayer));

  AppState editor = on_setup(draft_with_teams({1}));
  ASSERT_TRUE(open_editor(editor, EditorKind::Terrain));
  ASSERT_TRUE(edit_editor_draft(editor, draft_with_teams({2})));
  // Success with an empty optional: an editor was closed, but no session was left. Going back acts
  // like a close without commit, so {2} is lost and Setup keeps {1}.
  const auto popped = go_back(editor);
  ASSERT_TRUE(popped);
  EXPECT_FALSE(*popped);
  EXPECT_EQ(editor.screen, AppScreen::Setup);
  EXPECT_EQ(editor.focus, AppField::editor(EditorKind::Terrain));
  EXPECT_EQ(editor.setup, draft_with_teams({1})) << "back never commits";
}

// Screen and draft come from the snapshot, but the counter becomes the larger of the two: 10
// against 3 stays 10, and 1 against 30 becomes 30. Taking a lower counter would hand out ids that
// are already in use.
TEST(AppState, SnapshotRestoreKeepsTheLargerCounter) {
  AppState snapshot = *new_app_state(draft_with_teams({8}));
  snapshot.next_session_id = 3;
  AppState state = on_setup();
  state.next_session_id = 10;
  ASSERT_TRUE(restore_frontend_snapshot(state, snapshot));
  EXPECT_EQ(state.next_session_id, 10u);
  EXPECT_EQ(state.screen, AppScreen::Home);
  EXPECT_EQ(state.setup, draft_with_teams({8}));

  AppState low = on_setup();
  AppState high = *new_app_state({});
  high.next_session_id = 30;
  ASSERT_TRUE(restore_frontend_snapshot(low, high));
  EXPECT_EQ(low.next_session_id, 30u);
}

// Both sides are checked: the state must be on Setup and the snapshot on Home. The first call
// breaks the former rule, the second the latter.
TEST(AppState, SnapshotRestoreRefusals) {
  const AppState home = *new_app_state({});
  AppState not_setup = *new_app_state({});
  EXPECT_EQ(restore_frontend_snapshot(not_setup, home).error(),
            invalid_transition(AppScreen::Home, "restore frontend snapshot"));
  AppState state = on_setup();
  EXPECT_EQ(restore_frontend_snapshot(state, on_setup()).error().kind, AppError::Kind::InvalidTransition);
  // A state that has already started a match is accepted as well, once going back has returned it
  // to Setup.
  AppState in_match = on_setup();
  ASSERT_TRUE(start_match(in_match, {.token = 0, .seed = 0, .start_flag = 0}));
  ASSERT_TRUE(go_back(in_match));  // back on Setup, the session dropped
  EXPECT_TRUE(restore_frontend_snapshot(in_match, home));
}

// Passing nullopt keeps the retained seed, 9 here. The request must then resolve to 9 as well, so
// 8 is refused with the same text as a mismatch in start_match, and the issue is recorded.
TEST(AppState, ContinueRoundStartsTheNextRound) {
  AppState state = on_results(9);
  const SessionId first = state.session->id;
  const auto refused = continue_round(state, std::nullopt, {.token = 77, .seed = 8, .start_flag = 0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(display_app_error(refused.error()),
            "Session validation failed: Resolved seed differs from the requested seed.");
  EXPECT_TRUE(state.last_issue);
  EXPECT_EQ(state.focus, AppField::Match) << "the continuation leaves the focus";

  // The same state can be retried. The new id is exactly one above the first, so the refused
  // attempt consumed none.
  const auto next = continue_round(state, std::nullopt, {.token = 77, .seed = 9, .start_flag = 4});
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)->id.value, first.value + 1);
  // The draft had no seed at the start. Keeping the seed writes 9 into the session's setup and
  // into the state's own draft.
  EXPECT_EQ((*next)->setup.seed, 9u);
  EXPECT_EQ((*next)->start_flag, 4);
  EXPECT_EQ(state.setup.seed, 9u);
  EXPECT_EQ(state.screen, AppScreen::match((*next)->id));
  EXPECT_EQ(state.series->current_session, (*next)->id);
  EXPECT_EQ(state.series->seed_choice.kind, SeedChoice::Kind::KeepSeed);
  EXPECT_FALSE(state.last_issue);
}

// The explicit 31 replaces the retained 9, and the request resolves to the same 31. The series
// records the choice together with its value, not just the kind.
TEST(AppState, ContinueRoundWithANewSeed) {
  AppState state = on_results(9);
  ASSERT_TRUE(continue_round(state, 31u, {.token = 77, .seed = 31, .start_flag = 0}));
  EXPECT_EQ(state.session->resolved_seed, 31u);
  EXPECT_EQ(state.series->seed_choice, (SeedChoice{.kind = SeedChoice::Kind::NewSeed, .seed = 31}));
}

// Walks through the causes one at a time: the wrong screen, a changed token, a decided series and
// an absent series. Each part uses its own state so that earlier steps cannot influence it.
TEST(AppState, ContinueRoundRefusals) {
  AppState match = on_setup();
  ASSERT_TRUE(start_match(match, {.token = 0, .seed = 0, .start_flag = 0}));
  EXPECT_EQ(continue_round(match, std::nullopt, {}).error().operation, "continue round");

  AppState changed = on_results(9);
  const AppState before = changed;
  // The token belongs to the profile kept for the series, so 78 instead of 77 counts as a changed
  // match setting although teams and seed agree.
  const auto refused = continue_round(changed, std::nullopt, {.token = 78, .seed = 9, .start_flag = 0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(display_app_error(refused.error()),
            "The next round changed the retained teams or match settings.");
  EXPECT_EQ(changed, before) << "a refused continuation takes no session id";

  AppState decided = on_results(9);
  // Rule and tally are set by hand to a decided series: two wins for team 1 under FirstToTwo.
  // Token and seed are valid, so the decision is the remaining reason to refuse.
  decided.series->rule = SeriesRule::FirstToTwo;
  decided.series->tallies[0].wins = 2;
  const auto complete = continue_round(decided, std::nullopt, {.token = 77, .seed = 9, .start_flag = 0});
  ASSERT_FALSE(complete);
  EXPECT_EQ(complete.error().series.kind, RoundSeriesError::Kind::SeriesComplete);
  EXPECT_EQ(debug_app_error(complete.error()), "RoundSeries(SeriesComplete(TeamId(1)))");

  // The screen is still Results, so the call passes the screen check and reports the absent series
  // with a message of its own.
  AppState missing = on_results(9);
  missing.series.reset();
  EXPECT_EQ(display_app_error(continue_round(missing, std::nullopt, {}).error()),
            "The retained round series is absent.");
}

// Team ids follow from the position in wins, index plus one: {0, 3} means that team 2 has three
// wins.
TEST(RoundSeries, DecidedByItsRule) {
  struct Case {
    SeriesRule rule;
    std::uint8_t target;
    std::vector<std::int32_t> wins;
    std::optional<std::uint64_t> winner;
  };
  // The target matters under FirstToTarget, where {2, 0} of 3 is still open and {0, 3} is won. Two
  // wins settle FirstToTwo and one settles OneWin, while NotSettled names no winner even at five
  // wins each.
  const Case cases[] = {
      {SeriesRule::FirstToTwo, 0, {1, 1}, std::nullopt},
      {SeriesRule::FirstToTwo, 0, {2, 1}, 1},
      {SeriesRule::FirstToTarget, 3, {2, 0}, std::nullopt},
      {SeriesRule::FirstToTarget, 3, {0, 3}, 2},
      {SeriesRule::OneWin, 0, {0, 1}, 2},
      {SeriesRule::NotSettled, 0, {5, 5}, std::nullopt},
  };
  for (const Case& c : cases) {
    RoundSeries series;
    for (std::size_t i = 0; i < c.wins.size(); ++i) series.tallies.push_back({TeamId{i + 1}, c.wins[i]});
    series.rule = c.rule;
    series.target = c.target;
    const auto winner = series_winner(series);
    // Presence is compared first. EXPECT does not stop the loop, so the condition below keeps an
    // empty optional from being dereferenced when the two sides disagree.
    EXPECT_EQ(winner.has_value(), c.winner.has_value());
    if (winner && c.winner) {
      EXPECT_EQ(winner->value, *c.winner);
    }
  }
}

// The outcome names the rule even while the series is open. An undecided outcome carries a default
// TeamId as winner, so decided must be read before winner.
TEST(RoundSeries, OutcomeReportsTheRuleAndItsVerdict) {
  using Kind = SeriesOutcome::Kind;
  struct Case {
    SeriesRule rule;
    std::uint8_t target;
    std::vector<std::int32_t> wins;
    SeriesOutcome outcome;
  };
  // A raw rule value of 7 is reported as NoRule, the same as NotSettled, and three wins decide
  // nothing there. FirstToTarget reports its target of 3 both before and after the decision.
  const Case cases[] = {
      {SeriesRule::NotSettled,
       0,
       {3, 0},
       {.kind = Kind::NoRule, .decided = false, .winner = {}, .target = 0}},
      {static_cast<SeriesRule>(7),
       0,
       {3, 0},
       {.kind = Kind::NoRule, .decided = false, .winner = {}, .target = 0}},
      {SeriesRule::FirstToTwo,
       0,
       {1, 1},
       {.kind = Kind::FirstToTwo, .decided = false, .winner = {}, .target = 0}},
      {SeriesRule::FirstToTwo,
       0,
       {1, 2},
       {.kind = Kind::FirstToTwo, .decided = true, .winner = TeamId{2}, .target = 0}},
      {SeriesRule::OneWin, 0, {0, 0}, {.kind = Kind::OneWin, .decided = false, .winner = {}, .target = 0}},
      {SeriesRule::OneWin,
       0,
       {1, 0},
       {.kind = Kind::OneWin, .decided = true, .winner = TeamId{1}, .target = 0}},
      {SeriesRule::FirstToTarget,
       3,
       {2, 2},
       {.kind = Kind::FirstToTarget, .decided = false, .winner = {}, .target = 3}},
      {SeriesRule::FirstToTarget,
       3,
       {2, 3},
       {.kind = Kind::FirstToTarget, .decided = true, .winner = TeamId{2}, .target = 3}},
  };
  for (const Case& c : cases) {
    RoundSeries series;
    for (std::size_t i = 0; i < c.wins.size(); ++i) series.tallies.push_back({TeamId{i + 1}, c.wins[i]});
    series.rule = c.rule;
    series.target = c.target;
    // The message prints the rule and the first two win counts to identify the row, so each row
    // needs at least two entries in wins.
    EXPECT_EQ(series_outcome(series), c.outcome) << static_cast<int>(c.rule) << " " << c.wins[0] << c.wins[1];
  }
}

TEST(RoundSeries, PushingARoundCreditsItsTeam) {
  RoundSeries series;
  series.tallies = {{TeamId{1}, 0}, {TeamId{2}, 0}};
  RetainedRound round;
  round.session_id = SessionId{4};
  ASSERT_TRUE(push_retained_round(series, round, TeamId{2}));
  // A round without a winner is retained but credits nobody, hence two rounds and a single win. It
  // also carries the same session id as the round before, which the push accepts.
  ASSERT_TRUE(push_retained_round(series, round, std::nullopt));
  EXPECT_EQ(series.rounds.size(), 2u);
  EXPECT_EQ(series.tallies, (std::vector<WinTally>{{TeamId{1}, 0}, {TeamId{2}, 1}}));

  const RoundSeries before = series;
  // Team 9 has no tally. The refusal comes without a trace: the round is not retained either, as
  // the comparison with the copy shows.
  EXPECT_EQ(
      push_retained_round(series, round, TeamId{9}).error(),
      (RoundSeriesError{.kind = RoundSeriesError::Kind::UnknownWinner, .session = {}, .team = TeamId{9}}));
  EXPECT_EQ(series, before);
  // Fills the history to its limit in one step. Team 1 is a known winner, so the push can only
  // fail for lack of room, and its tally must stay at zero.
  series.rounds.assign(kMaxRetainedRounds, round);
  EXPECT_EQ(push_retained_round(series, round, TeamId{1}).error().kind, RoundSeriesError::Kind::HistoryFull);
  EXPECT_EQ(series.rounds.size(), kMaxRetainedRounds);
  EXPECT_EQ(series.tallies[0].wins, 0);
}

TEST(RoundSeries, InventoryOrderFollowsTheSession) {
  const std::vector<SetupTeamEntry> teams{{.origin_ref = std::nullopt, .team_id = TeamId{1}},
                                          {.origin_ref = std::nullopt, .team_id = TeamId{2}}};
  // An absent inventory is a success that stays absent. It differs from the empty list further
  // down, which comes back as an empty list.
  EXPECT_EQ(order_inventory(teams, std::nullopt).value(), std::nullopt);
  InventoryEntry first{.team_id = TeamId{1}, .stock = {}};
  // One filled slot makes the two entries differ in their stock and not just in the id, so the
  // comparison checks that the stock moves along with its team.
  first.stock[48] = 3;
  const InventoryEntry second{.team_id = TeamId{2}, .stock = {}};
  const std::vector<InventoryEntry> reported{second, first};
  EXPECT_EQ(order_inventory(teams, reported).value(), (std::vector<InventoryEntry>{first, second}));
  const std::vector<InventoryEntry> none;
  const std::vector<SetupTeamEntry> no_teams;
  EXPECT_EQ(order_inventory(no_teams, none).value(), std::vector<InventoryEntry>{});
  // Two entries for two teams is the right count, but team 1 appears twice and team 2 is missing,
  // so matching the count alone is not enough.
  const std::vector<InventoryEntry> twice{first, first};
  EXPECT_EQ(order_inventory(teams, twice).error().message(),
            "The completed inventory does not match the selected teams.");
}

// The last retained round must carry the id of the current session, 4 here. An empty history and a
// last round with id 3 both count as no completed round.
TEST(RoundSeries, ReadinessNeedsACompletedRoundAndRoom) {
  RoundSeries series;
  series.current_session = SessionId{4};
  EXPECT_EQ(next_round_readiness(series).error().kind, RoundSeriesError::Kind::NoCompletedRound);
  RetainedRound round;
  round.session_id = SessionId{3};
  series.rounds.push_back(round);
  EXPECT_EQ(next_round_readiness(series).error().kind, RoundSeriesError::Kind::NoCompletedRound);
  series.rounds.back().session_id = SessionId{4};
  EXPECT_TRUE(next_round_readiness(series));
  series.rounds.assign(kMaxRetainedRounds, series.rounds.back());
  EXPECT_EQ(next_round_readiness(series).error().message(),
            "The retained round history is full. Return to setup to start a new series.");
}

// Names with a value print it in parentheses, and ids keep their type name inside, as in
// Match(SessionId(7)). The error messages are built from these forms, so changing one changes
// those texts too.
TEST(AppTypes, DebugForms) {
  EXPECT_EQ(debug_app_screen(AppScreen::Home), "Home");
  EXPECT_EQ(debug_app_screen(AppScreen::editor(EditorKind::Teams)), "Editor(Teams)");
  EXPECT_EQ(debug_app_screen(AppScreen::match(SessionId{7})), "Match(SessionId(7))");
  EXPECT_EQ(debug_app_screen(AppScreen::results(SessionId{7})), "Results(SessionId(7))");
  EXPECT_EQ(debug_app_field(AppField::home(SessionKind::LocalHotseat)), "Home(LocalHotseat)");
  EXPECT_EQ(debug_app_field(AppField::multiplayer(MultiplayerRole::Host)), "Multiplayer(Host)");
  EXPECT_EQ(debug_app_field(AppField::editor(EditorKind::SoundBanks)), "Editor(SoundBanks)");
  EXPECT_EQ(debug_app_field(AppField::Seed), "Seed");
  EXPECT_EQ(debug_team_id(TeamId{12}), "TeamId(12)");
  EXPECT_EQ(debug_validation_issue(make_validation_issue(AppField::Seed, "x")),
            "ValidationIssue { field: Seed, message: \"x\" }");
}

// The limit counts characters, not bytes: 600 two-byte characters are cut to 512, which makes 1024
// bytes. A cut at 512 bytes would keep just 256 of them, and a cut at an odd byte would split a
// character.
TEST(AppTypes, IssueMessagesAreCutAt512Characters) {
  std::string long_text;
  for (int i = 0; i < 600; ++i) long_text += "\xC3\xA9";  // é, two bytes each
  const ValidationIssue issue = make_validation_issue(AppField::General, long_text);
  EXPECT_EQ(issue.message.size(), 1024u);
  EXPECT_EQ(make_validation_issue(AppField::General, "short").message, "short");
}

}  // namespace
}  // namespace zk::app
