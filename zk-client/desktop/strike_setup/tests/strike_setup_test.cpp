// The strike setup column over a recorded stand-in of its services: the job controls while a job
// runs, the refused "Missions", the seed field and its sentence, the notes' limit and a refused note
// change that keeps the typed text, the availability section's preconditions and statuses, and the
// profile save's checks.
#include "zk/strike_setup/strike_setup_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_game_words.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::strike_setup {
namespace {

using ui::Role;

// Records what the column asks of the neighbouring libraries; every answer is a field the test sets.
class RecordingStrikeServices final : public StrikeSetupServices {
 public:
  [[nodiscard]] bool data_job_running() const override { return job_running; }
  [[nodiscard]] bool game_data_open() const override { return folder_open; }
  // The call is counted before the answer is given, so a refused click counts too. An empty
  // optional is the default and refuses nothing.
  [[nodiscard]] std::optional<std::string> open_missions() override {
    ++missions_opened;
    return missions_refusal;
  }
  // Records the file name and reports success without running a job: `job_running` keeps whatever
  // value the test gave it, so the column's controls stay enabled after a click.
  [[nodiscard]] std::expected<void, std::string> start_setup_record_import(std::string file_name) override {
    imports.push_back(std::move(file_name));
    return {};
  }
  [[nodiscard]] std::expected<void, std::string> start_setup_profile_save() override {
    ++saves;
    return {};
  }
  [[nodiscard]] std::expected<void, std::string> start_setup_profile_restore() override {
    ++restores;
    return {};
  }
  void take_setup_fingerprint() override { ++fingerprints; }
  void cancel_data_job() override { ++cancels; }
  void start_scene_preview_load() override { ++preview_loads; }
  [[nodiscard]] bool scene_preview_loaded() const override { return false; }
  void clear_decoded_preview_cache() override { ++cache_clears; }
  // These two numbers are the ones the expected cache sentence spells out as "3 resources, 4096
  // bytes".
  [[nodiscard]] CacheStats decoded_preview_cache_stats() const override { return {3, 4096}; }
  [[nodiscard]] std::string landscape_path() const override { return landscape; }
  [[nodiscard]] std::optional<PreviewedLandscape> previewed_landscape() const override { return preview; }
  // Hands out a pointer into `words`, or null while the test has set none. Resetting `words` ends
  // the pointer's life, so the test must not do that during a frame.
  [[nodiscard]] const weapons::GameWords* weapon_setting_view() const override {
    return words ? &*words : nullptr;
  }
  [[nodiscard]] std::optional<std::array<formats::WeaponInventory, formats::kSetupTeams>>
  resolved_starting_stock() const override {
    return stock;
  }
  [[nodiscard]] ProfileSaveFacts profile_save_facts() const override { return facts; }
  [[nodiscard]] bool quick_start_preparing() const override { return false; }

  bool job_running = false;
  bool folder_open = true;
  std::optional<std::string> missions_refusal{};
  int missions_opened = 0;
  std::vector<std::string> imports;
  int saves = 0;
  int restores = 0;
  int fingerprints = 0;
  int cancels = 0;
  int preview_loads = 0;
  int cache_clears = 0;
  std::string landscape = "Terrain/Island.lnd";
  std::optional<PreviewedLandscape> preview{};
  std::optional<weapons::GameWords> words{};
  std::optional<std::array<formats::WeaponInventory, formats::kSetupTeams>> stock{};
  // By default there is no storage refusal and a plain folder path, so a save passes its checks
  // until a test changes one of these facts.
  ProfileSaveFacts facts{std::nullopt, std::string("/data/game")};
};

// The column with everything it draws from. Members are initialised in declaration order, so
// `shell` stands before the `setup_shell` that refers to it, and the four plain values stand
// before `fields`. The harness callback captures `this`, so a Column has to stay where it was
// built.
struct Column {
  shell::ShellState shell;
  shell::StateSetupShell setup_shell{shell};
  std::string status;
  std::string record_file = "GAME.DAT";
  bool focus_preview = false;
  std::optional<ui::WidgetId> return_focus;
  StrikeSetupFields fields{status, record_file, focus_preview, return_focus};
  RecordingStrikeServices services;
  bool drew_after_missions = false;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { strike_setup_page(setup_shell, fields, services, ui); },
                                {800.0F, 1600.0F}};

