// The install code on temporary folders: development builds, the write test, the leftovers of
// earlier updates, and the replacement of a portable copy and of an application bundle, whose
// failures put every file back as it was, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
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
  explicit TempFolder(const std::string& parent = platform::temporary_folder()) {
    const auto made = platform::create_private_folder(parent, "zk-update-test-");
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
  // No install recorded ".readme.txt.old" or ".readme.txt.new": they are the user's, like the rest.
  EXPECT_EQ(left, (std::vector<std::string>{".config", ".notes.old", ".readme.txt.new", ".readme.txt.old",
                                            "readme.txt", "zk-client"}));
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
      // Names another system would store as the executable's, as another entry's or as a device.
      entries({{"zk-client", "p"}, {"PELMORA", "p"}}),
      entries({{"zk-client", "p"}, {"Pelmora.OLD", "p"}}),
      entries({{"zk-client", "p"}, {"ZK-CLIENT", "p"}}),
      entries({{"zk-client", "p"}, {"zk-client.", "p"}}),
      entries({{"zk-client", "p"}, {"readme.txt", "1"}, {"README.TXT", "2"}}),
      entries({{"zk-client", "p"}, {"CON", "c"}}),
      entries({{"zk-client", "p"}, {"NUL", "c"}}),
      entries({{"zk-client", "p"}, {"COM1", "c"}}),
      entries({{"zk-client", "p"}, {"aux.txt", "c"}}),
      entries({{"zk-client", "p"}, {"x.", "c"}}),
      entries({{"zk-client", "p"}, {"x ", "c"}}),
      entries({{"zk-client", "p"}, {"a\nb", "c"}}),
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
    EXPECT_TRUE(program == kFirstProgram || program == kSecondProgram)
        << "round " << round << ": " << program;
    if (!platform::windows_build()) {
      const auto ran = platform::run_process(folder_.path("pelmora"), {}, 100);
      ASSERT_TRUE(ran) << ran.error();
      EXPECT_TRUE(ran->error_output == "first\n" || ran->error_output == "second\n")
          << "round " << round << ": " << ran->error_output;
    }
  }
}

