// The hand-off to the system: asset and saved names, the private saving of a download, the Windows
// installer's command line, and the package tools run through a fake pkexec from test folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/platform/record_file.h"
#include "zk/update/handoff.h"

namespace zk::update {
namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  // Each instance gets a new folder, so tests cannot see each other's files. The path takes the
  // system's separators because the tests compare paths as strings.
  Folder() {
    const auto made = platform::create_private_folder(platform::temporary_folder(), "zk-handoff-test-");
    if (!made) throw std::runtime_error("no temporary folder");
    path_ = fs::path(*made).make_preferred();
  }
  ~Folder() {
    // The overload with an error code reports a failed removal without throwing; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] std::string path(std::string_view name = {}) const {
    // Appending an empty name would add a trailing separator, and the comparison of a saved file's
    // grandparent folder with path() would then fail.
    return name.empty() ? path_.string() : (path_ / name).make_preferred().string();
  }
  // A shell script that the fake pkexec or a fake tool runs.
  void script(std::string_view name, std::string_view body) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    // The stream is a temporary, closed at the end of this statement. The script is therefore
    // written out, and no longer open for writing, before anything runs it.
    std::ofstream(path(name)) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path(name), fs::perms(0755));
  }

 private:
  fs::path path_;
};

std::string file_text(const std::string& path) {
  // Binary mode keeps Windows from translating line ends, so the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Handoff, NamesTheAssetsAndTheSavedFiles) {
  EXPECT_EQ(windows_installer_asset("0.2.4"), "pelmora-0.2.4-windows-x86_64.msi");
  EXPECT_EQ(system_package_asset("0.2.4", PackageFlavour::Deb), "pelmora-0.2.4-linux-x86_64.deb");
  EXPECT_EQ(system_package_asset("0.2.4", PackageFlavour::Rpm), "pelmora-0.2.4-linux-x86_64.rpm");
  EXPECT_EQ(saved_update_name("0.2.4", 1234, "msi"), "Pelmora-update-0.2.4-1234.msi");
}

TEST(Handoff, SavesADownloadInAPrivateFolderAndChecksItAgain) {
  const Folder temp;
  const std::vector<std::uint8_t> bytes(70'000, 'p');
  const std::string digest = base::lower_hex_digest(base::sha256(bytes));
  const auto first = save_downloaded_file(temp.path(), "Pelmora-update-0.2.4-1.deb", bytes, digest);
  ASSERT_TRUE(first) << first.error();
  // The same name, bytes and digest are saved twice on purpose: each save makes a folder of its
  // own, so the second neither fails on the first nor overwrites it.
  const auto second = save_downloaded_file(temp.path(), "Pelmora-update-0.2.4-1.deb", bytes, digest);
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(*first, *second);
  EXPECT_EQ(file_text(*first), std::string(bytes.begin(), bytes.end()));
  const fs::path folder = fs::path(*first).make_preferred().parent_path();
  EXPECT_EQ(folder.parent_path().string(), temp.path());
  EXPECT_TRUE(folder.filename().string().starts_with("Pelmora-update-"));
  if (!platform::windows_build()) {  // Windows files have no POSIX modes
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(*first).permissions(), fs::perms(0600));
  }
  // Removing the saved file takes its private folder along. The second download stays until the
  // end of the test.
  remove_saved_file(*first);
  EXPECT_FALSE(fs::exists(folder));

  // A digest that does not match leaves nothing behind.
  const auto refused = save_downloaded_file(temp.path(), "x.deb", bytes, std::string(64, '0'));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the saved file does not match its published checksum");
  // The digest is right here, so only the name, which would climb out of the private folder, can
  // cause the refusal.
  const auto bad_name = save_downloaded_file(temp.path(), "../x.deb", bytes, digest);
  EXPECT_FALSE(bad_name);
  remove_saved_file(*second);
  // Both good downloads are removed by now, so an empty folder also shows that the two refused
  // saves left no private folder behind.
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(Handoff, StartsTheWindowsInstallerFromTheSystemFolder) {
  // The path with a space stays one unquoted argument, and without a given system folder the
  // command falls back to C:\Windows.
  EXPECT_EQ(windows_installer_command("C:\\Temp\\a b.msi", std::nullopt),
            (CommandLine{"C:\\Windows\\System32\\msiexec.exe",
                         {"/i", "C:\\Temp\\a b.msi", "/passive", "/norestart"}}));
  EXPECT_EQ(windows_installer_command("x.msi", "D:\\WINNT").program, "D:\\WINNT\\System32\\msiexec.exe");
  // Other systems have no installer to start; on Windows a system folder without the installer
  // gives the system's reason.
  const Folder empty;
  // The empty folder stands in for the system folder, so no real installer can start, even on
  // Windows.
  const auto started = start_windows_installer("x.msi", empty.path());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(), platform::windows_build()
                                           ? "Could not start the Windows installer: No such file or directory"
                                           : "Could not start the Windows installer: this system has no Windows installer");
}

