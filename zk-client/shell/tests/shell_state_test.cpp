/*
 * Drives the shell's page transitions and setup fields mostly against a fake application model,
 * and in one test against the model that a default-built ShellState brings along. Tests call free
 * functions on a ShellState, then compare two things that have to agree: the page and sub_page
 * kept by the shell, and the screen and setup draft kept by the model behind state.app. Refusals
 * come back as std::expected errors, so the tests also check that a refused call leaves earlier
 * values in place. Setup fields can be edited only after the walk from Home through Play to Setup,
 * which on_setup performs.
 */
#include "zk/shell/shell_state.h"

#include <gtest/gtest.h>

#include <limits>

#include "fake_app_model.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::shell {
namespace {

using testing::FakeAppModel;

// Owns one ShellState whose model is a fake, so a test can inspect the model and make it refuse.
struct Shell {
  // The argument sets the model's screen only. The page keeps its default of Home, so a test that
  // starts elsewhere also assigns state.page.
  explicit Shell(AppScreen screen = AppScreen::Home) : state(std::make_unique<FakeAppModel>(screen)) {}
  // The cast is unchecked: it holds only while state.app still points to the FakeAppModel made by
  // the constructor.
  [[nodiscard]] FakeAppModel& model() { return static_cast<FakeAppModel&>(*state.app); }
  ShellState state;
};

// A shell on the Setup page, reached the way a player reaches it.
Shell on_setup() {
  // Play has to be opened first, because the hotseat setup is refused from the Home page. The
  // checks are EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot
  // be used in a function that returns a Shell.
  Shell shell;
  EXPECT_TRUE(open_home_destination(shell.state, kHomePlay));
  EXPECT_TRUE(open_local_hotseat_setup(shell.state));
  return shell;
}

// The identity counter starts at 1, which is why the first file applied in later tests gets
// identity 1.
TEST(ShellState, StartsOnHomeWithTheDocumentedValues) {
  const Shell shell;
  EXPECT_EQ(shell.state.page, ShellPage::Home);
  EXPECT_EQ(shell.state.sub_page, 0);
  EXPECT_EQ(shell.state.last_home_destination, kHomePlay);
  EXPECT_EQ(shell.state.next_setup_identity, 1u);
  EXPECT_FALSE(shell.state.seed_error);
}

TEST(ShellState, SeedTextIsParsedAndKeptAsTyped) {
  struct Case {
    std::string_view text;
    // No value means that the draft carries no seed, which is what blank text gives; it differs
    // from the seed 0 that "+0" gives.
    std::optional<std::uint32_t> seed;
  };
  const Case accepted[] = {
      {"+0", 0u},
      {" 42 ", 42u},
      {"4294967295", 4294967295u},
      {"\t7\r\n", 7u},
      {"\u00A0"
       "42\u3000",
       42u},  // Unicode white space at both ends
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : accepted) {
    Shell shell = on_setup();
    // A leftover error is planted so that the last check proves an accepted text clears it, and
    // not merely that none was ever set.
    shell.state.seed_error = "stale";
    EXPECT_TRUE(set_setup_seed(shell.state, c.text)) << c.text;
    // White space is ignored for the number but stays in the field: " 42 " gives seed 42 and is
    // still stored with both spaces.
    EXPECT_EQ(shell.state.seed_text, c.text);
    EXPECT_EQ(shell.model().setup_draft().seed, c.seed) << c.text;
    EXPECT_FALSE(shell.state.seed_error) << c.text;
  }
  // One leading plus is allowed, but not a lone or second sign, a minus, inner space, letters or a
  // hexadecimal prefix. 4294967296 is one above the largest 32-bit value and has to be refused,
  // not wrapped to 0.
  for (const std::string_view text : {"+", "-1", "4 2", "4294967296", "12a", "++1", "+-1", "0x10"}) {
    Shell shell = on_setup();
    // A valid seed goes in first, so that the draft has a value which the refused text could
    // wrongly overwrite.
    ASSERT_TRUE(set_setup_seed(shell.state, "5"));
    const auto result = set_setup_seed(shell.state, text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error(), "Enter a decimal seed from 0 through 4294967295, or leave it blank.");
    // Field and draft part here on purpose: the field shows what was typed, next to its error,
    // while the draft holds the last accepted seed.
    EXPECT_EQ(shell.state.seed_text, text);
    EXPECT_EQ(shell.state.seed_error, result.error());
    EXPECT_EQ(shell.model().setup_draft().seed, 5u) << "the draft keeps its seed";
  }
}

TEST(ShellState, SeedTextIsCutToThirtyTwoCharactersBeforeItIsParsed) {
  Shell shell = on_setup();
  // "7", 31 spaces and a letter: the letter is the 33rd character and never parsed.
  const std::string typed = "7" + std::string(31, ' ') + "x";
  // The cut leaves "7" and 31 spaces, which trims to 7. Parsing before cutting would meet the "x"
  // and refuse.
  EXPECT_TRUE(set_setup_seed(shell.state, typed));
  EXPECT_EQ(shell.state.seed_text, typed.substr(0, 32));
  EXPECT_EQ(shell.model().setup_draft().seed, 7u);
  // Characters, not bytes: 40 two-byte letters keep 32 letters.
  std::string letters;
  // Each letter takes two bytes in UTF-8, so 40 letters are 80 bytes and the 32 that remain are
  // 64. A cut at 32 bytes would keep just 16 letters.
  for (int i = 0; i < 40; ++i) letters += "\u00E9";
  // The text is refused because it holds no digits, yet the shortened form is still stored in the
  // field.
  EXPECT_FALSE(set_setup_seed(shell.state, letters));
  EXPECT_EQ(shell.state.seed_text, letters.substr(0, 64));
}

TEST(ShellState, SeedAndNotesBelongToTheSetupPage) {
  Shell shell;
  const auto refused = set_setup_seed(shell.state, "42");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Open local hotseat setup to edit its seed.");
  // This differs from a refusal for bad text on the Setup page: off that page the typed text is
  // not stored either.
  EXPECT_EQ(shell.state.seed_text, "");
  // The test reads no result from this call, so the notes staying empty is the sign that it had no
  // effect.
  set_setup_notes(shell.state, "notes");
  EXPECT_EQ(shell.state.setup_notes, "");

  Shell setup = on_setup();
  // Notes have their own limit of 512 characters; the 88 beyond it are dropped without an error.
  set_setup_notes(setup.state, std::string(600, 'n'));
  EXPECT_EQ(setup.state.setup_notes, std::string(512, 'n'));
}

TEST(ShellState, ModelRefusalOfTheSeedBecomesText) {
  Shell shell = on_setup();
  // The text "9" would parse, so arming a refusal in the model makes sure that the error comes
  // from there and not from the seed parser.
  shell.model().refuse_next(
      app::validation_error(app::make_validation_issue(app::AppField::General, "Draft is locked.")));
  const auto refused = set_setup_seed(shell.state, "9");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Session validation failed: Draft is locked.");
  EXPECT_EQ(shell.model().setup_draft().seed, std::nullopt);
}

TEST(ShellState, LocalFlowThroughAnEditorAndBack) {
  Shell shell;
  ASSERT_TRUE(open_home_destination(shell.state, kHomePlay));
  EXPECT_EQ(shell.state.page, ShellPage::Play);
  // Play is a page of the shell alone: the model stays on its Home screen until the setup is
  // opened.
  EXPECT_EQ(shell.model().screen(), AppScreen::Home);
  ASSERT_TRUE(open_local_hotseat_setup(shell.state));
  EXPECT_EQ(shell.state.page, ShellPage::Setup);
  EXPECT_EQ(shell.model().screen(), AppScreen::Setup);
  ASSERT_TRUE(open_resource_editor(shell.state, EditorKind::Weapons));
  EXPECT_EQ(shell.state.page, ShellPage::SetupEditor);
  // For an editor page, sub_page tells which kind is open; Weapons gives 2 here and Terrain gives
  // 3 in the library test.
  EXPECT_EQ(shell.state.sub_page, 2);
  EXPECT_EQ(shell.model().screen(), AppScreen::editor(EditorKind::Weapons));
  // Back pops the editor without committing it.
  ASSERT_TRUE(shell_back(shell.state));
  EXPECT_EQ(shell.state.page, ShellPage::Setup);
  EXPECT_EQ(shell.model().editor_depth(), 0u);
  EXPECT_EQ(shell.model().screen(), AppScreen::Setup);
  ASSERT_TRUE(shell_back(shell.state));
  EXPECT_EQ(shell.state.page, ShellPage::Play);
  EXPECT_EQ(shell.model().screen(), AppScreen::Home);
  ASSERT_TRUE(shell_back(shell.state));
  EXPECT_EQ(shell.state.page, ShellPage::Home);
  // Home is the root, so there is nothing to go back to, and the error names the model's screen
  // together with the attempted operation.
  const auto refused = shell_back(shell.state);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), invalid_transition(AppScreen::Home, "shell back"));
}