  // Walks the shell to the local hotseat setup, the page on which the column is drawn. The checks
  // are EXPECT because GoogleTest's fatal assertions cannot be used in a constructor.
  Column() {
    EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    EXPECT_TRUE(shell::open_local_hotseat_setup(shell));
  }

  // Null means the last drawn tree has no button of that name, which is how the tests prove that a
  // control is absent.
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
  // Compares the whole text, not a part of it, against both label and value: a sentence or a
  // field's typed text may sit in either.
  [[nodiscard]] bool shown(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == text || node.value == text) return true;
    return false;
  }
  // Types into the field labelled `label` after clicking it.
  void type_into(std::string_view key, std::string_view text) {
    // An input field is found through its label: the first node named in `labelled_by` must carry
    // `key` as its value. Fields without bounds are passed over, since the click below needs a
    // place to land.
    std::optional<ui::WidgetId> field;
    for (const auto& [id, node] : harness.tree().nodes)
      if ((node.role == Role::TextInput || node.role == Role::MultilineTextInput) && node.bounds &&
          !node.labelled_by.empty()) {
        const ui::AccessNode* label = harness.node(node.labelled_by[0]);
        if (label != nullptr && label->value == key) field = id;
      }
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on and
    // reports its own failures as well.
    ASSERT_TRUE(field.has_value()) << key;
    const auto& b = *harness.node(*field)->bounds;
    // Clicks the middle of the field; edges at 100 and 300 give 200. The frame after the click
    // handles it before any text is sent, and the frame after the text lets the field take it.
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    (void)harness.frame();
    // The whole string arrives as one event, so the limit tests below check how a field cuts a
    // long insertion, not how it stops single keystrokes.
    harness.push(ui::InputEvent::text_event(std::string(text)));
    (void)harness.frame();
  }
};

TEST(StrikeSetupPage, WhileAJobRunsTheJobControlsAreInertAndCancelLoadingShows) {
  Column c;
  c.services.job_running = true;
  (void)c.harness.frame();
  EXPECT_TRUE(c.button("Missions")->disabled);
  EXPECT_TRUE(c.button("Import setup record")->disabled);
  EXPECT_TRUE(c.button("Save setup profile")->disabled);
  EXPECT_TRUE(c.button("Restore saved setup")->disabled);
  EXPECT_TRUE(c.button("Clear decoded preview cache")->disabled);
  // The cache sentence is held back while a job runs and returns once the job is over, as the last
  // check of this test shows.
  EXPECT_FALSE(
      c.shown("Decoded preview cache: 3 resources, 4096 bytes. Saved profiles contain applied "
              "content and selections."));
  ASSERT_TRUE(c.harness.click_node(Role::Button, "Cancel loading"));
  EXPECT_EQ(c.services.cancels, 1);
  c.services.job_running = false;
  (void)c.harness.frame();
  EXPECT_EQ(c.button("Cancel loading"), nullptr);
  EXPECT_FALSE(c.button("Missions")->disabled);
  EXPECT_TRUE(
      c.shown("Decoded preview cache: 3 resources, 4096 bytes. Saved profiles contain applied "
              "content and selections."));
}

TEST(StrikeSetupPage, ARefusedMissionsShowsItsSentenceAndDrawsNothingMoreInThatFrame) {
  Column c;
  c.services.missions_refusal = "Return to idle Setup before opening Missions.";
  (void)c.harness.frame();
  ASSERT_TRUE(c.harness.click_node(Role::Button, "Missions"));
  EXPECT_EQ(c.services.missions_opened, 1);
  EXPECT_EQ(c.status, "Return to idle Setup before opening Missions.");
  // The frame of the click stops after the button.
  c.harness.click_node(Role::Button, "Missions");
  // The lookup has to come before the next `frame()`, which draws the column in full again. Here
  // the tree is still that of the click, where the import button below "Missions" was not reached.
  EXPECT_EQ(c.button("Import setup record"), nullptr);
  (void)c.harness.frame();
  EXPECT_TRUE(c.shown("Return to idle Setup before opening Missions."));
}

