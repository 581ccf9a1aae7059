// The self-updater end to end over a real desktop through the UI test kit, from the title: the hub's
// automatic check, or the settings page's "Check now", finds release 0.2.4 on the loopback HTTPS
// server, the home screen's update button and dialog show the same status, and confirming the
// update downloads the release archive, checks its signature and digest and replaces a portable
// copy in a temporary folder, whose new executable then runs. The desktop's updater is replaced by one that looks there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_walk.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/https_testkit/https_server.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_hub/hub.h"
#include "zk/menu_settings/settings_page.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/platform/thread.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/desktop_updater.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/zip_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"
#include "zk/update_archive/update_archive.h"
#include "zk/update_status/desktop_updater.h"

namespace zk::frontend_root::update_walk {
namespace {

namespace fs = std::filesystem;
using menu::MenuScreen;
using ui::Key;
using ui::Role;

constexpr std::string_view kRepository = "owner/name";
constexpr auto kWorkerBound = std::chrono::milliseconds(60'000);

std::string program_output(const std::string& program) {
  FILE* pipe = ::popen(("'" + program + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

std::vector<std::uint8_t> script(std::string_view output) {
  const std::string text = "#!/bin/sh\necho " + std::string(output) + "\n";
  return {text.begin(), text.end()};
}

class UpdateWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.add_required_files();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(game_.root(), discovery);
    install_frontend_root(*desktop_);
    harness_.set_app(desktop_.get());
    steps_.emplace(harness_, *desktop_, [this] {
      harness_.advance_time(0.05);
      (void)harness_.frame();
    });
    ASSERT_TRUE(steps_->until_jobs_done());

    copy_.add_file("bin/pelmora", "#!/bin/sh\necho old\n");
    fs::permissions(program(), fs::perms(0755));
    server_.answer(
        "/owner/name/releases/latest",
        https_testkit::redirect_answer(server_.base_address() + "/owner/name/releases/tag/v0.2.4"));
    const auto archive = testkit::ZipWriter()
                             .add({.name = "zk-client",
                                   .data = script("new"),
                                   .version_made_by = testkit::kZipMadeOnUnix,
                                   .external_attributes = testkit::zip_unix_attributes(0755)})
                             .bytes();
    https_testkit::publish_release_asset(
        server_, kRepository, "0.2.4", update_archive::update_archive_asset_name("0.2.4"), archive, signer_);

    update_status::UpdateSettings settings{.base_address = server_.base_address(),
                                           .repository = std::string(kRepository),
                                           .signing_key = signer_.public_key_hex(),
                                           .ca_file = server_.ca_file()};
    shell::replace_desktop_updater(
        *desktop_, std::make_unique<update_status::DesktopUpdater>([this, settings] {
          update_status::UpdaterEnvironment environment = update_status::system_updater_environment(settings);
          environment.executable_path = [path = program()]() -> std::expected<std::string, base::TextError> {
            return path;
          };
          environment.temporary_folder = temp_.root();
          return environment;
        }));
  }
  void TearDown() override {
    EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound));
    harness_.set_app(nullptr);
  }

  [[nodiscard]] std::string program() const { return (fs::path(copy_.root()) / "bin/pelmora").string(); }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop_->menu()); }
  // The status line the settings page and the update dialog show.
  [[nodiscard]] std::string status_line() const {
    return menu_hub::update_status_line(desktop_->hub_desktop().updater().update_status_snapshot());
  }
  // Waits for the updater's worker to end, then draws what it published.
  void until_worker_done() {
    ASSERT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound));
    steps_->frames(3);
  }

  testkit::GameFolder game_;
  testkit::GameFolder user_;
  testkit::GameFolder copy_;
  testkit::GameFolder temp_;
  https_testkit::HttpsTestServer server_;
  https_testkit::ReleaseSigner signer_;
  std::unique_ptr<shell::DesktopState> desktop_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps_;
};

TEST_F(UpdateWalk, TheHubLooksForANewerReleaseOncePerRunWhenThePreferenceIsOn) {
  ASSERT_TRUE(desktop_->menu_preferences().updates);
  for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps_->key(Key::Enter);
  ASSERT_EQ(top(), MenuScreen::Home);
  until_worker_done();
  EXPECT_EQ(status_line(), "Pelmora 0.2.4 is out. Home has the update.");
  EXPECT_NE(steps_->node(Role::Button, "Update to 0.2.4"), nullptr) << steps_->buttons();
  steps_->frames(10);
  ASSERT_TRUE(platform::wait_until_no_detached_thread_runs(kWorkerBound));
  EXPECT_EQ(server_.requested_paths(), std::vector<std::string>{"/owner/name/releases/latest"});
}

