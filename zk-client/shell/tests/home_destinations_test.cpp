// The hub's destinations over the shell state, the demonstration's launch with its teams and terrain
// shape seed, and the starter teams.
#include "zk/shell/home_destinations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "fake_app_model.h"
#include "fake_team_pool.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/starter_teams.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::shell {
namespace {

// Runs the hub's destinations, the team builders and the demonstration launch against a shell that
// holds a FakeAppModel, then reads back the shell's fields. A destination code either changes the
// shell's page at once or is appended to the menu's event list. The builders add teams to the
// library they are given and return the same records as one run of bytes, which the tests cut into
// views or decode. ScriptedLaunch supplies what a launch asks for and keeps what it is told, so a
// test can see how far a launch got.
TEST(HomeDestinations, PlayOpensTheLocalSetupFromHomeOnly) {
  ShellState shell(std::make_unique<testing::FakeAppModel>());
  PageFocusRequests focus;
  std::vector<menu::MenuRootEvent> events;
  // A leftover error is planted so that the nullopt check below proves that opening the setup
  // clears it.
  shell.seed_error = "old";
  open_menu_destination(shell, focus, events, kMenuDestinationPlay);
  EXPECT_EQ(shell.page, ShellPage::Setup);
  EXPECT_EQ(shell.last_home_destination, kHomePlay);
  EXPECT_EQ(shell.seed_error, std::nullopt);
  EXPECT_TRUE(focus.play_setup);
  EXPECT_TRUE(events.empty());

  // On the Library page nothing happens.
  ShellState library(std::make_unique<testing::FakeAppModel>());
  ASSERT_TRUE(open_home_destination(library, kHomeLibrary));
  // A fresh request is needed here, because `focus` already has `play_setup` set from the first
  // half.
  PageFocusRequests untouched;
  open_menu_destination(library, untouched, events, kMenuDestinationPlay);
  EXPECT_EQ(library.page, ShellPage::Library);
  EXPECT_FALSE(untouched.play_setup);
}

TEST(HomeDestinations, OnlineOpensTheMultiplayerPage) {
  ShellState shell(std::make_unique<testing::FakeAppModel>());
  PageFocusRequests focus;
  std::vector<menu::MenuRootEvent> events;
  open_menu_destination(shell, focus, events, kMenuDestinationOnline);
  EXPECT_EQ(shell.page, ShellPage::Multiplayer);
  EXPECT_EQ(shell.last_home_destination, kHomeMultiplayer);
  EXPECT_EQ(shell.app->screen(), AppScreen::Multiplayer);
}

TEST(HomeDestinations, TheOtherCardsAreQueuedForTheMenu) {
  ShellState shell(std::make_unique<testing::FakeAppModel>());
  // The shell starts on the Library page, so the last check shows that queuing a card neither
  // needs Home nor moves the shell.
  ASSERT_TRUE(open_home_destination(shell, kHomeLibrary));
  PageFocusRequests focus;
  std::vector<menu::MenuRootEvent> events;
  for (const std::uint8_t code :
       {kMenuDestinationTeams, kMenuDestinationMissions, kMenuDestinationWorkshop, kMenuDestinationSettings})
    open_menu_destination(shell, focus, events, code);
  // The numbers are written out instead of reusing the constants, so a renumbered destination
  // fails here. The comparison also fixes the order and the count: Teams 7, Missions 6, Workshop
  // 8, Settings 9, one event for each code.
  const std::vector<menu::MenuRootEvent> expected = {{menu::MenuRootEventKind::Push, 7},
                                                     {menu::MenuRootEventKind::Push, 6},
                                                     {menu::MenuRootEventKind::Push, 8},
                                                     {menu::MenuRootEventKind::Push, 9}};
  EXPECT_EQ(events, expected);
  // The comparison above would still hold if the enum were reordered, so the number behind Push is
  // fixed separately.
  EXPECT_EQ(static_cast<std::uint8_t>(menu::MenuRootEventKind::Push), 0);
  EXPECT_EQ(shell.page, ShellPage::Library);
}

TEST(HomeDestinations, TheDemonstrationShapeSeed) {
  // Fixed results for two match seeds. The second one comes back in the launch tests, where the
  // scripted match seed is 1 and the installed shape seed must be 1'226'606'285.
  EXPECT_EQ(demonstration_shape_seed(0), 146'855'836u);
  EXPECT_EQ(demonstration_shape_seed(1), 1'226'606'285u);
}

// Cuts the joined records apart and decodes each in order, so index 0 is the first team built.
// Decoded names are display text, not raw bytes; a test that cares about the stored bytes has to
// look at the views.
std::vector<formats::DecodedTeamRecord> decoded(const std::vector<std::uint8_t>& records) {
  std::vector<formats::DecodedTeamRecord> out;
  for (const formats::TeamRecordView record : formats::team_pool_records(base::Bytes(records)))
    out.push_back(formats::decode_team_record(record));
  return out;
}

TEST(StarterTeams, WithoutStringsTheDemonstrationTeamsTakeTheirFallbackNames) {
  team_library::TeamLibraryDocument library;
  // Every lookup answers nullopt, so each name has to come from the fallback.
  const auto records = build_demonstration_teams(library, [](std::uint16_t) { return std::nullopt; });
  ASSERT_TRUE(records.has_value()) << records.error();
  // Two records stand back to back with nothing before or between them; the indexing below relies
  // on it.
  ASSERT_EQ(records->size(), 2 * formats::kTeamRecordBytes);
  const auto teams = decoded(*records);
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_EQ(teams[t].name, fmt::format("Demo CPU {}", t + 1));
    EXPECT_EQ(teams[t].speech_bank, "Default");
    for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(teams[t].tumbet_names[n], fmt::format("Tumbet {}", n + 1));
  }
  const auto views = formats::team_pool_records(base::Bytes(*records));
  // The match reads the negated control byte: a negative value is a computer team of that skill.
  EXPECT_EQ(static_cast<std::int8_t>(formats::team_control_value(views[0])), -100);
  // The cast matters: the low byte is 156 when read unsigned and -100 when read as a signed byte.
  EXPECT_EQ(static_cast<std::int8_t>(formats::team_control_value(views[1])), -100);
  // The teams are the library's own: its working teams hold the same records.
  ASSERT_EQ(library.current.teams.size(), 2U);
  // Compared byte by byte, so a difference in a field that the decoded checks above skip is caught
  // too.
  EXPECT_TRUE(std::ranges::equal(library.current.teams[0].record, views[0].bytes()));
  EXPECT_TRUE(std::ranges::equal(library.current.teams[1].record, views[1].bytes()));
}

TEST(StarterTeams, TheStringTableNamesTheDemonstrationTeamsAndTheirFirstFourTumbets) {
  // Each team takes five consecutive ids, its name and then four tumbets: 178 to 182 for the
  // first, 183 to 187 for the second. Ids 185 and 186 are left out to force fallbacks inside the
  // range, and 188 lies just past it, so its text must not turn up anywhere.
  const std::map<std::uint16_t, std::string> table = {{178, "Red"},  {179, "R1"}, {180, ""},
                                                      {181, "R\\3"}, {182, "R4"}, {183, "Blue"},
                                                      {184, "B1"},   {187, "B4"}, {188, "Never"}};
  team_library::TeamLibraryDocument library;
  const auto records =
      build_demonstration_teams(library, [&table](std::uint16_t id) -> std::optional<std::string> {
        const auto found = table.find(id);
        // A missing id and an empty text are different answers: nullopt brings the fallback name,
        // while the empty string of id 180 is kept as the name.
        if (found == table.end()) return std::nullopt;
        return found->second;
      });
  ASSERT_TRUE(records.has_value()) << records.error();
  const auto teams = decoded(*records);
  EXPECT_EQ(teams[0].name, "Red");
  // The record holds the one backslash byte of the table's text, which its display form doubles.
  const std::array<std::string, 8> red = {"R1",       "",         "R\\\\3",   "R4",
                                          "Tumbet 5", "Tumbet 6", "Tumbet 7", "Tumbet 8"};
  EXPECT_EQ(teams[0].tumbet_names, red) << "an empty text stays empty";
  const auto views = formats::team_pool_records(base::Bytes(*records));
  // Index 2 is the third tumbet, so these two lines read the second and third bytes of its name.
  // If the doubled display form had been stored, the third byte would be another backslash instead
  // of '3'.
  EXPECT_EQ(views[0].bytes()[formats::kTeamTumbetOffset + 2 * formats::kTeamTumbetBytes + 1], '\\');
  EXPECT_EQ(views[0].bytes()[formats::kTeamTumbetOffset + 2 * formats::kTeamTumbetBytes + 2], '3');
  EXPECT_EQ(teams[1].name, "Blue");
  // The gaps at 185 and 186 are filled in place: they become Tumbet 2 and Tumbet 3, and B4 keeps
  // the fourth position instead of moving up.
  const std::array<std::string, 8> blue = {"B1",       "Tumbet 2", "Tumbet 3", "B4",
                                           "Tumbet 5", "Tumbet 6", "Tumbet 7", "Tumbet 8"};
  EXPECT_EQ(teams[1].tumbet_names, blue);
}

TEST(StarterTeams, ATeamTheLibraryRefusesStopsTheBuild) {
  struct Case {
    std::string_view what;
    std::function<std::optional<std::string>(std::uint16_t)> strings;
    std::size_t teams_before = 0;
    std::string error;
  };
  // One text serves both the empty team name and the overlong tumbet name, since both fields carry
  // the 16-byte limit.
  const std::string limit16 =
      "Names need 1\u2013"
      "16 bytes; tumbet names allow 0\u2013"
      "16 and speech banks 0\u2013"
      "32. NUL is not "
      "allowed (field limit 16).";
  const std::vector<Case> cases = {
      {"empty team name",
       [](std::uint16_t id) -> std::optional<std::string> {
         // Empty is refused for a team name, although the same empty text is accepted for a tumbet
         // in the test above.
         if (id == 183) return std::string();
         return std::nullopt;
       },
       0, limit16},
      {"long tumbet name",
       [](std::uint16_t id) -> std::optional<std::string> {
         // Seventeen bytes is one more than the field holds; the builder must refuse it rather
         // than cut it short.
         if (id == 180) return std::string(17, 'm');
         return std::nullopt;
       },
       0, limit16},
      {"outside Windows-1252",
       [](std::uint16_t id) -> std::optional<std::string> {
         // The character is the first of the text, which is why the expected message gives
         // position 0.
         if (id == 178) return std::string("\u4e16");
         return std::nullopt;
       },
       0,
       "Team fields use Windows-1252 or \\xHH: Character '\u4e16' at 0 cannot be represented in "
       "Windows-1252; "
       "previous text retained."},
      {"full library", [](std::uint16_t) -> std::optional<std::string> { return std::nullopt; },
       team_library::kMaxLibraryTeams, std::string(team_library::kLibraryFull)},
  };
  for (const Case& c : cases) {
    team_library::TeamLibraryDocument library;
    // Only the last case adds teams here, filling the library to its limit. Its strings are all
    // fallbacks, so the refusal can come from the lack of room alone.
    for (std::size_t i = 0; i < c.teams_before; ++i) ASSERT_TRUE(team_library::upsert_team(library));
    const auto refused = build_demonstration_teams(library, c.strings);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error(), c.error) << c.what;
  }
}

