// The desktop's updater against the loopback HTTPS server and a portable copy in a temporary
// folder: the check finds a newer release, the installation downloads it, checks the signature and
// the digest and replaces the copy, whose new executable then runs; every refusal ends with its
// sentence and leaves the old files byte for byte. Waits are for the workers' own ends, bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "zk/https_testkit/https_server.h"
#include "zk/platform/thread.h"
#include "zk/testkit/zip_writer.h"
#include "zk/update/handoff.h"
#include "zk/update_status/desktop_updater.h"

namespace zk::update_status {
namespace {

namespace fs = std::filesystem;
namespace s = menu_hub::update_state;
using https_testkit::HttpsTestServer;
using https_testkit::redirect_answer;
using https_testkit::ReleaseSigner;
using https_testkit::status_answer;

// The server paths further down spell this name out, as in "/owner/name/releases/latest", so both
// must change together.
constexpr std::string_view kRepository = "owner/name";
constexpr auto kWorkerBound = std::chrono::milliseconds(60'000);

// A temporary folder of its own for each instance, deleted with all its contents when the instance
// ends.
class Folder {
 public:
  Folder() {
    // `mkdtemp` writes the name it chose over the six X's, so it needs a writable string, and
    // `path_` may be set only after the call.
    std::string pattern = (fs::temp_directory_path() / "zk-updater-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~Folder() {
    // The overload with an error code doesn't report a failed removal by throwing, which would end
    // the program from a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] std::string path(std::string_view name = {}) const {
    return name.empty() ? path_.string() : (path_ / name).string();
  }
  // Creates missing parent folders and replaces an existing file, so a test can write the same
  // name twice, as the settings tests do.
  void write(std::string_view name, std::string_view text, fs::perms perms = fs::perms(0644)) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    // The unnamed stream closes at the end of this statement, so the text is on the file before
    // the next line runs. The mode is then set explicitly, because the one a new file gets depends
    // on the umask.
    std::ofstream(path(name), std::ios::binary) << text;
    fs::permissions(path(name), perms);
  }

 private:
  fs::path path_;
};

// A file that can't be opened reads as an empty string, so a comparison with the expected text
// fails without a separate check.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Maps each relative path to the file's bytes, or to "/" for a folder. Two such maps differ when a
// file was added, removed or changed, and also when only an empty folder was left behind.
// Permissions are not part of it.
std::map<std::string, std::string> tree(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    entries[fs::relative(entry.path(), folder).string()] =
        entry.is_directory() ? "/" : contents(entry.path().string());
  }
  return entries;
}

// Runs the program through the shell and returns what it prints. The quotes keep a path with
// spaces in one piece. Error output and exit status are dropped, so a program that can't run shows
// up as empty text.
std::string run(const std::string& program) {
  FILE* pipe = ::popen(("'" + program + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

// Builds the archive of a release whose executable is a shell script: with "new" it prints "new"
// and a newline, which lets a test tell by running it which version is in place. The script's
// entry carries Unix mode 0755, the readme is added without a mode and compressed.
std::vector<std::uint8_t> release_archive(std::string_view program_output) {
  return testkit::ZipWriter()
      .add({.name = "zk-client",
            .data =
                [&] {
                  const std::string text = "#!/bin/sh\necho " + std::string(program_output) + "\n";
                  return std::vector<std::uint8_t>(text.begin(), text.end());
                }(),
            .version_made_by = testkit::kZipMadeOnUnix,
            .external_attributes = testkit::zip_unix_attributes(0755)})
      .add_file("readme.txt", "new readme", testkit::kZipDeflate)
      .bytes();
}

// Sets up a portable copy, a temporary folder and a tool folder beside a loopback server, and
// drives the updater from outside: publish a release, run `check`, then `install`. The workers are
// real threads, so both helpers wait for them before they read the status.
class Updater : public ::testing::Test {
 protected:
  Updater() {
    // The old executable is a script as well, so a test can run it after a refused update and
    // still expect "old".
    copy_.write("bin/pelmora", "#!/bin/sh\necho old\n", fs::perms(0755));
    copy_.write("bin/readme.txt", "old readme");
    settings_.base_address = server_.base_address();
    settings_.repository = std::string(kRepository);
    settings_.signing_key = signer_.public_key_hex();
    settings_.ca_file = server_.ca_file();
    tools_ = {tools_folder_.path()};
  }
  // The wait belongs in the destructor's body, which runs before the members are destroyed: a
  // detached worker may still be using the server or the folders.
  ~Updater() override { EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound)); }

  // Starts from the real environment and replaces what would reach the machine itself: the running
  // executable, the temporary folder and the tools. The fixed process id makes the names of saved
  // files predictable.
  [[nodiscard]] UpdaterEnvironment environment() const {
    UpdaterEnvironment environment = system_updater_environment(settings_);
    // Kept to a few seconds so that a stalled download ends soon; the case that stops halfway has
    // to sit out such a limit.
    environment.source.timeouts = {.connect = std::chrono::milliseconds(5'000),
                                   .head = std::chrono::milliseconds(4'000),
                                   .body = std::chrono::milliseconds(3'000)};
    environment.executable_path =
        [path = copy_.path("bin/pelmora")]() -> std::expected<std::string, base::TextError> { return path; };
    environment.temporary_folder = temp_.path();
    environment.tool_folders = tools_;
    environment.process_id = 4242;
    return environment;
  }
  // Captures the fixture and reads `settings_` at each call, so a test may change the settings
  // before the updater asks. The fixture must outlive the updater that holds this function.
  [[nodiscard]] std::function<UpdaterEnvironment()> provider() const {
    return [this] { return environment(); };
  }
  // The latest release is announced by a redirect to its tag page, and the version is taken from
  // that address: "v0.2.4" stands for 0.2.4.
  void publish_latest(std::string_view tag) {
    server_.answer("/owner/name/releases/latest",
                   redirect_answer(server_.base_address() + "/owner/name/releases/tag/" + std::string(tag)));
  }
  // Puts the asset under release 0.2.4, signed with the key the settings trust. A test that
  // publishes another latest version would find no asset through this helper.
  void publish_asset(std::string_view asset, const std::vector<std::uint8_t>& bytes) {
    https_testkit::publish_release_asset(server_, kRepository, "0.2.4", asset, bytes, signer_);
  }
  [[nodiscard]] std::string archive_asset() const {
    return update_archive::update_archive_asset_name("0.2.4");
  }
  [[nodiscard]] std::string archive_path() const {
    return https_testkit::release_asset_path(kRepository, "0.2.4", archive_asset());
  }

  // Runs a check to its end on the updater's worker.
  menu_hub::UpdateStatus check(DesktopUpdater& updater) {
    updater.start_update_check(context_);
    EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound));
    return updater.update_status_snapshot();
  }
  // Confirms the offer the way the home screen does and waits for the installation's end.
  menu_hub::UpdateStatus install(DesktopUpdater& updater) {
    // Accepts a failure as well as a fresh offer, because a failure carries its offer along. This
    // lets a test install again and again after a single check.
    const menu_hub::UpdateStatus current = updater.update_status_snapshot();
    const auto* available = std::get_if<s::Available>(&current);
    const auto* failed = std::get_if<s::Failed>(&current);
    EXPECT_TRUE(available != nullptr || failed != nullptr);
    const menu_hub::UpdateOffer offer = available != nullptr ? available->offer : failed->offer;
    // The status is already `Downloading` when the start is requested, so this also shows that
    // publishing a status doesn't lose the stored target.
    updater.publish_update_status(s::Downloading{offer.version, std::nullopt, 0});
    updater.start_update_download(offer, context_);
    EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound));
    return updater.update_status_snapshot();
  }

  HttpsTestServer server_;
  ReleaseSigner signer_;
  Folder copy_;
  Folder temp_;
  Folder tools_folder_;
  std::vector<std::string> tools_;
  UpdateSettings settings_;
  ui::UiContext context_;
};

// One updater goes through the cases in turn, which works because none of them ends in a status
// that blocks the next check. The newer release comes last, so its target is still stored for the
// expectation after the loop.
TEST_F(Updater, ACheckOffersANewerReleaseOnlyAndSaysHowItWouldInstall) {
  struct Case {
    const char* what;
    std::function<void()> publish;
    menu_hub::UpdateStatus status;
  };
  const std::string host = "127.0.0.1:" + std::to_string(server_.port());
  const std::vector<Case> cases = {
      {"same release", [&] { publish_latest("v0.2.3"); }, s::UpToDate{}},
      {"older release", [&] { publish_latest("v0.2.2"); }, s::UpToDate{}},
      {"no release", [&] { server_.answer("/owner/name/releases/latest", status_answer(404)); },
       s::UpToDate{}},
      {"server error", [&] { server_.answer("/owner/name/releases/latest", status_answer(500)); },
       s::Unavailable{"Could not reach " + host + ": HTTP 500"}},
      {"newer release", [&] { publish_latest("v0.2.4"); },
       s::Available{menu_hub::UpdateOffer{{0, 2, 4}, menu_hub::ReplaceCopy{}}}},
  };
  DesktopUpdater updater(provider());
  EXPECT_FALSE(updater.update_check_started());
  for (const Case& c : cases) {
    c.publish();
    const auto status = check(updater);
    // The text covers the details, such as the HTTP status, and the index covers the kind, in case
    // two kinds were to read alike.
    EXPECT_EQ(menu_hub::update_status_line(status), menu_hub::update_status_line(c.status)) << c.what;
    EXPECT_EQ(status.index(), c.status.index()) << c.what;
  }
  EXPECT_TRUE(updater.update_check_started());
  // Stored by the last case; the ones before it end without an offer and store no target.
  EXPECT_EQ(
      updater.status()->offered_target(),
      std::optional<update::InstallTarget>(update::install_target::ReplaceFiles{copy_.path("bin/pelmora")}));
  // Each request names the running version 0.2.3, not the release it asks about.
  for (const std::string& agent : server_.user_agents()) EXPECT_EQ(agent, "Pelmora/0.2.3");
}

// Sets each blocking status by hand and asks for a check. The refused start must leave the status
// alone, must not count as a started check and must send nothing.
TEST_F(Updater, AStartedCheckOrInstallationIsNotStartedAgain) {
  publish_latest("v0.2.4");
  DesktopUpdater updater(provider());
  for (const menu_hub::UpdateStatus& busy : std::vector<menu_hub::UpdateStatus>{
           s::Checking{}, s::Downloading{{0, 2, 4}, 10, 1}, s::Installing{{0, 2, 4}}, s::Installed{{0, 2, 4}},
           s::InstallerReady{{0, 2, 4}, "/tmp/x.msi"}}) {
    updater.publish_update_status(busy);
    updater.start_update_check(context_);
    EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound));
    EXPECT_EQ(updater.update_status_snapshot().index(), busy.index());
    EXPECT_FALSE(updater.update_check_started());
  }
  EXPECT_TRUE(server_.requested_paths().empty());
  updater.publish_update_status(s::UpToDate{});
  // From `UpToDate` the same updater does run a check, so the refusals above came from the status
  // and not from the setup.
  EXPECT_TRUE(std::holds_alternative<s::Available>(check(updater)));
}

// A call with the preference off must not use up the single automatic check. The third call comes
// after a finished check whose status would allow another one, so only the started flag holds it
// back.
TEST_F(Updater, TheAutomaticCheckRunsOncePerRunWhenThePreferenceIsOn) {
  publish_latest("v0.2.3");
  DesktopUpdater updater(provider());
  start_automatic_update_check(updater, false, context_);
  EXPECT_FALSE(updater.update_check_started());
  start_automatic_update_check(updater, true, context_);
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound));
  EXPECT_TRUE(std::holds_alternative<s::UpToDate>(updater.update_status_snapshot()));
  start_automatic_update_check(updater, true, context_);
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound));
  // One request in all: neither the call with the preference off nor the repeated one reached the
  // server.
  EXPECT_EQ(server_.requested_paths().size(), 1U);
}

