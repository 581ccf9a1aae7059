// The required-file check and its sentence on game folders made by our own writers: a complete
// folder, missing, unreadable and damaged files, and the inspection's indexing failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/data_detection/bank_tool_file.h"
#include "zk/data_detection/game_data_check.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::data_detection {
namespace {

using Kind = GameFileProblem::Kind;

// A folder with the three required files written by our own writers.
void add_required_files(testkit::GameFolder& folder) {
  // All three files must pass their checks here, so that a test which replaces one of them meets
  // exactly one problem.
  const testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  folder.add_file(kGraphicsArchivePath, fixture.sprites.build());
  folder.add_file(kLandscapePath, fixture.landscape);
  folder.add_file(kWeaponsPath, testkit::write_playable_weapon_scheme());
}

// No digest is passed, so the release flag stays true without a comparison and the plain success
// sentence is expected.
TEST(GameDataCheck, ACompleteFolderHasNoProblemAndItsSentenceSaysSo) {
  testkit::GameFolder folder;
  add_required_files(folder);
  // Not a required file: it raises the file count from three to four and must leave the report
  // unchanged.
  folder.add_file("Data/readme.txt", "hello");
  const auto inspected = inspect_game_folder(folder.root());
  ASSERT_TRUE(inspected.has_value()) << inspected.error();
  EXPECT_TRUE(inspected->report.problems.empty());
  EXPECT_TRUE(inspected->report.matches_tested_release);
  // Four files; the folders Data, Data/Gfx and Weapons are not counted.
  EXPECT_EQ(inspected->file_count, 4U);
  ASSERT_NE(inspected->store, nullptr);
  EXPECT_EQ(required_files_message(inspected->report), "All required game files are present and readable.");
}

// An empty folder can still be indexed, so the inspection succeeds and the missing files appear in
// the report rather than as an error.
TEST(GameDataCheck, AnEmptyFolderMissesAllThreeFilesInCheckOrder) {
  testkit::GameFolder folder;
  const auto inspected = inspect_game_folder(folder.root());
  ASSERT_TRUE(inspected.has_value()) << inspected.error();
  // Comparing whole vectors checks the order and the empty texts along with the kinds.
  const std::vector<GameFileProblem> expected{{std::string(kGraphicsArchivePath), Kind::Missing, ""},
                                              {std::string(kLandscapePath), Kind::Missing, ""},
                                              {std::string(kWeaponsPath), Kind::Missing, ""}};
  EXPECT_EQ(inspected->report.problems, expected);
  EXPECT_TRUE(inspected->report.matches_tested_release);
  EXPECT_EQ(inspected->file_count, 0U);
  EXPECT_EQ(
      required_files_message(inspected->report),
      "Data/Gfx/Gfx.dir is missing; Data/land.dat is missing; Weapons/Tumbets.wep is missing. Replace these "
      "files from your original installation.");
}

// Each case starts from a complete folder and writes one bad file over it, which is why exactly
// one problem is expected.
TEST(GameDataCheck, DamagedAndUnreadableFilesNameTheirOwnFailures) {
  struct Case {
    std::string name;
    std::string path;
    std::vector<std::uint8_t> bytes;
    Kind kind;
  };
  // One byte less and one byte more than a good image: both must be refused, so bytes left over at
  // the end count as damage too.
  std::vector<std::uint8_t> short_weapons = testkit::write_playable_weapon_scheme();
  short_weapons.pop_back();
  std::vector<std::uint8_t> long_weapons = testkit::write_playable_weapon_scheme();
  long_weapons.push_back(0);
  const std::vector<Case> cases{
      {"archive of text",
       std::string(kGraphicsArchivePath),
       {'n', 'o', 't', ' ', 'D', 'I', 'R'},
       Kind::Damaged},
      {"landscape of text", std::string(kLandscapePath), {'n', 'o', 'p', 'e'}, Kind::Damaged},
      {"weapons one byte short", std::string(kWeaponsPath), short_weapons, Kind::Damaged},
      {"weapons one byte long", std::string(kWeaponsPath), long_weapons, Kind::Damaged},
      // Over the store's 16 MiB read limit: unreadable, not damaged.
      {"archive over the read limit", std::string(kGraphicsArchivePath),
       std::vector<std::uint8_t>(16777217, 0), Kind::Unreadable},
  };
  for (const Case& c : cases) {
    testkit::GameFolder folder;
    add_required_files(folder);
    folder.add_file(c.path, c.bytes);
    const auto inspected = inspect_game_folder(folder.root());
    // An assertion ends the whole test, not just this round of the loop, so the case name in the
    // message tells where it stopped.
    ASSERT_TRUE(inspected.has_value()) << c.name << ": " << inspected.error();
    ASSERT_EQ(inspected->report.problems.size(), 1U) << c.name;
    const GameFileProblem& problem = inspected->report.problems.front();
    EXPECT_EQ(problem.path, c.path) << c.name;
    EXPECT_EQ(problem.kind, c.kind) << c.name;
    EXPECT_FALSE(problem.text.empty()) << c.name;
    const std::string sentence = required_files_message(inspected->report);
    // The expected sentence is put together from the problem's own text, so the test fixes the
    // wording around it without depending on the parsers' messages.
    const std::string piece = c.path + (c.kind == Kind::Damaged ? " is damaged (" : " cannot be read (") +
                              problem.text + "). Replace these files from your original installation.";
    EXPECT_EQ(sentence, piece) << c.name;
  }
  // rfind with position 0 can match only at the start, so a result of 0 means that the message
  // begins with this prefix.
  EXPECT_EQ(validate_dir_archive_bytes(std::vector<std::uint8_t>{1, 2, 3})
                .error()
                .rfind("invalid or unsupported DIR archive: ", 0),
            0U);
}

// The report is filled in by hand, so the sentence is tested without a folder or a digest.
TEST(GameDataCheck, AReportThatDiffersFromTheTestedReleaseNamesTheArchive) {
  GameDataReport report;
  report.matches_tested_release = false;
  EXPECT_EQ(required_files_message(report),
            "All required game files are readable, but Data/Gfx/Gfx.dir differs from the tested English GOG "
            "release, "
            "so some content may not display correctly.");
}

// Covers two failures, a path that does not exist and a path that is a plain file. Both must end
// the inspection with an error instead of an empty report.
TEST(GameDataCheck, AFolderThatCannotBeIndexedFailsWithTheIndexsText) {
  testkit::GameFolder folder;
  const auto missing = inspect_game_folder(folder.path("absent"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().empty());
  folder.add_file("plain.txt", "x");
  const auto file = inspect_game_folder(folder.path("plain.txt"));
  ASSERT_FALSE(file.has_value());
  EXPECT_NE(file.error().find("is not a directory"), std::string::npos) << file.error();
}

// The folders hold none of the required files. The inspection must succeed all the same, because
// missing files are reported and the bank tool is read independently of them.
TEST(GameDataCheck, TheInspectionReadsTheSoundBankToolWithinFourMebibytes) {
  struct Case {
    std::string name;
    std::optional<std::size_t> tool_size;  // none: no tool in the folder
    bool read;
  };
  // The last two cases lie on both sides of the size limit. An empty tool counts as read, so the
  // pointer must be set and the vector behind it empty.
  for (const Case& c : {Case{"no tool", std::nullopt, false}, Case{"empty tool", 0, true},
                        Case{"4 MiB", kMaxBankToolBytes, true}, Case{"one byte more", kMaxBankToolBytes + 1, false}}) {
    testkit::GameFolder folder;
    std::vector<std::uint8_t> bytes;
    if (c.tool_size) {
      bytes.resize(*c.tool_size);
      // Marks the bytes at 0, 4093, 8186 and so on with 0, 1, 2, wrapping after 255, so content
      // that was shifted or cut short would not compare equal.
      for (std::size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<std::uint8_t>(i / 4093);
      folder.add_file(kBankToolPath, bytes);
    }
    const auto inspected = inspect_game_folder(folder.root());
    ASSERT_TRUE(inspected.has_value()) << c.name;
    // A null pointer means that no tool was read, whether it was absent or too large. The
    // assertion also protects the dereference below.
    ASSERT_EQ(inspected->bank_tool != nullptr, c.read) << c.name;
    if (c.read) {
      EXPECT_EQ(*inspected->bank_tool, bytes) << c.name;
    }
    // Reads again through the returned store, which shows that it still works after the inspection
    // moved it into the shared pointer.
    EXPECT_EQ(read_bank_tool_file(*inspected->store) != nullptr, c.read) << c.name;
  }
}

}  // namespace
}  // namespace zk::data_detection
