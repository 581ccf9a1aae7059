// The default match on a desktop on the local setup: the starter teams and the preset's options at
// once, the weapon load started only with game data, the loaded weapons installed as the preset
// wants them (and as the weapon editor's document), a result elsewhere prepared again later, a load
// that ends without its result reported, and a preset button replacing both schemes.
#include "zk/quick_start/default_match.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/quick_start/match_presets.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/ui_context.h"

namespace zk::quick_start {
namespace {

// Every slot that is not -1 must name a record of the pool.
class SlotTeams final : public shell::TeamPoolService {
 public:
  // Returns how many slots name a team: slots 0, 1, -1, -1, -1, -1 with a pool of two records give
  // 2. An index of 2 would be refused, as would any negative other than the empty marker.
  std::expected<std::size_t, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, shell::kPoolSlots> slots) const override {
    std::size_t count = 0;
    for (const std::int32_t slot : slots) {
      if (slot == shell::kEmptyPoolSlot) continue;
      if (slot < 0 || static_cast<std::size_t>(slot) >= pool.record_count())
        return std::unexpected(std::string("Choose teams that exist in the team pool."));
      ++count;
    }
    return count;
  }
  // The interface requires this method; it fails on every call, so a test that came to depend on
  // it would notice.
  std::expected<shell::PoolSlots, std::string> select_pool_slots_from_game(const formats::TeamPool&,
                                                                           base::Bytes) const override {
    return std::unexpected(std::string("unused"));
  }
};

// Stock 5 and delay 2 differ from the 10 and 0 the preview preset writes and from the 0 it gives
// unstocked rows, so a test can tell a changed word from a kept one.
std::vector<std::uint8_t> scheme_with_stocks() {
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  for (auto& row : rows) {
    row[0] = 5;  // stock
    row[1] = 2;  // delay
  }
  return testkit::write_weapon_scheme(rows);
}

// A desktop already on the local setup page, together with the values the preparation changes. It
// starts without a data folder, so a test that wants a real load has to call open_game_data first.
struct Rig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  // The third count is nonzero although no starter team goes there, which shows whether slots
  // beyond the first two are left alone.
  std::array<std::uint8_t, kSetupSlots> tumbets{2, 2, 2, 0, 0, 0};
  // Three different values, none of them written by a preset button, so each byte shows whether it
  // was overwritten.
  std::array<std::uint8_t, 3> bytes{7, 8, 9};
  SlotTeams teams;
  testkit::GameFolder data;

