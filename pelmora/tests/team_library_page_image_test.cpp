// The original-style team library page as a player sees it, at 700 x 520: list mode over a stand-in
// for bitmap 227; team-form mode with a computer team open over the setup picture, once with
// stand-ins for the setup and dialog bitmaps, the controller strip and the three controller icons
// and once with bitmap 227 alone; and the team options window showing the speech bank picker.
// Rendered under Xvfb and read back, written to the build's test-picture folder for a person to look
// at and compared with their committed pictures in pelmora/tests/data. After a change of the page's
// painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/data_source/data_job.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_frontend/team_library_page.h"
#include "zk/team_frontend_files/team_list.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_team_library_page_image_test {
namespace {

constexpr std::uint32_t kWidth = 700;
constexpr std::uint32_t kHeight = 520;

// A bitmap stand-in: a plain face with a darker border, so that its place and size show.
ui::TextureHandle stand_in(const ui::UiContext& context, std::string name, std::uint64_t width,
                           std::uint64_t height, ui::Color32 face) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, face);
  for (std::uint64_t y = 0; y < height; ++y)
    for (std::uint64_t x = 0; x < width; ++x)
      if (x < 2 || y < 2 || x + 2 >= width || y + 2 >= height)
        image.pixels[y * width + x] = ui::Color32::rgba(60, 60, 60, 255);
  return ui::load_ui_texture(context, std::move(name), std::move(image), {});
}

// The controller strip: five 32 x 16 frames in five colours.
ui::TextureHandle icon_strip(const ui::UiContext& context) {
  const std::array<ui::Color32, 5> faces{
      ui::Color32::rgba(40, 160, 40, 255), ui::Color32::rgba(220, 200, 40, 255),
      ui::Color32::rgba(230, 120, 30, 255), ui::Color32::rgba(200, 40, 40, 255),
      ui::Color32::rgba(120, 40, 160, 255)};
  ui::ColorImage image;
  image.size = {160, 16};
  image.source_size = {160.0F, 16.0F};
  image.pixels.resize(160U * 16U);
  for (std::uint64_t y = 0; y < 16; ++y)
    for (std::uint64_t x = 0; x < 160; ++x) image.pixels[y * 160 + x] = faces[x / 32];
  return ui::load_ui_texture(context, "team controller icons", std::move(image), {});
}

team_library::TeamLibrary three_teams() {
  std::vector<testkit::TeamRecordContent> content(3);
  const std::array<const char*, 3> names{"Red Rovers", "Blue Moons", "Green Gulls"};
  for (std::size_t i = 0; i < content.size(); ++i) {
    content[i].name = names[i];
    content[i].speech_bank = "Default";
    for (std::size_t m = 0; m < 8; ++m)
      content[i].tumbets[m] = std::string(names[i]).substr(0, 4) + " " + std::to_string(m + 1);
    content[i].control_word = i == 1 ? 75U : 0U;
  }
  team_library::TeamLibrary library;
  EXPECT_TRUE(team_library::append_team_records(library, testkit::write_team_pool(content)).has_value());
  return library;
}

struct Page {
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           std::nullopt,
                                           {},
                                           team_editor_storage::kLibraryEditorPage,
                                           team_editor_storage::kTeamsSubPage,
                                           std::nullopt,
                                           {},
                                           {}};
  team_editor_storage::TeamEditorState state;
  std::string legacy_file{team_frontend_files::kDefaultLegacyTeamFile};
  std::string desktop_status = "Game data: fixture folder.";
  std::optional<team_frontend_files::TeamPageRef> origin;
  std::optional<std::array<std::uint8_t, 32>> fingerprint;
  dialog_geometry::FrontendBitmaps bitmaps;
  dialog_geometry::FrontendBitmaps icons;
  team_frontend_files::TeamListDesk list{pages,  state,       legacy_file, nullptr, desktop_status,
                                         origin, fingerprint, {},          {}};
  team_frontend::TeamLibraryPageDesk desk{list};

  Page() {
    state.library_state = team_library::open_team_library_document(three_teams());
    state.library_load_requested = true;
    state.team_status = "Three teams in the library.";
    list.resources.bitmaps = &bitmaps;
    desk.icons = &icons;
    desk.speech_bank_choices = {"Default"};
    desk.backdrop.rows = {
        {"Red Rovers", 0, true, 0}, {"Blue Moons", 1, true, 75}, {"Green Gulls", 2, false, 0}};
    desk.backdrop.weapon_scheme = "Arms";
    desk.backdrop.option_scheme = "Rules";
    desk.speech_picker = [](ui::Ui& ui) { (void)ui::ui_label(ui, "Speech banks: Default, Scottish"); };
  }
  void open_team(std::size_t index) {
    team_editor_storage::select_team_for_editing(state, state.library_state.current.teams[index].id);
  }
};

class TeamLibraryPageImageTest : public pelmora_pictures::PictureTest {
 protected:
  TeamLibraryPageImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ =
        picture_harness([this](ui::Ui& ui) { (void)team_frontend::draw_team_library_page(page_.desk, ui); });
    page_.bitmaps.emplace(
        227, stand_in(harness_->context(), "bitmap 227", 640, 480, ui::Color32::rgba(40, 70, 110, 255)));
  }
  void with_artwork() {
    const ui::UiContext& context = harness_->context();
    page_.bitmaps.emplace(248,
                          stand_in(context, "bitmap 248", 630, 400, ui::Color32::rgba(150, 170, 120, 255)));
    page_.bitmaps.emplace(451, stand_in(context, "bitmap 451", 80, 24, ui::Color32::rgba(200, 120, 60, 255)));
    page_.bitmaps.emplace(235, stand_in(context, "bitmap 235", 47, 60, ui::Color32::rgba(90, 90, 200, 255)));
    page_.bitmaps.emplace(260,
                          stand_in(context, "bitmap 260", 492, 311, ui::Color32::rgba(225, 215, 190, 255)));
    page_.icons.emplace(244, icon_strip(context));
    page_.icons.emplace(147, stand_in(context, "icon 147", 16, 16, ui::Color32::rgba(40, 160, 40, 255)));
    page_.icons.emplace(143, stand_in(context, "icon 143", 16, 16, ui::Color32::rgba(200, 40, 40, 255)));
    page_.icons.emplace(145, stand_in(context, "icon 145", 32, 16, ui::Color32::rgba(230, 120, 30, 255)));
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    // The first frame's output carries the new textures, so the renderer sees it too.
    (void)draw_output(harness_->frame());
    (void)draw_output(harness_->frame());
    return draw_output(harness_->frame());
  }

  Page page_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(TeamLibraryPageImageTest, ListMode) {
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_library_page_list.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Back"), nullptr);
}

TEST_F(TeamLibraryPageImageTest, TeamFormOverTheSetupPictureWithArtwork) {
  with_artwork();
  page_.open_team(1);
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_library_page_form_artwork.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Label, "Team details dialog"), nullptr);
}

TEST_F(TeamLibraryPageImageTest, TeamFormOverTheSetupPictureWithoutArtwork) {
  page_.open_team(1);
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_library_page_form_fallback.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Label, "Human controller icon unavailable"), nullptr);
}

TEST_F(TeamLibraryPageImageTest, TheOptionsWindowInSpeechMode) {
  with_artwork();
  page_.open_team(0);
  page_.state.options_open = true;
  page_.state.options_speech_mode = true;
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_library_page_speech_window.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Return to team details"), nullptr);
}

}  // namespace
}  // namespace zk::pelmora_team_library_page_image_test