TEST(ShellState, HomeDestinationsAndTheRecordedValue) {
  struct Case {
    std::uint8_t destination;
    ShellPage page;
    AppScreen screen;
  };
  // Only destination 1 moves the model to another screen. Values with no page of their own, such
  // as 7 and 255, fall back to Play.
  const Case cases[] = {
      {0, ShellPage::Play, AppScreen::Home},    {1, ShellPage::Multiplayer, AppScreen::Multiplayer},
      {2, ShellPage::Library, AppScreen::Home}, {3, ShellPage::Settings, AppScreen::Home},
      {7, ShellPage::Play, AppScreen::Home},    {255, ShellPage::Play, AppScreen::Home},
  };
  for (const Case& c : cases) {
    Shell shell;
    shell.state.seed_error = "stale";
    ASSERT_TRUE(open_home_destination(shell.state, c.destination)) << int{c.destination};
    EXPECT_EQ(shell.state.page, c.page) << int{c.destination};
    EXPECT_EQ(shell.model().screen(), c.screen) << int{c.destination};
    // The raw number is recorded, not the page it led to: 255 opens Play but is remembered as 255.
    EXPECT_EQ(shell.state.last_home_destination, c.destination);
    EXPECT_FALSE(shell.state.seed_error);
    // A second destination needs Home again.
    EXPECT_EQ(open_home_destination(shell.state, c.destination).error(),
              invalid_transition(c.screen, "shell home destination"));
  }
}