TEST(StrikeSetupPage, TheSetupRecordImportStartsItsJobOrAsksForAFolder) {
  Column c;
  (void)c.harness.frame();
  ASSERT_TRUE(c.harness.click_node(Role::Button, "Import setup record"));
  // The name comes from `record_file` in Column, which the page receives through `fields`.
  EXPECT_EQ(c.services.imports, std::vector<std::string>{"GAME.DAT"});
  // Starting the import also takes one setup fingerprint; the save and the restore do the same in
  // the last test.
  EXPECT_EQ(c.services.fingerprints, 1);
  EXPECT_EQ(c.status, "Importing setup record\u2026");
  EXPECT_TRUE(c.return_focus.has_value());
  // With no game folder open the button is drawn but disabled, so the import cannot be started at
  // all.
  c.services.folder_open = false;
  (void)c.harness.frame();
  EXPECT_TRUE(c.button("Import setup record")->disabled);
}

TEST(StrikeSetupPage, TheSeedFieldTakesDecimalSeedsAndExplainsTheOthers) {
  struct Case {
    std::string typed;
    bool refused;
  };
  // 4294967295 is 2^32 - 1, the largest seed, and 4294967296 is one past it. A lone "+" has no
  // digits and is refused, while "+7" shows that a leading plus is allowed. A minus is not.
  for (const Case& k : std::vector<Case>{
           {"4294967296", true}, {"-1", true}, {"+", true}, {"+7", false}, {"4294967295", false}}) {
    // Each case gets a new column, so the text is typed into an empty field and no error is left
    // over from the case before.
    Column c;
    (void)c.harness.frame();
    c.type_into("Seed (optional decimal 32-bit value)", k.typed);
    (void)c.harness.frame();
    // The typed text is kept even when it is refused, so the user can correct it; only
    // `seed_error` and the sentence tell the two outcomes apart.
    EXPECT_EQ(c.shell.seed_text, k.typed);
    EXPECT_EQ(c.shown("Enter a decimal seed from 0 through 4294967295, or leave it blank."), k.refused)
        << k.typed;
    EXPECT_EQ(c.shell.seed_error.has_value(), k.refused) << k.typed;
    if (!k.refused) EXPECT_TRUE(c.shell.app->setup_draft().seed.has_value()) << k.typed;
  }
  Column empty;
  // Writes the text past the setter, so the field starts non-empty. The setter is then called with
  // an empty string, which must succeed and leave the draft without a seed instead of with seed 0.
  empty.shell.seed_text = "12";
  (void)empty.harness.frame();
  EXPECT_TRUE(shell::set_setup_seed(empty.shell, "").has_value());
  EXPECT_FALSE(empty.shell.app->setup_draft().seed.has_value()) << "an empty seed is no explicit seed";
}

TEST(StrikeSetupPage, TheFieldsStopAtTheirLimits) {
  Column c;
  (void)c.harness.frame();
  // Of 33 characters the first 32 stay and the last is dropped; the insertion is not refused as a
  // whole. This limit is about length alone: 32 ones are far above the largest seed, yet the text
  // is stored.
  c.type_into("Seed (optional decimal 32-bit value)", std::string(33, '1'));
  EXPECT_EQ(c.shell.seed_text, std::string(32, '1'));
  (void)c.harness.frame();
  c.type_into("Setup notes (kept for this run)", std::string(513, 'n'));
  EXPECT_EQ(c.shell.setup_notes, std::string(512, 'n'));
}

TEST(StrikeSetupPage, ARefusedNoteChangeKeepsTheTypedTextAndSaysWhy) {
  Column c;
  (void)c.harness.frame();
  // Changes the page behind the column's back. The harness goes on drawing the column, but the
  // shell is no longer on Setup, so the note change is refused.
  c.shell.page = shell::ShellPage::SetupPreview;
  c.type_into("Setup notes (kept for this run)", "Bring snacks");
  (void)c.harness.frame();
  EXPECT_EQ(c.shell.setup_notes, "");
  EXPECT_EQ(c.status, std::string(kNotesRefused));
  EXPECT_TRUE(c.shown("Bring snacks")) << "the field still shows the typed text";
  // Back on Setup the next edit is accepted and carries the text kept from the refused one. Only
  // the start of the notes is compared, so the test does not depend on where the caret puts the
  // "!".
  c.shell.page = shell::ShellPage::Setup;
  c.type_into("Setup notes (kept for this run)", "!");
  EXPECT_EQ(c.shell.setup_notes.find("Bring snacks"), 0U);
}

