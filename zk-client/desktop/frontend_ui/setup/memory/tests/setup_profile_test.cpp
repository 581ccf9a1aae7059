// The setup profile's file and the restore of a read profile: every refusal with its sentence and
// nothing else changed, the restore in the current game-data folder and in another one (handed to
// the result pump as an inspected folder), the migrated form, the GAME record and the text size.
// The profile store is a test double.
#include "zk/setup_memory/setup_profile.h"
#include "folder_panel_arrangement.h"
#include "zk/data_source/data_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/game_writer.h"

namespace zk::setup_memory {
namespace {

// The profile store as a test double: joins the folder and the name, or refuses with its sentence.
class FakeProfileStore final : public profile_content::ProfileStore {
 public:
  // While this is set, the store returns it in place of a file, which lets a test reach the second
  // refusal in `setup_profile_file`.
  std::optional<std::string> refusal;
  std::expected<profile_content::ProfileContentFile, std::string> profile_content_file(
      const std::string& folder, std::span<const std::string> /*game_data_roots*/, std::string_view name,
      std::uint64_t byte_limit) override {
    if (refusal) return std::unexpected(*refusal);
    // The guard is left empty, so that a guard seen by a test must have been attached by
    // `setup_profile_file`. The limit is handed back as received, which makes the argument
    // visible.
    return profile_content::ProfileContentFile{.directory = folder,
                                               .name = std::string(name),
                                               .game_data_roots = {},
                                               .newer_version_guard = {},
                                               .limit = byte_limit};
  }
};

// A failed index is recorded as a test failure and gives a null store, so that the helper never
// dereferences an empty result.
std::shared_ptr<const assets::AssetStore> open_store(const testkit::GameFolder& folder) {
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(built.has_value());
  return built ? std::make_shared<const assets::AssetStore>(std::move(*built)) : nullptr;
}

// A desktop on Setup with game data open in `current`, its user configuration folder in `user`.
struct RestoreDesk {
  // The three folders are separate: `current` is open at the start, `saved` is the target of a
  // switch, and `user` holds the profile outside both.
  testkit::GameFolder current;
  testkit::GameFolder saved;
  testkit::GameFolder user;
  FakeProfileStore profiles;
  data_source::DataSourceState data;
  SetupMemoryFields memory;
  // Written only by the desktop's callback, so an empty value proves that the application state
  // was not replaced.
  std::optional<app::AppState> replaced;
  // Points at the members above, and its callback captures `this`. A desk must therefore stay
  // where it was built; the tests keep it as a local and pass it by reference.
  SetupProfileDesktop desktop;

  RestoreDesk() {
    // One file here and two in `saved`, so the indexed file count tells which folder is installed.
    current.add_file("Data/current.txt", std::string_view("c"));
    saved.add_file("Data/one.txt", std::string_view("1")).add_file("Data/two.txt", std::string_view("2"));
    user.add_folder("pelmora");
    data_source::test_support::open_folder_fields(data).data_folder = current.root();
    data_source::test_support::open_folder_fields(data).asset_store = open_store(current);
    data_source::show_data_status(data, data_source::DataStatusLine::General, "Indexed 1 data files.");
    // Present from the start, so that a restore can be seen to drop it and a refusal to keep it.
    memory.remembered_scheme_selection = RememberedSchemeSelection{"a", "b"};
    desktop.shell_page = data_source::kPageSetup;
    desktop.user_config_folder = user.path("pelmora");
    desktop.data = &data;
    desktop.memory = &memory;
    desktop.profiles = &profiles;
    desktop.replace_app_state = [this](app::AppState state) { replaced = std::move(state); };
  }