// Files of the user's own beside the executable, named as the updater names its backups and
// staged files: no check and no install touches them.
TEST_F(ReplaceFiles, ACheckAndAnInstallLeaveTheUsersOwnFilesAlone) {
  const TempFolder temp;
  for (const char* name : {"notes.txt", ".notes.txt.old", "thesis.odt", ".thesis.odt.new", "config",
                           ".config.old", ".pelmora.old", "pelmora.new", ".data.pak.new.old"}) {
    folder_.write(name, std::string("the user's ") + name);
  }
  const auto before = snapshot(folder_.path());
  remove_update_leftovers(folder_.path("pelmora"), temp.path());
  EXPECT_EQ(snapshot(folder_.path()), before);

  ASSERT_TRUE(apply(entries({{"readme.txt", "new readme"}, {"zk-client", "new program"}})));
  auto after = snapshot(folder_.path());
  EXPECT_EQ(after.at("pelmora.old"), "old program");
  EXPECT_EQ(after.at(".readme.txt.old"), "old readme");
  remove_update_leftovers(folder_.path("pelmora"), temp.path());
  after = snapshot(folder_.path());
  // The install's own backups and its journal are gone; everything else is as it was or new.
  for (const auto& [name, bytes] : before) {
    if (name == "pelmora" || name == "readme.txt") continue;
    EXPECT_EQ(after.count(name), 1U) << name;
    if (after.count(name) == 1) {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  }
  EXPECT_EQ(after.size(), before.size()) << "left: " << ::testing::PrintToString(after);
  EXPECT_EQ(after.at("pelmora"), "new program");
  EXPECT_EQ(after.at("readme.txt"), "new readme");
}

// An executable renamed aside by an install that was killed before its new name was given is put
// back under its name at the next start, and the next check keeps it.
TEST_F(ReplaceFiles, TheNextStartPutsARenamedExecutableBack) {
  fs::rename(folder_.path("pelmora"), folder_.path("pelmora.old"));
  EXPECT_EQ(recover_interrupted_install(folder_.path("pelmora")), InstallRecovery::PutBack);
  EXPECT_EQ(read(folder_.path("pelmora")), "old program");
  EXPECT_FALSE(fs::exists(folder_.path("pelmora.old")));
  EXPECT_EQ(recover_interrupted_install(folder_.path("pelmora")), InstallRecovery::Nothing);
  EXPECT_FALSE(install_recovery_message(InstallRecovery::PutBack).empty());
  EXPECT_TRUE(install_recovery_message(InstallRecovery::Nothing).empty());
}

// The version each program of the kill tests is, by the line it prints.
std::string version_of(const std::string& program) {
  if (program == kFirstProgram) return "first";
  if (program == kSecondProgram) return "second";
  return {};
}

// A stand-in for a file system without hard links.
platform::ErrnoResult<void> refuse_hard_links(const std::string&, const std::string&) {
  return std::unexpected(EPERM);
}

struct HardLinksRefused {
  explicit HardLinksRefused(bool refuse) {
    if (refuse) platform::replace_hard_link_call_for_tests(refuse_hard_links);
  }
  ~HardLinksRefused() { platform::replace_hard_link_call_for_tests(nullptr); }
  HardLinksRefused(const HardLinksRefused&) = delete;
  HardLinksRefused& operator=(const HardLinksRefused&) = delete;
};

// The kill tests keep their copies in memory where the system has such a folder: a kill leaves the
// same names there as on a disk, without the flushes' waits.
std::string kill_test_parent() {
  if (!platform::windows_build() && fs::is_directory("/dev/shm") &&
      platform::create_private_folder("/dev/shm", "zk-update-probe-")) {
    for (const auto& entry : fs::directory_iterator("/dev/shm")) {
      if (entry.path().filename().string().starts_with("zk-update-probe-")) {
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
      }
    }
    return "/dev/shm";
  }
  return platform::temporary_folder();
}

constexpr int kKills = 300;

// Runs `install` over and over in a killed copy of this process, `kKills` times; after each kill
// `check` looks at what it left.
template <typename Check>
void kill_installs(std::uint32_t seed, int longest_run_microseconds, const std::function<void()>& install,
                   Check check) {
  testkit::KillLoop loop(seed, longest_run_microseconds);
  for (int round = 0; round < kKills; ++round) {
    const auto killed = loop.kill_saving_child(install);
    ASSERT_TRUE(killed) << killed.error();
    check(round);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

class KilledInstall : public ::testing::TestWithParam<bool> {};

// A portable copy installed by turns with two versions, killed at random moments, with hard links
// and without: the executable's name always holds a whole program, the next start leaves the copy
// wholly one version, no backup of a mixed copy is ever lost, and the user's files stay.
TEST_P(KilledInstall, APortableCopyIsAlwaysWhollyOneVersionAfterTheNextStart) {
  if (platform::windows_build()) GTEST_SKIP() << "Windows cannot copy a process to kill";
  const TempFolder folder(kill_test_parent());
  folder.write("pelmora", std::string(kFirstProgram), fs::perms(0755));
  folder.write("readme.txt", "first");
  const std::map<std::string, std::string> users = {{"notes.txt", "mine"},
                                                    {".notes.txt.old", "mine too"},
                                                    {".config.old", "mine"},
                                                    {".data.pak.old.new", "x"}};
  for (const auto& [name, text] : users) folder.write(name, text);
  const std::string exe = folder.path("pelmora");
  const HardLinksRefused links(GetParam());

  int turn = 0;
  const std::function<void()> install = [&] {
    const std::string version = turn++ % 2 == 0 ? "second" : "first";
    const std::vector<ArchiveEntry> files{
        {.name = "readme.txt", .data = bytes_of(version), .mode = 0644},
        {.name = "zk-client",
         .data = bytes_of(version == "first" ? kFirstProgram : kSecondProgram),
         .mode = 0755},
        {.name = "data.pak", .data = bytes_of(version), .mode = 0644}};
    (void)apply_update_files(install_target::ReplaceFiles{exe}, files, platform::current_process_id());
    if (turn % 3 == 0) remove_update_leftovers(exe, folder.path("no-temporary-folder"));
  };
  std::map<std::string, int> found;
  kill_installs(GetParam() ? 151 : 152, 4'000, install, [&](int round) {
    // The name starts a whole program at once, before anything is repaired.
    const std::string program = read(exe);
    const std::string version = version_of(program);
    ASSERT_FALSE(version.empty()) << "round " << round << ": " << program;
    const auto ran = platform::run_process(exe, {}, 100);
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_EQ(ran->error_output, version + "\n") << "round " << round;
    const bool mixed = read(folder.path("readme.txt")) != version ||
                       (fs::exists(folder.path("data.pak")) && read(folder.path("data.pak")) != version);
    if (mixed) ++found["mixed before the start"];

    const InstallRecovery recovery = recover_interrupted_install(exe);
    ++found[recovery == InstallRecovery::Nothing    ? "nothing to recover"
            : recovery == InstallRecovery::Finished ? "finished"
            : recovery == InstallRecovery::PutBack  ? "put back"
                                                    : "other"];
    ASSERT_TRUE(recovery == InstallRecovery::Nothing || recovery == InstallRecovery::Finished ||
                recovery == InstallRecovery::PutBack)
        << "round " << round << ": " << install_recovery_message(recovery);
    // Wholly one version: the one the executable is.
    const std::string now = version_of(read(exe));
    ASSERT_FALSE(now.empty()) << "round " << round;
    EXPECT_EQ(read(folder.path("readme.txt")), now) << "round " << round;
    if (fs::exists(folder.path("data.pak"))) {
      EXPECT_EQ(read(folder.path("data.pak")), now) << "round " << round;
    }
    // What stays beside it: the user's files unchanged, and only the updater's own names besides.
    const auto left = snapshot(folder.path());
    for (const auto& [name, text] : users) {
      EXPECT_EQ(left.count(name) == 1 ? left.at(name) : "", text) << name;
    }
    for (const auto& [name, bytes] : left) {
      const bool ours = name == "pelmora" || name == "readme.txt" || name == "data.pak" ||
                        name == "pelmora.old" || name == ".readme.txt.old" || name == ".data.pak.old" ||
                        name == ".pelmora.install" || name == ".pelmora.install.part" ||
                        name == "no-temporary-folder";
      EXPECT_TRUE(ours || users.contains(name)) << "round " << round << ": " << name;
    }
    // A kept executable is a whole program too.
    if (left.contains("pelmora.old")) {
      EXPECT_FALSE(version_of(left.at("pelmora.old")).empty()) << "round " << round;
    }
  });
  for (const auto& [what, count] : found) std::cout << "  " << what << ": " << count << "\n";
  EXPECT_EQ(found["other"], 0);
}

// The same for an application bundle, swapped whole: its name always holds a whole bundle.
TEST_P(KilledInstall, ABundleIsAlwaysWhole) {
  if (platform::windows_build()) GTEST_SKIP() << "Windows cannot copy a process to kill";
  const TempFolder folder(kill_test_parent());
  folder.write("Pelmora.app/Contents/Info.plist", "first");
  folder.write("Pelmora.app/Contents/MacOS/zk-client", std::string(kFirstProgram), fs::perms(0755));
  folder.write(".pelmora-old-notes.app", "mine");
  const std::string bundle = folder.path("Pelmora.app");
  const HardLinksRefused links(GetParam());
  int turn = 0;
  const std::function<void()> install = [&] {
    const std::string version = turn++ % 2 == 0 ? "second" : "first";
    const std::vector<ArchiveEntry> files{
        {.name = "Pelmora.app/Contents/Info.plist", .data = bytes_of(version), .mode = 0644},
        {.name = "Pelmora.app/Contents/MacOS/zk-client",
         .data = bytes_of(version == "first" ? kFirstProgram : kSecondProgram),
         .mode = 0755}};
    (void)apply_update_files(install_target::AppBundle{bundle}, files, platform::current_process_id());
  };
  std::map<std::string, int> found;
  kill_installs(GetParam() ? 153 : 154, 2'000, install, [&](int round) {
    const std::string program = folder.path("Pelmora.app/Contents/MacOS/zk-client");
    const std::string version = version_of(read(program));
    ASSERT_FALSE(version.empty()) << "round " << round;
    ASSERT_EQ(read(folder.path("Pelmora.app/Contents/Info.plist")), version) << "round " << round;
    const auto ran = platform::run_process(program, {}, 100);
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_EQ(ran->error_output, version + "\n") << "round " << round;
    if (snapshot(folder.path()).size() > 6) ++found["left a staging or backup folder"];
    const InstallRecovery recovery = recover_interrupted_bundle(bundle);
    ASSERT_EQ(recovery, InstallRecovery::Nothing) << "round " << round;
    // The next install's first step leaves the bundle alone and nothing but it and the user's file.
    const auto left = snapshot(folder.path());
    for (const auto& [name, bytes] : left) {
      EXPECT_TRUE(name.starts_with("Pelmora.app") || name == ".pelmora-old-notes.app")
          << "round " << round << ": " << name;
    }
    EXPECT_EQ(read(folder.path(".pelmora-old-notes.app")), "mine");
  });
  for (const auto& [what, count] : found) std::cout << "  " << what << ": " << count << "\n";
}

INSTANTIATE_TEST_SUITE_P(HardLinks, KilledInstall, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("WithoutHardLinks") : std::string("WithHardLinks");
                         });