TEST(Handoff, FindsToolsOnlyInTheGivenFolders) {
  const Folder root;
  // usr/local/bin is left out of the list below, so this dnf must not be found although it can be
  // run.
  root.script("usr/local/bin/dnf", "exit 0");
  root.script("sbin/rpm", "exit 0");
  fs::create_directories(root.path("usr/bin/zypper"));  // a folder is no tool
  const std::vector<std::string> owned = {root.path("usr/bin"), root.path("usr/sbin"), root.path("bin"),
                                          root.path("sbin")};
  // These views point into the strings of `owned`, which has to outlive them and stay unchanged.
  const std::vector<std::string_view> folders(owned.begin(), owned.end());
  EXPECT_EQ(find_system_tool("dnf", folders), std::nullopt);
  EXPECT_EQ(find_system_tool("zypper", folders), std::nullopt);
  // sbin is the last of the four folders, so the search has to go on past three without the tool.
  EXPECT_EQ(find_system_tool("rpm", folders), root.path("sbin/rpm"));
  if (!platform::windows_build()) {
    EXPECT_EQ(find_system_tool("sh"), std::optional<std::string>("/usr/bin/sh"));
  }
}

// A fake system root in which the package code finds its tools: tool() puts a recording script
// there, the code under test runs it through the fake pkexec, and arguments() reads back what the
// script was given.
class PackageTools : public ::testing::Test {
 protected:
  PackageTools()
      : owned_{root_.path("usr/bin"), root_.path("usr/sbin"), root_.path("bin"), root_.path("sbin")} {
    // folders_ holds views into owned_, so owned_ must not change after this.
    folders_.assign(owned_.begin(), owned_.end());
    // The fake prompt runs what it is given, unless told to answer for the user.
    root_.script("usr/bin/pkexec", "if [ -f \"" + root_.path("prompt-answer") + "\" ]; then exit $(cat \"" +
                                       root_.path("prompt-answer") + "\"); fi\nexec \"$@\"");
  }
  // Before its body runs, the script writes its own path and then each argument on a line of its
  // own. An argument split at a space would show up as two lines.
  void tool(std::string_view folder, std::string_view name, std::string_view body) {
    root_.script(std::string(folder) + "/" + std::string(name),
                 "printf '%s\\n' \"$0\" \"$@\" > \"" + root_.path("arguments") + "\"\n" + std::string(body));
  }
  // The list is empty when no tool has run, since the file is then missing.
  std::vector<std::string> arguments() const {
    std::vector<std::string> lines;
    std::ifstream in(root_.path("arguments"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The order of these members matters: root_ is built first because the initialiser of owned_
  // asks it for paths.
  Folder root_;
  std::vector<std::string> owned_;
  std::vector<std::string_view> folders_;
};

TEST_F(PackageTools, UsesTheFirstToolOfTheFlavourThatIsThere) {
  // Both flavours have a choice to make: zypper must win over rpm, and dpkg in the last folder
  // must serve when there is no apt-get.
  tool("usr/bin", "zypper", "exit 0");
  tool("bin", "rpm", "exit 0");
  tool("sbin", "dpkg", "exit 0");
  const auto rpm = package_install_command(PackageFlavour::Rpm, "/tmp/p.rpm", folders_);
  ASSERT_TRUE(rpm);
  EXPECT_EQ(*rpm, (CommandLine{root_.path("usr/bin/pkexec"),
                               {root_.path("usr/bin/zypper"), "--non-interactive", "install",
                                "--allow-unsigned-rpm", "/tmp/p.rpm"}}));
  const auto deb = package_install_command(PackageFlavour::Deb, "/tmp/p.deb", folders_);
  ASSERT_TRUE(deb);
  EXPECT_EQ(*deb, (CommandLine{root_.path("usr/bin/pkexec"),
                               {root_.path("sbin/dpkg"), "--install", "/tmp/p.deb"}}));

  // dpkg is still in place, so the missing prompt alone is enough to give the same error as a
  // missing tool.
  fs::remove(root_.path("usr/bin/pkexec"));
  const auto without_prompt = package_install_command(PackageFlavour::Deb, "/tmp/p.deb", folders_);
  ASSERT_FALSE(without_prompt);
  EXPECT_EQ(without_prompt.error().message(), kNoPackageTool);
}

TEST_F(PackageTools, WithoutAToolOfTheFlavourNothingRuns) {
  tool("usr/bin", "dpkg", "exit 0");
  const auto installed = install_system_package(PackageFlavour::Rpm, "/tmp/p.rpm", folders_);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().message(), kNoPackageTool);
  // The dpkg script would have written this file, so its absence shows that the other flavour's
  // tool was not run.
  EXPECT_FALSE(fs::exists(root_.path("arguments")));
}

TEST_F(PackageTools, PassesThePackageAsOneArgumentAndReportsTheOutcome) {
  if (platform::windows_build()) GTEST_SKIP() << "pkexec and the package tools are POSIX programs run by sh";
  // A shell would split this name at the spaces, end the command at the semicolon and expand
  // $HOME. It has to reach the tool unchanged; the file itself is never created, as the fake tool
  // only records its name.
  const std::string package = root_.path("a package; rm -rf $HOME.deb");
  struct Case {
    const char* what;
    std::string body;
    std::optional<int> prompt_answer;
    std::string result;
  };
  // The message skips the blank lines, trims the spaces and the carriage return, and drops the
  // second line, which leaves "disk is full".
  const std::string blank_then_text = "printf '\\n  \\n   disk is full  \\r\\nsecond line\\n' >&2; exit 100";
  // The format pads a zero to 300 digits, of which the message keeps 200.
  const std::string long_line = "printf '%0300d\\n' 0 >&2; exit 1";
  const std::vector<Case> cases = {
      {"installed", "echo installing; exit 0", std::nullopt, "installed"},
      {"prompt dismissed", "exit 0", 126, std::string(kPromptCancelled)},
      {"not authorised", "exit 0", 127, std::string(kNotAuthorised)},
      {"tool failed", blank_then_text, std::nullopt,
       "The package manager could not install the update: disk is full."},
      {"silent failure", "exit 3", std::nullopt,
       "The package manager could not install the update: it stopped without saying why."},
      {"long line", long_line, std::nullopt,
       "The package manager could not install the update: " + std::string(200, '0') + "."},
  };
  for (const Case& c : cases) {
    tool("usr/bin", "apt-get", c.body);
    // Answers and recorded arguments of the case before must go: a leftover 126 would make the
    // fake prompt exit before the next tool runs. Removing a file that is not there is no error,
    // which the first pass relies on.
    fs::remove(root_.path("prompt-answer"));
    fs::remove(root_.path("arguments"));
    if (c.prompt_answer) std::ofstream(root_.path("prompt-answer")) << *c.prompt_answer;
    const auto installed = install_system_package(PackageFlavour::Deb, package, folders_);
    // Success becomes the text "installed", so one comparison covers both outcomes.
    EXPECT_EQ(installed ? std::string("installed") : installed.error().message(), c.result) << c.what;
    // With an answer set, the fake pkexec exits before it starts the tool, so there are no
    // arguments to compare.
    if (!c.prompt_answer) {
      EXPECT_EQ(arguments(), (std::vector<std::string>{root_.path("usr/bin/apt-get"), "install", "--yes",
                                                       "--no-remove", package}))
          << c.what;
    }
  }
}

TEST(PackageToolFailure, TakesTheFirstLineThatSaysSomething) {
  const std::string prefix = "The package manager could not install the update: ";
  struct Case {
    std::string output;
    std::string line;
  };
  // A byte that is not valid UTF-8 becomes the replacement character, three bytes long. The last
  // case shows that the limit of 200 does not count those bytes: 150 letters and 50 replacements
  // are 200 characters but 300 bytes.
  const std::vector<Case> cases = {
      {"", "it stopped without saying why"},
      {"\n\n", "it stopped without saying why"},
      {"\n \t\n  E: broken  \n", "E: broken"},
      {"first\r\nsecond", "first"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {std::string(150, 'a') + std::string(100, '\xE9'), std::string(150, 'a') +
                                                             [] {
                                                               std::string replacement;
                                                               for (int i = 0; i < 50; ++i)
                                                                 replacement += "\xEF\xBF\xBD";
                                                               return replacement;
                                                             }()},
  };
  // The full stop is added after the cut, so it does not count towards the 200.
  for (const Case& c : cases) EXPECT_EQ(package_tool_failure(c.output), prefix + c.line + ".") << c.output;
}

}  // namespace
}  // namespace zk::update
