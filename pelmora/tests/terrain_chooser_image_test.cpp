// The terrain chooser as the program shows it over the Play page: a whole desktop on the program
// tests' game folder with five starting terrains of our own in "Levels/start.dat" (two of them with
// their whole drawing, three with a thumbnail, each a hill of its own shape), walked from the title
// through Play and its terrain preview to the chooser, which loads the five into the terrain
// editor's family on the data job slot (the user folder holds no saved family): its Random tab with
// the five landscape cards, and its Classic tab; and after a restart over the same user folder, the
// Random tab with the five restored cards and the terrain page's list of saved terrains. Rendered
// under Xvfb at 1280 x 800 and compared with its
// committed reference in pelmora/tests/data; after a change of the chooser's painting, look at the new
// picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pacing_doubles.h"
#include "picture_check.h"
#include "program_folder.h"
#include "zk/chooser/chooser_import.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/preferences/comfort_record.h"
#include "zk/preferences/menu_record.h"
#include "zk/presentation/view_choices.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/family_file.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/theme_builder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop_terrain_page/terrain_chooser.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::pelmora_terrain_chooser {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;
constexpr runtime::Duration kFrame{0, 16'666'667};
constexpr int kSettle = 10;
constexpr double kHarnessFrameSeconds = 1.0 / 60.0;

// One bit a pixel, least significant first, solid below a hill of the given height and width.
std::vector<std::uint8_t> hill(std::size_t width, std::size_t height, float peak, float spread,
                               float centre) {
  std::vector<std::uint8_t> packed(width / 8 * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const float dx = (static_cast<float>(x) / static_cast<float>(width) - centre) / spread;
      const float ground = static_cast<float>(height) * (1.0F - peak * std::max(0.0F, 1.0F - dx * dx));
      if (static_cast<float>(y) >= ground)
        packed[y * (width / 8) + x / 8] |= static_cast<std::uint8_t>(1U << (x % 8));
    }
  }
  return packed;
}

// The five starting terrains on the fixture theme (as "Gulf") with blue water: the first and fourth with
// their whole drawing, the others with a thumbnail.
std::vector<std::uint8_t> start_library() {
  constexpr std::array<std::string_view, 5> kNames = {"Meadow", "Canyon", "Islands", "Caves", "Ridge"};
  std::vector<std::vector<std::uint8_t>> levels;
  for (std::size_t k = 0; k < kNames.size(); ++k) {
    const bool drawing = k == 0 || k == 3;
    const float peak = 0.3F + 0.12F * static_cast<float>(k);
    const float spread = 0.2F + 0.06F * static_cast<float>(k);
    const float centre = 0.3F + 0.1F * static_cast<float>(k);
    testkit::LevelPayloadSpec spec;
    spec.modes = {1, static_cast<std::uint8_t>(drawing ? 2 : 0)};
    spec.generator_words = {0x1235U + 2U * static_cast<std::uint32_t>(k), 77, static_cast<std::uint32_t>(-5),
                            250, 40};
    spec.names = {std::string(kNames[k]), "", "", "Gulf", "Blue"};
    spec.graphic_flag = drawing ? 1 : 0;
    if (drawing) {
      spec.mask = hill(1920, 696, peak, spread, centre);
    } else {
      spec.thumbnail =
          testkit::thumbnail_block(testkit::encode_rle_runs(hill(160, 58, peak, spread, centre)));
    }
    levels.push_back(testkit::write_level_payload(spec));
  }
  return testkit::write_legacy_terrain(levels);
}

