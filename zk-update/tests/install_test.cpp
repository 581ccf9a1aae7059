// The install code on temporary folders: development builds, the write test, the leftovers of
// earlier updates, and the replacement of a portable copy and of an application bundle, whose
// failures put every file back as it was, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "zk/platform/process.h"
#include "zk/platform/record_file.h"
#include "zk/testkit/kill_loop.h"
#include "zk/update/install.h"
#include "zk/update_archive/update_archive.h"

namespace zk::update {
namespace {

namespace fs = std::filesystem;
using update_archive::ArchiveEntry;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

class TempFolder {
 public:
  TempFolder() {
    const auto made = platform::create_private_folder(platform::temporary_folder(), "zk-update-test-");
    if (!made) throw std::runtime_error("no temporary folder");
    path_ = fs::path(*made).make_preferred();
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] std::string path(std::string_view name = {}) const {
    return name.empty() ? path_.string() : (path_ / name).make_preferred().string();
  }
  void write(std::string_view name, std::string_view text, fs::perms perms = fs::perms(0644)) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    std::ofstream(path(name), std::ios::binary) << text;
    fs::permissions(path(name), perms);
  }

 private:
  fs::path path_;
};

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below the folder with its contents ("/" for a folder).
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    entries[name] = entry.is_directory() ? "/" : read(entry.path().string());
  }
  return entries;
}

unsigned mode_of(const std::string& path) {
  return static_cast<unsigned>(fs::status(path).permissions()) & 07777;
}

TEST(InstallTarget, CopiesEveryKindWhole) {
  const std::vector<InstallTarget> targets = {install_target::ReplaceFiles{"/opt/pelmora/zk-client"},
                                              install_target::AppBundle{"/Applications/Pelmora.app"},
                                              install_target::WindowsInstaller{},
                                              install_target::SystemPackage{PackageFlavour::Rpm},
                                              install_target::Unsupported{"Pelmora's folder is read-only"}};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const InstallTarget copy = copy_install_target(targets[i]);
    EXPECT_EQ(copy.index(), i);
    EXPECT_EQ(copy, targets[i]);
  }
}

TEST(DevelopmentBuild, IsMarkedByACacheDirectoryTagFileAboveTheExecutable) {
  const TempFolder folder;
  folder.write("build/a/b/c/zk-client", "x");
  EXPECT_FALSE(is_development_build(folder.path("build/a/b/c/zk-client")));
  fs::create_directories(folder.path("build/a/CACHEDIR.TAG"));  // a folder of that name does not count
  EXPECT_FALSE(is_development_build(folder.path("build/a/b/c/zk-client")));
  folder.write("build/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55");
  EXPECT_TRUE(is_development_build(folder.path("build/a/b/c/zk-client")));
  folder.write("build/a/b/c/CACHEDIR.TAG", "");
  EXPECT_TRUE(is_development_build(folder.path("build/a/b/c/zk-client")));
}

TEST(DetectInstallTarget, APortableCopyInAWritableFolderReplacesItsFiles) {
  const TempFolder folder;
  folder.write("zk-client", "x", fs::perms(0755));
  const std::string exe = folder.path("zk-client");
  EXPECT_EQ(detect_install_target(exe, 4321), InstallTarget(install_target::ReplaceFiles{exe}));
  // The probe is gone again.
  EXPECT_EQ(snapshot(folder.path()).size(), 1U);
  // A probe left by this process id makes the test fail.
  folder.write(".pelmora-write-test-4321", "");
  EXPECT_EQ(detect_install_target(exe, 4321),
            InstallTarget(install_target::Unsupported{"Pelmora's folder is read-only"}));
}

TEST(DetectInstallTarget, AReadOnlyFolderIsUnsupported) {
  const InstallTarget unsupported = install_target::Unsupported{"Pelmora's folder is read-only"};
  // The process file system refuses new files to every user, the superuser included.
  EXPECT_EQ(detect_install_target("/proc/zk-client", 4321), unsupported);
  EXPECT_EQ(detect_install_target("zk-client", 4321), unsupported);
  // A folder without the write right, where the system keeps that right from this user (the
  // superuser, and Windows, which reads no such bits on a folder, may write there anyway).
  const TempFolder folder;
  folder.write("bin/zk-client", "x", fs::perms(0755));
  fs::permissions(folder.path("bin"), fs::perms(0555));
  if (!platform::create_new_file_without_links(folder.path("bin/probe"))) {
    EXPECT_EQ(detect_install_target(folder.path("bin/zk-client"), 4321), unsupported);
  }
  fs::permissions(folder.path("bin"), fs::perms(0755));
}

