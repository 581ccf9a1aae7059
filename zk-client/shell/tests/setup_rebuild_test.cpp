/*
 * Stored and session setups are turned into a shell state here, and a shell leaving a mission gets
 * its earlier selections back. A refused rebuild yields an error text, which the tests compare
 * exactly, in places against the message of the format reader that raised it. The pool service and
 * GAME import are fakes handed to the rebuild. The mission tests check the shell and the mission
 * state together, since a return changes both.
 */
#include "zk/shell/setup_rebuild.h"

#include <gtest/gtest.h>

#include "fake_team_pool.h"
#include "zk/formats/option_scheme.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::shell {
namespace {

using testing::FakeTeamPoolService;

// The setup import: accepts every GAME configuration unless told to refuse.
class FakeSetupImport final : public SetupImportService {
 public:
  [[nodiscard]] std::expected<void, std::string> import_game_configuration(base::Bytes) const override {
    if (refusal) return std::unexpected(*refusal);
    return {};
  }
  std::optional<std::string> refusal;
};

// The match preparation slot: records what the return from a mission asked of it.
class FakePreparation final : public MatchPreparationControl {
 public:
  void cancel_match_preparation() override { ++cancels; }
  [[nodiscard]] bool preparation_running() const override { return running; }
  void request_preparation_cancel() override { ++cancel_requests; }
  bool running = false;
  int cancels = 0;
  int cancel_requests = 0;
};

struct Rebuild {
  FakeTeamPoolService teams;
  FakeSetupImport import;
};

TEST(SetupRebuild, AnEmptyStoredSetupGivesAnEmptyDraftOnSetup) {
  Rebuild r;
  const auto state = restore_setup_draft({}, r.teams, r.import);
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->page, ShellPage::Setup);
  EXPECT_EQ(state->app->screen(), AppScreen::Setup);
  EXPECT_EQ(state->app->setup_draft(), SetupDraft{});
  EXPECT_EQ(state->next_setup_identity, 1u);
}

// In `pool_slots`, -1 means nothing selected while 0 is the first pool team, so a single 0 is
// already a selection that needs a pool.
TEST(SetupRebuild, SlotsWithoutAPoolAreRefused) {
  Rebuild r;
  StoredSetup stored;
  stored.pool_slots[2] = 0;
  EXPECT_EQ(restore_setup_draft(stored, r.teams, r.import).error(),
            "Saved setup selects teams without a stored team pool.");
  SessionSetup session;
  session.pool_slots[0] = 1;
  EXPECT_EQ(rebuild_session_setup(session, r.teams).error(),
            "The host's Setup selects teams without a team pool.");
}

TEST(SetupRebuild, ALetteredSeedIsRefused) {
  Rebuild r;
  StoredSetup stored;
  stored.seed_text = "abc";
  EXPECT_EQ(restore_setup_draft(stored, r.teams, r.import).error(), kSeedRefusal);
}

TEST(SetupRebuild, EveryPartOfAStoredSetupIsReplayedInOrder) {
  Rebuild r;
  StoredSetup stored;
  testkit::GameBlockContent game;
  game.value_3160 = 1234;
  stored.game_configuration = testkit::write_game_block(game);
  stored.team_pool = testkit::write_numbered_team_pool(3);
  // Slots 0 and 1 select the third and first teams of the three-team pool, and the -1 slots add
  // none, which gives the two draft teams.
  stored.pool_slots = {2, 0, -1, -1, -1, -1};
  stored.options_file = testkit::write_default_option_scheme();
  stored.weapons_file = testkit::write_playable_weapon_scheme();
  // The blanks around 99 must survive in the shell's text, while the draft's seed becomes the
  // number 99.
  stored.seed_text = " 99 ";
  stored.setup_notes = "notes";
  const auto state = restore_setup_draft(stored, r.teams, r.import);
  ASSERT_TRUE(state) << state.error();
  const SetupDraft& draft = state->app->setup_draft();
  // Teams take identities 1 and 2, then the options 3 and the weapons 4.
  ASSERT_EQ(draft.teams.size(), 2u);
  EXPECT_EQ(draft.teams[1].team_id, TeamId{2});
  EXPECT_EQ(draft.options, 3u);
  EXPECT_EQ(draft.weapons, 4u);
  // Two teams, the options and the weapons used 1 to 4; a lower counter would hand out an identity
  // already in the draft.
  EXPECT_EQ(state->next_setup_identity, 5u);
  EXPECT_EQ(draft.seed, 99u) << "the stored seed text replaces the GAME seed";
  EXPECT_EQ(state->seed_text, " 99 ");
  EXPECT_EQ(state->setup_notes, "notes");
  EXPECT_EQ(state->game_configuration_applied, 1);
  EXPECT_EQ(state->pool_slots, stored.pool_slots);
}