  // Builds a restore that passes the checks for `folder`, with a store opened on that same folder.
  // A test that wants a refusal spoils one part of it afterwards.
  RestoredSetup restore_from(const testkit::GameFolder& folder) {
    RestoredSetup restored;
    restored.profile.game_data_folder = folder.root();
    restored.profile.files.team_pool_file = "Teams/pool.dat";
    restored.profile.files.scene_terrain_file = "UserTerrain/Selected.lnd";
    restored.profile.preview_image_slot = 3;
    restored.profile.retained_team_slots = {4, 7, -1, -1, -1, -1};
    restored.profile.text_size_percent = 125;
    restored.profile.match_options.tumbets_per_team = {3, 5, 0, 0, 0, 0};
    restored.profile.match_options.fuse_seconds = 5;
    restored.app_state.setup.seed = 99;
    restored.store = open_store(folder);
    return restored;
  }

  // The desktop's fields apart from the data status, to prove a refusal changed nothing else.
  void expect_unchanged() const {
    EXPECT_EQ(data.data_folder(), std::optional<std::string>(current.root()));
    // A failed `ASSERT` leaves only this helper, not the calling test; it guards the dereference
    // that follows.
    ASSERT_NE(data.asset_store(), nullptr);
    // The expected path is made canonical, so that a link in it does not matter to the comparison.
    EXPECT_TRUE(data_source::same_folder(data.asset_store()->root,
                                         std::filesystem::canonical(current.root()).string()));
    EXPECT_FALSE(replaced.has_value());
    // The desk starts with default file names and a factor of 1, so finding these values means
    // that nothing was written.
    EXPECT_EQ(memory.files, SetupFileNames{});
    EXPECT_EQ(memory.text_size_factor, 1.0F);
    EXPECT_TRUE(memory.remembered_scheme_selection.has_value());
    EXPECT_TRUE(memory.option_scheme_status.empty());
  }
};

TEST(SetupProfileFile, TheUserFolderFileWithTheCurrentHeader) {
  RestoreDesk desk;
  const auto file = setup_profile_file(desk.desktop);
  ASSERT_TRUE(file.has_value()) << file.error();
  EXPECT_EQ(file->path(), desk.user.path("pelmora") + "/setup-profile.zk");
  // The limit is 1024 * 1024 bytes.
  EXPECT_EQ(file->limit, 1'048'576U);
  ASSERT_TRUE(file->newer_version_guard.has_value());
  // Seven letters and a closing zero byte make up the eight bytes of the magic.
  EXPECT_EQ(file->newer_version_guard->magic,
            (std::array<std::uint8_t, 8>{'Z', 'K', 'S', 'E', 'T', 'U', 'P', 0}));
  EXPECT_EQ(file->newer_version_guard->version, 3U);
}

// The first two sentences come from resolving the user storage and the third from the profile
// store, in the order in which `setup_profile_file` asks them.
TEST(SetupProfileFile, RefusalsSayWhy) {
  RestoreDesk desk;
  desk.desktop.user_config_folder.reset();
  EXPECT_EQ(setup_profile_file(desk.desktop).error(),
            "User storage is unavailable. Setup is retained for this run.");
  // The folder need not exist; lying below a protected folder is enough for the refusal.
  desk.desktop.user_config_folder = desk.current.path("Data/settings");
  desk.desktop.protected_folders = {std::filesystem::canonical(desk.current.root()).string()};
  EXPECT_EQ(setup_profile_file(desk.desktop).error(),
            "User settings must be outside the original game-data folder");
  // The user folder goes back outside the game data first, since the storage refusal would
  // otherwise hide the store's.
  desk.desktop.user_config_folder = desk.user.path("pelmora");
  desk.profiles.refusal = "User content name is not one safe component.";
  EXPECT_EQ(setup_profile_file(desk.desktop).error(), "User content name is not one safe component.");
}

TEST(ApplyRestoredSetupProfile, OutsideSetupOnlyTheDataStatusChanges) {
  RestoreDesk desk;
  desk.desktop.shell_page = 0;
  // The restore names the other folder, so one applied by mistake would also show in the open data
  // folder.
  apply_restored_setup_profile(desk.desktop, desk.restore_from(desk.saved));
  EXPECT_EQ(desk.data.status_line(), "Profile finished outside Setup. Previous setup retained.");
  desk.expect_unchanged();
}

// Each case spoils one thing in an otherwise valid restore, so the sentence shows which check
// refused it.
TEST(ApplyRestoredSetupProfile, EveryRefusalKeepsThePreviousSetup) {
  struct Case {
    std::string name;
    std::function<void(RestoreDesk&, RestoredSetup&)> arrange;
    std::string status;
  };
  // The cases follow the order of the checks. A missing saved folder gets the same sentence as a
  // profile inside the folder, because both are decided by one condition. The last two keep a
  // valid folder and spoil only the store, so they get past that condition.
  const std::vector<Case> cases = {
      {"unreadable GAME record",
       [](RestoreDesk&, RestoredSetup& r) { r.profile.game_record = std::vector<std::uint8_t>(12, 0); },
       "Could not import setup: "},
      {"no user folder", [](RestoreDesk& d, RestoredSetup&) { d.desktop.user_config_folder.reset(); },
       std::string(kNoUserStorage)},
      {"content file refused", [](RestoreDesk& d, RestoredSetup&) { d.profiles.refusal = "Refused."; },
       "Refused."},
      {"profile inside the saved folder",
       [](RestoreDesk& d, RestoredSetup&) { d.desktop.user_config_folder = d.saved.path("Data/config"); },
       std::string(kStorageInsideGameData)},
      {"saved folder gone",
       [](RestoreDesk& d, RestoredSetup& r) { r.profile.game_data_folder = d.saved.path("missing"); },
       std::string(kStorageInsideGameData)},
      {"no store", [](RestoreDesk&, RestoredSetup& r) { r.store.reset(); },
       std::string(kSavedFolderUnopened)},
      {"another folder's store", [](RestoreDesk& d, RestoredSetup& r) { r.store = open_store(d.current); },
       std::string(kSavedFolderUnopened)},
  };
  for (const Case& c : cases) {
    // Every case gets a new desk, so that nothing left by an earlier one can affect it.
    RestoreDesk desk;
    RestoredSetup restored = desk.restore_from(desk.saved);
    c.arrange(desk, restored);
    apply_restored_setup_profile(desk.desktop, std::move(restored));
    // Only the start is compared, because the sentence for an unreadable GAME record goes on with
    // the parser's own message.
    EXPECT_TRUE(desk.data.status_line().starts_with(c.status)) << c.name << ": " << desk.data.status_line();
    desk.expect_unchanged();
  }
}

TEST(ApplyRestoredSetupProfile, InTheCurrentFolderEverythingIsRestoredWithoutASwitch) {
  RestoreDesk desk;
  // Taken before the restore; the same revision afterwards shows that the folder was not installed
  // a second time.
  const std::uint64_t revision = desk.data.folder_revision();
  apply_restored_setup_profile(desk.desktop, desk.restore_from(desk.current));
  EXPECT_EQ(desk.data.status_line(), "Saved setup profile restored. Original files remain unchanged.");
  EXPECT_EQ(desk.data.data_folder(), std::optional<std::string>(desk.current.root()));
  EXPECT_EQ(desk.data.folder_revision(), revision);
  ASSERT_TRUE(desk.replaced.has_value());
  // The seed of 99 travels in the application state, so it proves that the callback received the
  // restored state.
  EXPECT_EQ(desk.replaced->setup.seed, std::optional<std::uint32_t>(99));
  EXPECT_EQ(desk.memory.files.team_pool_file, "Teams/pool.dat");
  EXPECT_EQ(desk.memory.files.scene_terrain_file, "UserTerrain/Selected.lnd");
  EXPECT_EQ(desk.memory.preview_image_slot, 3U);
  EXPECT_EQ(desk.memory.retained_team_slots, (RetainedTeamSlots{4, 7, -1, -1, -1, -1}));
  // 125 / 100 is 1.25, which a float holds exactly, so plain equality is enough.
  EXPECT_EQ(desk.memory.text_size_factor, 1.25F);
  EXPECT_EQ(desk.memory.match_options.tumbets_per_team, (std::array<std::uint8_t, 6>{3, 5, 0, 0, 0, 0}));
  EXPECT_EQ(desk.memory.match_options.fuse_seconds, 5);
  EXPECT_FALSE(desk.memory.remembered_scheme_selection.has_value());
  // The profile carries no GAME record, so both the kept block and its status must end up empty.
  EXPECT_FALSE(desk.memory.imported_game_setup.has_value());
  EXPECT_TRUE(desk.memory.game_record_status.empty());
  EXPECT_EQ(desk.memory.option_scheme_status, "Saved option scheme restored.");
  EXPECT_EQ(desk.memory.team_pool_status, "Saved team pool and selection restored.");
  EXPECT_EQ(desk.memory.weapon_scheme_status, "Saved applied weapon scheme restored.");
}

TEST(ApplyRestoredSetupProfile, AnotherFolderIsInstalledFirstAndNamedInTheStatus) {
  RestoreDesk desk;
  RestoredSetup restored = desk.restore_from(desk.saved);
  // Held before the restore is moved away, so that the installed store can be compared with it by
  // address.
  const auto store = restored.store;
  // Chooses the other opening sentence; the note about the folder is added because of the switch
  // and not because of the migration.
  restored.migrated = true;
  apply_restored_setup_profile(desk.desktop, std::move(restored));
  EXPECT_EQ(desk.data.data_folder(), std::optional<std::string>(desk.saved.root()));
  EXPECT_EQ(desk.data.asset_store(), store);
  // `saved` holds two files in `Data`, and the directory itself is not counted.
  EXPECT_EQ(desk.data.indexed_file_count(), 2U);
  // The folder is named as the profile spells it, not in its canonical form.
  EXPECT_EQ(desk.data.status_line(),
            "Older setup migrated in memory. Save to commit the current format. "
            "Game-data folder switched to " +
                desk.saved.root() + ".");
  EXPECT_TRUE(desk.replaced.has_value());
}

// Uses the current folder, so the status has no note about a switch and the GAME record is the
// only addition to the plain restore.
TEST(ApplyRestoredSetupProfile, AGameRecordIsKeptWithItsStatus) {
  RestoreDesk desk;
  RestoredSetup restored = desk.restore_from(desk.current);
  restored.profile.game_record = testkit::write_game_block(testkit::GameBlockContent{});
  // Copied before the move. The kept block comes from the parsed record, so equality also shows
  // that parsing leaves the bytes unchanged.
  const std::vector<std::uint8_t> block = *restored.profile.game_record;
  apply_restored_setup_profile(desk.desktop, std::move(restored));
  EXPECT_EQ(desk.data.status_line(), "Saved setup profile restored. Original files remain unchanged.");
  EXPECT_EQ(desk.memory.imported_game_setup, std::optional<std::vector<std::uint8_t>>(block));
  EXPECT_EQ(desk.memory.game_record_status, "Saved applied GAME setup restored.");
}

// The message is filled step by step: empty, then with the profile alone, then with both parts.
// Only the last gives a setup.
TEST(RestoredSetupFrom, TheJobsMessageUnboxed) {
  data_source::SetupProfileLoaded loaded;
  EXPECT_FALSE(restored_setup_from(loaded).has_value());
  SavedSetupProfile profile;
  profile.text_size_percent = 150;
  app::AppState state;
  state.setup.seed = 5;
  // The type built here must be exactly the one that `restored_setup_from` casts to, since that
  // cast is not checked.
  loaded.profile = std::make_shared<const SavedSetupProfile>(profile);
  EXPECT_FALSE(restored_setup_from(loaded).has_value());
  loaded.shell_state = std::make_shared<const app::AppState>(state);
  loaded.flags = kProfileMigratedFlag;
  const std::optional<RestoredSetup> restored = restored_setup_from(loaded);
  // Must stop the test when it fails, because the lines below dereference the result.
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->profile.text_size_percent, 150);
  EXPECT_EQ(restored->app_state, state);
  EXPECT_TRUE(restored->migrated);
}

}  // namespace
}  // namespace zk::setup_memory