  Rig() {
    // The local setup page is reached by way of the play page. Installing a result depends on the
    // current page, so most tests need this starting point.
    EXPECT_TRUE(desktop->open_home_destination_page(shell::kHomePlay));
    EXPECT_TRUE(desktop->open_local_setup_page());
  }
  ~Rig() {
    // A started load is left to end on its own.
    desktop->cancel_data_job();
  }
  // The view holds pointers into this rig, so what a call changes can be read back from the
  // members, and the view must not outlive the rig.
  [[nodiscard]] DefaultMatchDesktop view() {
    return {.desktop = desktop.get(),
            .tumbet_counts = &tumbets,
            .setup_bytes = {&bytes[0], &bytes[1], &bytes[2]},
            .teams = &teams};
  }
  void open_game_data() {
    data.add_file(kDefaultWeaponsFile, scheme_with_stocks());
    auto store = assets::build_asset_index(data.root(), assets::standard_asset_source_limits());
    // A failed assertion here leaves only this helper, not the calling test, which would then
    // carry on without a store.
    ASSERT_TRUE(store.has_value());
    // The store is put straight into the desktop's data source, skipping the folder opening that a
    // user would go through.
    data_source::test_support::open_folder_fields(desktop->edit_data_source()).asset_store =
        std::make_shared<const assets::AssetStore>(*std::move(store));
  }
  [[nodiscard]] shell::ShellPageFields& fields() { return desktop->edit_page_fields(); }
  // Lets the running load end and its message be taken by the desktop's pump.
  void finish_data_job() {
    const ui::UiContext context;
    // At most 1000 rounds with a 5 ms sleep, so a stuck load fails the assertion below after
    // roughly five seconds instead of hanging the test run.
    for (int i = 0; i < 1000 && desktop->data_job_running(); ++i) {
      desktop->pump_data_job(context);
      if (desktop->data_job_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(desktop->data_job_running());
  }
};

std::vector<std::string> team_names(const shell::ShellState& shell) {
  std::vector<std::string> names;
  // A setup without a pool gives an empty list, so a comparison fails with readable output instead
  // of reading an absent value.
  if (!shell.team_pool) return names;
  for (const formats::TeamRecordView record : formats::team_pool_records(shell.team_pool->bytes()))
    names.push_back(formats::decode_team_record(record).name);
  return names;
}

TEST(DefaultMatch, WithoutGameDataTheTeamsAndOptionsAreSetAndTheFolderIsAskedFor) {
  Rig rig;
  // The call reports a failure and yet has done part of its work: the checks below find teams and
  // options in place, because the missing store is noticed only after both were applied.
  const auto prepared = prepare_default_match(rig.view(), false);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), kChooseFolderFirst);
  EXPECT_FALSE(rig.desktop->data_job_running()) << "no job without game data";
  EXPECT_FALSE(rig.fields().preparing_default_weapons);
  const shell::ShellState& shell = rig.desktop->shell();
  EXPECT_EQ(team_names(shell), (std::vector<std::string>{"Player 1", "Player 2"}));
  // The two pool records take the first two slots, and -1 marks the four empty ones.
  EXPECT_EQ(shell.pool_slots, (shell::PoolSlots{0, 1, -1, -1, -1, -1}));
  ASSERT_TRUE(shell.options_file.has_value());
  EXPECT_TRUE(std::ranges::equal(*shell.options_file, formats::default_option_scheme().bytes()));
  EXPECT_EQ(rig.fields().options_description, options_description(MatchPreset::kOrdinary));
  // Not forced: the hotseat setup values stay.
  EXPECT_EQ(rig.tumbets, (std::array<std::uint8_t, kSetupSlots>{2, 2, 2, 0, 0, 0}));

  // The poll says the same in the quick-start message.
  poll_default_match(rig.view());
  // The failed preparation was not marked as done, so the poll runs it again and puts the same
  // sentence on the page.
  EXPECT_EQ(rig.fields().quick_start_message, kChooseFolderFirst);
}

TEST(DefaultMatch, StarterTeamsInSlotsWithoutTumbetsGetThePresetsCount) {
  struct Case {
    std::array<std::uint8_t, kSetupSlots> before;
    std::array<std::uint8_t, kSetupSlots> after;
  };
  // The cases are both counts missing, only the second missing, and none missing. In the last one
  // the 2 in the third slot also has to survive.
  for (const Case& c :
       {Case{{0, 0, 0, 0, 0, 0}, {4, 4, 0, 0, 0, 0}}, Case{{3, 0, 0, 0, 0, 0}, {3, 4, 0, 0, 0, 0}},
        Case{{2, 2, 2, 0, 0, 0}, {2, 2, 2, 0, 0, 0}}}) {
    Rig rig;
    rig.tumbets = c.before;
    // With no game data the call is expected to fail; the result is dropped because the counts are
    // settled before the weapon step is reached.
    static_cast<void>(prepare_default_match(rig.view(), false));
    EXPECT_EQ(rig.tumbets, c.after);
  }
}