TEST(ShellState, MultiplayerNeedsTheHomeScreen) {
  // Page and model are set apart on purpose. The page is Home, so the shell's own check passes and
  // the refusal comes from the model, which is on Setup.
  Shell shell(AppScreen::Setup);
  EXPECT_EQ(open_home_destination(shell.state, kHomeMultiplayer).error(),
            invalid_transition(AppScreen::Setup, "home action"));
  EXPECT_EQ(shell.state.page, ShellPage::Home);
  // The refused destination must not be recorded, so the value is still the starting one and not
  // kHomeMultiplayer.
  EXPECT_EQ(shell.state.last_home_destination, kHomePlay);
}

TEST(ShellState, BackFromEveryPage) {
  struct Case {
    ShellPage from;
    AppScreen screen_before;
    ShellPage to;
    AppScreen screen_after;
  };
  // Each row pairs a page with the model screen that belongs to it. The Setup editor and Home are
  // left to the local flow test, which reaches them by real steps.
  const Case cases[] = {
      {ShellPage::Play, AppScreen::Home, ShellPage::Home, AppScreen::Home},
      {ShellPage::Setup, AppScreen::Setup, ShellPage::Play, AppScreen::Home},
      {ShellPage::SetupPreview, AppScreen::Setup, ShellPage::Setup, AppScreen::Setup},
      {ShellPage::Match, AppScreen::Match, ShellPage::Setup, AppScreen::Setup},
      {ShellPage::Results, AppScreen::Results, ShellPage::Setup, AppScreen::Setup},
      {ShellPage::Multiplayer, AppScreen::Multiplayer, ShellPage::Home, AppScreen::Home},
      {ShellPage::Library, AppScreen::Home, ShellPage::Home, AppScreen::Home},
      {ShellPage::LibraryViewer, AppScreen::Home, ShellPage::Library, AppScreen::Home},
      {ShellPage::Settings, AppScreen::Home, ShellPage::Home, AppScreen::Home},
      {ShellPage::LibraryEditor, AppScreen::Home, ShellPage::Library, AppScreen::Home},
  };
  for (const Case& c : cases) {
    Shell shell(c.screen_before);
    // The page is assigned directly, so the screen given to the constructor has to match it;
    // otherwise the model could refuse the step.
    shell.state.page = c.from;
    // An invalid text is planted without an error, so an error after the step can only come from a
    // fresh check of the field.
    shell.state.seed_text = "12a";
    ASSERT_TRUE(shell_back(shell.state)) << static_cast<int>(c.from);
    EXPECT_EQ(shell.state.page, c.to) << static_cast<int>(c.from);
    EXPECT_EQ(shell.model().screen(), c.screen_after) << static_cast<int>(c.from);
    // Arriving on Setup checks the seed field again; elsewhere its error is cleared.
    EXPECT_EQ(shell.state.seed_error.has_value(), c.to == ShellPage::Setup) << static_cast<int>(c.from);
  }
}