TEST(StarterTeams, TheStarterTeamsAreTwoHumanPlayers) {
  team_library::TeamLibraryDocument library;
  const auto records = build_starter_teams(library);
  ASSERT_TRUE(records.has_value()) << records.error();
  const auto teams = decoded(*records);
  ASSERT_EQ(teams.size(), 2U);
  EXPECT_EQ(teams[0].name, "Player 1");
  EXPECT_EQ(teams[1].name, "Player 2");
  // Zero marks a human player, against the -100 of the computer teams.
  for (const formats::TeamRecordView view : formats::team_pool_records(base::Bytes(*records)))
    EXPECT_EQ(formats::team_control_value(view), 0);
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_EQ(teams[t].speech_bank, "Default");
    for (std::size_t n = 0; n < 8; ++n)
      EXPECT_EQ(teams[t].tumbet_names[n], fmt::format("P{} Tumbet {}", t + 1, n + 1));
  }
}

// The starter teams and the demonstration teams are what the library file stores: written into
// "teams-v1.zklib" and read back, every byte of their records is the same.
TEST(StarterTeams, TheBuiltTeamsRoundTripThroughTheLibraryFile) {
  // Both builders work on this one library, so the order of the calls fixes the indexes used
  // below: 0 and 1 are the starter teams, 2 and 3 the demonstration teams.
  team_library::TeamLibraryDocument library;
  auto starters = build_starter_teams(library);
  ASSERT_TRUE(starters.has_value()) << starters.error();
  auto demonstration = build_demonstration_teams(library, [](std::uint16_t id) -> std::optional<std::string> {
    if (id == 178) return std::string("\u00c9quipe");
    return std::nullopt;
  });
  ASSERT_TRUE(demonstration.has_value()) << demonstration.error();
  std::vector<std::uint8_t> built = *starters;
  built.insert(built.end(), demonstration->begin(), demonstration->end());

  const std::vector<std::uint8_t> file = team_library::encode_team_library(library.current);
  // The size is 96 bytes besides the entries plus one fixed-size entry for each of the four teams.
  ASSERT_EQ(file.size(), 96 + 4 * team_library::kTeamLibraryEntryBytes);
  const auto read = team_library::decode_team_library(base::Bytes(file));
  ASSERT_TRUE(read.has_value()) << read.error();
  ASSERT_EQ(read->teams.size(), 4U);
  // The entries' records are joined in file order, so the comparison fails on a swapped team as
  // well as on a changed byte.
  std::vector<std::uint8_t> stored;
  for (const team_library::LibraryTeam& entry : read->teams)
    stored.insert(stored.end(), entry.record.begin(), entry.record.end());
  EXPECT_EQ(stored, built);
  // Index 2 is the first demonstration team. Its first letter takes two bytes in the UTF-8 text
  // but the single byte 0xC9 in the record.
  EXPECT_EQ(read->teams[2].record[formats::kTeamNameOffset], 0xC9) << "the name is stored in Windows-1252";
  // The Teams page reads them back as the same teams.
  const team_library::TeamFields first = team_library::decode_team_fields(read->teams[0].record);
  EXPECT_EQ(first.name, "Player 1");
  EXPECT_EQ(first.controller, 0);
  // Only id 178 had a text, so the second demonstration team keeps its fallback name. Its
  // controller reads as 100 here, while the record's control byte holds the negated value.
  const team_library::TeamFields computer = team_library::decode_team_fields(read->teams[3].record);
  EXPECT_EQ(computer.name, "Demo CPU 2");
  EXPECT_EQ(computer.controller, 100);

  // Saved in a user folder and loaded again, the library holds the same teams.
  testkit::GameFolder user;
  const auto saved = team_editor_storage::save_team_library_file(user.root(), library);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  const auto loaded = team_editor_storage::load_team_library_file(user.root());
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  // Whole library entries are compared, not just their records.
  EXPECT_EQ(loaded->current.teams, read->teams);
}