TEST_F(Updater, ADevelopmentBuildNeitherRemovesNorRequestsAnything) {
  // This tag in the folder above "bin" is what makes the copy count as a development build; the
  // fixture's copy without it gets updates.
  copy_.write("CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
  copy_.write("bin/pelmora.old", "kept");
  temp_.write("Pelmora-update-0.2.4-1.msi", "kept");
  // A newer release is on offer, so the check would have something to find if it went on to the
  // lookup.
  publish_latest("v0.2.4");
  DesktopUpdater updater(provider());
  EXPECT_EQ(updater.never_updates_reason(), "Development builds don't update themselves.");
  EXPECT_EQ(menu_hub::update_status_line(check(updater)), "Development builds don't update themselves.");
  // Both are names the clean-up deals with in an ordinary copy. That they remain shows that the
  // development build is recognised before the clean-up.
  EXPECT_TRUE(fs::exists(copy_.path("bin/pelmora.old")));
  EXPECT_TRUE(fs::exists(temp_.path("Pelmora-update-0.2.4-1.msi")));
  EXPECT_TRUE(server_.requested_paths().empty());
}

// An install cut off after the executable was renamed aside is put back at the next start, without
// a check and without the network, and the user is told so once; a development build is left as it
// is and a copy whose executable cannot be found is passed over.
TEST_F(Updater, TheStartPutsBackAnInstallThatWasCutOffAndSaysSo) {
  // Recreates the moment at which the old executable is already moved aside and the new one isn't
  // there yet.
  fs::rename(copy_.path("bin/pelmora"), copy_.path("bin/pelmora.old"));
  EXPECT_EQ(recover_update_at_start(environment()),
            "An update was interrupted; Pelmora's files were put back as they were.");
  EXPECT_EQ(contents(copy_.path("bin/pelmora")), "#!/bin/sh\necho old\n");
  // Nothing is left to put back the second time, so the message is empty and the user isn't told
  // again.
  EXPECT_EQ(recover_update_at_start(environment()), "");
  EXPECT_TRUE(server_.requested_paths().empty());

  UpdaterEnvironment lost = environment();
  lost.executable_path = []() -> std::expected<std::string, base::TextError> {
    return std::unexpected(base::TextError("Could not find the running client: gone"));
  };
  EXPECT_EQ(recover_update_at_start(lost), "");
}

// The same cut-off state as in the test before, but with the tag in place: the executable stays
// missing and the ".old" file stays where it is.
TEST_F(Updater, ADevelopmentBuildIsNotRecoveredAtStart) {
  copy_.write("CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
  fs::rename(copy_.path("bin/pelmora"), copy_.path("bin/pelmora.old"));
  EXPECT_EQ(recover_update_at_start(environment()), "");
  EXPECT_FALSE(fs::exists(copy_.path("bin/pelmora")));
  EXPECT_TRUE(fs::exists(copy_.path("bin/pelmora.old")));
}

// The provider itself returns normally on the calling thread. Only the path function throws, and
// the worker is what calls it, so the exception arises inside the check and has to be caught
// there.
TEST_F(Updater, AWorkerThatThrowsPublishesItsFailure) {
  DesktopUpdater updater([this] {
    UpdaterEnvironment broken = environment();
    broken.executable_path = []() -> std::expected<std::string, base::TextError> {
      throw std::runtime_error("no memory left");
    };
    return broken;
  });
  EXPECT_EQ(menu_hub::update_status_line(check(updater)), "The update check stopped: no memory left");
}

// The whole way through: offer, download, verification and replacement, ending with the new
// program being run.
TEST_F(Updater, InstallsAPortableCopyWhoseNewExecutableThenRuns) {
  // A separate updater is asked first: a portable copy has no standing reason against updates.
  EXPECT_EQ(DesktopUpdater(provider()).never_updates_reason(), std::nullopt);
  publish_latest("v0.2.4");
  publish_asset(archive_asset(), release_archive("new"));
  copy_.write("bin/pelmora.old", "left by an earlier update");
  DesktopUpdater updater(provider());
  ASSERT_TRUE(std::holds_alternative<s::Available>(check(updater)));
  EXPECT_FALSE(fs::exists(copy_.path("bin/pelmora.old")));  // the check removed the leftover
  const auto status = install(updater);
  ASSERT_TRUE(std::holds_alternative<s::Installed>(status)) << menu_hub::update_status_line(status);
  EXPECT_EQ(run(copy_.path("bin/pelmora")), "new\n");
  EXPECT_EQ(contents(copy_.path("bin/readme.txt")), "new readme");
  // The new executable has to be runnable like the old one, and the readme must not become
  // executable through the replacement.
  EXPECT_EQ(fs::status(copy_.path("bin/pelmora")).permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(copy_.path("bin/readme.txt")).permissions(), fs::perms(0644));
}

// One check, then four installations that fail at different stages. Each retry starts from the
// offer in the failure before it, so the test also shows that a failure keeps its offer and target
// usable.
TEST_F(Updater, ARefusedDownloadLeavesTheOldFilesAsTheyWere) {
  const std::vector<std::uint8_t> archive = release_archive("new");
  // A second signer with a key of its own, while the settings still name the fixture's key.
  const ReleaseSigner stranger;
  const std::string host = "127.0.0.1:" + std::to_string(server_.port());
  struct Case {
    const char* what;
    std::function<void()> publish;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"wrong signature",
       [&] {
         https_testkit::publish_release_asset(server_, kRepository, "0.2.4", archive_asset(), archive,
                                              stranger);
       },
       "The release signature does not match its checksum file."},
      {"wrong digest",
       [&] {
         publish_asset(archive_asset(), archive);
         // The order matters. Publishing first puts up a matching checksum file and signature;
         // then only the archive's answer is swapped, so the signature holds and the digest is
         // what fails.
         server_.answer(archive_path(), https_testkit::file_answer(release_archive("evil")));
       },
       "The download does not match its published checksum."},
      {"stall",
       [&] {
         publish_asset(archive_asset(), archive);
         https_testkit::ScriptedAnswer stalled = https_testkit::file_answer(archive);
         // The server stops after half of the archive, and the client's own time limit has to end
         // the download.
         stalled.stall_after = archive.size() / 2;
         server_.answer(archive_path(), stalled);
       },
       "Could not reach " + host + ": the download took too long"},
      {"not an archive",
       [&] {
         // Signed and listed like a proper release, so the four bytes pass verification and the
         // refusal comes from the archive reader.
         publish_asset(archive_asset(), {'n', 'o', 'p', 'e'});
       },
       "The downloaded archive is malformed: no zip directory."},
  };
  publish_latest("v0.2.4");
  DesktopUpdater updater(provider());
  ASSERT_TRUE(std::holds_alternative<s::Available>(check(updater)));
  // Taken after the check, because the check itself may remove leftovers.
  const auto before = tree(copy_.path());
  for (const Case& c : cases) {
    c.publish();
    const auto status = install(updater);
    const auto* failed = std::get_if<s::Failed>(&status);
    ASSERT_NE(failed, nullptr) << c.what;
    EXPECT_EQ(failed->message, c.sentence) << c.what;
    EXPECT_EQ(failed->offer.version, (std::array<std::uint32_t, 3>{0, 2, 4})) << c.what;
    EXPECT_TRUE(std::holds_alternative<menu_hub::ReplaceCopy>(failed->offer.route)) << c.what;
    // The comparison covers the whole copy, so a stray temporary file beside the old ones would
    // fail it too.
    EXPECT_EQ(tree(copy_.path()), before) << c.what;
    EXPECT_EQ(run(copy_.path("bin/pelmora")), "old\n") << c.what;
  }
}

TEST_F(Updater, WithoutASigningKeyTheReleaseIsOfferedButNotInstalled) {
  // Cleared before the updater is made; the provider reads the settings afresh, so the check and
  // the installation both run without a key.
  settings_.signing_key.clear();
  publish_latest("v0.2.4");
  publish_asset(archive_asset(), release_archive("new"));
  DesktopUpdater updater(provider());
  ASSERT_TRUE(std::holds_alternative<s::Available>(check(updater)));
  EXPECT_EQ(updater.release_page_link("0.2.4"), server_.base_address() + "/owner/name/releases/tag/v0.2.4");
  EXPECT_EQ(updater.release_host_name(), "127.0.0.1:" + std::to_string(server_.port()));
  const auto status = install(updater);
  EXPECT_EQ(menu_hub::update_status_line(status),
            "Updates can't be verified: no release signing key is set.");
  // The assets are published and could be fetched. A count of one shows that the refusal comes
  // before the first download request.
  EXPECT_EQ(server_.requested_paths().size(), 1U);  // the lookup only
  EXPECT_EQ(run(copy_.path("bin/pelmora")), "old\n");
}

// Calls the relay directly, with no download and no worker, as a reporter would call it.
TEST_F(Updater, ReportsTheDownloadProgressAndAsksForAFrame) {
  auto status = std::make_shared<StatusCell>();
  UpdateProgress progress{status, {0, 2, 4}, context_};
  // 600 of 1,000 bytes make the 60% on the button.
  update_progress_relay(&progress, 600, true, 1'000);
  EXPECT_EQ(menu_hub::update_button_label(status->snapshot()),
            std::optional<std::string>("Updating\u2026 60%"));
  // The total passed here is 0 but marked as unknown. It must come out as no total, not as a total
  // of zero.
  update_progress_relay(&progress, 700, false, 0);
  const menu_hub::UpdateStatus shown = status->snapshot();
  const auto* downloading = std::get_if<s::Downloading>(&shown);
  ASSERT_NE(downloading, nullptr);
  EXPECT_EQ(downloading->received, 700U);
  EXPECT_EQ(downloading->total, std::nullopt);
}

class Handoff : public Updater {
 protected:
  void fake_tools(std::string_view apt_get_body) const {
    // This `pkexec` simply runs the command it is given, without asking for rights, and so passes
    // on that command's output and exit status.
    tools_folder_.write("pkexec", "#!/bin/sh\nexec \"$@\"\n", fs::perms(0755));
    tools_folder_.write("apt-get", "#!/bin/sh\n" + std::string(apt_get_body) + "\n", fs::perms(0755));
  }
};

// Runs the install worker's body directly on the test's thread with a hand-made job, so no check
// and no waiting are needed. One run succeeds and one fails, and the saved package has to be gone
// after both.
TEST_F(Handoff, ASystemPackageGoesToThePackageToolAndIsDeletedAfterwards) {
  const std::vector<std::uint8_t> package(20'000, 'd');
  publish_asset(update::system_package_asset("0.2.4", update::PackageFlavour::Deb), package);
  auto status = std::make_shared<StatusCell>();
  const UpdateInstallJob job{update::install_target::SystemPackage{update::PackageFlavour::Deb}, {0, 2, 4}};
  struct Case {
    const char* tool;
    std::string line;
  };
  for (const Case& c :
       {Case{"cmp -s \"$4\" /dev/null; test -s \"$4\"", "Pelmora 0.2.4 is installed. Restart to use it."},
        Case{"echo '  E: dependency problems  ' >&2; exit 100",
             "The package manager could not install the update: E: dependency problems."}}) {
    fake_tools(c.tool);
    run_update_install(job, status, environment(), context_);
    EXPECT_EQ(menu_hub::update_status_line(status->snapshot()), c.line) << c.tool;
    // An empty folder after the failed run as well shows that the package is deleted before the
    // error is passed on.
    EXPECT_TRUE(fs::is_empty(temp_.path())) << c.tool;
  }
}

// The job writes into the updater's own status cell, because `run_installer` takes the expected
// digest from there.
TEST_F(Handoff, AWindowsInstallerIsSavedCheckedAgainAndKept) {
  const std::vector<std::uint8_t> installer(30'000, 'm');
  publish_asset(update::windows_installer_asset("0.2.4"), installer);
  DesktopUpdater updater(provider());
  const UpdateInstallJob job{update::install_target::WindowsInstaller{}, {0, 2, 4}};
  run_update_install(job, updater.status(), environment(), context_);
  const menu_hub::UpdateStatus shown = updater.update_status_snapshot();
  const auto* ready = std::get_if<s::InstallerReady>(&shown);
  ASSERT_NE(ready, nullptr) << menu_hub::update_status_line(updater.update_status_snapshot());
  EXPECT_EQ(fs::path(ready->installer_file).filename(), "Pelmora-update-0.2.4-4242.msi");
  // The file lies in a folder of its own inside the temporary folder, hence the two steps up.
  EXPECT_EQ(fs::path(ready->installer_file).parent_path().parent_path(), fs::path(temp_.path()));
  EXPECT_EQ(contents(ready->installer_file), std::string(installer.begin(), installer.end()));
  // This system has no Windows installer; the saved file is still checked first.
  const auto started = updater.run_installer(ready->installer_file);
  ASSERT_FALSE(started);
  // This error comes from the start itself, so the digest check before it was passed.
  EXPECT_TRUE(started.error().starts_with("Could not start the Windows installer: ")) << started.error();
  // Appending a few bytes is enough to change the digest. The refusal now has another sentence,
  // given before a start is attempted.
  std::ofstream(ready->installer_file, std::ios::app) << "changed";
  EXPECT_EQ(updater.run_installer(ready->installer_file),
            std::unexpected(std::string(kSavedInstallerChanged)));
}

TEST(UpdateSettings, ReadsTheKnownLinesOfTheUserFile) {
  // One text for several rules: a Windows line end, an unknown name, a line without '=', names in
  // mixed order and a last line without a newline.
  EXPECT_EQ(parse_update_settings("update-signing-key=abc\r\nother=1\nupdate-ca-file=/etc/ca.pem\nnoise\n"
                                  "update-base-address=https://h\nupdate-repository=o/n"),
            (UpdateSettings{"https://h", "o/n", "abc", "/etc/ca.pem"}));
  const Folder folder;
  EXPECT_EQ(read_update_settings(folder.path()), UpdateSettings{});
  EXPECT_EQ(read_update_settings(std::nullopt), UpdateSettings{});
  folder.write("update-settings", "update-signing-key=k\n");
  EXPECT_EQ(read_update_settings(folder.path()).signing_key, "k");
  // The first line alone would be valid, but together with the filler the file is longer than the
  // limit and none of it counts.
  folder.write("update-settings", "update-signing-key=k\n" + std::string(kUpdateSettingsLimit, '#'));
  EXPECT_EQ(read_update_settings(folder.path()), UpdateSettings{});
  // Settings left empty select the built-in address, while the signing key stays empty.
  const update_net::UpdateSource built = update_source_for({});
  EXPECT_EQ(built.base_address, update_net::default_base_address());
  EXPECT_TRUE(built.signing_key.empty());
  EXPECT_EQ(running_version(), (update_net::ReleaseVersion{0, 2, 3}));
}

// The settings go through the record reader: a link at the file's name is never followed (the
// linked settings would otherwise choose the update host and key), a named pipe is refused without
// blocking, and a file of exactly the limit is still read.
TEST(UpdateSettings, TheReaderFollowsNoLinkAndNeverBlocks) {
  const Folder folder;
  folder.write("elsewhere", "update-signing-key=linked\n");
  fs::create_symlink(folder.path("elsewhere"), folder.path("update-settings"));
  EXPECT_EQ(read_update_settings(folder.path()), UpdateSettings{});
  // The linked file is unchanged, so the refusal neither wrote to it nor removed it.
  EXPECT_EQ(contents(folder.path("elsewhere")), "update-signing-key=linked\n");
  fs::remove(folder.path("update-settings"));

  // A plain open for reading would wait here for a writer that never comes, and the test would
  // hang instead of failing.
  ASSERT_EQ(::mkfifo(folder.path("update-settings").c_str(), 0600), 0);
  EXPECT_EQ(read_update_settings(folder.path()), UpdateSettings{});
  fs::remove(folder.path("update-settings"));

  std::string full = "update-signing-key=k\n";
  // The first line is 21 bytes long and the filler makes up the rest, so the size is exactly the
  // limit. The filler has no '=' and is skipped by the parser.
  full.append(kUpdateSettingsLimit - full.size(), '#');
  folder.write("update-settings", full);
  EXPECT_EQ(read_update_settings(folder.path()).signing_key, "k");
  // A folder given as a relative path is not the user's folder.
  EXPECT_EQ(read_update_settings(std::string("relative/folder")), UpdateSettings{});
}

}  // namespace
}  // namespace zk::update_status