TEST(ShellState, RefusedBackLeavesThePage) {
  Shell shell = on_setup();
  const AppError error{.kind = AppError::Kind::IdExhausted};
  // The shell has to ask the model before it changes its page; in the other order, a refusal would
  // leave the page on Play and the model on Setup.
  shell.model().refuse_next(error);
  EXPECT_EQ(shell_back(shell.state).error(), error);
  EXPECT_EQ(shell.state.page, ShellPage::Setup);
}

TEST(ShellState, LibraryEditorLeavesTheModelAlone) {
  Shell shell;
  ASSERT_TRUE(open_home_destination(shell.state, kHomeLibrary));
  ASSERT_TRUE(open_resource_editor(shell.state, EditorKind::Terrain));
  EXPECT_EQ(shell.state.page, ShellPage::LibraryEditor);
  EXPECT_EQ(shell.state.sub_page, 3);
  // Depth 0 shows that no editor was pushed in the model, so going back from here changes the page
  // and has no model editor to pop.
  EXPECT_EQ(shell.model().editor_depth(), 0u);
  ASSERT_TRUE(shell_back(shell.state));
  EXPECT_EQ(shell.state.page, ShellPage::Library);
  EXPECT_EQ(shell.model().screen(), AppScreen::Home);
}

TEST(ShellState, EditorsOpenOnlyFromSetupOrTheLibrary) {
  Shell shell;
  EXPECT_EQ(open_resource_editor(shell.state, EditorKind::Teams).error(),
            invalid_transition(AppScreen::Home, "shell resource editor"));
  EXPECT_EQ(shell.state.page, ShellPage::Home);
  // The model is on Home, which would allow a local setup. The refusal is about the page, which is
  // not Play, and so names the shell operation and not "home action".
  EXPECT_EQ(open_local_hotseat_setup(shell.state).error(),
            invalid_transition(AppScreen::Home, "shell local hotseat"));
  // An editor the model refuses leaves the Setup page.
  Shell setup = on_setup();
  setup.model().refuse_next(invalid_transition(AppScreen::Setup, "open editor"));
  EXPECT_FALSE(open_resource_editor(setup.state, EditorKind::Options));
  EXPECT_EQ(setup.state.page, ShellPage::Setup);
  // sub_page has to stay 0 too, or the Setup page would carry the number of an editor that never
  // opened.
  EXPECT_EQ(setup.state.sub_page, 0);
}

TEST(ShellState, HotseatSetupOpensWithAnInvalidTypedSeedVisible) {
  Shell shell;
  ASSERT_TRUE(open_home_destination(shell.state, kHomePlay));
  // The field is assigned directly because set_setup_seed refuses to store text off the Setup
  // page.
  shell.state.seed_text = "12a";
  // Bad seed text does not block the way into Setup; it is checked on arrival, so the error shows
  // beside the field.
  ASSERT_TRUE(open_local_hotseat_setup(shell.state));
  EXPECT_EQ(shell.state.page, ShellPage::Setup);
  EXPECT_EQ(shell.state.seed_error, std::string(kSeedRefusal));
  // The local setup needs the Home screen.
  Shell busy(AppScreen::Multiplayer);
  // With the page on Play the shell's own check passes, which leaves the model's Multiplayer
  // screen as the reason for the refusal.
  busy.state.page = ShellPage::Play;
  EXPECT_EQ(open_local_hotseat_setup(busy.state).error(),
            invalid_transition(AppScreen::Multiplayer, "home action"));
  EXPECT_EQ(busy.state.page, ShellPage::Play);
}

