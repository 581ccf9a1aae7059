// The setup import sections over a recorded stand-in of the data jobs: the pool's third record's
// placeholders, "No team" for a stale pick, the apply's sentence, the option summary, the weapon
// choice's stock line and setting line, the weapon import inert while edits wait; and the legacy
// inspection's listing of server directories and team lists.
#include "zk/setup_ui/setup_import_sections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/team_record.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::setup_ui {
namespace {

using ui::Role;

// Draws the whole section in a UI harness against services that record calls instead of running
// jobs, and checks the text builders directly. Sections owns the page's state and passes it into
// each draw, so a test changes a field, draws a frame and then looks at the resulting nodes.
// Starting an import or inspection here does not set job_running; a test that needs a running job
// sets it by hand. What the services were given is read back from their public fields.
class RecordingImports final : public SetupImportServices {
 public:
  [[nodiscard]] bool data_job_running() const override { return job_running; }
  [[nodiscard]] bool game_data_open() const override { return true; }
  [[nodiscard]] std::expected<void, std::string> start_legacy_inspection(std::string file_name,
                                                                         std::uint8_t kind) override {
    inspections.emplace_back(std::move(file_name), kind);
    return {};
  }
  void cancel_data_job() override { ++cancels; }
  [[nodiscard]] std::expected<void, std::string> start_team_pool_import(std::string file_name) override {
    imports.push_back(std::move(file_name));
    return {};
  }
  [[nodiscard]] std::expected<void, std::string> start_option_scheme_import(std::string file_name) override {
    imports.push_back(std::move(file_name));
    return {};
  }
  [[nodiscard]] std::expected<void, std::string> start_weapon_scheme_import(std::string file_name) override {
    imports.push_back(std::move(file_name));
    return {};
  }
  [[nodiscard]] std::expected<std::size_t, std::string> apply_imported_team_pool(
      const TeamSlotEntries& picks) override {
    applied = picks;
    std::size_t count = 0;
    // Counts each pick of 0 or more without looking at the pool, so a pick past its end counts
    // too.
    for (const std::int32_t pick : picks.entries) count += pick >= 0 ? 1 : 0;
    return count;
  }
  [[nodiscard]] std::optional<std::uint16_t> starting_health() const override { return 100; }
  [[nodiscard]] WeaponSettingLine weapon_setting_line(std::size_t /*frontend_slot*/) const override {
    return setting;
  }