TEST(SetupRebuild, TheFirstRefusingStepDecides) {
  Rebuild r;
  // The GAME step and the pool are both set to fail for the same stored setup, so the message
  // reveals which was tried first. Clearing the refusal then lets the replay get as far as the
  // pool.
  r.import.refusal = "The GAME configuration cannot be imported.";
  StoredSetup stored;
  stored.game_configuration = testkit::write_game_block({});
  stored.team_pool = std::vector<std::uint8_t>(100, 0);  // not whole records
  EXPECT_EQ(restore_setup_draft(stored, r.teams, r.import).error(),
            "The GAME configuration cannot be imported.");
  r.import.refusal.reset();
  const auto pool_refused = restore_setup_draft(stored, r.teams, r.import);
  ASSERT_FALSE(pool_refused);
  EXPECT_EQ(pool_refused.error(), formats::retain_team_pool(*stored.team_pool).error().message());
}

TEST(SetupRebuild, SessionSeedIsWrittenInDigits) {
  Rebuild r;
  SessionSetup session;
  // Zero is a real seed, kept apart from an absent one: it becomes the text "0" and the draft
  // value 0, whereas a session without a seed leaves the draft's seed empty.
  session.seed = 0;
  const auto state = rebuild_session_setup(session, r.teams);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->seed_text, "0");
  EXPECT_EQ(state->app->setup_draft().seed, 0u);
  SessionSetup unseeded;
  EXPECT_EQ(rebuild_session_setup(unseeded, r.teams)->app->setup_draft().seed, std::nullopt);
}

TEST(SetupRebuild, AnOversizedSessionOptionsFileIsRefusedForItsSize) {
  Rebuild r;
  SessionSetup session;
  session.options_file = testkit::write_default_option_scheme();
  // Padding a valid scheme with zeros to 4097 bytes makes its size the thing the reader objects
  // to.
  session.options_file->resize(4097, 0);
  const auto refused = rebuild_session_setup(session, r.teams);
  ASSERT_FALSE(refused);
  // Running the reader directly on the same bytes supplies the expected text, so the test survives
  // a change of wording but fails if the rebuild replaces the reader's message.
  const auto read = formats::read_option_scheme(*session.options_file);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, formats::OptionSchemeError::Kind::ImportTooLarge);
  EXPECT_EQ(refused.error(), read.error().message());
  session.options_file = std::vector<std::uint8_t>{'O', 'P', 'T'};
  EXPECT_EQ(rebuild_session_setup(session, r.teams).error(),
            formats::read_option_scheme(*session.options_file).error().message());
}