TEST(ShellState, IdentityCounterNeverWraps) {
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  Shell shell;
  // The result is the first identity of the requested run: six identities from a counter at 1
  // would start at 1.
  EXPECT_EQ(check_setup_identities(shell.state, 6), 1u);
  shell.state.next_setup_identity = kLast;
  EXPECT_EQ(check_setup_identities(shell.state, 1).error(), "Setup identity space is exhausted");
  // Two identities move the counter exactly to the maximum and are allowed; a third would pass it
  // and wrap to 0, so three are refused.
  shell.state.next_setup_identity = kLast - 2;
  EXPECT_EQ(check_setup_identities(shell.state, 2), kLast - 2);
  EXPECT_EQ(check_setup_identities(shell.state, 3).error(), setup_identity_exhausted_error());
}

TEST(ShellState, OptionsFileIsAppliedUnderANewIdentity) {
  Shell shell = on_setup();
  const std::vector<std::uint8_t> file = testkit::write_default_option_scheme();
  ASSERT_EQ(file.size(), 135u);
  shell.state.seed_error = "stale";
  ASSERT_TRUE(apply_options_file_to_setup(shell.state, file));
  EXPECT_EQ(shell.state.options_file, file);
  // The applied file takes the counter's old value, the draft refers to the file by that number,
  // and the counter moves on to 2.
  EXPECT_EQ(shell.state.options_identity, 1u);
  EXPECT_EQ(shell.model().setup_draft().options, 1u);
  EXPECT_EQ(shell.state.next_setup_identity, 2u);
  EXPECT_EQ(shell.state.options_fallback_used, kDefaultOptionsFallback);
  EXPECT_EQ(shell.state.options_projection_marker, 0);
  // The expected projection is computed afresh from the same bytes and fallback, so the stored one
  // is compared as a whole.
  const auto view = formats::check_option_scheme_ranges(file);
  ASSERT_TRUE(view);
  EXPECT_EQ(shell.state.options_projection, formats::project_option_scheme(*view, kDefaultOptionsFallback));
  EXPECT_FALSE(shell.state.seed_error);
  // The short file is accepted too and takes the next identity.
  ASSERT_TRUE(apply_options_file_to_setup(shell.state, testkit::write_default_option_scheme(false)));
  EXPECT_EQ(shell.model().setup_draft().options, 2u);
}

TEST(ShellState, RefusedOptionsFileKeepsThePreviousOne) {
  Shell shell = on_setup();
  const std::vector<std::uint8_t> applied = testkit::write_default_option_scheme();
  ASSERT_TRUE(apply_options_file_to_setup(shell.state, applied));
  std::vector<std::vector<std::uint8_t>> refused;
  // These are altered copies of the 135-byte file: 130 and 132 cut it short, and 136 adds one zero
  // byte. An accepted prefix does not make up for a wrong length.
  for (const std::size_t size : {130u, 132u, 136u}) {
    std::vector<std::uint8_t> file = applied;
    file.resize(size, 0);
    refused.push_back(file);
  }
  testkit::OptionWords words = testkit::default_option_words();
  words[8] = -5;  // no range admits a negative value here
  refused.push_back(testkit::write_option_scheme(words));
  std::vector<std::uint8_t> unsigned_file = applied;
  unsigned_file[0] = 'X';
  refused.push_back(unsigned_file);
  for (const auto& file : refused) {
    const auto result = apply_options_file_to_setup(shell.state, file);
    ASSERT_FALSE(result) << file.size();
    // The reasons differ between length, range and first byte, so the loop asks only that some
    // text is given.
    EXPECT_FALSE(result.error().empty());
    EXPECT_EQ(shell.state.options_file, applied);
    // A refused import must not use up an identity: the first file took 1, and the counter stays
    // at 2 through the whole loop.
    EXPECT_EQ(shell.state.next_setup_identity, 2u);
    EXPECT_EQ(shell.model().setup_draft().options, 1u);
  }
  // The file itself was accepted above, so only the full counter can refuse it now.
  shell.state.next_setup_identity = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(apply_options_file_to_setup(shell.state, applied).error(), "Setup identity space is exhausted");
  Shell home;
  EXPECT_EQ(apply_options_file_to_setup(home.state, applied).error(),
            "Open local hotseat setup to import selections. Previous setup retained.");
  EXPECT_FALSE(home.state.options_file);
}