TEST(DetectInstallTarget, KnowsTheWindowsInstallersFolderInAnyCase) {
  const std::string local = "C:\\Users\\Ada\\AppData\\Local";
  struct Case {
    std::string_view parent;
    bool installer;
  };
  for (const Case c :
       {Case{"C:\\Users\\Ada\\AppData\\Local\\Programs\\PELMORA", true},
        Case{"c:\\users\\ada\\appdata\\local\\programs\\pelmora", true},
        Case{"C:\\Users\\Ada\\AppData\\Local\\Programs\\Tumbets2", true},
        Case{"C:\\Users\\Ada\\AppData\\Local\\Programs\\Pelmora\\bin", false},
        Case{"C:\\Users\\Ada\\AppData\\Local\\Pelmora", false}, Case{"D:\\Games\\Pelmora", false}}) {
    EXPECT_EQ(is_windows_installer_folder(c.parent, local), c.installer) << c.parent;
  }
  EXPECT_TRUE(
      is_windows_installer_folder("C:\\Users\\\xC3\x84"
                                  "DA\\Programs\\Pelmora",
                                  "C:\\Users\\\xC3\xA4"
                                  "da"));
}

TEST(UpdateLeftovers, RemovesSavedDownloadsAndReplacedFilesOnly) {
  const TempFolder temp;
  const TempFolder copy;
  for (const char* name : {"Pelmora-update-0.2.4-1234.msi", "Pelmora-update-0.2.4-1234.deb",
                           "Pelmora-update-0.2.4-1234.rpm", "Pelmora-update-notes.txt", "other.deb"}) {
    temp.write(name, "x");
  }
  temp.write("Pelmora-update-a1B2c3/Pelmora-update-0.2.4-1234.deb", "x");
  copy.write("zk-client", "new");
  for (const char* name : {"zk-client.old", ".zk-client.new", ".readme.txt.old", ".readme.txt.new",
                           "readme.txt", ".config", ".notes.old"}) {
    copy.write(name, "x");
  }
  remove_update_leftovers(copy.path("zk-client"), temp.path());
  std::vector<std::string> left;
  for (const auto& [name, bytes] : snapshot(temp.path())) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{"Pelmora-update-notes.txt", "other.deb"}));
  left.clear();
  for (const auto& [name, bytes] : snapshot(copy.path())) left.push_back(name);
  // ".notes.old" sits beside no file "notes": it is not the program's.
  EXPECT_EQ(left, (std::vector<std::string>{".config", ".notes.old", "readme.txt", "zk-client"}));
}

std::vector<ArchiveEntry> entries(std::initializer_list<std::pair<std::string, std::string>> files) {
  std::vector<ArchiveEntry> out;
  for (const auto& [name, text] : files) out.push_back({.name = name, .data = bytes_of(text), .mode = 0644});
  return out;
}

class ReplaceFiles : public ::testing::Test {
 protected:
  ReplaceFiles() {
    folder_.write("pelmora", "old program", fs::perms(0755));
    folder_.write("readme.txt", "old readme");
    folder_.write("data.pak", "old data");
    target_ = install_target::ReplaceFiles{folder_.path("pelmora")};
  }
  [[nodiscard]] std::expected<void, base::TextError> apply(const std::vector<ArchiveEntry>& files) const {
    return apply_update_files(target_, files, 77);
  }

  TempFolder folder_;
  InstallTarget target_;
};

TEST_F(ReplaceFiles, ReplacesTheExecutableUnderItsOwnNameAndTheFilesBesideIt) {
  auto files =
      entries({{"readme.txt", "new readme"}, {"zk-client.exe", "new program"}, {"notes.txt", "new notes"}});
  files[0].mode = 04777;  // the archive narrows, it never widens
  ASSERT_TRUE(apply(files));
  EXPECT_EQ(read(folder_.path("pelmora")), "new program");
  EXPECT_EQ(read(folder_.path("readme.txt")), "new readme");
  EXPECT_EQ(read(folder_.path("notes.txt")), "new notes");
  EXPECT_EQ(read(folder_.path("data.pak")), "old data");
  EXPECT_EQ(read(folder_.path("pelmora.old")), "old program");
  if (!platform::windows_build()) {  // Windows files have no POSIX modes
    EXPECT_EQ(mode_of(folder_.path("pelmora")), 0755U);
    EXPECT_EQ(mode_of(folder_.path("readme.txt")), 0644U);
    EXPECT_EQ(mode_of(folder_.path("notes.txt")), 0644U);
  }
  EXPECT_FALSE(fs::exists(folder_.path(".pelmora.new")));
  EXPECT_FALSE(fs::exists(folder_.path(".readme.txt.new")));
}

