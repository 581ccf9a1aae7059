// The team library page's list and files view as a player sees it, at 900 x 1200: five teams with
// the rankings open and ordered by Points and the selected team's statistics in the plain list; the
// statistics page of one team over a stand-in for bitmap 231 with and without a stand-in for
// template 152, and the plain list without either; and the delete window over the view. Rendered under Xvfb
// and read back, written to the build's test-picture folder for a person to look at and compared with their
// committed pictures in pelmora/tests/data. After a change of the view's painting, look at the new pictures
// and write them as the references with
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
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_frontend/team_confirmations.h"
#include "zk/team_frontend_files/team_list.h"
#include "zk/team_frontend_files/team_statistics.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_team_list_image_test {
namespace {

constexpr std::uint32_t kWidth = 900;
constexpr std::uint32_t kHeight = 1200;
constexpr ui::Color32 kBackdrop = ui::Color32::rgba(200, 200, 200, 255);

struct Stats {
  std::int32_t played, won, lost, drawn, kills, killed, difference, points;
};

void put(team_library::TeamRecord& record, std::size_t offset, std::int32_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Five teams, two of them computer teams, with histories that Points orders differently from names.
team_library::TeamLibrary five_teams() {
  const std::vector<std::pair<std::string, std::int32_t>> names = {
      {"Red Rovers", 0}, {"Blue Moons", 0}, {"Green Gulls", 40}, {"Amber Ants", 0}, {"Violet Voles", 80}};
  const std::vector<Stats> stats = {{4, 2, 1, 1, 9, 5, 4, 7},
                                    {4, 3, 1, 0, 12, 4, 8, 9},
                                    {2, 0, 2, 0, 1, 6, -5, 0},
                                    {0, 0, 0, 0, 0, 0, 0, 0},
                                    {3, 1, 2, 0, 4, 5, -1, 3}};
  std::vector<testkit::TeamRecordContent> content(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    content[i].name = names[i].first;
    content[i].speech_bank = "English";
    for (std::size_t m = 0; m < 8; ++m)
      content[i].tumbets[m] = names[i].first.substr(0, 4) + " " + std::to_string(m + 1);
    content[i].control_word = static_cast<std::uint32_t>(names[i].second);
  }
  team_library::TeamLibrary library;
  EXPECT_TRUE(team_library::append_team_records(library, testkit::write_team_pool(content)).has_value());
  for (std::size_t i = 0; i < library.teams.size(); ++i) {
    team_library::TeamRecord& r = library.teams[i].record;
    put(r, team_library::kTeamPlayedOffset, stats[i].played);
    put(r, team_library::kTeamWonOffset, stats[i].won);
    put(r, team_library::kTeamLostOffset, stats[i].lost);
    put(r, team_library::kTeamDrawnOffset, stats[i].drawn);
    put(r, team_library::kTeamKillsOffset, stats[i].kills);
    put(r, team_library::kTeamKilledOffset, stats[i].killed);
    put(r, team_library::kTeamDifferenceOffset, stats[i].difference);
    put(r, team_library::kTeamPointsOffset, stats[i].points);
  }
  return library;
}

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

// A template 152 of the earlier game's size with a few of its controls moved, so that the page
// shows it follows the template.
frontend_menu::DialogTemplates statistics_template() {
  frontend_menu::DialogTemplate dialog;
  dialog.rect = {0, 0, 310, 190};
  const std::vector<std::pair<std::uint16_t, frontend_menu::DialogRect>> controls = {
      {1043, {3, 3, 303, 19}}, {1045, {8, 29, 50, 8}}, {1044, {74, 29, 29, 8}}, {1041, {3, 74, 303, 113}}};
  // The list holds the first two controls only, so that the separators and indexes, which are
  // found by their place in the list, keep their built-in places.
  for (const auto& [id, rect] : controls) {
    frontend_menu::DialogControl c;
    c.id = id;
    c.rect = rect;
    if (dialog.controls.size() < 2) dialog.controls.push_back(c);
    dialog.control_rects[id] = rect;
  }
  frontend_menu::DialogTemplates templates;
  templates.emplace(team_frontend_files::kStatisticsDialogId, std::move(dialog));
  return templates;
}

struct Page {
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           std::nullopt,
                                           {},
                                           team_editor_storage::kSetupEditorPage,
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
  frontend_menu::DialogTemplates templates;
  team_frontend_files::TeamListDesk desk{pages,  state,       legacy_file, nullptr, desktop_status,
                                         origin, fingerprint, {},          {}};
  bool statistics_only = false;

  Page() {
    state.library_state = team_library::open_team_library_document(five_teams());
    team_editor_storage::select_team_for_editing(state, state.library_state.current.teams[1].id);
    desk.resources.bitmaps = &bitmaps;
    desk.resources.templates = &templates;
  }

  void draw(ui::Ui& root) {
    (void)ui::painter_rect_filled(root.painter(), root.max_rect(), kBackdrop);
    ui::UiBuilder host;
    host.id = ui::widget_id_from_key("team-page-host");
    host.max_rect = ui::Rect{{10.0F, 10.0F}, {890.0F, 1190.0F}};
    ui::Ui region = ui::ui_new_child(root, host);
    // The team library page draws the view in the classic look.
    frontend_controls::apply_original_visuals(region);
    if (statistics_only) {
      team_frontend_files::team_statistics_panel(region, state.library_state.current.teams[1],
                                                 desk.resources);
      return;
    }
    team_frontend_files::team_list_and_files(desk, region);
    team_frontend::draw_team_library_confirmations(pages, state, root.context());
  }
};

class TeamListImageTest : public pelmora_pictures::PictureTest {
 protected:
  TeamListImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& ui) { page_.draw(ui); });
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

TEST_F(TeamListImageTest, FiveTeamsWithTheRankingsByPoints) {
  page_.bitmaps.emplace(244, icon_strip(harness_->context()));
  // This frame's output carries the new texture to the renderer.
  (void)draw_output(harness_->frame());
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Team rankings"));
  (void)harness_->frame();
  // The column drop-down shows "Team name" until Points is chosen.
  ASSERT_TRUE(harness_->click_node(ui::Role::ComboBox, "Team name"));
  ASSERT_TRUE(harness_->act_on_node(ui::Role::ListBoxOption, "Points", ui::kActionClick));
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_list_rankings_by_points.png", kWidth, kHeight, pixels);
  EXPECT_EQ(at(pixels, 4.0F, 4.0F), (std::array<std::uint8_t, 3>{200, 200, 200}));
}

TEST_F(TeamListImageTest, TheStatisticsPageWithTemplateAndArtwork) {
  page_.statistics_only = true;
  page_.templates = statistics_template();
  page_.bitmaps.emplace(
      team_frontend_files::kStatisticsArtworkBitmap,
      stand_in(harness_->context(), "statistics artwork", 465, 309, ui::Color32::rgba(214, 206, 170, 255)));
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_statistics_with_template.png", kWidth, kHeight, pixels);
  // The artwork's face inside its border.
  EXPECT_EQ(at(pixels, 10.0F + 460.0F, 10.0F + 300.0F), (std::array<std::uint8_t, 3>{214, 206, 170}));
}

TEST_F(TeamListImageTest, TheStatisticsPageOverTheArtworkWithoutTheTemplate) {
  page_.statistics_only = true;
  page_.bitmaps.emplace(
      team_frontend_files::kStatisticsArtworkBitmap,
      stand_in(harness_->context(), "statistics artwork", 465, 304, ui::Color32::rgba(214, 206, 170, 255)));
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_statistics_without_template.png", kWidth, kHeight, pixels);
  EXPECT_EQ(at(pixels, 10.0F + 460.0F, 10.0F + 295.0F), (std::array<std::uint8_t, 3>{214, 206, 170}));
}

TEST_F(TeamListImageTest, TheStatisticsPageWithoutTemplateOrArtwork) {
  page_.statistics_only = true;
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_statistics_fallback.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Label, std::string(team_frontend_files::kStatisticsArtworkMissing)),
            nullptr);
}

TEST_F(TeamListImageTest, TheDeleteWindow) {
  page_.state.pending_delete = page_.state.library_state.current.teams[1].id;
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("team_delete_window.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, std::string(team_frontend::kKeepSelectedTeam)), nullptr);
}

}  // namespace
}  // namespace zk::pelmora_team_list_image_test
