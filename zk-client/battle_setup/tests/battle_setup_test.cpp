// The last battle setup's record: written and read back, every refusal with its sentence, and the
// canonical comparison that refuses any other spelling of the same values.
#include "zk/battle_setup/battle_setup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zk::battle_setup {
namespace {

// Must stay the exact encoding of two_teams(), whose seven option bytes appear here as fourteen
// hex digits. The reader cases below are edits of this text.
constexpr std::string_view kTwoTeams =
    "pelmora-play-setup\nversion=1\nteams=3,7\ntumbets=4,4,0,0,0,0\nwins=2\noptions-file=\n"
    "options=4f505446494c45\nweapons-file=\nweapons=\nterrain=\nterrain-theme=\nterrain-water=\n";

// The tumbet counts go by position, not by id: teams 3 and 7 take the first two places and the
// other four stay 0.
BattleSetup two_teams() {
  BattleSetup setup;
  setup.teams = {3, 7};
  setup.tumbets_per_team = {4, 4, 0, 0, 0, 0};
  setup.wins = 2;
  setup.options = SetupScheme{{'O', 'P', 'T', 'F', 'I', 'L', 'E'}};
  return setup;
}

// The numbers all differ, so two swapped places in the terrain line would show. The shape seed is
// the largest 32-bit value and the object amount is at its upper limit of 100.
terrain::TerrainRequest landscape() {
  terrain::TerrainRequest request;
  request.theme = "Data/Level/Art";
  request.water = "Data/Water/Blue";
  request.shape_seed = 4'294'967'295u;
  request.decoration_seed = 12;
  request.top_border = 99;  // the object code
  request.roughness_short = 40;
  request.roughness_long = 60;
  request.cavern = 1;
  request.object_amount = 100;
  return request;
}

// The record text with one line replaced.
std::string with_line(std::string_view key, std::string_view line) {
  std::string text(kTwoTeams);
  // The "=" keeps "options" from matching "options-file=". The key must occur in the record,
  // otherwise replace() throws.
  const std::size_t at = text.find(std::string(key) + "=");
  const std::size_t end = text.find('\n', at);
  // The line feed stays in place, and `line` may itself hold a line feed or a different key, which
  // some cases use to break the layout.
  text.replace(at, end - at, line);
  return text;
}

// Both directions are held against the fixed text, so a mistake shared by writer and reader cannot
// cancel itself out as it could in a round trip.
TEST(BattleSetup, TheWorkedExampleWritesAndReadsBack) {
  EXPECT_EQ(encode_battle_setup(two_teams()).value(), kTwoTeams);
  EXPECT_EQ(decode_battle_setup(kTwoTeams).value(), two_teams());
}

TEST(BattleSetup, NoTeamsIsAnEmptyLineAndAnEmptyList) {
  BattleSetup setup;
  setup.wins = 1;
  const std::string text = encode_battle_setup(setup).value();
  // The line must be present though empty, as the reader asks for it by name.
  EXPECT_NE(text.find("\nteams=\n"), std::string::npos);
  EXPECT_TRUE(decode_battle_setup(text).value().teams.empty());
}

TEST(BattleSetup, ATerrainWithSchemesAndFileNamesRoundTrips) {
  BattleSetup setup = two_teams();
  setup.options->file_name = "User/Schemes/Calm.opt";
  // 5,344 bytes become 10,688 digits, which leaves the record well below its size limit.
  setup.weapons = SetupScheme{std::vector<std::uint8_t>(5'344, 0xAB), "Weapons/Tumbets.wep"};
  setup.terrain = landscape();
  setup.top_border = 2;
  const std::string text = encode_battle_setup(setup).value();
  // Looks for the literal lines because a round trip alone would still pass if writer and reader
  // swapped the same two places.
  EXPECT_NE(text.find("\nterrain=4294967295,cavern,12,100,40,60,99,2\nterrain-theme=Data/Level/Art\n"
                      "terrain-water=Data/Water/Blue\n"),
            std::string::npos);
  EXPECT_EQ(decode_battle_setup(text).value(), setup);
  // Without a top border the eighth place is a dash, read back as none.
  setup.top_border.reset();
  const std::string dashed = encode_battle_setup(setup).value();
  EXPECT_NE(dashed.find(",99,-\n"), std::string::npos);
  EXPECT_EQ(decode_battle_setup(dashed).value().top_border, std::nullopt);
}

// Each case makes one change to a setup that is valid, so the sentence can come only from that
// change. The lambdas capture nothing, which lets them convert to the plain function pointer in
// Case.
TEST(BattleSetup, TheWriterRefusesWithItsSentences) {
  struct Case {
    const char* what;
    void (*change)(BattleSetup&);
    std::string_view sentence;
  };
  // In the landscape rows the comma operator assigns the terrain first and then spoils one value.
  // Two rows expect a literal sentence, because the terrain request's own check refuses them
  // before the setup's checks run.
  const std::vector<Case> cases = {
      {"seven teams", [](BattleSetup& s) { s.teams = {1, 2, 3, 4, 5, 6, 7}; }, kSetupBadTeamChoice},
      {"team id 0", [](BattleSetup& s) { s.teams = {0}; }, kSetupBadTeamChoice},
      {"nine tumbets", [](BattleSetup& s) { s.tumbets_per_team[5] = 9; }, kSetupBadTeamChoice},
      {"no wins", [](BattleSetup& s) { s.wins = 0; }, kSetupBadTeamChoice},
      {"ten wins", [](BattleSetup& s) { s.wins = 10; }, kSetupBadTeamChoice},
      {"empty scheme", [](BattleSetup& s) { s.weapons = SetupScheme{}; }, kSetupBadScheme},
      {"8,193 bytes", [](BattleSetup& s) { s.options->bytes.resize(8'193); }, kSetupBadScheme},
      {"file name with a comma", [](BattleSetup& s) { s.options->file_name = "a,b.opt"; }, kSetupBadFileName},
      {"absolute file name", [](BattleSetup& s) { s.options->file_name = "/etc/passwd"; }, kSetupBadFileName},
      {"file name going up", [](BattleSetup& s) { s.options->file_name = "../x.opt"; }, kSetupBadFileName},
      {"empty file name", [](BattleSetup& s) { s.options->file_name = ""; }, kSetupBadFileName},
      {"theme with a comma", [](BattleSetup& s) { s.terrain = landscape(), s.terrain->theme = "Art,2"; },
       kSetupBadFileName},
      {"library landscape", [](BattleSetup& s) { s.terrain = landscape(), s.terrain->drawing_mode = 1; },
       kSetupBadLandscape},
      {"top border 3", [](BattleSetup& s) { s.terrain = landscape(), s.top_border = 3; }, kSetupBadLandscape},
      {"roughness 101", [](BattleSetup& s) { s.terrain = landscape(), s.terrain->roughness_long = 101; },
       "Terrain amount and roughness must be between 0 and 100."},
      {"no theme", [](BattleSetup& s) { s.terrain = landscape(), s.terrain->theme.clear(); },
       "Choose a theme and water directory of at most 255 bytes."},
      {"too large",
       [](BattleSetup& s) {
         // Each scheme is within its own limit, but together they need 32,768 digits, so the
         // header and keys push the record over.
         s.options->bytes.assign(8'192, 1);
         s.weapons = s.options;
       },
       kSetupTooLarge},
  };
  for (const Case& c : cases) {
    BattleSetup setup = two_teams();
    c.change(setup);
    const auto written = encode_battle_setup(setup);
    // Stops here on an unexpected success, since error() may not be called on a result that holds
    // a value.
    ASSERT_FALSE(written.has_value()) << c.what;
    EXPECT_EQ(written.error().message(), c.sentence) << c.what;
  }
  // Six teams and a scheme of 8,192 bytes are still fine.
  BattleSetup largest = two_teams();
  largest.teams = {1, 2, 3, 4, 5, 6};
  // 16,384 digits is the most that bs_unhex takes, so this covers the upper edge in both
  // directions.
  largest.options->bytes.assign(8'192, 0xFF);
  EXPECT_TRUE(decode_battle_setup(encode_battle_setup(largest).value()).has_value());
}

TEST(BattleSetup, TheReaderRefusesWithItsSentences) {
  std::string crlf(kTwoTeams);
  // After the insertion the line feed stands at `at + 1`. The search must go on from `at + 2`, or
  // it would find the same line feed again without end.
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
    crlf.insert(at, "\r");
  std::string truncated(kTwoTeams);
  // Cuts everything from the options file line on, so the first fields still parse and the error
  // names the first one that is absent.
  truncated.erase(truncated.find("options-file="));
  // Neighbouring rows show which stage refuses: 256 tumbets do not fit the type and give
  // kSetupBadTumbets, while 9 parses and fails in the writer as kSetupBadTeamChoice. The long team
  // id is 2^64, one more than the type holds, and 16,386 digits are two over the scheme limit. The
  // row "options-file=x\noptions" turns one line into two, the second without its "=".
  const struct {
    std::string text;
    std::string_view sentence;
  } cases[] = {
      {with_line("teams", "teams=1,2,3,4,5,6,7"), kSetupBadTeamChoice},
      {with_line("teams", "teams=3,-7"), kSetupBadTeam},
      {with_line("teams", "teams=3,7 "), kSetupBadTeam},
      {with_line("teams", "teams=3,,7"), kSetupBadTeam},
      {with_line("teams", "teams=+"), kSetupBadTeam},
      {with_line("teams", "teams=18446744073709551616"), kSetupBadTeam},
      {with_line("tumbets", "tumbets=4,4,0,0,0"), kSetupBadTumbets},
      {with_line("tumbets", "tumbets=4,4,0,0,0,0,0"), kSetupBadTumbets},
      {with_line("tumbets", "tumbets=4,4,0,0,0,256"), kSetupBadTumbets},
      {with_line("tumbets", "tumbets=4,4,0,0,0,9"), kSetupBadTeamChoice},
      {with_line("wins", "wins=0"), kSetupBadTeamChoice},
      {with_line("wins", "wins=10"), kSetupBadTeamChoice},
      {with_line("wins", "wins=two"), kSetupBadWins},
      {with_line("wins", "wins=02"), kSetupNoncanonical},
      {with_line("teams", "teams=+3,7"), kSetupNoncanonical},
      {with_line("options", "options=4F505446494C45"), kSetupBadScheme},
      {with_line("options", "options=4f5"), kSetupBadScheme},
      {with_line("options", "options=" + std::string(16'386, '0')), kSetupBadScheme},
      {with_line("options-file", "options-file=x\noptions"), "Battle setup lacks options."},
      {with_line("tumbets", "tumbets"), "Battle setup lacks tumbets."},
      {with_line("options-file", "option-file="), "Battle setup lacks options-file."},
      {truncated, "Battle setup lacks options-file."},
      {with_line("terrain", "terrain=1,open,2,3,4,5,6"), kSetupBadLandscape},
      {with_line("terrain", "terrain=1,Open,2,3,4,5,6,-"), kSetupBadLandscape},
      {with_line("terrain", "terrain=1,open,2,3,4,5,6,x"), kSetupBadLandscape},
      {with_line("terrain", "terrain=1,open,2,300,4,5,6,-"), kSetupBadLandscape},
      {crlf, kSetupBadLayout},
      {"pelmora-play-setup\nversion=2\n", kSetupBadLayout},
      {std::string(kTwoTeams) + "extra=1\n", kSetupNoncanonical},
      {std::string(kTwoTeams.substr(0, kTwoTeams.size() - 1)), kSetupNoncanonical},
      {std::string(kTwoTeams) + "\xff", kSetupNotUtf8},
  };
  for (const auto& c : cases) {
    const auto read = decode_battle_setup(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    // The wording is compared as well, so a file refused for a different reason fails the test.
    EXPECT_EQ(read.error().message(), c.sentence) << c.text;
  }
}

// Contrasts two records without option bytes: with an empty file line it reads as no scheme, and
// with a name there it is refused, because the name is not written again.
TEST(BattleSetup, AnEmptySchemeValueDropsItsFileLineButIsThenNoncanonical) {
  BattleSetup none = two_teams();
  none.options.reset();
  const std::string text = encode_battle_setup(none).value();
  EXPECT_EQ(decode_battle_setup(text).value().options, std::nullopt);
  // The position found in kTwoTeams also holds in the edited text, because the file line comes
  // before the options line that was changed. 13 is the length of "options-file=".
  const auto named = decode_battle_setup(
      with_line("options", "options=")
          .replace(std::string(kTwoTeams).find("options-file="), 13, "options-file=Calm.opt"));
  EXPECT_EQ(named.error().message(), kSetupNoncanonical);
}

TEST(BattleSetup, TheSizeLimitComesBeforeAnyOtherCheck) {
  // A record of exactly 32,768 bytes passes the size check; one more byte is refused at once.
  BattleSetup setup = two_teams();
  setup.options = SetupScheme{std::vector<std::uint8_t>(8'192, 0x11)};
  setup.weapons = SetupScheme{std::vector<std::uint8_t>(4'000, 0x22)};
  std::string text = encode_battle_setup(setup).value();
  // Also guards the next step: the sizes are unsigned, so a longer text would make the subtraction
  // wrap to a huge count.
  ASSERT_LT(text.size(), kBattleSetupByteLimit);
  text.append(kBattleSetupByteLimit - text.size(), 'x');
  // The filler follows the last line, so all fields parse and the canonical comparison refuses it.
  // That sentence proves that exactly 32,768 bytes passed the size check.
  EXPECT_EQ(decode_battle_setup(text).error().message(), kSetupNoncanonical);
  text.push_back('x');
  EXPECT_EQ(decode_battle_setup(text).error().message(), kSetupTooLarge);
  // These bytes are not UTF-8 either, so the sentence shows that the size is tested before the
  // encoding.
  EXPECT_EQ(decode_battle_setup(std::string(kBattleSetupByteLimit + 1, '\xff')).error().message(),
            kSetupTooLarge);
}

TEST(BattleSetup, FileNamesAndOptionalCounts) {
  EXPECT_TRUE(validate_setup_file_name("Weapons/Tumbets.wep").has_value());
  // 255 bytes is the longest name allowed; the loop below starts with one byte more.
  EXPECT_TRUE(validate_setup_file_name(std::string(255, 'a')).has_value());
  for (const std::string& name : {std::string(256, 'a'), std::string("a\nb"), std::string("a\rb"),
                                  std::string("a,b"), std::string("")}) {
    EXPECT_EQ(validate_setup_file_name(name).error().message(), kSetupBadFileName) << name;
  }
  EXPECT_EQ(format_optional_count(std::nullopt), "-");
  // Zero is a real count and must not turn into the dash. It must also come out as a digit, not as
  // the character with code 0.
  EXPECT_EQ(format_optional_count(0), "0");
  EXPECT_EQ(format_optional_count(2), "2");
}

}  // namespace
}  // namespace zk::battle_setup