// The desktop's side of a launch as a test scripts it.
class ScriptedLaunch final : public DemonstrationLaunchServices {
 public:
  std::optional<std::string> frontend_string(std::uint16_t /*id*/) override { return std::nullopt; }
  const TeamPoolService& team_pool_service() override { return teams; }
  std::optional<std::vector<std::uint8_t>> demonstration_weapons() override { return weapons; }
  // The answer has three forms: a seed, a success that holds no seed, and an error. The argument
  // is kept first, so a test can see what was asked whichever form is returned.
  std::expected<std::optional<std::uint32_t>, std::string> load_match_seed(bool draft_has_seed) override {
    asked_with_seed = draft_has_seed;
    return seed;
  }
  bool game_data_open() override { return data_open; }
  void install_demonstration_values(std::uint32_t shape_seed) override { installed_shape_seed = shape_seed; }
  std::expected<void, std::string> prepare_last_landscape(std::uint32_t choice) override {
    // The choice is kept before the scripted result is returned, so it can be read even when the
    // landscape is refused.
    landscape_choice = choice;
    return landscape;
  }

  testing::FakeTeamPoolService teams;
  std::optional<std::vector<std::uint8_t>> weapons = testkit::write_playable_weapon_scheme();
  std::expected<std::optional<std::uint32_t>, std::string> seed = std::optional<std::uint32_t>(1);
  bool data_open = true;
  std::expected<void, std::string> landscape{};
  // These three start empty so that "was not called" differs from being called with false or 0.
  std::optional<bool> asked_with_seed;
  std::optional<std::uint32_t> installed_shape_seed;
  std::optional<std::uint32_t> landscape_choice;
};

