// The modern team editor as a player sees it, at 1000 x 1500: a library of three teams with the
// second selected, its fields form, the speech bank stand-in, its statistics and its imported
// history opened. Rendered under Xvfb and read back, written to the build's test-picture folder for a
// person to look at and compared with its committed picture in pelmora/tests/data. After a change of
// the page's painting, look at the new picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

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
#include "zk/team_form/team_editor_page.h"
#include "zk/team_form/team_history.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_team_editor_image_test {
namespace {

constexpr std::uint32_t kWidth = 1000;
constexpr std::uint32_t kHeight = 1500;

struct EditorPage {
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
  std::string data_status{"Game data: fixture folder."};
  std::string legacy_file{"Teams/ZKTEAM.st1"};

  EditorPage() {
    team_library::TeamLibrary library;
    (void)team_library::append_team_records(
        library, testkit::write_team_pool(std::vector<testkit::TeamRecordContent>{
                     {.name = "Red Rovers"}, {.name = "Blue Moons"}, {.name = "Green Gulls"}}));
    state.library_state = team_library::open_team_library_document(std::move(library));
    state.library_load_requested = true;
    team_editor_storage::select_team_for_editing(state, state.library_state.current.teams[1].id);
    state.team_status = "Saved team library restored.";
  }
  void draw(ui::Ui& ui) {
    {
      const ui::WidgetMemoryGuard guard(ui.context());
      guard.memory().put<bool>(
          ui::widget_id_with_key(ui::widget_id_from_key(team_form::kTeamHistoryKey), "open"), true);
    }
    team_form::TeamEditorDesk desk{pages, state, data_status, legacy_file};
    team_form::draw_team_editor(desk, ui);
  }
};

class TeamEditorImageTest : public pelmora_pictures::PictureTest {
 protected:
  TeamEditorImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& ui) { page_.draw(ui); });
  }
  EditorPage page_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(TeamEditorImageTest, ATeamSelectedWithItsHistoryOpen) {
  (void)draw_output(harness_->frame());
  (void)draw_output(harness_->frame());
  const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
  pelmora_pictures::check_picture("team_editor_modern_history.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::TextInput, "Team name (up to 16 bytes)"), nullptr);
  EXPECT_NE(harness_->find_node(ui::Role::Label, team_form::kTeamHistoryIntro), nullptr);
}

}  // namespace
}  // namespace zk::pelmora_team_editor_image_test
