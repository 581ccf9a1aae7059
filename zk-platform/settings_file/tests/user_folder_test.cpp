// Locating the user data folder, resolving configuration paths and refusing settings folders that
// lie inside a game-data folder.
#include "zk/settings_file/user_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zk::settings_file {
namespace {

namespace fs = std::filesystem;

class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fmt::format("zk-user-folder-{}-{}", ::getpid(), counter_++);
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / ".config");
  }
  void TearDown() override { fs::remove_all(root_); }
  [[nodiscard]] std::string home() const { return (root_ / "home").string(); }
  [[nodiscard]] std::string config() const { return (root_ / "home" / ".config").string(); }

  fs::path root_;
  static inline int counter_ = 0;
};

// The product folder under `parent`, with this system's separator.
[[nodiscard]] std::string product_in(const std::string& parent) {
  return (fs::path(parent) / "pelmora").string();
}

// Makes `link` a link to the folder `target`; false (and the caller passes over what needs it) where
// the system makes no links, as wine does not.
[[nodiscard]] bool link_folder(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_directory_symlink(target, link, error);
  return !error;
}

TEST_F(UserFolder, TheSystemsConfigurationVariableComesFirstAndARelativeOneIsIgnored) {
  const std::string xdg = (root_ / "xdg").string();
  const std::string app_data = (root_ / "appdata").string();
  const std::string h = home();
  const std::string relative_home = "home/relative";
  struct Case {
    UserFolderEnvironment environment;
    std::optional<std::string> posix;    // the folder chosen on POSIX systems
    std::optional<std::string> windows;  // and on Windows
  };
  const Case cases[] = {
      {{xdg.c_str(), h.c_str(), app_data.c_str()}, product_in(xdg), product_in(app_data)},
      {{"relative/config", h.c_str(), nullptr}, product_in(config()), std::nullopt},
      {{"", h.c_str(), "relative"}, product_in(config()), std::nullopt},
      {{nullptr, h.c_str(), ""}, product_in(config()), std::nullopt},
      {{nullptr, nullptr, app_data.c_str()}, std::nullopt, product_in(app_data)},
      {{"relative", nullptr, nullptr}, std::nullopt, std::nullopt},
      {{"relative", "", nullptr}, std::nullopt, std::nullopt},
      {{"relative", relative_home.c_str(), nullptr}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string>& expected = platform::windows_build() ? c.windows : c.posix;
    const auto located = locate_user_data_folder(c.environment);
    if (expected) {
      ASSERT_TRUE(located) << *expected;
      EXPECT_EQ(*located, *expected);
    } else {
      ASSERT_FALSE(located) << *located;
      EXPECT_EQ(located.error().message(), "No absolute user application-data directory is available");
    }
  }
}

TEST_F(UserFolder, TheLegacyFolderIsUsedOnlyWhenItAloneIsAFolder) {
  const std::string h = home();
  const std::string c = config();
  // HOME's ".config" on POSIX systems, %APPDATA% on Windows: the same folder either way.
  const UserFolderEnvironment with_home{nullptr, h.c_str(), c.c_str()};
  const std::string product = product_in(c);
  const std::string legacy = (fs::path(c) / "tumbets2").string();
  EXPECT_EQ(locate_user_data_folder(with_home).value(), product);  // neither exists
  std::ofstream(legacy) << "a file";
  EXPECT_EQ(locate_user_data_folder(with_home).value(), product);  // the legacy name is no folder
  fs::remove(legacy);
  fs::create_directory(legacy);
  EXPECT_EQ(locate_user_data_folder(with_home).value(), legacy);
  fs::remove(legacy);
  if (link_folder(root_, legacy)) {  // a link to a folder counts as the folder
    EXPECT_EQ(locate_user_data_folder(with_home).value(), legacy);
  } else {
    fs::create_directory(legacy);
  }
  std::ofstream(product) << "a file";  // present in any form: still the product folder
  EXPECT_EQ(locate_user_data_folder(with_home).value(), product);
}

TEST_F(UserFolder, MissingFinalNamesAreKeptAfterTheCanonicalAncestor) {
  EXPECT_EQ(resolve_configuration_path((root_ / "home" / "a" / "b").string()).value(),
            (fs::canonical(root_) / "home" / "a" / "b").string());
  if (link_folder(root_ / "home", root_ / "link")) {
    EXPECT_EQ(resolve_configuration_path((root_ / "link" / "a" / "b").string()).value(),
              (fs::canonical(root_) / "home" / "a" / "b").string());
    EXPECT_EQ(resolve_configuration_path((root_ / "link").string()).value(),
              (fs::canonical(root_) / "home").string());
  }
  std::ofstream(root_ / "plain") << "x";
  EXPECT_TRUE(resolve_configuration_path((root_ / "plain" / "below").string())
                  .error()
                  .message()
                  .starts_with("Could not resolve user configuration path: "));
}

TEST_F(UserFolder, SettingsInsideTheGameDataFolderAreRefused) {
  fs::create_directories(root_ / "game" / "DATA");
  const bool linked = link_folder(root_ / "game", root_ / "shortcut");
  const std::string candidates[] = {(root_ / "game").string(), (root_ / "never-made").string()};
  const std::vector<std::string> guarded = protected_game_data_folders(candidates);
  ASSERT_EQ(guarded.size(), 1u);
  const std::string refusal = "User settings must be outside the original game-data folder";
  for (const fs::path& inside : {root_ / "game", root_ / "game" / "DATA" / "pelmora",
                                 root_ / "shortcut" / "pelmora", root_ / "home" / ".." / "game" / "new"}) {
    if (!linked && inside == root_ / "shortcut" / "pelmora") continue;
    const auto checked = resolve_user_settings_path(guarded, inside.string());
    ASSERT_FALSE(checked) << inside;
    EXPECT_EQ(checked.error().message(), refusal);
  }
  // A sibling that merely shares the name's beginning is outside.
  EXPECT_TRUE(resolve_user_settings_path(guarded, (root_ / "game-saves" / "pelmora").string()));
  EXPECT_TRUE(resolve_user_settings_path(guarded, product_in(config())));
}

}  // namespace
}  // namespace zk::settings_file
