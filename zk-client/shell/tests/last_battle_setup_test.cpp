// The last battle setup at start and when a setup is applied: a stored record comes back after a
// restart with its working copy, every refusal leaves no last setup and names its reason, and a
// setup that cannot be saved applies for the run with the old file kept.
#include "zk/shell/last_battle_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "zk/settings_file/record_storage.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"

namespace zk::shell {
namespace {

namespace fs = std::filesystem;

// Each call is a new program start on the given user folder with no other folder discovered.
// Calling it twice on the same folder therefore acts as a restart, with the file on disk as the
// only link between the two.
std::unique_ptr<DesktopState> lbs_desktop_on(const std::string& user_folder) {
  DataFolderDiscovery discovery = DataFolderDiscovery::none();
  discovery.user_folder = user_folder;
  return DesktopState::new_desktop(std::nullopt, discovery);
}

// A setup that can be encoded: two team ids, four tumbets for each of the first two entries and
// zeros for the unused four. The tests change single fields or pieces of its encoded text to get
// refusals.
battle_setup::BattleSetup lbs_two_teams() {
  battle_setup::BattleSetup setup;
  setup.teams = {3, 7};
  setup.tumbets_per_team = {4, 4, 0, 0, 0, 0};
  setup.wins = 2;
  setup.options = battle_setup::SetupScheme{{'O', 'P', 'T', 'F', 'I', 'L', 'E'}, "User/Calm.opt"};
  return setup;
}

// Binary mode keeps line endings exactly as given, which matters for the record written with
// carriage returns. An existing file is truncated, and the stream is closed on return, so a reader
// started afterwards sees the full text.
void lbs_put(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as an empty string, so a missing record shows up as a
// mismatch in the comparison.
std::string lbs_text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LastBattleSetup, AnAppliedSetupIsSavedAndComesBackAfterARestart) {
  testkit::GameFolder user;
  {
    // The inner scope ends the first desktop before the second one starts, so the setup can only
    // come back through the file.
    const auto desktop = lbs_desktop_on(user.root());
    EXPECT_EQ(desktop->last_battle_setup().remembered, std::nullopt);
    EXPECT_TRUE(desktop->last_battle_setup().status.empty());
    desktop->remember_applied_battle_setup(lbs_two_teams());
    EXPECT_TRUE(desktop->last_battle_setup().status.empty());
  }
  const fs::path file = fs::path(user.root()) / "play-setup-v1.conf";
  // The file must equal the encoder's output byte for byte, with nothing added by the storage.
  EXPECT_EQ(lbs_text_of(file), battle_setup::encode_battle_setup(lbs_two_teams()).value());
  const auto restarted = lbs_desktop_on(user.root());
  EXPECT_EQ(restarted->last_battle_setup().remembered, lbs_two_teams());
  // The working copy starts out equal to the remembered setup, so editing resumes from what was
  // last applied.
  EXPECT_EQ(restarted->last_battle_setup().working, lbs_two_teams());
}

TEST(LastBattleSetup, ARefusedRecordLeavesNoLastSetupAndSaysWhy) {
  testkit::GameFolder user;
  const fs::path file = fs::path(user.root()) / "play-setup-v1.conf";
  std::string seven = battle_setup::encode_battle_setup(lbs_two_teams()).value();
  // The text replaced is nine characters long, "teams=3,7", and the new list has seven teams where
  // a setup has six places. If the encoding ever changed, find would return npos and replace would
  // throw, so the case cannot quietly lose its meaning.
  seven.replace(seven.find("teams=3,7"), 9, "teams=1,2,3,4,5,6,7");
  std::string five = battle_setup::encode_battle_setup(lbs_two_teams()).value();
  // Nineteen characters are replaced and one zero is dropped, which leaves five counts instead of
  // the required six.
  five.replace(five.find("tumbets=4,4,0,0,0,0"), 19, "tumbets=4,4,0,0,0");
  const struct {
    std::string text;
    std::string_view status;
  } cases[] = {
      {seven, "Your last battle setup was not loaded: Battle setup holds an invalid team choice."},
      {five, "Your last battle setup was not loaded: Battle setup holds an invalid tumbet count."},
      {"pelmora-play-setup\r\nversion=1\r\n",
       "Your last battle setup was not loaded: Battle setup has an invalid version or record layout."},
      {"pelmora-play-setup\nversion=1\nteams=\ntumbets=0,0,0,0,0,0\nwins=1\n",
       "Your last battle setup was not loaded: Battle setup lacks options-file."},
  };
  // Every case overwrites the same file and starts a new desktop on it, so no state from the
  // previous refusal is carried over.
  for (const auto& c : cases) {
    lbs_put(file, c.text);
    const auto desktop = lbs_desktop_on(user.root());
    EXPECT_EQ(desktop->last_battle_setup().status, c.status);
    EXPECT_EQ(desktop->last_battle_setup().remembered, std::nullopt);
    EXPECT_EQ(desktop->last_battle_setup().working, std::nullopt);
    // The storage is kept: the next applied setup replaces the refused file.
    ASSERT_TRUE(desktop->last_battle_setup().storage.has_value());
  }
}

TEST(LastBattleSetup, WithoutAUserFolderTheSetupAppliesForTheRunOnly) {
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  // This is a reference into the desktop, so the checks after remember_applied_battle_setup see
  // the new status without asking for the state again.
  const LastBattleSetupState& state = desktop->last_battle_setup();
  EXPECT_EQ(
      state.status,
      "Your last battle setup was not loaded: No absolute user application-data directory is available");
  // With no storage to write to, applying still updates the remembered setup, and the status
  // changes from the load refusal to the save refusal.
  desktop->remember_applied_battle_setup(lbs_two_teams());
  EXPECT_EQ(state.status, "Setup applies for this run; not saved: user storage is unavailable");
  // The run goes on with the applied setup.
  EXPECT_EQ(state.remembered, lbs_two_teams());
}

TEST(LastBattleSetup, AnUnwritableSetupKeepsTheOldFile) {
  testkit::GameFolder user;
  LastBattleSetupState state;
  // Works on the state directly, without a desktop. The empty last argument means that no folder
  // is protected from writing.
  load_last_battle_setup(
      state, settings_file::open_record_storage(user.root(), settings_file::kBattleSetupRecord), {});
  // This first setup is valid and gets written; its text is the old file that the later refusals
  // must leave alone.
  remember_battle_setup(state, lbs_two_teams(), {});
  const fs::path file = fs::path(user.root()) / "play-setup-v1.conf";
  const std::string saved = lbs_text_of(file);
  battle_setup::BattleSetup bad = lbs_two_teams();
  // Zero wins make the setup impossible to encode. The refusal uses the same sentence as a bad
  // team list.
  bad.wins = 0;
  remember_battle_setup(state, bad, {});
  EXPECT_EQ(state.status,
            "Setup applies for this run; not saved: Battle setup holds an invalid team choice.");
  EXPECT_EQ(lbs_text_of(file), saved);
  // The remembered setup moves on even though the file did not, so memory and disk differ from
  // here on.
  EXPECT_EQ(state.remembered, bad);
  // A user folder inside the opened game data is never written.
  const std::vector<std::string> protected_folders = {user.root()};
  // A default setup differs from the remembered one, so this counts as a change and a save is
  // attempted. Only the prefix is checked, because the reason after it is not fixed here.
  remember_battle_setup(state, battle_setup::BattleSetup{}, protected_folders);
  EXPECT_NE(state.status.find("Setup applies for this run; not saved: "), std::string::npos);
  EXPECT_EQ(lbs_text_of(file), saved);
}

TEST(LastBattleSetup, OnlyAChangeIsWrittenAndOnce) {
  testkit::GameFolder user;
  LastBattleSetupState state;
  load_last_battle_setup(
      state, settings_file::open_record_storage(user.root(), settings_file::kBattleSetupRecord), {});
  const fs::path file = fs::path(user.root()) / "play-setup-v1.conf";
  remember_battle_setup(state, lbs_two_teams(), {});
  ASSERT_TRUE(fs::exists(file));
  // Frames with the same setup write nothing: a file put in its place stays.
  lbs_put(file, "kept");
  // The setup equals the remembered one on each pass, so no write happens. The text "kept" is no
  // valid record, which makes even one rewrite visible.
  for (int frame = 0; frame < 3; ++frame) remember_battle_setup(state, lbs_two_teams(), {});
  EXPECT_EQ(lbs_text_of(file), "kept");
  battle_setup::BattleSetup changed = lbs_two_teams();
  // One changed field, wins going from 2 to 3, is enough to write again, and the whole record
  // replaces the foreign text.
  changed.wins = 3;
  remember_battle_setup(state, changed, {});
  EXPECT_EQ(lbs_text_of(file), battle_setup::encode_battle_setup(changed).value());
  lbs_put(file, "kept");
  remember_battle_setup(state, changed, {});
  EXPECT_EQ(lbs_text_of(file), "kept");
}

// Pool records are matched to library teams by their content, and the library's ids are what gets
// remembered, not the positions in the pool.
TEST(LastBattleSetup, RememberedTeamsAreLibraryIdentities) {
  std::vector<std::uint8_t> pool;
  std::vector<team_library::LibraryTeam> library;
  for (const char* name : {"Reds", "Blues"}) {
    testkit::TeamRecordContent content;
    content.name = name;
    const std::vector<std::uint8_t> record = testkit::write_team_record(content);
    pool.insert(pool.end(), record.begin(), record.end());
    team_library::LibraryTeam team;
    // The size is read before the team is added, so Reds gets id 5 and Blues gets id 6. Ids that
    // differ from the pool indexes 0 and 1 would expose a mix-up of the two.
    team.id = library.size() + 5;
    std::copy(record.begin(), record.end(), team.record.begin());
    library.push_back(team);
  }
  // The first slot points at pool record 1, Blues, and the second at record 0, Reds, so the
  // expected ids are 6 and then 5. The slots with -1 add nothing.
  const std::array<std::int32_t, 6> slots{1, 0, -1, -1, -1, -1};
  const std::optional<battle_setup::BattleSetup> stored = lbs_two_teams();
  EXPECT_EQ(remembered_team_ids(library, base::Bytes(pool), slots, stored),
            (std::vector<battle_setup::TeamId>{6, 5}));
  // An empty or unloaded library keeps the stored teams.
  EXPECT_EQ(remembered_team_ids({}, base::Bytes(pool), slots, stored),
            (std::vector<battle_setup::TeamId>{3, 7}));
  EXPECT_TRUE(remembered_team_ids({}, base::Bytes(pool), slots, std::nullopt).empty());
  // The fallback to the stored teams belongs to an empty library only. With a library but no pool
  // the answer is an empty list.
  EXPECT_TRUE(remembered_team_ids(library, std::nullopt, slots, stored).empty());
  // Two identical library teams name no team for a pool record of theirs that sits elsewhere.
  const std::vector<team_library::LibraryTeam> twins = {{9, library[1].record}, library[0], library[1]};
  EXPECT_EQ(remembered_team_ids(twins, base::Bytes(pool), slots, stored),
            (std::vector<battle_setup::TeamId>{5}));
}

}  // namespace
}  // namespace zk::shell
