// The imported team history view: a new team's words, a word of -1, an imported team's words kept
// through a kept name edit, and the section closed until it is opened.
#include "zk/team_form/team_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zk/team_frontend_files/team_page_resources.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_form {
namespace {

void put(team_library::TeamRecord& record, std::size_t offset, std::uint32_t word) {
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

TEST(TeamHistory, ANewTeamShowsZerosActivityOneAndIndexZero) {
  team_library::TeamLibraryDocument document;
  ASSERT_TRUE(team_library::upsert_team(document).has_value());
  // The document starts empty, so the team just added is `teams[0]`.
  const std::vector<std::string> lines = team_history_lines(document.current.teams[0].record);
  const std::vector<std::string> expected{
      "History +0x168: 0 (0x00000000)",     "History +0x16C: 0 (0x00000000)",
      "History +0x170: 0 (0x00000000)",     "History +0x174: 0 (0x00000000)",
      "History +0x178: 0 (0x00000000)",     "History +0x17C: 0 (0x00000000)",
      "History +0x190: 0 (0x00000000)",     "History +0x194: 0 (0x00000000)",
      "History +0x198: 0 (0x00000000)",     "Legacy activity: 0x00000001",
      "Serialized legacy index: 0x00000000"};
  EXPECT_EQ(lines, expected);
}

TEST(TeamHistory, WordsShowSignedAndInHexadecimal) {
  team_library::TeamRecord record{};
  // Offsets here are decimal while the lines print them in hexadecimal: 364 is 0x16C, 400 is 0x190
  // and 408 is 0x198.
  put(record, 364, 0xFFFFFFFFU);
  put(record, 408, 0x80000000U);
  put(record, 400, 7U);
  put(record, 396, 0x0000ABCDU);
  const std::vector<std::string> lines = team_history_lines(record);
  ASSERT_EQ(lines.size(), 11U);
  EXPECT_EQ(lines[1], "History +0x16C: -1 (0xFFFFFFFF)");
  EXPECT_EQ(lines[6], "History +0x190: 7 (0x00000007)");
  // Only the top bit is set, which as a signed 32-bit value is the smallest one, -2147483648.
  EXPECT_EQ(lines[8], "History +0x198: -2147483648 (0x80000000)");
  EXPECT_EQ(lines[10], "Serialized legacy index: 0x0000ABCD");
}

TEST(TeamHistory, AnImportedTeamKeepsItsWordsThroughAKeptEdit) {
  team_library::TeamLibrary library;
  ASSERT_TRUE(team_library::append_team_records(library, testkit::write_numbered_team_pool(1)).has_value());
  // This reference points into `library`, so all words must be put before the library is moved
  // into the document below.
  team_library::TeamRecord& record = library.teams[0].record;
  put(record, 360, 3U);
  put(record, 372, 0xFFFFFFF0U);
  put(record, 392, 0x12345678U);
  team_library::TeamLibraryDocument document = team_library::open_team_library_document(std::move(library));
  // Taken after opening and before the edit, so a difference later can only come from writing the
  // fields back.
  const std::vector<std::string> before = team_history_lines(document.current.teams[0].record);
  team_library::TeamFields fields = team_library::decode_team_fields(document.current.teams[0].record);
  fields.name = "Renamed";
  ASSERT_TRUE(team_library::validate_team_fields(document, document.current.teams[0].id, fields).has_value());
  EXPECT_EQ(team_library::decode_team_fields(document.current.teams[0].record).name, "Renamed");
  EXPECT_EQ(team_history_lines(document.current.teams[0].record), before);
  // Shows that the compared lines really hold the imported words; two sets of default lines would
  // also be equal.
  EXPECT_EQ(before[9], "Legacy activity: 0x12345678");
}

TEST(TeamHistory, TheSectionShowsOnlyItsTitleUntilOpened) {
  team_library::TeamLibraryDocument document;
  ASSERT_TRUE(team_library::upsert_team(document).has_value());
  const team_library::LibraryTeam team = document.current.teams[0];
  const team_frontend_files::TeamPageResources resources{};
  // The callback keeps references to `team` and `resources` and runs for every frame, so both are
  // declared before the harness and outlive it.
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { draw_team_history(ui, team, resources); },
                                {700.0F, 900.0F});
  harness.frames(2);
  const ui::AccessNode* header = harness.find_node(ui::Role::Button, std::string(kTeamHistoryTitle));
  ASSERT_NE(header, nullptr);
  // An optional holding false means collapsed; an empty optional would mean the header reports no
  // expanded state at all.
  EXPECT_EQ(header->expanded, std::optional<bool>(false));
  EXPECT_EQ(harness.find_node(ui::Role::Label, std::string(kTeamHistoryIntro)), nullptr);
  EXPECT_EQ(harness.find_node(ui::Role::Label, "Legacy activity: 0x00000001"), nullptr);
  // The team's statistics stand above it.
  EXPECT_NE(harness.find_node(ui::Role::Label,
                              "Original statistics artwork unavailable. Saved values remain readable."),
            nullptr);

  ASSERT_TRUE(harness.click_node(ui::Role::Button, std::string(kTeamHistoryTitle)));
  harness.frame();
  EXPECT_NE(harness.find_node(ui::Role::Label, std::string(kTeamHistoryIntro)), nullptr);
  EXPECT_NE(harness.find_node(ui::Role::Label, "History +0x16C: 0 (0x00000000)"), nullptr);
  EXPECT_NE(harness.find_node(ui::Role::Label, "Serialized legacy index: 0x00000000"), nullptr);
  EXPECT_NE(harness.find_node(ui::Role::Label, std::string(kTeamHistoryIndexNote)), nullptr);
  // The header is looked up again because `header` was taken from the tree as it stood before the
  // click.
  EXPECT_EQ(harness.find_node(ui::Role::Button, std::string(kTeamHistoryTitle))->expanded,
            std::optional<bool>(true));
}

}  // namespace
}  // namespace zk::team_form