class ReplaceBundle : public ::testing::Test {
 protected:
  ReplaceBundle() {
    folder_.write("Pelmora.app/Contents/Info.plist", "old plist");
    folder_.write("Pelmora.app/Contents/MacOS/zk-client", "old program", fs::perms(0755));
    target_ = install_target::AppBundle{folder_.path("Pelmora.app")};
  }
  [[nodiscard]] std::string target_bundle() const { return folder_.path("Pelmora.app"); }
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

// A process number no process has now, for the folders a killed install left.
std::uint32_t ended_process() {
  std::uint32_t id = 4'000'000;
  while (platform::process_is_running(id)) ++id;
  return id;
}

// Where two names cannot be swapped in one step, a kill between the bundle's two renames leaves it
// under its backup name: the next install puts it back before anything else, and removes what ended
// installs left beside it.
TEST_F(ReplaceBundle, TheNextInstallPutsAKilledSwapsBackupBackAndSweepsEndedInstalls) {
  const std::string id = std::to_string(ended_process());
  fs::rename(folder_.path("Pelmora.app"), folder_.path(".pelmora-old-" + id + ".app"));
  folder_.write(".pelmora-update-" + id + ".app/Contents/MacOS/zk-client", "half");
  folder_.write(".pelmora-notes.app", "the user's");
  EXPECT_EQ(recover_interrupted_bundle(target_bundle()), InstallRecovery::PutBack);
  const std::map<std::string, std::string> expected = {
      {".pelmora-notes.app", "the user's"}, {"Pelmora.app", "/"},
      {"Pelmora.app/Contents", "/"},        {"Pelmora.app/Contents/Info.plist", "old plist"},
      {"Pelmora.app/Contents/MacOS", "/"},  {"Pelmora.app/Contents/MacOS/zk-client", "old program"}};
  EXPECT_EQ(snapshot(folder_.path()), expected);
  // Duplicate entries, in any case, are refused before anything is staged.
  const auto applied = apply_update_files(
      target_,
      entries({{"Pelmora.app/Contents/MacOS/zk-client", "a"}, {"Pelmora.app/contents/macos/ZK-CLIENT", "b"}}),
      77);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().message(), kArchiveMismatch);
  EXPECT_EQ(snapshot(folder_.path()), expected);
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
