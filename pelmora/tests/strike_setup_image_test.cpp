// The strike setup column as a player sees it on the local setup screen at 800 x 1400: the missions
// entry, the setup record import, the seed and notes, the scene preview entry, the strike
// availability of a previewed landscape with one team holding Air Strikes, the profile row with its
// cache line and the open "Teams and schemes" section with a six-team pool. The column's neighbours
// are stand-ins that answer at once, over the dark face of the default look. Rendered under Xvfb and read
// back, written to the build's test-picture folder for a person to look at and compared with the committed
// picture in pelmora/tests/data. After a change of the column's painting, look at the new picture and write
// it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../zk-client/hotseat_match/configuration/weapons/tests/scripted_game_words.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/formats/team_record.h"
#include "zk/setup_ui/setup_import_sections.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"
#include "zk/strike_setup/strike_setup_page.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_strike_setup_image_test {
namespace {

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 1400;

constexpr std::size_t kPoolTeams = 6;

formats::TeamPool hundred_teams() {
  std::vector<std::uint8_t> bytes;
  for (std::size_t t = 0; t < kPoolTeams; ++t) {
    std::vector<std::uint8_t> record(formats::kTeamRecordBytes, 0);
    const std::string name = "Squad " + std::to_string(t + 1);
    std::copy(name.begin(), name.end(), record.begin() + formats::kTeamNameOffset);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return *formats::retain_team_pool(bytes);
}

class PictureImports final : public setup_ui::SetupImportServices {
 public:
  [[nodiscard]] bool data_job_running() const override { return false; }
  [[nodiscard]] bool game_data_open() const override { return true; }
  [[nodiscard]] std::expected<void, std::string> start_legacy_inspection(std::string, std::uint8_t) override {
    return {};
  }
  void cancel_data_job() override {}
  [[nodiscard]] std::expected<void, std::string> start_team_pool_import(std::string) override { return {}; }
  [[nodiscard]] std::expected<void, std::string> start_option_scheme_import(std::string) override {
    return {};
  }
  [[nodiscard]] std::expected<void, std::string> start_weapon_scheme_import(std::string) override {
    return {};
  }
  [[nodiscard]] std::expected<std::size_t, std::string> apply_imported_team_pool(
      const setup_ui::TeamSlotEntries&) override {
    return 2;
  }
  [[nodiscard]] std::optional<std::uint16_t> starting_health() const override { return 100; }
  [[nodiscard]] setup_ui::WeaponSettingLine weapon_setting_line(std::size_t) const override { return {}; }
};

class PictureServices final : public strike_setup::StrikeSetupServices {
 public:
  [[nodiscard]] bool data_job_running() const override { return false; }
  [[nodiscard]] bool game_data_open() const override { return true; }
  [[nodiscard]] std::optional<std::string> open_missions() override { return std::nullopt; }
  [[nodiscard]] std::expected<void, std::string> start_setup_record_import(std::string) override {
    return {};
  }
  [[nodiscard]] std::expected<void, std::string> start_setup_profile_save() override { return {}; }
  [[nodiscard]] std::expected<void, std::string> start_setup_profile_restore() override { return {}; }
  void take_setup_fingerprint() override {}
  void cancel_data_job() override {}
  void start_scene_preview_load() override {}
  [[nodiscard]] bool scene_preview_loaded() const override { return true; }
  void clear_decoded_preview_cache() override {}
  [[nodiscard]] strike_setup::CacheStats decoded_preview_cache_stats() const override { return {4, 65536}; }
  [[nodiscard]] std::string landscape_path() const override { return "Terrain/Island.lnd"; }
  [[nodiscard]] std::optional<strike_setup::PreviewedLandscape> previewed_landscape() const override {
    return strike_setup::PreviewedLandscape{true, std::string("terrain/island.lnd"), false};
  }
  [[nodiscard]] const weapons::GameWords* weapon_setting_view() const override { return &words_; }
  [[nodiscard]] std::optional<std::array<formats::WeaponInventory, formats::kSetupTeams>>
  resolved_starting_stock() const override {
    return stock_;
  }
  [[nodiscard]] strike_setup::ProfileSaveFacts profile_save_facts() const override { return {}; }
  [[nodiscard]] bool quick_start_preparing() const override { return false; }
  void setup_import_sections(ui::Ui& ui) override {
    setup_ui::setup_import_sections(
        {status_, pool_file_, options_file_, weapons_file_, note_, note_, note_, &pool_, picks_, std::nullopt,
         nullptr, false, chosen_,
         setup_ui::LegacyInspectionFields{status_, note_file_, note_file_, note_file_, note_, legacy_}},
        imports_, ui);
  }

  std::string status_;

 private:
  weapons::GameWords words_ = weapons::testing::playable_game_words();
  std::array<formats::WeaponInventory, formats::kSetupTeams> stock_ = [] {
    std::array<formats::WeaponInventory, formats::kSetupTeams> stock{};
    stock[0][21] = 1;
    return stock;
  }();
  formats::TeamPool pool_ = hundred_teams();
  setup_ui::TeamSlotEntries picks_{{0, 1, 2, 3, 4, 5}};
  std::string pool_file_ = "TEAMS.DAT", options_file_, weapons_file_, note_, note_file_;
  std::optional<setup_ui::LegacyInspectionResult> legacy_;
  std::uint64_t chosen_ = 0;
  PictureImports imports_;
};

class ColumnApp final : public ui::DesktopApp {
 public:
  ColumnApp() {
    shell_.page = shell::ShellPage::Setup;
    shell_.pool_slots = {0, 1, -1, -1, -1, -1};
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment& /*environment*/) override {
    (void)ui::painter_rect_filled(root.painter(), root.max_rect(), ui::Color32::rgba(27, 27, 27, 255));
    if (!opened_) {
      // The "Teams and schemes" section open, as after the user's click.
      const ui::WidgetMemoryGuard guard(root.context());
      guard.memory().put(
          ui::widget_id_with_key(ui::widget_id_with_key(root.id(), strike_setup::kSectionTitle), "open"),
          std::uint8_t{1});
      opened_ = true;
    }
    strike_setup::strike_setup_page(setup_shell_, fields_, services_, root);
  }

 private:
  shell::ShellState shell_;
  shell::StateSetupShell setup_shell_{shell_};
  PictureServices services_;
  std::string record_file_ = "GAME.DAT";
  bool focus_preview_ = false;
  std::optional<ui::WidgetId> return_focus_;
  strike_setup::StrikeSetupFields fields_{services_.status_, record_file_, focus_preview_, return_focus_};
  bool opened_ = false;
};

class StrikeSetupImageTest : public pelmora_pictures::PictureTest {
 protected:
  StrikeSetupImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& ui) { app_.draw(ui, {}); });
  }

  ColumnApp app_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(StrikeSetupImageTest, TheColumnWithItsAvailabilityAndAnOpenImportSection) {
  (void)draw_output(harness_->frame());
  (void)draw_output(harness_->frame());
  const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
  pelmora_pictures::check_picture("strike_setup_column.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Import team pool"), nullptr);
}

}  // namespace
}  // namespace zk::pelmora_strike_setup_image_test