TEST_F(ReplaceFiles, TheArchiveModeNarrowsButNeverTakesTheOwnersRights) {
  EXPECT_EQ(installed_mode(true, 0644), 0755U);
  EXPECT_EQ(installed_mode(true, 0700), 0711U);
  EXPECT_EQ(installed_mode(true, 06777), 0755U);
  EXPECT_EQ(installed_mode(true, 0), 0711U);
  EXPECT_EQ(installed_mode(false, 0777), 0644U);
  EXPECT_EQ(installed_mode(false, 0600), 0600U);
  EXPECT_EQ(installed_mode(false, 0), 0600U);
}

TEST_F(ReplaceFiles, RefusesAnArchiveThatDoesNotFitBeforeWritingAnything) {
  const auto before = snapshot(folder_.path());
  const std::vector<std::vector<ArchiveEntry>> refused = {
      entries({{"zk-client.exe", "p"}, {"docs/readme.txt", "r"}}),
      entries({{"zk-client.exe", "p"}, {"zk-client", "p"}}),
      entries({{"readme.txt", "r"}}),
      {},
      entries({{"zk-client", "p"}, {".hidden", "h"}}),
      entries({{"zk-client", "p"}, {"pelmora", "p"}}),
      entries({{"zk-client", "p"}, {"pelmora.old", "p"}}),
      entries({{"zk-client", "p"}, {"a", "1"}, {"a", "2"}}),
  };
  for (const auto& files : refused) {
    const auto applied = apply(files);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message(), kArchiveMismatch);
    EXPECT_EQ(snapshot(folder_.path()), before);
  }
}

TEST_F(ReplaceFiles, AFailedSwapPutsEveryFileBack) {
  // "notes.txt" cannot be kept aside: a folder that is not empty stands at its backup name.
  folder_.write("notes.txt", "old notes");
  folder_.write(".notes.txt.old/keep", "k");
  const auto before = snapshot(folder_.path());
  const auto applied =
      apply(entries({{"readme.txt", "new readme"}, {"notes.txt", "new notes"}, {"zk-client", "new"}}));
  ASSERT_FALSE(applied);
  EXPECT_TRUE(
      applied.error().message().starts_with("Could not replace " + folder_.path(".notes.txt.old") + ": "))
      << applied.error().message();
  EXPECT_EQ(snapshot(folder_.path()), before);
}

TEST_F(ReplaceFiles, AFailedSwapOfTheExecutableLeavesItUnderItsOwnName) {
  folder_.write("pelmora.old/keep", "k");
  const auto before = snapshot(folder_.path());
  const auto applied = apply(entries({{"readme.txt", "new readme"}, {"zk-client", "new"}}));
  ASSERT_FALSE(applied);
  EXPECT_TRUE(applied.error().message().starts_with("Could not replace ")) << applied.error().message();
  EXPECT_EQ(snapshot(folder_.path()), before);
  EXPECT_EQ(read(folder_.path("pelmora")), "old program");
}

TEST_F(ReplaceFiles, AFileThatCannotBeStagedStopsTheInstallBeforeAnyRename) {
  folder_.write(".readme.txt.new/keep", "k");
  const auto before = snapshot(folder_.path());
  const auto applied =
      apply(entries({{"data.pak", "new data"}, {"readme.txt", "new readme"}, {"zk-client", "new"}}));
  ASSERT_FALSE(applied);
  EXPECT_TRUE(
      applied.error().message().starts_with("Could not write " + folder_.path(".readme.txt.new") + ": "))
      << applied.error().message();
  EXPECT_EQ(snapshot(folder_.path()), before);
}

// The two programs a killed copy swaps between; each says its name on its error output.
constexpr std::string_view kFirstProgram = "#!/bin/sh\necho first >&2\n";
constexpr std::string_view kSecondProgram = "#!/bin/sh\necho second >&2\n";

