// The language on the desktop's side, end to end through the job slot and the result pump: an
// import from the fixture executable is saved, a new desktop state restores it at start, and the
// switch-off keeps it saved with the client's texts in use.
#include "zk/frontend_languages/desktop_language.h"
#include "folder_panel_arrangement.h"
#include "worker_wait.h"

#include <gtest/gtest.h>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"
#include "zk/data_source/startup_search_results.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/profile_content/profile_content.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/language_writer.h"

namespace zk::frontend_languages {
namespace {

// The desktop's handlers as far as the language goes: a delivered result becomes the accepted one.
class LanguageHandlers final : public data_source::ResultHandlers {
 public:
  explicit LanguageHandlers(DesktopLanguage& language) : language_(language) {}
  void language(data_source::DataSourceState&, data_source::FrontendLanguageLoaded loaded) override {
    accept_language_result(language_, loaded);
  }

 private:
  DesktopLanguage& language_;
};

// A desktop state of one run: the installed fixture folder and its language.
struct DesktopRun {
  data_source::DataSourceState data;
  DesktopLanguage language;

  explicit DesktopRun(const testkit::GameFolder& game) {
    auto store = assets::build_asset_index(game.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(store.has_value());
    data_source::test_support::open_folder_fields(data).data_folder = game.root();
    data_source::test_support::open_folder_fields(data).asset_store =
        std::make_shared<const assets::AssetStore>(*std::move(store));
  }
  // Frames until the language job has been answered.
  void settle() {
    LanguageHandlers handlers(language);
    EXPECT_TRUE(platform::testing::run_until(
        [&] { return !data.language_job() && data.slot.empty(); },
        [&] { data_source::poll_data_jobs(data, {}, std::nullopt, handlers); }, "the language job's answer"));
  }
};

TEST(DesktopLanguage, AnImportSurvivesARestartAndIsSwitchedOff) {
  testkit::GameFolder game;
  game.add_file("frontend.exe", testkit::language_frontend_exe());
  testkit::GameFolder profile;
  profile_content::ProfileFolderStore profiles;

  {
    DesktopRun run(game);
    ASSERT_TRUE(start_language_request(run.data, run.language, profiles, profile.root(),
                                       LanguageJobKind::import_automatic));
    run.settle();
    ASSERT_NE(run.language.accepted, nullptr) << run.data.language_status();
    EXPECT_EQ(frontend_label(run.language, 16, "client"), "uk 16");
    EXPECT_EQ(frontend_label(run.language, 9999, "client"), "client");
  }
  {
    DesktopRun restart(game);
    restore_language_at_start(restart.data, restart.language, profiles, profile.root());
    restart.settle();
    ASSERT_NE(restart.language.accepted, nullptr) << restart.data.language_status();
    EXPECT_TRUE(restart.language.accepted->use_supplied_labels);
    EXPECT_EQ(frontend_label(restart.language, 16, "client"), "uk 16");
    // Only the first frame with a folder restores.
    restore_language_at_start(restart.data, restart.language, profiles, profile.root());
    EXPECT_TRUE(restart.data.slot.empty());

    ASSERT_TRUE(start_language_request(restart.data, restart.language, profiles, profile.root(),
                                       LanguageJobKind::use_client_text));
    restart.settle();
    ASSERT_NE(restart.language.accepted, nullptr);
    EXPECT_FALSE(restart.language.accepted->use_supplied_labels);
    EXPECT_EQ(frontend_label(restart.language, 16, "client"), "client");
  }
  {
    DesktopRun again(game);
    restore_language_at_start(again.data, again.language, profiles, profile.root());
    again.settle();
    ASSERT_NE(again.language.accepted, nullptr);
    EXPECT_FALSE(again.language.accepted->use_supplied_labels);
  }
}

TEST(DesktopLanguage, NothingSavedAtStartKeepsTheClientTexts) {
  testkit::GameFolder game;
  game.add_file("frontend.exe", testkit::language_frontend_exe());
  testkit::GameFolder profile;
  profile_content::ProfileFolderStore profiles;
  DesktopRun run(game);
  restore_language_at_start(run.data, run.language, profiles, profile.root());
  run.settle();
  EXPECT_EQ(run.language.accepted, nullptr);
  EXPECT_EQ(run.data.language_status(),
            "No saved language selection. Import the selected frontend's language resources.");
  EXPECT_EQ(frontend_label(run.language, 16, "client"), "client");

  data_source::DataSourceState empty;
  DesktopLanguage none;
  EXPECT_EQ(start_language_request(empty, none, profiles, profile.root(), LanguageJobKind::import_automatic)
                .error(),
            "No folder selected.");
  restore_language_at_start(empty, none, profiles, profile.root());
  EXPECT_FALSE(none.restore_started);
}

}  // namespace
}  // namespace zk::frontend_languages