TEST(StrikeSetupPage, TheTeamsAndSchemesSectionStartsClosedAndOpensOnAClick) {
  Column c;
  (void)c.harness.frame();
  const ui::AccessNode* header = c.button("Teams and schemes");
  ASSERT_NE(header, nullptr);
  // The test opens the section by the same button whose `expanded` state it reads, and looks the
  // button up again after the click's frame.
  EXPECT_EQ(header->expanded, false);
  ASSERT_TRUE(c.harness.click_node(Role::Button, "Teams and schemes"));
  (void)c.harness.frame();
  EXPECT_EQ(c.button("Teams and schemes")->expanded, true);
}

TEST(StrikeAvailability, ALandscapeNotPreviewedAsksForItsPreview) {
  // The key is held in lower case with forward slashes. The path asked for is brought to that form
  // first, so "Terrain\Island.LND" matches it.
  const PreviewedLandscape island{true, std::string("terrain/island.lnd"), false};
  EXPECT_TRUE(landscape_previewed("Terrain\\Island.LND", island));
  EXPECT_FALSE(landscape_previewed("../Island.lnd", island)) << "normalisation fails";
  EXPECT_FALSE(landscape_previewed("Terrain/Other.lnd", island));
  // The same key with the first field false does not count as previewed, so a matching path alone
  // is not enough.
  EXPECT_FALSE(
      landscape_previewed("Terrain/Island.lnd", PreviewedLandscape{false, island.terrain_key, false}));
  EXPECT_FALSE(landscape_previewed("Terrain/Island.lnd", std::nullopt));

  Column c;
  (void)c.harness.frame();
  EXPECT_TRUE(c.shown(kLoadPreviewFirst));
  // With the landscape previewed the next missing precondition shows. `words` is still unset, so
  // the section now asks for the weapons.
  c.services.preview = island;
  (void)c.harness.frame();
  EXPECT_TRUE(c.shown(kImportWeaponsFirst));
}

TEST(StrikeAvailability, TheStatusesFollowTheLandscapeAndTheStock) {
  const weapons::GameWords words = weapons::testing::playable_game_words();
  std::array<formats::WeaponInventory, formats::kSetupTeams> stock{};
  // Team 1 holds three of weapon 21 and team 4 one of weapon 44; every other entry is zero.
  stock[1][21] = 3;
  stock[4][44] = 1;
  StrikeInputs inputs;
  inputs.words = &words;
  EXPECT_EQ(strike_status(inputs, 21), kStrikeStockNotPrepared) << "no stock table";
  inputs.stock = &stock;
  EXPECT_EQ(strike_status(inputs, 21), kStrikeStockNotPrepared) << "no team selected";
  // The empty slots (-1) and the out-of-range 9 are dropped and the order is kept, which leaves
  // teams 1 and 4.
  inputs.teams = selected_team_numbers(std::array<std::int32_t, 6>{1, -1, 4, 9, -1, -1});
  EXPECT_EQ(inputs.teams, (std::vector<std::uint8_t>{1, 4}));
  // One selected team with stock is enough: weapon 21 is held by team 1 alone and weapon 44 by
  // team 4 alone. Neither has weapon 22.
  EXPECT_EQ(strike_status(inputs, 21), kStrikeAvailable);
  EXPECT_EQ(strike_status(inputs, 44), kStrikeAvailable);
  EXPECT_EQ(strike_status(inputs, 22), kStrikeNoStock);
  // Under a roof a strike whose roof word is 0 may not be used, stock or not.
  inputs.roof = true;
  // Weapon 21 still has stock here, so this shows that the landscape is judged before the stock.
  EXPECT_EQ(strike_status(inputs, 21), kStrikeNotOnLandscape);
  const std::vector<std::string> lines = strike_lines(inputs);
  ASSERT_EQ(lines.size(), 8U);
  EXPECT_EQ(lines[0], "Air Strike: unavailable on this landscape");
  EXPECT_EQ(lines[7], "Donkey: unavailable on this landscape");
  // Roof and stock are still set, so missing game words outrank both.
  inputs.words = nullptr;
  EXPECT_EQ(strike_status(inputs, 21), kStrikeUnsupported);
}