TEST(DefaultMatch, APresetButtonStartsTheWeaponLoadAndTheResultInstallsThePreset) {
  Rig rig;
  rig.open_game_data();
  rig.fields().match_preset = 1;
  // Old text is planted so that the empty message checked below proves the preparation cleared it.
  rig.fields().quick_start_message = "old";
  ASSERT_TRUE(prepare_default_match(rig.view(), true).has_value());
  EXPECT_TRUE(rig.desktop->data_job_running());
  EXPECT_TRUE(rig.fields().preparing_default_weapons);
  EXPECT_TRUE(rig.fields().default_match_prepared);
  EXPECT_TRUE(rig.fields().quick_start_message.empty());
  EXPECT_EQ(rig.tumbets, (std::array<std::uint8_t, kSetupSlots>{4, 4, 0, 0, 0, 0}));
  // From 7, 8, 9 the first byte becomes the preset's number 1, the last becomes 3, and the middle
  // one keeps its 8.
  EXPECT_EQ(rig.bytes, (std::array<std::uint8_t, 3>{1, 8, 3}));
  EXPECT_EQ(rig.fields().options_description, options_description(MatchPreset::kPreview));

  rig.fields().setup_start_status = "Start refused.";
  // The bytes are handed over directly instead of pumping the job, so the outcome does not depend
  // on when the worker finishes. The job started above is still in the slot and is cancelled by
  // the rig's destructor.
  ASSERT_TRUE(install_default_weapons(rig.view(), scheme_with_stocks()));
  const shell::ShellState& shell = rig.desktop->shell();
  ASSERT_EQ(shell.weapons_file_present, 1);
  for (std::size_t row = 0; row < formats::kWeaponRowCount; ++row) {
    const bool stocked = row == kBazookaRow || row == kGrenadeRow;
    // Stock 5 turns into 10 or 0 in every row, while delay 2 turns into 0 only in the stocked rows
    // and stays 2 in the rest.
    EXPECT_EQ(formats::weapon_word(shell.weapons_file, row, 0), stocked ? 10 : 0) << row;
    EXPECT_EQ(formats::weapon_word(shell.weapons_file, row, 1), stocked ? 0 : 2) << row;
  }
  EXPECT_EQ(rig.fields().quick_start_message, ready_message(MatchPreset::kPreview));
  EXPECT_EQ(rig.fields().weapons_description, weapons_description(MatchPreset::kPreview));
  EXPECT_TRUE(rig.fields().setup_start_status.empty());
  EXPECT_FALSE(rig.fields().preparing_default_weapons);
  const auto& document = rig.desktop->scheme_documents().weapons;
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(std::ranges::equal(document->working, shell.weapons_file));
  // Equal images and empty undo and redo lists show that the installed preset is the editor's
  // starting point, not an edit that could be undone.
  EXPECT_EQ(document->original, document->working);
  EXPECT_TRUE(document->undo.empty());
  EXPECT_TRUE(document->redo.empty());
  // A second result with nothing waiting for it is not the preset's.
  EXPECT_FALSE(install_default_weapons(rig.view(), scheme_with_stocks()));
}

TEST(DefaultMatch, TheOrdinaryDefaultsAfterThePreviewPresetReplaceBothSchemes) {
  Rig rig;
  rig.open_game_data();
  rig.fields().match_preset = 1;
  ASSERT_TRUE(prepare_default_match(rig.view(), true).has_value());
  ASSERT_TRUE(install_default_weapons(rig.view(), scheme_with_stocks()));
  // A copy, because the second preparation replaces the options in the shell state.
  const std::vector<std::uint8_t> preview_options = *rig.desktop->shell().options_file;
  // The first load has to leave the job slot before a second one is started. Its own result
  // arrives after the wait has ended, so it does not count as the preset's.
  rig.finish_data_job();

  rig.fields().match_preset = 0;
  ASSERT_TRUE(prepare_default_match(rig.view(), true).has_value());
  ASSERT_TRUE(install_default_weapons(rig.view(), scheme_with_stocks()));
  const shell::ShellState& shell = rig.desktop->shell();
  EXPECT_NE(*shell.options_file, preview_options);
  EXPECT_TRUE(std::ranges::equal(*shell.options_file, formats::default_option_scheme().bytes()));
  // The whole file is compared: the ordinary preset must bring back the stocks the preview preset
  // had set to zero, which works because it starts from the loaded bytes and not from the scheme
  // in the setup.
  EXPECT_EQ(shell.weapons_file, scheme_with_stocks());
  EXPECT_EQ(rig.fields().quick_start_message, ready_message(MatchPreset::kOrdinary));
  EXPECT_EQ(team_names(shell), (std::vector<std::string>{"Player 1", "Player 2"})) << "the teams stay";
}