// The killed child: it installs the two programs by turns into the copy in the folder it is given.
const bool kSwapChildRegistered =
    testkit::register_saving_child("update-swap", [](const std::vector<std::string>& arguments) {
      const std::string folder = arguments.at(0);
      const InstallTarget target = install_target::ReplaceFiles{folder + "/pelmora"};
      for (int i = 0;; ++i) {
        const std::string_view program = i % 2 == 0 ? kSecondProgram : kFirstProgram;
        const std::vector<ArchiveEntry> files{
            {.name = "readme.txt", .data = bytes_of(i % 2 == 0 ? "second" : "first"), .mode = 0644},
            {.name = "zk-client", .data = bytes_of(program), .mode = 0755}};
        (void)apply_update_files(target, files, 77);
        remove_update_leftovers(folder + "/pelmora", folder + "/no-temporary-folder");
      }
    });

TEST_F(ReplaceFiles, ACopyKilledDuringTheSwapStillStarts) {
  ASSERT_TRUE(kSwapChildRegistered);
  folder_.write("pelmora", std::string(kFirstProgram), fs::perms(0755));
  testkit::KillLoop loop(125, 3'000);
  const std::vector<std::string> arguments{folder_.path()};
  for (int round = 0; round < 12; ++round) {
    const auto killed = loop.kill_started_child("update-swap", arguments);
    ASSERT_TRUE(killed) << killed.error();
    // The program is one of the two, whole, under its own name; where scripts run, it starts.
    const std::string program = read(folder_.path("pelmora"));
    EXPECT_TRUE(program == kFirstProgram || program == kSecondProgram) << "round " << round << ": " << program;
    if (!platform::windows_build()) {
      const auto ran = platform::run_process(folder_.path("pelmora"), {}, 100);
      ASSERT_TRUE(ran) << ran.error();
      EXPECT_TRUE(ran->error_output == "first\n" || ran->error_output == "second\n")
          << "round " << round << ": " << ran->error_output;
    }
  }
}

class ReplaceBundle : public ::testing::Test {
 protected:
  ReplaceBundle() {
    folder_.write("Pelmora.app/Contents/Info.plist", "old plist");
    folder_.write("Pelmora.app/Contents/MacOS/zk-client", "old program", fs::perms(0755));
    target_ = install_target::AppBundle{folder_.path("Pelmora.app")};
  }
  TempFolder folder_;
  InstallTarget target_;
};

TEST_F(ReplaceBundle, SwapsTheBundleWholeAndLeavesNothingBeside) {
  const auto applied = apply_update_files(target_,
                                          entries({{"Pelmora.app/Contents/Info.plist", "new plist"},
                                                   {"Pelmora.app/Contents/MacOS/zk-client", "new"}}),
                                          77);
  ASSERT_TRUE(applied) << applied.error().message();
  const std::map<std::string, std::string> expected = {{"Pelmora.app", "/"},
                                                       {"Pelmora.app/Contents", "/"},
                                                       {"Pelmora.app/Contents/Info.plist", "new plist"},
                                                       {"Pelmora.app/Contents/MacOS", "/"},
                                                       {"Pelmora.app/Contents/MacOS/zk-client", "new"}};
  EXPECT_EQ(snapshot(folder_.path()), expected);
  if (!platform::windows_build()) {
    EXPECT_EQ(mode_of(folder_.path("Pelmora.app/Contents/MacOS/zk-client")), 0755U);
    EXPECT_EQ(mode_of(folder_.path("Pelmora.app/Contents/Info.plist")), 0644U);
  }
}

TEST_F(ReplaceBundle, RefusesABundleThatDoesNotFitAndRemovesItsStaging) {
  const auto before = snapshot(folder_.path());
  for (const auto& files :
       {entries({{"Pelmora.app/Contents/Info.plist", "new plist"}}),
        entries({{"Pelmora.app/Contents/MacOS/zk-client", "p"}, {"Other.app/Contents/x", "x"}}),
        entries({{"Pelmora/Contents/MacOS/zk-client", "p"}}), entries({{"zk-client", "p"}}),
        entries({{"Pelmora.app/Contents/MacOS/zk-client", "p"}, {"Pelmora.app/", "x"}})}) {
    const auto applied = apply_update_files(target_, files, 77);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message(), kArchiveMismatch);
    EXPECT_EQ(snapshot(folder_.path()), before);
  }
}

}  // namespace
}  // namespace zk::update
