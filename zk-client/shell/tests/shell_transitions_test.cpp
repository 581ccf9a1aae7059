// The setup, match and editor transitions of the shell state, over the real application model.
#include <gtest/gtest.h>

#include <limits>

#include "fake_app_model.h"
#include "fake_team_pool.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::shell::shell_transitions_test {
namespace {

using testing::FakeAppModel;
using testing::FakeTeamPoolService;

// A slot holds an index into the team pool, and -1 leaves it empty; this value chooses no team.
constexpr PoolSlots kNoSlots{-1, -1, -1, -1, -1, -1};

// Keeps the state together with the fake team service, which the calls that choose teams from a
// pool or a GAME block take as a separate argument.
struct Shell {
  Shell() : state(std::make_unique<FakeAppModel>()) {}
  // Valid only as long as state.app is still the fake created in the constructor, since the cast
  // is not checked.
  [[nodiscard]] FakeAppModel& model() { return static_cast<FakeAppModel&>(*state.app); }
  ShellState state;
  FakeTeamPoolService teams;
};

// Each call gives a separate shell with an empty draft and the identity counter at 1, so the
// identity numbers expected in a test count from there.
Shell on_setup() {
  Shell shell;
  EXPECT_TRUE(open_home_destination(shell.state, kHomePlay));
  EXPECT_TRUE(open_local_hotseat_setup(shell.state));
  return shell;
}

// Turns generated bytes into the retained pool type that apply_team_pool_to_setup takes. The team
// editor takes raw bytes, so its tests call the writer directly.
formats::TeamPool pool_of(std::size_t count) {
  auto pool = formats::retain_team_pool(testkit::write_numbered_team_pool(count));
  EXPECT_TRUE(pool);
  return std::move(*pool);
}

// Builds a GAME block whose seed, fallback and inventories can be recognised after import. The
// seed goes through the writer, while the other two are patched into the finished bytes and so
// have to come after the write.
std::vector<std::uint8_t> game_block(std::uint32_t seed, std::uint8_t fallback) {
  testkit::GameBlockContent content;
  content.value_3160 = seed;
  std::vector<std::uint8_t> bytes = testkit::write_game_block(content);
  bytes[kGameFallbackOffset] = fallback;
  // The first inventory byte of slot k becomes k + 1, so slot 0 holds 1 and slot 1 holds 2. With
  // distinct values, an import that mixes up slots or uses a wrong stride is noticed.
  for (std::size_t k = 0; k < kPoolSlots; ++k)
    bytes[kGameInventoryOffset + kGameInventoryStride * k] = static_cast<std::uint8_t>(k + 1);
  return bytes;
}

TEST(ShellTransitions, StartSetupMatchGoesToMatch) {
  Shell shell = on_setup();
  ASSERT_TRUE(set_setup_seed(shell.state, "42"));
  // The typed seed is 42 and the resolved one 41. A requested seed is binding, so the model
  // refuses and the shell stays on Setup.
  const auto refused = start_setup_match(shell.state, {.token = 3, .seed = 41, .start_flag = 0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Session validation failed: Resolved seed differs from the requested seed.");
  EXPECT_EQ(shell.state.page, ShellPage::Setup);

  // The same token works after the refusal; only the seed has changed.
  const auto started = start_setup_match(shell.state, {.token = 3, .seed = 42, .start_flag = 0});
  ASSERT_TRUE(started);
  EXPECT_EQ(started->resolved_seed, 42u);
  EXPECT_EQ(started->setup.seed, 42u);
  EXPECT_EQ(shell.state.page, ShellPage::Match);
  // The screen carries the session's id, so this also ties the model to the session that was
  // returned.
  EXPECT_EQ(shell.model().screen(), AppScreen::match(started->id));
}

TEST(ShellTransitions, StartSetupMatchRechecksTheSeedField) {
  Shell shell = on_setup();
  (void)set_setup_seed(shell.state, "12a");
  // The empty argument would resolve to seed 0, but the refusal carries the text for a bad seed
  // field: the typed text is checked again before a match can start.
  const auto refused = start_setup_match(shell.state, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kSeedRefusal);
  EXPECT_EQ(shell.model().screen(), AppScreen::Setup);

  Shell home;
  // Without the Setup page the answer is about the page, whatever the seed field holds.
  EXPECT_EQ(start_setup_match(home.state, {}).error(), "Open local hotseat setup to start a match.");
}

TEST(ShellTransitions, ContinueRoundFromResults) {
  Shell shell = on_setup();
  const auto started = start_setup_match(shell.state, {.token = 8, .seed = 5, .start_flag = 0});
  ASSERT_TRUE(started);
  // The match ends in a draw and its round is retained, as the match preparation poll does it.
  ASSERT_TRUE(shell.model().finish_match(started->id, 50, app::kOutcomeDraw, {}, std::nullopt, std::nullopt));
  // finish_match was called on the model directly, which knows nothing of the shell's page, so the
  // page is moved by hand to keep the two in step.
  shell.state.page = ShellPage::Results;

  // The seed for the next round is given twice, as the requested seed and as the resolved one, and
  // both are 906, since a difference between them is refused when a match starts.
  const auto next = shell_continue_round(shell.state, 906u, {.token = 8, .seed = 906, .start_flag = 0});
  ASSERT_TRUE(next);
  // The field follows the new round's seed, so it shows 906 and not a text left from before.
  EXPECT_EQ(shell.state.seed_text, "906");
  EXPECT_EQ(shell.state.page, ShellPage::Match);
  EXPECT_EQ(next->resolved_seed, 906u);
  // The shell is on Match again, so a second continue is refused, and the error names the new
  // session's id and not the finished one.
  EXPECT_EQ(shell_continue_round(shell.state, std::nullopt, {}).error(),
            invalid_transition(AppScreen::match(next->id), "shell continue round"));
}

TEST(ShellTransitions, FinishedRoundMovesFromMatchToResults) {
  Shell shell = on_setup();
  const auto started = start_setup_match(shell.state, {.token = 8, .seed = 5, .start_flag = 0});
  ASSERT_TRUE(started);
  // One above the running id, so it cannot be the session that was started.
  const SessionId other{started->id.value + 1};
  // The model refuses another session's round: the page stays on Match and the round is open.
  EXPECT_FALSE(
      finish_round_to_results(shell.state, other, 50, app::kOutcomeDraw, {}, std::nullopt, std::nullopt));
  // The page may move only after the model has accepted the result; otherwise Results would be
  // shown for a match that is still running.
  EXPECT_EQ(shell.state.page, ShellPage::Match);
  EXPECT_EQ(shell.model().screen(), AppScreen::match(started->id));

  // The same call with the right session succeeds, which shows that the refused attempt did not
  // close the round.
  ASSERT_TRUE(finish_round_to_results(shell.state, started->id, 50, app::kOutcomeDraw, {}, std::nullopt,
                                      std::nullopt));
  EXPECT_EQ(shell.state.page, ShellPage::Results);
  // Once on Results the round cannot be finished again, and the continue of the series works as before.
  EXPECT_EQ(
      finish_round_to_results(shell.state, started->id, 60, app::kOutcomeDraw, {}, std::nullopt, std::nullopt)
          .error(),
      invalid_transition(shell.model().screen(), "shell round results"));
  EXPECT_EQ(shell.state.page, ShellPage::Results);
  // Finishing through the shell prepares the model for the next round, just as the direct
  // finish_match call does in the test above.
  EXPECT_TRUE(shell_continue_round(shell.state, 906u, {.token = 8, .seed = 906, .start_flag = 0}));

  // Off the Match page nothing reaches the model.
  Shell setup = on_setup();
  // The id is that of a match in another shell, but the page is checked first: this shell is on
  // Setup and both page and screen stay there.
  EXPECT_FALSE(finish_round_to_results(setup.state, started->id, 50, app::kOutcomeDraw, {}, std::nullopt,
                                       std::nullopt));
  EXPECT_EQ(setup.state.page, ShellPage::Setup);
  EXPECT_EQ(setup.model().screen(), AppScreen::Setup);
}

TEST(ShellTransitions, LibraryViewerOpensFromTheLibraryOnly) {
  Shell home;
  EXPECT_EQ(open_library_viewer(home.state).error(),
            invalid_transition(AppScreen::Home, "shell library viewer"));
  EXPECT_EQ(home.state.page, ShellPage::Home);

  Shell library;
  ASSERT_TRUE(open_home_destination(library.state, kHomeLibrary));
  // A seed error is planted so that its absence after the transition proves that opening the
  // viewer clears it.
  library.state.seed_error = std::string(kSeedRefusal);
  ASSERT_TRUE(open_library_viewer(library.state));
  EXPECT_EQ(library.state.page, ShellPage::LibraryViewer);
  EXPECT_FALSE(library.state.seed_error);
  // The viewer is a page of its own, so opening it again from there is refused as it is from Home.
  EXPECT_FALSE(open_library_viewer(library.state));
  EXPECT_EQ(library.state.page, ShellPage::LibraryViewer);
}

TEST(ShellTransitions, TeamPoolGivesEachTeamAnIdentity) {
  Shell shell = on_setup();
  const formats::TeamPool pool = pool_of(4);
  // Three of the six slots are filled and the -1 entries are skipped, so the pool gives three
  // teams with identities 1, 2 and 3, and the counter ends at 4.
  const PoolSlots slots{2, -1, 0, 3, -1, -1};
  ASSERT_TRUE(apply_team_pool_to_setup(shell.state, shell.teams, pool, slots));
  // This reference is read only before the next apply; the later check asks the model for its
  // draft again.
  const SetupDraft& draft = shell.model().setup_draft();
  ASSERT_EQ(draft.teams.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(draft.teams[i].team_id, TeamId{i + 1});
    EXPECT_FALSE(draft.teams[i].origin_ref) << "pool entries carry no reference";
  }
  EXPECT_EQ(shell.state.next_setup_identity, 4u);
  EXPECT_EQ(shell.state.pool_slots, slots);
  // The pool is kept in the state, which lets the next call choose from it without being given a
  // pool.
  ASSERT_TRUE(shell.state.team_pool);

  // Applying the retained pool again gives new identities: they are never reused.
  ASSERT_TRUE(apply_imported_team_pool(shell.state, shell.teams, {1, -1, -1, -1, -1, -1}));
  // The new choice replaces the three earlier teams instead of adding to them, and its single team
  // gets 4, the next unused number.
  EXPECT_EQ(shell.model().setup_draft().teams, (std::vector<SetupTeamEntry>{{std::nullopt, TeamId{4}}}));
  EXPECT_EQ(shell.state.next_setup_identity, 5u);
}

TEST(ShellTransitions, TeamPoolRefusalsKeepTheSetup) {
  Shell fresh = on_setup();
  // Having no pool is reported even though no slot is filled, so the empty choice does not pass as
  // trivially valid.
  EXPECT_EQ(apply_imported_team_pool(fresh.state, fresh.teams, kNoSlots).error(), "Import a team pool first");

  Shell shell = on_setup();
  const formats::TeamPool pool = pool_of(2);
  // A pool of two has the indexes 0 and 1, so 5 points past its end.
  const auto missing = apply_team_pool_to_setup(shell.state, shell.teams, pool, {5, -1, -1, -1, -1, -1});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Choose teams that exist in the team pool.");
  // The slots are checked before the pool is stored, so a refused choice does not leave its pool
  // behind for later use.
  EXPECT_FALSE(shell.state.team_pool);

  // n identities refuse when the counter plus n overflows.
  shell.state.next_setup_identity = std::numeric_limits<std::uint64_t>::max() - 1;
  EXPECT_EQ(apply_team_pool_to_setup(shell.state, shell.teams, pool, {0, 1, -1, -1, -1, -1}).error(),
            "Setup identity space is exhausted");
  EXPECT_TRUE(shell.model().setup_draft().teams.empty());

  Shell home;
  // The slots are empty here too, so it is the page that decides: imports are taken on Setup only.
  EXPECT_EQ(apply_team_pool_to_setup(home.state, home.teams, pool, kNoSlots).error(), kImportOffSetup);
}

TEST(ShellTransitions, WeaponsFileIsCheckedAndProjected) {
  Shell shell = on_setup();
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  // The length has to match exactly; one byte fewer and one byte more are both refused.
  for (const std::size_t size : {weapons.size() - 1, weapons.size() + 1}) {
    std::vector<std::uint8_t> wrong = weapons;
    wrong.resize(size);
    EXPECT_FALSE(apply_weapons_file_to_setup(shell.state, wrong)) << size;
  }
  // Neither refused file may count as present, which the next lines rely on when they expect
  // identity 1.
  EXPECT_EQ(shell.state.weapons_file_present, 0);
  ASSERT_TRUE(apply_weapons_file_to_setup(shell.state, weapons));
  EXPECT_EQ(shell.state.weapons_file_present, 1);
  EXPECT_EQ(shell.state.weapons_file, weapons);
  EXPECT_EQ(shell.state.weapons_identity, 1u);
  EXPECT_EQ(shell.model().setup_draft().weapons, 1u);
  // The table is compared with one computed from the same bytes, so the words in the state always
  // belong to the stored file.
  EXPECT_EQ(shell.state.weapon_frontend_words, formats::frontend_word_table(weapons));
  // There are two levels to check: the outer one says that the words were worked out at all, the
  // inner one that this playable scheme gave a result. The outer needs a fatal check, because the
  // next line reads through it.
  ASSERT_TRUE(shell.state.weapon_consumer_words);
  EXPECT_TRUE(shell.state.weapon_consumer_words->has_value());

  // The bytes were accepted a moment ago, so only the exhausted counter can cause this refusal.
  shell.state.next_setup_identity = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(apply_weapons_file_to_setup(shell.state, weapons).error(), "Setup identity space is exhausted");
}

TEST(ShellTransitions, GameConfigurationGivesSeedFallbackAndInventories) {
  Shell shell = on_setup();
  // An options file has to be in place first, so that the new fallback has something to be
  // projected again.
  ASSERT_TRUE(apply_options_file_to_setup(shell.state, testkit::write_default_option_scheme()));
  const std::vector<std::uint8_t> game = game_block(700, 40);
  ASSERT_TRUE(apply_game_configuration_to_setup(shell.state, shell.teams, game));
  EXPECT_EQ(shell.model().setup_draft().seed, 700u);
  // The seed reaches both places, the draft as a number and the field as text, so that checking
  // the field again when a match starts gives the same value.
  EXPECT_EQ(shell.state.seed_text, "700");
  EXPECT_EQ(shell.state.options_fallback, 40);
  // One value is the current fallback, the other the one last used for the projection. Both being
  // 40 shows that the options were projected again and did not keep the default fallback.
  EXPECT_EQ(shell.state.options_fallback_used, 40);
  // The marker was 0 after the plain options import; 1 tells that the projection now stems from
  // the GAME configuration.
  EXPECT_EQ(shell.state.options_projection_marker, 1);
  EXPECT_EQ(shell.state.game_configuration_applied, 1);
  for (std::size_t k = 0; k < kPoolSlots; ++k) EXPECT_EQ(shell.state.team_inventories[k][0], k + 1);
  EXPECT_TRUE(shell.model().setup_draft().teams.empty()) << "without a pool the teams stay";

  // Even one extra zero byte makes the block unacceptable.
  std::vector<std::uint8_t> longer = game;
  longer.push_back(0);
  const auto refused = apply_game_configuration_to_setup(shell.state, shell.teams, longer);
  ASSERT_FALSE(refused);
  // Only the fixed beginning is compared, because the detail after it depends on the cause.
  EXPECT_TRUE(refused.error().starts_with("invalid or unsupported GAME configuration: ")) << refused.error();
}

TEST(ShellTransitions, GameConfigurationChoosesTeamsFromTheRetainedPool) {
  Shell shell = on_setup();
  ASSERT_TRUE(apply_team_pool_to_setup(shell.state, shell.teams, pool_of(3), {0, -1, -1, -1, -1, -1}));
  // The fake service gives this answer when asked which pool teams the GAME block uses, so it has
  // to be set before the block is applied.
  shell.teams.game_slots = PoolSlots{1, 2, -1, -1, -1, -1};
  ASSERT_TRUE(apply_game_configuration_to_setup(shell.state, shell.teams, game_block(1, 0)));
  EXPECT_EQ(shell.state.pool_slots, *shell.teams.game_slots);
  EXPECT_EQ(shell.model().setup_draft().teams.size(), 2u);
  // The first pool choice used identity 1, so the two teams chosen now get 2 and 3 and the counter
  // ends at 4.
  EXPECT_EQ(shell.model().setup_draft().teams[0].team_id, TeamId{2});
  EXPECT_EQ(shell.state.next_setup_identity, 4u);
  // No options file was applied in this shell, so there is nothing to project and the marker says
  // so.
  EXPECT_EQ(shell.state.options_projection_marker, kNoOptionsProjection);
}

TEST(ShellTransitions, EditorTransitionsCommitAndReturnToSetup) {
  // One shell passes through three editors in turn, so the identities run on: weapons takes 1,
  // terrain 2, the two teams 3 and 4, and the counter ends at 5.
  Shell shell = on_setup();
  ASSERT_TRUE(open_resource_editor(shell.state, EditorKind::Weapons));
  // A valid options file is refused because the weapon editor is the one open; the editor stays
  // open, so the weapon scheme can still be applied next.
  EXPECT_EQ(apply_option_editor_scheme(shell.state, testkit::write_default_option_scheme()).error(),
            "Open the Setup option editor before applying its configuration.");
  ASSERT_TRUE(apply_weapon_editor_scheme(shell.state, testkit::write_playable_weapon_scheme()));
  // Applying commits the draft and closes the editor in one step, unlike going back, which drops
  // the editor's changes.
  EXPECT_EQ(shell.state.page, ShellPage::Setup);
  EXPECT_EQ(shell.model().screen(), AppScreen::Setup);
  EXPECT_EQ(shell.model().setup_draft().weapons, 1u);
  EXPECT_EQ(shell.state.weapons_identity, 1u);

  ASSERT_TRUE(open_resource_editor(shell.state, EditorKind::Terrain));
  ASSERT_TRUE(apply_terrain_editor_landscape(shell.state));
  EXPECT_EQ(shell.model().setup_draft().terrain, 2u);
  EXPECT_EQ(shell.state.next_setup_identity, 3u);

  ASSERT_TRUE(open_resource_editor(shell.state, EditorKind::Teams));
  ASSERT_TRUE(apply_team_editor_selection(shell.state, shell.teams, testkit::write_numbered_team_pool(2),
                                          {1, 0, -1, -1, -1, -1}));
  EXPECT_EQ(shell.model().setup_draft().teams.size(), 2u);
  EXPECT_EQ(shell.model().setup_draft().weapons, 1u) << "the editor's draft began as the setup draft";
  EXPECT_EQ(shell.state.next_setup_identity, 5u);
}

TEST(ShellTransitions, EditorTransitionsNeedTheirOwnSetupEditor) {
  Shell shell = on_setup();
  // With the terrain editor open, the three other kinds are each tried with well-formed data, so
  // only the kind of editor can be the reason for refusal.
  ASSERT_TRUE(open_resource_editor(shell.state, EditorKind::Terrain));
  const std::vector<std::uint8_t> pool = testkit::write_numbered_team_pool(1);
  EXPECT_EQ(apply_team_editor_selection(shell.state, shell.teams, pool, kNoSlots).error(),
            "Open the Setup team editor before applying team selections.");
  EXPECT_EQ(apply_option_editor_scheme(shell.state, testkit::write_default_option_scheme()).error(),
            "Open the Setup option editor before applying its configuration.");
  EXPECT_EQ(apply_weapon_editor_scheme(shell.state, testkit::write_playable_weapon_scheme()).error(),
            "Open the Setup weapon editor before applying its configuration.");
  // The library's editor of the same kind is not the Setup's.
  Shell library;
  ASSERT_TRUE(open_home_destination(library.state, kHomeLibrary));
  // The kind matches here, but this editor was opened from the library, so it has no setup draft
  // in the model to commit to.
  ASSERT_TRUE(open_resource_editor(library.state, EditorKind::Terrain));
  EXPECT_EQ(apply_terrain_editor_landscape(library.state).error(),
            "Open the Setup terrain editor before applying a landscape.");
  EXPECT_EQ(library.state.next_setup_identity, 1u);
}

TEST(ShellTransitions, OptionEditorWorksOnACopy) {
  Shell shell = on_setup();
  ASSERT_TRUE(open_resource_editor(shell.state, EditorKind::Options));
  // Oversized input is refused while the editor stays open, as the steps after it need.
  const std::vector<std::uint8_t> too_long(4097, 'O');
  EXPECT_FALSE(apply_option_editor_scheme(shell.state, too_long));
  // The close refuses after the draft was edited: the copy is dropped and nothing shows it.
  shell.model().refuse_next(invalid_transition(AppScreen::editor(EditorKind::Options), "edit editor draft"));
  EXPECT_FALSE(apply_option_editor_scheme(shell.state, testkit::write_default_option_scheme()));
  // Working on a copy is what keeps the shell whole here: the page is still the editor, no file is
  // stored and the counter has not moved.
  EXPECT_EQ(shell.state.page, ShellPage::SetupEditor);
  EXPECT_FALSE(shell.state.options_file);
  EXPECT_EQ(shell.state.next_setup_identity, 1u);
  // The same file goes through once the model no longer refuses, and it gets identity 1 because
  // the failed attempt used none.
  ASSERT_TRUE(apply_option_editor_scheme(shell.state, testkit::write_default_option_scheme()));
  EXPECT_EQ(shell.state.page, ShellPage::Setup);
  EXPECT_EQ(shell.model().setup_draft().options, 1u);
  EXPECT_TRUE(shell.state.options_file);
}

TEST(ShellTransitions, RestorePreviousSelectionsKeepsTheLargerCounter) {
  Shell previous = on_setup();
  ASSERT_TRUE(set_setup_seed(previous.state, "77"));
  previous.state.setup_notes = "before";
  previous.state.next_setup_identity = 3;
  Shell shell = on_setup();
  // The current counter is ahead of the saved one, 9 against 3. Going back to 3 would hand out
  // numbers that this shell may already have used.
  shell.state.next_setup_identity = 9;
  ASSERT_TRUE(restore_previous_selections(shell.state, previous.state));
  EXPECT_EQ(shell.state.setup_notes, "before");
  EXPECT_EQ(shell.state.page, ShellPage::Setup);
  EXPECT_EQ(shell.state.next_setup_identity, 9u);
  // The draft is taken from the saved state, so the seed 77 typed in the other shell appears in
  // this one.
  EXPECT_EQ(shell.state.app->setup_draft().seed, 77u);
  EXPECT_EQ(shell.state.app->screen(), AppScreen::Setup) << "the model stays this shell's own";

  Shell home;
  // The page of the target decides: the saved state is a valid one from Setup, but this shell is
  // still on Home.
  EXPECT_EQ(restore_previous_selections(home.state, previous.state).error(),
            "Return to Setup before restoring previous selections.");
}

TEST(ShellTransitions, RestoreHomeFrontend) {
  Shell snapshot;
  snapshot.state.next_setup_identity = 4;
  // A value other than the starting one, so that the later check can tell that it came from the
  // snapshot.
  snapshot.state.last_home_destination = kHomeLibrary;
  Shell shell = on_setup();
  shell.state.next_setup_identity = 12;
  ASSERT_TRUE(restore_home_frontend(shell.state, snapshot.state));
  EXPECT_EQ(shell.state.page, ShellPage::Home);
  // The model has to leave Setup along with the page; with the page alone on Home, the next local
  // setup would be refused by the model.
  EXPECT_EQ(shell.state.app->screen(), AppScreen::Home);
  // As with restored selections, the larger counter wins: 12 from the shell over 4 from the
  // snapshot.
  EXPECT_EQ(shell.state.next_setup_identity, 12u);
  EXPECT_EQ(shell.state.last_home_destination, kHomeLibrary);

  // This snapshot's model is on the Home screen but its page is Play. The shell being restored is
  // on Setup as required, so the snapshot's page is what causes the refusal.
  Shell on_play;
  ASSERT_TRUE(open_home_destination(on_play.state, kHomePlay));
  Shell setup = on_setup();
  EXPECT_EQ(restore_home_frontend(setup.state, on_play.state).error(),
            "Return to Setup before restoring the Home frontend.");
}

}  // namespace
}  // namespace zk::shell::shell_transitions_test