TEST(DemonstrationLaunch, BuildsTheComputerSetupAndStartsItsLandscape) {
  ShellState shell(std::make_unique<testing::FakeAppModel>());
  ScriptedLaunch launch;
  const auto launched = launch_demonstration(shell, launch, 55);
  ASSERT_TRUE(launched.has_value()) << launched.error();
  EXPECT_EQ(shell.page, ShellPage::Setup);
  ASSERT_TRUE(shell.team_pool.has_value());
  EXPECT_EQ(shell.team_pool->record_count(), 2U);
  // The slots index the two-record pool: 0 and 1 name its teams and the other four are empty.
  // FakeTeamPoolService skips each -1 and counts 2, which agrees with the two teams of the draft.
  EXPECT_EQ(shell.pool_slots, (PoolSlots{0, 1, -1, -1, -1, -1}));
  EXPECT_EQ(shell.app->setup_draft().teams.size(), 2U);
  const formats::OptionScheme defaults = formats::default_option_scheme();
  ASSERT_TRUE(shell.options_file.has_value());
  EXPECT_TRUE(std::ranges::equal(*shell.options_file, defaults.bytes()));
  EXPECT_EQ(shell.weapons_file, *launch.weapons);
  EXPECT_EQ(launch.asked_with_seed, false) << "the seed plan is asked for a draft without a seed";
  // The one loaded seed has to reach both the text field and the draft; a launch that set only one
  // would leave them in disagreement.
  EXPECT_EQ(shell.seed_text, "1");
  EXPECT_EQ(shell.app->setup_draft().seed, std::optional<std::uint32_t>(1));
  EXPECT_EQ(launch.installed_shape_seed, std::optional<std::uint32_t>(1'226'606'285u));
  // The caller's third argument arrives unchanged as the landscape choice.
  EXPECT_EQ(launch.landscape_choice, std::optional<std::uint32_t>(55));
}

TEST(DemonstrationLaunch, EveryRefusalLeavesTheShellAsItWas) {
  struct Case {
    std::string_view what;
    std::function<void(ScriptedLaunch&, ShellState&)> arrange;
    // An empty text means that the case does not fix the wording; the loop then only requires that
    // some message is given.
    std::string error;
  };
  const std::vector<Case> cases = {
      {"off Home",
       [](ScriptedLaunch&, ShellState& shell) { ASSERT_TRUE(open_home_destination(shell, kHomeLibrary)); },
       ""},
      {"no weapons", [](ScriptedLaunch& l, ShellState&) { l.weapons.reset(); },
       std::string(kDemonstrationWeaponsUnavailable)},
      {"no automatic seed", [](ScriptedLaunch& l, ShellState&) { l.seed = std::optional<std::uint32_t>(); },
       std::string(kDemonstrationNeedsSeed)},
      {"seed plan failed",
       [](ScriptedLaunch& l, ShellState&) { l.seed = std::unexpected(std::string("The seed is broken.")); },
       "The seed is broken."},
      {"no game data", [](ScriptedLaunch& l, ShellState&) { l.data_open = false; },
       std::string(kChooseOriginalData)},
  };
  // Each case gets its own shell and launch, so nothing arranged for one refusal carries over to
  // the next.
  for (const Case& c : cases) {
    ShellState shell(std::make_unique<testing::FakeAppModel>());
    ScriptedLaunch launch;
    c.arrange(launch, shell);
    // Taken after `arrange`, because the first case moves the shell to the Library page itself and
    // that page is the one to be kept.
    const ShellPage page = shell.page;
    const SetupDraft draft = shell.app->setup_draft();
    const auto refused = launch_demonstration(shell, launch, 3);
    ASSERT_FALSE(refused.has_value()) << c.what;
    if (!c.error.empty()) EXPECT_EQ(refused.error(), c.error) << c.what;
    EXPECT_FALSE(refused.error().empty()) << c.what;
    EXPECT_EQ(shell.page, page) << c.what;
    EXPECT_EQ(shell.app->setup_draft(), draft) << c.what;
    // No pool may be left behind, even when the refusal comes from the seed or from the missing
    // game data.
    EXPECT_FALSE(shell.team_pool.has_value()) << c.what;
    // Both stay empty, so each of these refusals has to be decided before the shape seed is
    // installed and the landscape is asked for.
    EXPECT_FALSE(launch.installed_shape_seed.has_value()) << c.what;
    EXPECT_FALSE(launch.landscape_choice.has_value()) << c.what;
  }
}

TEST(DemonstrationLaunch, ALandscapeThatCannotBePreparedIsTheLaunchsAnswer) {
  ShellState shell(std::make_unique<testing::FakeAppModel>());
  ScriptedLaunch launch;
  launch.landscape = std::unexpected(std::string("No landscape today."));
  const auto launched = launch_demonstration(shell, launch, 0);
  ASSERT_FALSE(launched.has_value());
  EXPECT_EQ(launched.error(), "No landscape today.");
  // The shape seed is already installed when the landscape fails, unlike in the refusals above.
  // Preparing the landscape must therefore stay after the installation, and this test does not
  // claim that the shell is put back.
  EXPECT_EQ(launch.installed_shape_seed, std::optional<std::uint32_t>(1'226'606'285u));
}

}  // namespace
}  // namespace zk::shell