TEST(DefaultMatch, AFileWithoutTheWeaponTagLeavesTheSetupWithoutWeapons) {
  Rig rig;
  // Setting the flag by hand stands for a started load, so no game data or worker is needed.
  rig.fields().preparing_default_weapons = true;
  std::vector<std::uint8_t> broken = scheme_with_stocks();
  // Offset 16 holds the first letter of the tag; the size stays right, so the tag alone causes the
  // refusal.
  broken[16] = 'X';
  // True although the scheme is refused, since the result did belong to the waiting preset. The
  // failure shows in the message, in the absent weapons and in the absent editor document.
  ASSERT_TRUE(install_default_weapons(rig.view(), broken));
  EXPECT_EQ(rig.desktop->shell().weapons_file_present, 0);
  EXPECT_NE(rig.fields().quick_start_message.find("invalid or unsupported opaque scheme"), std::string::npos)
      << rig.fields().quick_start_message;
  EXPECT_EQ(rig.desktop->scheme_documents().weapons, nullptr);
}

TEST(DefaultMatch, AResultOffTheSetupPageIsPreparedAgainOnTheNextSetupFrame) {
  Rig rig;
  rig.fields().preparing_default_weapons = true;
  rig.fields().default_match_prepared = true;
  // Leaves the setup page while the load is still awaited, so the result arrives on another page.
  ASSERT_TRUE(rig.desktop->back_one_page());
  ASSERT_TRUE(install_default_weapons(rig.view(), scheme_with_stocks()));
  // This cleared flag is what makes the next poll prepare the match again; the bytes that arrived
  // are not installed.
  EXPECT_FALSE(rig.fields().default_match_prepared);
  EXPECT_FALSE(rig.fields().preparing_default_weapons);
  EXPECT_EQ(rig.desktop->shell().weapons_file_present, 0);
}

TEST(DefaultMatch, ALoadThatEndsWithoutItsResultIsReported) {
  Rig rig;
  rig.fields().preparing_default_weapons = true;
  // With the flag set the poll stops after reporting. Otherwise it would prepare again in the same
  // call, and the request to choose a folder would replace the message checked here.
  rig.fields().default_match_prepared = true;
  rig.desktop->show_data_status("Weapons/Tumbets.wep is missing.");
  poll_default_match(rig.view());
  EXPECT_FALSE(rig.fields().preparing_default_weapons);
  EXPECT_EQ(rig.fields().quick_start_message,
            "Default weapons could not be loaded. Weapons/Tumbets.wep is missing.");
}

TEST(DefaultMatch, ASetupWithTeamsOrAQuickGameKeepsItsTeamsAndItsSchemes) {
  Rig rig;
  rig.open_game_data();
  // A quick-game preset stops the starter teams from being added even though this setup has no
  // teams yet.
  rig.fields().quick_setup_preset = shell::kQuickSetupComputers;
  const auto options = formats::default_option_scheme();
  ASSERT_TRUE(rig.desktop->choose_setup_options(options.bytes()));
  ASSERT_TRUE(rig.desktop->choose_setup_weapons(scheme_with_stocks()));
  // Comparing the identity shows whether the options were chosen again, which equal bytes would
  // not reveal, as the same default scheme would be applied.
  const std::uint64_t identity = rig.desktop->shell().options_identity;
  ASSERT_TRUE(prepare_default_match(rig.view(), false).has_value());
  EXPECT_FALSE(rig.desktop->shell().team_pool.has_value()) << "a quick game chooses its own teams";
  EXPECT_EQ(rig.desktop->shell().options_identity, identity) << "the options stay";
  // Game data is available here, so no load runs only because a weapon scheme is already present.
  // The preparation still succeeds and counts as done.
  EXPECT_FALSE(rig.desktop->data_job_running()) << "the weapons stay";
  EXPECT_TRUE(rig.fields().default_match_prepared);
}

}  // namespace
}  // namespace zk::quick_start