TEST(StrikeAvailability, TheSectionListsTheEightStrikes) {
  Column c;
  c.services.preview = PreviewedLandscape{true, std::string("terrain/island.lnd"), false};
  c.services.words = weapons::testing::playable_game_words();
  // The table exists but is all zero. Together with the two teams selected below, this gives "no
  // stock"; without a table or a team the strikes would read as not prepared.
  c.services.stock = std::array<formats::WeaponInventory, formats::kSetupTeams>{};
  c.shell.pool_slots = {0, 1, -1, -1, -1, -1};
  (void)c.harness.frame();
  EXPECT_TRUE(c.shown("Strike availability"));
  EXPECT_TRUE(c.shown("Air Strike: no stock"));
  EXPECT_TRUE(c.shown("Carpet Bomb: no stock"));
}

TEST(SetupProfileRow, TheSaveChecksComeInOrderAndOneMiBIsTheLimit) {
  ProfileSaveFacts facts{std::nullopt, std::string("/data/game")};
  // The sizes are chosen to meet the limit exactly: with both flags set, the two fixed blocks and
  // the 100 scheme bytes add back what is subtracted here, giving 1,048,576 bytes. That still
  // passes, and one byte more is refused.
  facts.team_pool_bytes = kProfileContentLimit - kWeaponImageBytes - kGameBlockBytes - 100;
  facts.option_scheme_bytes = 100;
  facts.weapon_scheme_applied = true;
  facts.game_setup_applied = true;
  EXPECT_EQ(applied_content_bytes(facts), 1'048'576U);
  EXPECT_TRUE(check_profile_save(facts).has_value());
  facts.option_scheme_bytes = 101;
  EXPECT_EQ(check_profile_save(facts).error(), kProfileTooLarge);
  // The byte 0xFF never occurs in UTF-8. The scheme size goes back below the limit as well, so the
  // folder is the only reason left for a refusal.
  facts.game_data_folder = std::string("/data/\xff");
  facts.option_scheme_bytes = 1;
  EXPECT_EQ(check_profile_save(facts).error(), kFolderNotUtf8);
  facts.game_data_folder.reset();
  EXPECT_EQ(check_profile_save(facts).error(), kChooseFolderBeforeProfile);
  // The folder is still missing at this point, so getting the storage sentence proves that storage
  // is checked first.
  facts.storage_refusal = "User storage is unavailable. Setup is retained for this run.";
  EXPECT_EQ(check_profile_save(facts).error(), *facts.storage_refusal);
}

TEST(SetupProfileRow, SaveAndRestoreStartTheirJobsAndARefusalKeepsTheSetup) {
  Column c;
  (void)c.harness.frame();
  ASSERT_TRUE(c.harness.click_node(Role::Button, "Save setup profile"));
  EXPECT_EQ(c.services.saves, 1);
  EXPECT_EQ(c.status, "Saving applied setup profile\u2026");
  ASSERT_TRUE(c.harness.click_node(Role::Button, "Restore saved setup"));
  EXPECT_EQ(c.services.restores, 1);
  EXPECT_EQ(c.status, "Restoring saved setup profile\u2026");
  // One fingerprint for the save and one for the restore.
  EXPECT_EQ(c.services.fingerprints, 2);
  c.services.facts.game_data_folder.reset();
  // The check fails before the service is asked: the count of saves stays at 1 and the status
  // names the missing folder.
  ASSERT_TRUE(c.harness.click_node(Role::Button, "Save setup profile"));
  EXPECT_EQ(c.services.saves, 1);
  EXPECT_EQ(c.status, kChooseFolderBeforeProfile);
  ASSERT_TRUE(c.harness.click_node(Role::Button, "Clear decoded preview cache"));
  EXPECT_EQ(c.services.cache_clears, 1);
}

}  // namespace
}  // namespace zk::strike_setup
