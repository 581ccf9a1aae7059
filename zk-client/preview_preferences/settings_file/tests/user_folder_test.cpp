// Locating the user data folder, resolving configuration paths and refusing settings folders that
// lie inside a game-data folder.
#include "zk/settings_file/user_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zk::settings_file {
namespace {

namespace fs = std::filesystem;

// Checks the lookup of the user data folder and the path rules against real entries on disk. Every
// test starts from its own tree under the system's temporary directory, holding a home with a
// .config folder, and the tree is removed when the test ends. The lookup receives its environment
// as a value, so a test passes the pointers it wants and leaves the process environment alone.
// Links, plain files and absent names are added to the tree as needed, because the outcome depends
// on the kind of entry that stands at a path.
class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart, and the counter keeps
    // the tests of one process apart.
    root_ = fs::temp_directory_path() / fmt::format("zk-user-folder-{}-{}", ::getpid(), counter_++);
    // Process ids are reused, so a tree left by an earlier run could otherwise bring stale entries
    // into this test.
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / ".config");
  }
  void TearDown() override { fs::remove_all(root_); }
  [[nodiscard]] std::string home() const { return (root_ / "home").string(); }
  [[nodiscard]] std::string config() const { return (root_ / "home" / ".config").string(); }

  fs::path root_;
  // Static because gtest builds a new fixture object for each test; an ordinary member would start
  // at 0 every time and the names would repeat.
  static inline int counter_ = 0;
};

TEST_F(UserFolder, TheConfigurationHomeComesFirstAndARelativeOneIsIgnored) {
  const std::string xdg = (root_ / "xdg").string();
  EXPECT_EQ(locate_user_data_folder({xdg.c_str(), home().c_str()}).value(), xdg + "/pelmora");
  EXPECT_EQ(locate_user_data_folder({"relative/config", home().c_str()}).value(), config() + "/pelmora");
  EXPECT_EQ(locate_user_data_folder({"", home().c_str()}).value(), config() + "/pelmora");
  EXPECT_EQ(locate_user_data_folder({nullptr, home().c_str()}).value(), config() + "/pelmora");
}

TEST_F(UserFolder, NoUsableHomeGivesNoFolder) {
  // The relative configuration home is ignored, so the outcome rests on the home alone: null,
  // empty and relative must each fail.
  for (const char* bad_home : {static_cast<const char*>(nullptr), "", "home/relative"}) {
    const auto located = locate_user_data_folder({"relative", bad_home});
    ASSERT_FALSE(located);
    EXPECT_EQ(located.error().message(), "No absolute user application-data directory is available");
  }
}

TEST_F(UserFolder, TheLegacyFolderIsUsedOnlyWhenItAloneIsAFolder) {
  const UserFolderEnvironment env{nullptr, nullptr};
  // Held in a variable because the environment stores a bare pointer. The string returned by
  // home() would be gone at the end of the statement, and the later lookups would read freed
  // memory.
  const std::string h = home();
  const UserFolderEnvironment with_home{env.xdg_config_home, h.c_str()};
  const std::string product = config() + "/pelmora";
  const std::string legacy = config() + "/tumbets2";
  EXPECT_EQ(locate_user_data_folder(with_home).value(), product);  // neither exists
  std::ofstream(legacy) << "a file";
  EXPECT_EQ(locate_user_data_folder(with_home).value(), product);  // the legacy name is no folder
  fs::remove(legacy);
  fs::create_directory_symlink(root_, legacy);  // a link to a folder counts as the folder
  EXPECT_EQ(locate_user_data_folder(with_home).value(), legacy);
  std::ofstream(product) << "a file";  // present in any form: still the product folder
  EXPECT_EQ(locate_user_data_folder(with_home).value(), product);
}

TEST_F(UserFolder, MissingFinalNamesAreKeptAfterTheCanonicalAncestor) {
  // The expected paths name "home" and not "link", so the link is resolved even when the names
  // after it do not exist yet.
  fs::create_directory_symlink(root_ / "home", root_ / "link");
  EXPECT_EQ(resolve_configuration_path((root_ / "link" / "a" / "b").string()).value(),
            (fs::canonical(root_) / "home" / "a" / "b").string());
  EXPECT_EQ(resolve_configuration_path((root_ / "link").string()).value(),
            (fs::canonical(root_) / "home").string());
  // A name below a plain file can never be created, so it is an error and not one more missing
  // name to append.
  std::ofstream(root_ / "plain") << "x";
  EXPECT_TRUE(resolve_configuration_path((root_ / "plain" / "below").string())
                  .error()
                  .message()
                  .starts_with("Could not resolve user configuration path: "));
}

TEST_F(UserFolder, SettingsInsideTheGameDataFolderAreRefused) {
  fs::create_directories(root_ / "game" / "DATA");
  fs::create_directory_symlink(root_ / "game", root_ / "shortcut");
  // The second folder does not exist and drops out of the guarded list, which leaves one entry.
  const std::string candidates[] = {(root_ / "game").string(), (root_ / "never-made").string()};
  const std::vector<std::string> guarded = protected_game_data_folders(candidates);
  ASSERT_EQ(guarded.size(), 1u);
  const std::string refusal = "User settings must be outside the original game-data folder";
  // In turn: the folder itself, a path below it that is not created yet, the same place through a
  // link, and a path that enters it by way of "..".
  for (const fs::path& inside : {root_ / "game", root_ / "game" / "DATA" / "pelmora",
                                 root_ / "shortcut" / "pelmora", root_ / "home" / ".." / "game" / "new"}) {
    const auto checked = resolve_user_settings_path(guarded, inside.string());
    ASSERT_FALSE(checked) << inside;
    EXPECT_EQ(checked.error().message(), refusal);
  }
  // A sibling that merely shares the name's beginning is outside.
  EXPECT_TRUE(resolve_user_settings_path(guarded, (root_ / "game-saves" / "pelmora").string()));
  EXPECT_TRUE(resolve_user_settings_path(guarded, config() + "/pelmora"));
}

}  // namespace
}  // namespace zk::settings_file