TEST_F(UpdateWalk, CheckNowFindsTheReleaseAndTheHubInstallsIt) {
  // Without automatic checks the hub offers nothing until the settings page looks.
  {
    preferences::MenuPreferences changed = desktop_->menu_preferences();
    changed.updates = false;
    desktop_->change_menu_preferences(changed);
  }
  for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps_->key(Key::Enter);
  ASSERT_EQ(top(), MenuScreen::Home);
  EXPECT_EQ(steps_->node(Role::Button, "Update to 0.2.4"), nullptr);

  // Settings, Game data: the status line and "Check now".
  ASSERT_TRUE(steps_->click(ui::widget_id_from_key_pair("menu-hub-card", "Settings")));
  steps_->frames(4);
  ASSERT_EQ(top(), MenuScreen::Settings);
  ASSERT_TRUE(
      steps_->click(ui::widget_id_with_index(ui::widget_id_from_key(menu_settings::kSettingsTabsKey), 5)));
  steps_->frames(2);
  EXPECT_EQ(status_line(), "You have Pelmora 0.2.3.");
  ASSERT_TRUE(steps_->click(Role::Button, "Check now")) << steps_->buttons();
  until_worker_done();
  EXPECT_EQ(status_line(), "Pelmora 0.2.4 is out. Home has the update.");
  // No second check while the release is on offer.
  const ui::AccessNode* check_now = steps_->node(Role::Button, "Check now");
  ASSERT_NE(check_now, nullptr) << steps_->buttons();
  EXPECT_TRUE(check_now->disabled);

  // Home: the same status on the hub's button and in its dialog.
  steps_->key(Key::Escape);
  steps_->frames(4);
  ASSERT_EQ(top(), MenuScreen::Home) << steps_->buttons();
  ASSERT_NE(steps_->node(Role::Button, "Update to 0.2.4"), nullptr) << steps_->buttons();
  ASSERT_TRUE(steps_->click(ui::widget_id_from_key(menu_hub::kHubUpdateKey))) << steps_->buttons();
  // The dialog opens over a short fade before its buttons take a click.
  steps_->frames(10);
  ASSERT_NE(steps_->node(Role::Button, "Later"), nullptr) << steps_->buttons();
  ASSERT_TRUE(steps_->click(Role::Button, "Update")) << steps_->buttons();
  until_worker_done();
  EXPECT_EQ(status_line(), "Pelmora 0.2.4 is installed. Restart to use it.");
  EXPECT_NE(steps_->node(Role::Button, "Restart to update"), nullptr) << steps_->buttons();
  EXPECT_NE(steps_->node(Role::Button, "Quit now"), nullptr) << steps_->buttons();

  // The portable copy now starts as the new release; the old executable waits beside it.
  EXPECT_EQ(program_output(program()), "new\n");
  EXPECT_EQ(program_output(program() + ".old"), "old\n");
  const auto paths = server_.requested_paths();
  const std::string asset = https_testkit::release_asset_path(
      kRepository, "0.2.4", update_archive::update_archive_asset_name("0.2.4"));
  EXPECT_EQ(paths, (std::vector<std::string>{"/owner/name/releases/latest", asset + ".sha256",
                                             asset + ".sha256.sig", asset}));
}

// A development build (the copy's folder carries the build tree's mark) never updates itself: the
// settings page says so where the status and "Check now" would be, and nothing is asked of the
// release host, neither there nor by the hub's automatic check.
TEST_F(UpdateWalk, ADevelopmentBuildSaysSoAndOffersNoCheck) {
  copy_.add_file("CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
  for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps_->key(Key::Enter);
  ASSERT_EQ(top(), MenuScreen::Home);
  until_worker_done();
  ASSERT_TRUE(steps_->click(ui::widget_id_from_key_pair("menu-hub-card", "Settings")));
  steps_->frames(4);
  ASSERT_EQ(top(), MenuScreen::Settings);
  ASSERT_TRUE(
      steps_->click(ui::widget_id_with_index(ui::widget_id_from_key(menu_settings::kSettingsTabsKey), 5)));
  steps_->frames(2);
  EXPECT_TRUE(ui_testkit::tree_mentions(harness_.tree(), "Development builds don't update themselves."));
  EXPECT_EQ(steps_->node(Role::Button, "Check now"), nullptr) << steps_->buttons();
  EXPECT_TRUE(server_.requested_paths().empty());
}

}  // namespace
}  // namespace zk::frontend_root::update_walk