class TerrainChooserImageTest : public pelmora_pictures::PictureTest {
 protected:
  TerrainChooserImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    pelmora_program::write_program_folder(folder_);
    testkit::fixture_theme().write_theme_folder(folder_, "Data/Level/Gulf");
    folder_.add_file("Data/Water/Blue/Water.dir", "x");
    folder_.add_file("Levels/start.dat", start_library());
    still_menus();
    if (HasFatalFailure()) return;
    start_desktop();
  }
  void TearDown() override {
    if (harness_) harness_->set_app(nullptr);
  }

  // A desktop over the game and user folders, as the program starts one; a second call is a restart,
  // with nothing of the first run held in memory.
  void start_desktop() {
    if (harness_) harness_->set_app(nullptr);
    harness_.reset();
    desktop_.reset();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(folder_.root(), discovery);
    auto flow = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    frontend_root::install_frontend_root(*desktop_, frontend_root::RootFrameParts{.local_match = flow});
    harness_ = std::make_unique<ui_testkit::UiHarness>(nullptr, ui::Vec2{kWidth, kHeight});
    ui::set_text_layout(harness_->context(), std::make_shared<ui::FontTextLayout>());
    harness_->set_app(desktop_.get());
  }

  // Reduced motion and the still curtain, so that the picture does not depend on how long the jobs
  // took.
  void still_menus() {
    const auto comfort = settings_file::open_record_storage(user_.root(), settings_file::kComfortRecord);
    ASSERT_TRUE(comfort.has_value());
    presentation::ComfortChoice still = preferences::default_comfort_choice();
    still.reduced_motion = 1;
    ASSERT_TRUE(
        settings_file::write_settings_atomically(*comfort, *preferences::encode_comfort_preferences(still)));
    const auto menu = settings_file::open_record_storage(user_.root(), settings_file::kMenuRecord);
    ASSERT_TRUE(menu.has_value());
    preferences::MenuPreferences menu_still;
    menu_still.live = false;
    ASSERT_TRUE(
        settings_file::write_settings_atomically(*menu, *preferences::encode_menu_preferences(menu_still)));
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance(kFrame);
      pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
    }
  }
  void key(Key k) {
    harness_->key(k);
    frames(2);
  }
  // Frames that stand still in time until the data job has answered, then the page settles.
  void settle() {
    frames(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (desktop_->data_job_running() && std::chrono::steady_clock::now() < deadline) {
      harness_->advance_time(-kHarnessFrameSeconds);
      pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(desktop_->data_job_running()) << "the data job has not answered within 30 s";
    frames(kSettle);
  }
  // A press and release at the node's centre; the pointer then leaves for the top left corner.
  void click(const ui::AccessNode* node, std::string_view what) {
    ASSERT_NE(node, nullptr) << what;
    ASSERT_TRUE(node->bounds.has_value()) << what;
    const auto& b = *node->bounds;
    harness_->move_to({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    frames(1);
    harness_->press();
    frames(1);
    harness_->release();
    frames(2);
    harness_->move_to({1.0F, 1.0F});
    frames(1);
  }
  [[nodiscard]] const ui::AccessNode* button_starting(std::string_view prefix) const {
    for (const auto& [id, shown] : harness_->tree().nodes) {
      if (shown.role == Role::Button && ui_testkit::node_name(shown).starts_with(prefix)) return &shown;
    }
    return nullptr;
  }
  // From the title to the hub, then Play, and its terrain preview opens the chooser over the battle
  // setup; its Random tab asks for the saved family, and without one the five starting terrains are
  // loaded into the editor's family.
  void open_chooser() {
    settle();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
    for (int i = 0; i < 200 && harness_->find_node(Role::Button, "Press any button") == nullptr; ++i)
      frames(1);
    key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::ControlsChoice);
    frames(60);
    click(button_starting("Modern controls."), "Modern controls.");
    for (int i = 0; i < 60 && top() != MenuScreen::Home; ++i) frames(1);
    ASSERT_EQ(top(), MenuScreen::Home);
    for (int i = 0; i < 300 && !desktop_->menu().ui.notice.title.empty(); ++i) frames(1);
    click(harness_->node(ui::widget_id_from_key_pair("menu-hub-card", "Play")), "Play");
    settle();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(top(), MenuScreen::Play);
    click(harness_->find_node(Role::Button, "Terrain preview. Select to browse and edit terrain."),
          "preview");
    settle();
    ASSERT_FALSE(HasFatalFailure());
    frames(60);
    ASSERT_EQ(desktop_->page(), shell::ShellPage::SetupEditor);
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop_->menu()); }

  testkit::GameFolder folder_;
  testkit::GameFolder user_;
  runtime::testing::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(TerrainChooserImageTest, TheClassicTabWithTheFiveStartingTerrainsOverThePlayPage) {
  if (!surface_ready()) return;
  open_chooser();
  ASSERT_FALSE(HasFatalFailure());
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  click(harness_->node(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 1)), "Classic");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  const terrain_editor::TerrainEditorState& editor = desktop_->terrain_editor();
  ASSERT_TRUE(editor.terrain_family.has_value()) << editor.editor_status;
  ASSERT_NE(editor.terrain_family->starting_landscapes, nullptr);
  for (int i = 0; i < 300 && !desktop_->menu().ui.notice.title.empty(); ++i) frames(1);
  frames(kSettle);
  pelmora_pictures::check_picture("terrain_chooser_classic.png", kWidth, kHeight,
                                  draw_output(harness_->frame()));
}

TEST_F(TerrainChooserImageTest, TheRandomTabWithTheFiveLandscapeCardsOverThePlayPage) {
  if (!surface_ready()) return;
  open_chooser();
  ASSERT_FALSE(HasFatalFailure());
  const terrain_editor::TerrainEditorState& editor = desktop_->terrain_editor();
  ASSERT_TRUE(editor.terrain_family.has_value()) << editor.editor_status;
  for (int i = 0; i < 300 && !desktop_->menu().ui.notice.title.empty(); ++i) frames(1);
  frames(kSettle);
  // The five cards, each with its thumbnail painted from its silhouette.
  for (std::size_t k = 0; k < terrain_editor::kFamilyCards; ++k)
    EXPECT_TRUE(editor.terrain_family->thumbnails[k].has_value()) << k;
  pelmora_pictures::check_picture("terrain_chooser_random.png", kWidth, kHeight,
                                  draw_output(harness_->frame()));
}

// The choices kept across a restart: card 3 of the Classic tab becomes the family's centre and the
// terrain is saved as "Island 2"; leaving the page saves the changed family. After a restart the
// Random tab shows the five restored cards, and the terrain page's saved terrains' list holds
// "Island 2".
TEST_F(TerrainChooserImageTest, AfterARestartTheRandomTabShowsTheRestoredCardsAndTheSavedTerrainIsListed) {
  if (!surface_ready()) return;
  open_chooser();
  ASSERT_FALSE(HasFatalFailure());
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  const ui::WidgetId page = ui::widget_id_from_key(workshop_terrain_page::kTerrainPageKey);
  click(harness_->node(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 1)), "Classic");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  click(harness_->node(ui::widget_id_with_index(ui::widget_id_with_index(chooser, 1), 3)), "card 3");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  {
    const terrain_editor::TerrainEditorState& editor = desktop_->terrain_editor();
    ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
    ASSERT_TRUE(editor.terrain_family.has_value()) << editor.editor_status;
  }
  const terrain_editor::TerrainFamily chosen = *desktop_->terrain_editor().terrain_family;
  // The chosen card went to the Play page's setup; the terrain preview opens the chooser again, and
  // "Draw your own" opens the terrain page with that terrain.
  ASSERT_EQ(top(), MenuScreen::Play);
  click(harness_->find_node(Role::Button, "Terrain preview. Select to browse and edit terrain."), "preview");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  click(harness_->node(ui::widget_id_with_index(ui::widget_id_with_index(chooser, 0), 0)), "Draw your own");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  click(harness_->node(ui::widget_id_with_key(page, "name")), "name");
  harness_->push(ui::InputEvent::set_value_text(ui::widget_id_with_key(page, "name"), "Island 2"));
  frames(2);
  click(harness_->node(ui::widget_id_with_key(page, "save")), "Save");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  click(harness_->node(ui::widget_id_with_key(page, "cancel")), "Cancel");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(std::filesystem::exists(user_.path("terrain-family-v1.zkfamily")))
      << desktop_->terrain_editor().editor_status;
  ASSERT_TRUE(std::filesystem::exists(user_.path("terrain-library-v1.zkterrains")))
      << desktop_->terrain_editor().editor_status;

  start_desktop();
  open_chooser();
  ASSERT_FALSE(HasFatalFailure());
  const terrain_editor::TerrainEditorState& editor = desktop_->terrain_editor();
  ASSERT_TRUE(editor.terrain_family.has_value()) << editor.editor_status;
  EXPECT_EQ(editor.editor_status, "Five saved landscape choices restored. Setup is unchanged until Apply.");
  for (std::size_t k = 0; k < terrain_editor::kFamilyCards; ++k) {
    EXPECT_TRUE(
        terrain::same_terrain_parameters(editor.terrain_family->cards[k].request, chosen.cards[k].request))
        << k;
    EXPECT_TRUE(editor.terrain_family->thumbnails[k].has_value()) << k;
  }
  for (int i = 0; i < 300 && !desktop_->menu().ui.notice.title.empty(); ++i) frames(1);
  frames(kSettle);
  pelmora_pictures::check_picture("terrain_chooser_random_restored.png", kWidth, kHeight,
                                  draw_output(harness_->frame()));

  click(harness_->node(ui::widget_id_with_index(ui::widget_id_with_index(chooser, 0), 0)), "Draw your own");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  click(harness_->node(ui::widget_id_with_key(page, "saved")), "saved terrains");
  settle();
  ASSERT_FALSE(HasFatalFailure());
  const ui::WidgetId saved_list = ui::widget_id_with_index(
      ui::widget_id_with_key(page, "drop"), static_cast<std::size_t>(workshop_terrain_page::TerrainListKind::Saved));
  const ui::AccessNode* row = harness_->node(ui::widget_id_with_key_index(saved_list, "entry", 0));
  ASSERT_NE(row, nullptr) << "the saved terrains' list";
  EXPECT_EQ(row->label, "Island 2");
  frames(kSettle);
  pelmora_pictures::check_picture("terrain_page_saved_terrains.png", kWidth, kHeight,
                                  draw_output(harness_->frame()));
}

}  // namespace
}  // namespace zk::pelmora_terrain_chooser