  bool job_running = false;
  int cancels = 0;
  std::vector<std::string> imports;
  std::vector<std::pair<std::string, std::uint8_t>> inspections;
  std::optional<TeamSlotEntries> applied;
  WeaponSettingLine setting{};
};

// Each name is written into a zero-filled record at the name offset, so a short name is followed
// by NUL bytes and an empty one begins with NUL. That is how a test gets the empty-name
// placeholder.
formats::TeamPool import_pool_of(const std::vector<std::vector<std::uint8_t>>& names) {
  std::vector<std::uint8_t> bytes;
  for (const std::vector<std::uint8_t>& name : names) {
    std::vector<std::uint8_t> record(formats::kTeamRecordBytes, 0);
    std::copy(name.begin(), name.end(), record.begin() + formats::kTeamNameOffset);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return *formats::retain_team_pool(bytes);
}

// Must stay where it was built: the harness callback holds this, so a copied callback would still
// draw the first object.
struct Sections {
  std::string status;
  std::string pool_file = "TEAMS.DAT";
  std::string options_file = "RULES.OPT";
  std::string weapons_file = "ARMS.WEP";
  std::string pool_note, options_note, weapons_note = "Weapon scheme applied.";
  std::optional<formats::TeamPool> pool;
  TeamSlotEntries picks;
  std::optional<OptionSummary> summary;
  std::optional<std::array<std::uint8_t, kWeaponImageBytes>> weapons;
  bool edits_pending = false;
  std::uint64_t chosen = 0;
  std::string session_file, result_file, directory_file, legacy_note;
  std::optional<LegacyInspectionResult> legacy_result;
  RecordingImports services;
  // Declared last, so the fields that its callback draws are built before it and destroyed after
  // it.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { draw(ui); }, {800.0F, 2400.0F}};

  void draw(ui::Ui& ui) {
    // The values are given by position, so their order must follow the field structs. status goes
    // in twice, which makes the imports and the legacy section write to the same line. An empty
    // optional pool or weapon image becomes a null pointer, which hides its controls.
    setup_import_sections(
        {status, pool_file, options_file, weapons_file, pool_note, options_note, weapons_note,
         pool ? &*pool : nullptr, picks, summary, weapons ? &*weapons : nullptr, edits_pending, chosen,
         LegacyInspectionFields{status, session_file, result_file, directory_file, legacy_note,
                                legacy_result}},
        services, ui);
  }
  // Only a whole label or value matches, so a test must spell the line in full.
  [[nodiscard]] bool shown(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == text || node.value == text) return true;
    return false;
  }
  // Gives null when no button has the name, which lets a test check that one is not drawn.
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
};

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(SetupImportSections, TheSlotsShowTheirTeamsOrNoTeamAndTheApplyCountsTheTeams) {
  Sections s;
  (void)s.harness.frame();
  EXPECT_EQ(s.button("Apply selected teams"), nullptr) << "no pool";
  s.pool = import_pool_of({bytes_of("Red"), bytes_of("Blue"), {}});
  // With three records, 2 is the unnamed third and 7 is past the end. Four entries are 0 or more
  // (0, 2, 7 and 1), which gives the 4 in the sentence below.
  s.picks.entries = {0, 2, 7, -1, 1, -1};
  (void)s.harness.frame();
  EXPECT_TRUE(s.shown("Team 3 (empty name)"));
  EXPECT_TRUE(s.shown("No team")) << "a stale pick";
  ASSERT_TRUE(s.harness.click_node(Role::Button, "Apply selected teams"));
  EXPECT_EQ(s.status, "Selected 4 teams in slot order.");
  ASSERT_TRUE(s.services.applied.has_value());
  // The 7 must arrive unchanged: drawing a slot as "No team" does not rewrite its entry.
  EXPECT_EQ(s.services.applied->entries, s.picks.entries);
}

TEST(SetupImportSections, TheImportsStartTheirJobs) {
  Sections s;
  (void)s.harness.frame();
  // job_running stays false throughout, so one import does not disable the buttons of the next.
  ASSERT_TRUE(s.harness.click_node(Role::Button, "Import team pool"));
  EXPECT_EQ(s.status, "Importing team pool\u2026");
  ASSERT_TRUE(s.harness.click_node(Role::Button, "Import option scheme"));
  EXPECT_EQ(s.status, "Importing option scheme\u2026");
  ASSERT_TRUE(s.harness.click_node(Role::Button, "Import weapon scheme for setup"));
  EXPECT_EQ(s.status, "Importing weapon scheme\u2026");
  EXPECT_EQ(s.services.imports, (std::vector<std::string>{"TEAMS.DAT", "RULES.OPT", "ARMS.WEP"}));
  // Waiting edits must disable the weapon import only; the team import is looked at to show that
  // the others are not held back with it.
  s.edits_pending = true;
  (void)s.harness.frame();
  EXPECT_TRUE(s.button("Import weapon scheme for setup")->disabled);
  EXPECT_FALSE(s.button("Import team pool")->disabled);
}

TEST(SetupImportSections, TheOptionSummaryAndTheStartingHealth) {
  // The fourth value, 0, must read as 1 shot, and the closing true picks OilDrums over Mines.
  const std::array<std::string, 2> lines = option_summary_lines({45, 30, 50, 0, 15, true});
  EXPECT_EQ(lines[0], "Round time: 45 seconds \u00B7 Turn time: 30 seconds \u00B7 Wind strength: 50");
  EXPECT_EQ(lines[1], "Default shots: 1 \u00B7 Water rise: 15 pixels \u00B7 Initial hazards: OilDrums");
  Sections s;
  // A default summary is enough to bring up the option lines and the health line, whose 100 comes
  // from the recording services.
  s.summary = OptionSummary{};
  (void)s.harness.frame();
  EXPECT_TRUE(s.shown("Starting health: 100"));
  EXPECT_TRUE(s.shown("Default shots: 1 \u00B7 Water rise: 0 pixels \u00B7 Initial hazards: Mines"));
}

TEST(SetupImportSections, TheWeaponChoiceShowsItsStockAndSettings) {
  // 0 and 37 are the two ends of the 38 rows.
  EXPECT_EQ(weapon_choice_label(0), "Bazooka");
  EXPECT_EQ(weapon_choice_label(5), "Vare Vade-Zerorid");
  EXPECT_EQ(weapon_choice_label(37), "Dudiv Adered Bomb");
  std::array<std::uint8_t, kWeaponImageBytes> image{};
  // The word is little-endian, so setting its first byte alone makes it 10 here, at offset 304,
  // and 3 in the next row, at offset 444.
  image[24 + 140 * 2] = 10;
  image[24 + 140 * 3] = 3;
  EXPECT_EQ(initial_stock_line(image, 2), "Initial stock: Unlimited");
  EXPECT_EQ(initial_stock_line(image, 3), "Initial stock: 3");
  EXPECT_EQ(weapon_setting_text({WeaponSettingLine::Kind::DividesByZero, 0x2c4, 0, 0}),
            "Weapon setting at GAME 0x2c4 divides by zero; executable setting view unavailable");
  EXPECT_EQ(weapon_setting_text({WeaponSettingLine::Kind::Present, 0, 3, 40}),
            "Weapon delay: 3 \u00B7 Crate weight: 40");
  EXPECT_FALSE(weapon_setting_text({}).has_value());

  Sections s;
  (void)s.harness.frame();
  EXPECT_FALSE(s.shown("Weapon choice")) << "no weapon scheme";
  // The note has its text from the start, so this shows that a missing scheme hides the note as
  // well as the choice.
  EXPECT_FALSE(s.shown("Weapon scheme applied."));
  s.weapons = image;
  // Slot 2 is the row whose word was set to 10 above, so its name and the unlimited stock must
  // appear together.
  s.chosen = 2;
  (void)s.harness.frame();
  EXPECT_TRUE(s.shown("Weapon choice"));
  EXPECT_TRUE(s.shown("Initial stock: Unlimited"));
  EXPECT_TRUE(s.shown("Grenade"));
}

// A 348-byte server entry with its two texts.
std::vector<std::uint8_t> server_entry(std::string_view name, std::string_view host) {
  // The zero fill supplies both terminators. A name may have at most 32 bytes: the second text
  // starts at 33 and would overwrite the NUL of a longer one.
  std::vector<std::uint8_t> entry(348, 0);
  std::memcpy(entry.data(), name.data(), name.size());
  std::memcpy(entry.data() + 33, host.data(), host.size());
  return entry;
}

std::vector<std::uint8_t> directory_of(std::size_t entries) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::vector<std::uint8_t> entry = server_entry("Lobby", "host.example");
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

TEST(LegacyInspection, ServerDirectoriesListTwelveEntriesAtMost) {
  std::vector<std::uint8_t> twelve = directory_of(12);
  std::vector<std::string> lines = server_directory_lines(base::Bytes(twelve.data(), twelve.size()));
  ASSERT_EQ(lines.size(), 12U);
  EXPECT_EQ(lines[0], "Server 1: Lobby \u00B7 host.example");
  // One entry more than is listed: the thirteenth line is the closing one and not a server.
  std::vector<std::uint8_t> thirteen = directory_of(13);
  lines = server_directory_lines(base::Bytes(thirteen.data(), thirteen.size()));
  ASSERT_EQ(lines.size(), 13U);
  EXPECT_EQ(lines.back(), kMoreServerEntries);
  // 201 * 348 = 69,948 bytes is a whole number of records, so it is the record limit and not the
  // remainder that empties the list.
  const std::vector<std::uint8_t> too_many = directory_of(201);
  EXPECT_EQ(too_many.size(), 69'948U);
  EXPECT_TRUE(server_directory_lines(base::Bytes(too_many.data(), too_many.size())).empty());
  // One byte more than a single record: the remainder of 1 drops everything, even the complete
  // first record.
  const std::vector<std::uint8_t> odd(349, 0);
  EXPECT_TRUE(server_directory_lines(base::Bytes(odd.data(), odd.size())).empty());
  std::vector<std::uint8_t> unterminated = directory_of(2);
  // Overwrites bytes 348 to 380, all 33 of the second entry's first text, so no NUL is left in it.
  // Its second text stays terminated, which shows that one bad text is enough for the replacement
  // line.
  std::fill(unterminated.begin() + 348, unterminated.begin() + 348 + 33, std::uint8_t{'x'});
  lines = server_directory_lines(base::Bytes(unterminated.data(), unterminated.size()));
  EXPECT_EQ(lines[1], "Server 2: retained entry has an unterminated name");
}

TEST(LegacyInspection, TeamListsShowTheirTeamsAndNonEmptyMembers) {
  LegacyTeamEntry team;
  team.number = 0;
  team.name = bytes_of("Red");
  team.speech_bank = bytes_of("Bank\\1");
  // All bits set in a signed byte is -1, the value the line must show.
  team.cpu = static_cast<std::int8_t>(0xFF);
  // Only members 0 and 3 are filled, so exactly two member lines are expected and the empty places
  // between and after them leave no blank line.
  team.members[0] = bytes_of("Ada");
  team.members[3] = bytes_of("Bo");
  // The one backslash in the speech bank comes out doubled, as the legacy escape writes it that
  // way.
  const std::vector<std::string> lines = team_list_lines({team});
  EXPECT_EQ(lines, (std::vector<std::string>{"Team 1: Red \u00B7 CPU value -1 \u00B7 speech bank Bank\\\\1",
                                             "Tumbet: Ada", "Tumbet: Bo"}));
}

TEST(LegacyInspection, TheSectionStartsItsInspectionsAndCancelsARunningOne) {
  Sections s;
  (void)s.harness.frame();
  // The section starts closed, so its inspect buttons can be found only after this click.
  ASSERT_TRUE(s.harness.click_node(Role::Button, "Legacy files"));
  (void)s.harness.frame();
  ASSERT_TRUE(s.harness.click_node(Role::Button, "Inspect server directory"));
  EXPECT_EQ(s.status, "Inspecting server directory\u2026");
  ASSERT_EQ(s.services.inspections.size(), 1U);
  EXPECT_EQ(s.services.inspections[0].second, kInspectServerDirectory);
  // Set by hand to bring up the cancel button and disable the inspect buttons. The kept result
  // must still be listed while a job runs.
  s.services.job_running = true;
  // The closing false marks this as no team list, so the directory bytes are what gets listed.
  s.legacy_result = LegacyInspectionResult{kInspectServerDirectory, {}, directory_of(1), false};
  (void)s.harness.frame();
  EXPECT_TRUE(s.button("Inspect session file")->disabled);
  EXPECT_TRUE(s.shown("Server 1: Lobby \u00B7 host.example"));
  ASSERT_TRUE(s.harness.click_node(Role::Button, "Cancel legacy inspection"));
  EXPECT_EQ(s.services.cancels, 1);
}

}  // namespace
}  // namespace zk::setup_ui