// A shell in a mission match: the selections before the mission were saved when it started.
struct MissionFlow {
  MissionFlow() {
    ShellState before = fresh_rebuild_state();
    EXPECT_TRUE(open_local_hotseat_setup(before));
    EXPECT_TRUE(set_setup_seed(before, "5"));
    before.setup_notes = "before the mission";
    missions.saved_at_mission_start = before;
    missions.active_mission = true;
    missions.mission_state_bytes = {1, 2};
    missions.saved_hotseat_setup = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    missions.hotseat_setup_saved = true;
    // Built anew instead of from `before`, so seed 5 and the notes exist only in the saved
    // selections. Finding them in the shell later proves they were put back, as the match itself
    // is started with seed 3.
    shell = fresh_rebuild_state();
    EXPECT_TRUE(open_local_hotseat_setup(shell));
    EXPECT_TRUE(start_setup_match(shell, {.token = 0, .seed = 3, .start_flag = 0}));
  }
  ShellState shell;
  MissionReturnState missions;
  FakePreparation preparation;
};

TEST(MissionReturn, LeavingAMissionMatchPutsTheSelectionsBack) {
  MissionFlow flow;
  ASSERT_TRUE(restore_selections_after_mission(flow.shell, flow.missions, flow.preparation));
  // The selections were saved on Setup, yet the return ends on Play with the model at Home, so the
  // saved page is not what the shell is left on.
  EXPECT_EQ(flow.shell.page, ShellPage::Play);
  EXPECT_EQ(flow.shell.app->screen(), AppScreen::Home);
  EXPECT_EQ(flow.shell.setup_notes, "before the mission");
  EXPECT_EQ(flow.shell.app->setup_draft().seed, 5u);
  EXPECT_EQ(flow.preparation.cancels, 1);
  EXPECT_EQ(flow.missions.hotseat_setup, flow.missions.saved_hotseat_setup);
  EXPECT_FALSE(flow.missions.hotseat_setup_saved);
  EXPECT_FALSE(flow.missions.active_mission);
  EXPECT_FALSE(flow.missions.saved_at_mission_start);
  EXPECT_EQ(flow.missions.mission_state_bytes, (std::array<std::uint8_t, 2>{0, 0}));
}

TEST(MissionReturn, ARefusalGoesToTheMissionsStatusAndKeepsTheShell) {
  MissionFlow flow;
  // A match page over a model that is back on Home: the first back refuses.
  flow.shell = fresh_rebuild_state();
  flow.shell.page = ShellPage::Match;
  // True says that the page was the missions' to handle, not that the return worked; the failure
  // is reported through `missions_status`.
  ASSERT_TRUE(restore_selections_after_mission(flow.shell, flow.missions, flow.preparation));
  EXPECT_EQ(flow.missions.missions_status,
            "Application state error: InvalidTransition { screen: Home, operation: \"back\" }");
  EXPECT_EQ(flow.shell.page, ShellPage::Match);
  EXPECT_TRUE(flow.missions.active_mission);
  EXPECT_EQ(flow.preparation.cancels, 0);
}

// This path restores from `saved_at_missions_open` and lands on Setup, unlike the return from a
// match. The first call clears `missions_open` and changes the page, so repeating it finds nothing
// of the missions to leave and returns false.
TEST(MissionReturn, LeavingTheMissionsPlayPage) {
  ShellState shell = fresh_rebuild_state();
  MissionReturnState missions;
  FakePreparation preparation;
  preparation.running = true;
  missions.missions_open = true;
  missions.missions_selection = 1;
  ShellState saved = fresh_rebuild_state();
  ASSERT_TRUE(open_local_hotseat_setup(saved));
  saved.setup_notes = "saved";
  missions.saved_at_missions_open = saved;
  ASSERT_TRUE(restore_selections_after_mission(shell, missions, preparation));
  EXPECT_EQ(shell.page, ShellPage::Setup);
  EXPECT_EQ(shell.setup_notes, "saved");
  EXPECT_EQ(preparation.cancel_requests, 1);
  EXPECT_EQ(missions.missions_selection, kNoMissionSelection);
  EXPECT_FALSE(missions.missions_open);
  EXPECT_FALSE(missions.saved_at_missions_open);

  // Any other page is not the missions' to handle.
  EXPECT_FALSE(restore_selections_after_mission(shell, missions, preparation));
}

}  // namespace
}  // namespace zk::shell