TEST(ShellState, CopyIsIndependentOfItsOriginal) {
  Shell shell = on_setup();
  ASSERT_TRUE(set_setup_seed(shell.state, "11"));
  // Copying the state also has to copy the model. With a shared model, the step back on the copy
  // would move the original to Home and its seed would read 12.
  ShellState copy = shell.state;
  ASSERT_TRUE(set_setup_seed(copy, "12"));
  ASSERT_TRUE(shell_back(copy));
  EXPECT_EQ(shell.model().setup_draft().seed, 11u);
  EXPECT_EQ(shell.model().screen(), AppScreen::Setup);
  EXPECT_EQ(shell.state.page, ShellPage::Setup);
  EXPECT_EQ(copy.page, ShellPage::Play);
  EXPECT_EQ(copy.app->screen(), AppScreen::Home);
}

TEST(ShellState, ProductionModelFollowsThePages) {
  // No model is passed in, so this state works with the one it is built with by default.
  ShellState state;
  ASSERT_TRUE(open_home_destination(state, kHomePlay));
  ASSERT_TRUE(open_local_hotseat_setup(state));
  EXPECT_EQ(state.app->screen(), AppScreen::Setup);
  ASSERT_TRUE(set_setup_seed(state, "42"));
  ASSERT_TRUE(open_resource_editor(state, EditorKind::Teams));
  EXPECT_EQ(state.app->screen(), AppScreen::editor(EditorKind::Teams));
  // The copy is taken while the team editor is open, so that going back in one state and not in
  // the other shows whether they share a model.
  const ShellState copy = state;
  ASSERT_TRUE(shell_back(state));
  EXPECT_EQ(state.page, ShellPage::Setup);
  EXPECT_EQ(state.app->screen(), AppScreen::Setup);
  // The seed was set before the editor opened, and dropping the editor must not lose it.
  EXPECT_EQ(state.app->setup_draft().seed, 42u);
  // The copy kept its own model.
  EXPECT_EQ(copy.app->screen(), AppScreen::editor(EditorKind::Teams));
  // The production model refuses what the application model refuses.
  ASSERT_TRUE(shell_back(state));
  // The first step went from Setup to Play and this one reaches Home, so the next has nowhere to
  // go.
  ASSERT_TRUE(shell_back(state));
  EXPECT_EQ(shell_back(state).error(), invalid_transition(AppScreen::Home, "shell back"));
}

TEST(ShellState, ModelErrorsReadAsSentences) {
  // An invalid transition is written out with its fields, the editor kind inside the screen and
  // the operation in quotes.
  EXPECT_EQ(
      app_error_text(invalid_transition(AppScreen::editor(EditorKind::Options), "shell back")),
      "Application state error: InvalidTransition { screen: Editor(Options), operation: \"shell back\" }");
  EXPECT_EQ(app_error_text(app::validation_error(app::make_validation_issue(
                app::AppField::Seed, "Resolved seed differs from the requested seed."))),
            "Session validation failed: Resolved seed differs from the requested seed.");
  // A decided series has a fixed sentence of its own; the team number 2 given here does not appear
  // in it.
  EXPECT_EQ(app_error_text(app::round_series_error(
                {.kind = app::RoundSeriesError::Kind::SeriesComplete, .session = {}, .team = TeamId{2}})),
            "The series winner is decided. Return to setup to start a new series.");
  AppError duplicate = app::app_error_of(AppError::Kind::DuplicateTeamId);
  // The error is made from its kind alone, so the team is filled in afterwards; the text then
  // shows that number.
  duplicate.team = TeamId{5};
  EXPECT_EQ(app_error_text(duplicate), "Application state error: DuplicateTeamId(TeamId(5))");
}

TEST(ShellState, TransitionResultsKeepTheirValueOrReadTheirErrorAsItsSentence) {
  const std::expected<int, AppError> value = 7;
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(app_result_text(value), (std::expected<int, std::string>(7)));
  const std::expected<void, AppError> done{};
  EXPECT_TRUE(app_result_text(done).has_value());

  const AppError refused = invalid_transition(AppScreen::Home, "shell back");
  const std::expected<int, AppError> failed = std::unexpected(refused);
  ASSERT_FALSE(app_result_text(failed).has_value());
  // The error is compared with app_error_text itself, so a change of wording there does not break
  // this test.
  EXPECT_EQ(app_result_text(failed).error(), app_error_text(refused));
  const std::expected<void, AppError> void_failed = std::unexpected(refused);
  EXPECT_EQ(app_result_text(void_failed).error(), app_error_text(refused));
}

}  // namespace
}  // namespace zk::shell
