// The local setup frame: the page origin in larger and smaller viewports, the tabs' enabled state and
// focus claims, the dialog openers, Back, and the footer's choice of text with the earlier game's
// own help lines.
#include "zk/setup_page/local_setup_frame.h"

#include <gtest/gtest.h>

#include <variant>

#include "page_rig.h"
#include "zk/ui/paint.h"

namespace zk::setup_page {
namespace {

using setup_roster::testing::PoolTeam;

// Drives the whole frame through a UI harness and checks what it paints, what it exposes to
// accessibility and what it writes back. FrameRig owns the page's fields and the doubles, and its
// draw callback builds the desktop, services and look afresh for each frame. A test changes the
// rig's members, runs a frame and then reads the members, the recorded calls or the painted text.
// A change therefore shows only after another frame.
class RecordingFrameServices final : public SetupFrameServices {
 public:
  void open_editor_tab(std::uint8_t tab) override { tabs.push_back(tab); }
  void setup_page_back() override { ++backs; }
  std::vector<std::uint8_t> tabs;
  int backs = 0;
};

class FrameRig {
 public:
  // The harness keeps a callback that captures this, so a rig must stay where it was built. The
  // default screen is larger than the page in both directions, which makes the centring visible.
  explicit FrameRig(ui::Vec2 screen = {1000.0F, 600.0F})
      : fields({{"Reds", 0, {}}, {"Blues", 0, {}}}),
        harness_([this](ui::Ui& root) { draw(root); }, screen),
        screen_(screen) {}
  ui_testkit::UiHarness& harness() { return harness_; }
  // Searches the last frame's painted shapes for a text that matches as a whole; a part of a
  // longer text is not found. The position is that of the first match.
  std::optional<ui::Vec2> text_at(std::string_view text) const {
    for (const ui::ClippedShape& s : harness_.output().shapes) {
      if (const auto* t = std::get_if<ui::TextShape>(&s.shape.value))
        if (t->galley && t->galley->job && t->galley->job->text == text) return t->pos;
    }
    return std::nullopt;
  }
  // Expects the node to be in the tree already, so a frame must have run. It draws one more frame,
  // because a hint can only react to the new pointer position when the page is drawn again.
  void hover(ui::Role role, std::string_view name) {
    const auto& b = *harness_.find_node(role, name)->bounds;
    // Bounds are left, top, right, bottom, so the averages give the node's centre.
    harness_.move_to({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    harness_.frame();
  }

  testing::PageFields fields;
  setup_roster::testing::RecordingTeamServices team_services;
  testing::RecordingCues cues;
  testing::StillTerrain terrain;
  testing::RecordingMatchStart match;
  RecordingFrameServices frame_services;
  std::uint8_t modal = 0;
  // Starts at a value that neither opener writes (they give 0 and 1), so an untouched field cannot
  // pass for a result.
  std::uint8_t from_tab = 9;
  std::uint8_t focus_controls = 0;
  std::uint8_t focus_more = 0;
  bool regeneration_started = false;
  std::string data_status = "Reading files…";
  frontend_menu::FrontendStringTables tables;
  bool texts_loaded = false;
  ui::Vec2 origin{};

 private:
  void draw(ui::Ui& root) {
    // The small request fields are the rig's own members, so what the frame writes to them, such
    // as modal becoming 1, can be read by the test.
    SetupFrameDesktop desktop{.page = fields.desktop(),
                              .frontend_modal_open = modal,
                              .more_options_from_tab = from_tab,
                              .focus_controls_tab_request = focus_controls,
                              .focus_more_options_request = focus_more,
                              .regeneration_started = regeneration_started,
                              .data_status = data_status,
                              .dialog_templates = nullptr,
                              .hint_texts = &tables};
    SetupPageServices services{team_services, cues, terrain, match};
    SetupFrameLook look;
    look.page.texts = {&tables, false, texts_loaded};
    ui::ScrollArea scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = true;
    // Without shrinking, the scroll area keeps the viewport's size even where the page is smaller
    // than it.
    scroll.auto_shrink_x = false;
    scroll.auto_shrink_y = false;
    scroll.max_width = screen_.x;
    scroll.max_height = screen_.y;
    (void)local_setup_frame(scroll, root, screen_, desktop, services, frame_services, look, true);
  }
  ui_testkit::UiHarness harness_;
  ui::Vec2 screen_;
};

TEST(LocalSetupFrame, PageOriginIsCentredInALargerViewportOnly) {
  // Vertically the spare room is halved: (600 - 432) / 2 = 84. A viewport smaller than the page
  // leaves the origin at its own corner, as {10, 20} shows.
  EXPECT_EQ(setup_page_origin({0, 0}, {1000, 600}), (ui::Vec2{182, 84}));
  EXPECT_EQ(setup_page_origin({10, 20}, {500, 300}), (ui::Vec2{10, 20}));
  EXPECT_EQ(setup_page_origin({0, 0}, {637, 432}), (ui::Vec2{0, 0}));
  FrameRig rig;
  rig.harness().frame();
  const ui::AccessNode* back = rig.harness().find_node(ui::Role::Button, "Back");
  ASSERT_NE(back, nullptr);
  // The button keeps its place within the page, 553 to 633 across and 0 to 25 down, so the centred
  // origin is added to each side.
  EXPECT_EQ(*back->bounds, (std::array<double, 4>{182 + 553, 84, 182 + 633, 84 + 25}));
}

TEST(LocalSetupFrame, FooterLines) {
  // A line break closes a line: the blank line in the middle is kept, while the final break adds
  // no fourth entry. Empty text gives no lines at all, not one empty line.
  EXPECT_EQ(footer_lines("One\r\n\r\nThree\r\n"), (std::vector<std::string>{"One", "", "Three"}));
  EXPECT_EQ(footer_lines("a\nb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(footer_lines(""), std::vector<std::string>{});
}

TEST(LocalSetupFrame, TabsAreDisabledAndKeepTheirRequestWhileADataOperationRuns) {
  FrameRig rig;
  rig.fields.data_operation_busy = true;
  // Tabs count from 0, so 2 asks for the focus on the Weapon editor; 255 stands for no request.
  rig.fields.team_table_focus_marker = 2;
  rig.harness().frames(2);
  for (const char* tab : {"Game controls", "Option editor", "Weapon editor", "Terrain editor"}) {
    const ui::AccessNode* node = rig.harness().find_node(ui::Role::Button, tab);
    ASSERT_NE(node, nullptr) << tab;
    EXPECT_TRUE(node->disabled) << tab;
  }
  // A disabled tab cannot take the focus, so the request has to outlive the busy frames instead of
  // being dropped.
  EXPECT_EQ(rig.fields.team_table_focus_marker, 2);
  rig.fields.data_operation_busy = false;
  rig.harness().frames(2);
  EXPECT_EQ(rig.fields.team_table_focus_marker, 255);
  EXPECT_EQ(rig.harness().tree().focus, rig.harness().find_node_id(ui::Role::Button, "Weapon editor"));
}

TEST(LocalSetupFrame, TabsBackAndMoreSetupOptions) {
  FrameRig rig;
  rig.harness().frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Terrain editor"));
  // Terrain editor is the fourth tab and reports index 3, with one cue for one click.
  EXPECT_EQ(rig.frame_services.tabs, std::vector<std::uint8_t>{3});
  EXPECT_EQ(rig.cues.cues, std::vector<std::uint32_t>{24});
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Game controls"));
  // Game controls opens the options dialog instead of calling open_editor_tab. The from-tab field
  // tells the openers apart: 1 for the tab, 0 for More setup options.
  EXPECT_EQ(rig.modal, 1);
  EXPECT_EQ(rig.from_tab, 1);
  // The open dialog disables the page, so it is closed and a frame drawn before the next button is
  // clicked.
  rig.modal = 0;
  rig.harness().frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "More setup options"));
  EXPECT_EQ(rig.modal, 1);
  EXPECT_EQ(rig.from_tab, 0);
  rig.modal = 0;
  rig.harness().frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Back"));
  EXPECT_EQ(rig.frame_services.backs, 1);
}

// Walks up the order of precedence: the status line gives way to the hovered control's hint, and
// that in turn to the data status once a regeneration has started.
TEST(LocalSetupFrame, FooterPrefersTheHoveredControlsHintOverTheStatusLine) {
  FrameRig rig;
  rig.fields.status_line = "Preparing the match…";
  rig.harness().frame();
  EXPECT_TRUE(rig.text_at("Preparing the match…").has_value());
  rig.hover(ui::Role::Button, "Back");
  EXPECT_TRUE(rig.text_at("Return to the main menu. Your setup is retained.").has_value());
  rig.regeneration_started = true;
  rig.harness().frame();
  EXPECT_TRUE(rig.text_at("Reading files…").has_value());
  EXPECT_FALSE(rig.text_at("Return to the main menu. Your setup is retained.").has_value());
}

TEST(LocalSetupFrame, IdleFooterPaintsTheEarlierGamesHelpLines) {
  // At a height of 480 the page starts at (480 - 432) / 2 = 24.
  FrameRig rig({640.0F, 480.0F});
  rig.tables.base[31] = "First line\r\n\r\nThird  line\r\n";
  rig.texts_loaded = true;
  rig.harness().frame();
  const std::optional<ui::Vec2> first = rig.text_at("First line");
  const std::optional<ui::Vec2> third = rig.text_at("Third  line");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(third.has_value());
  EXPECT_FLOAT_EQ(first->y, 24.0F + 371.0F);  // the page sits 24 points down in a 480-point viewport
  // The blank second line still takes its height: lines are 16 points apart, so the third sits at
  // 371 + 2 * 16 = 403.
  EXPECT_FLOAT_EQ(third->y, 24.0F + 403.0F);
  // The accessible label joins the lines into one sentence: the blank line drops out and the
  // double space becomes a single one, unlike in the painted text.
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "First line Third line"), nullptr);
  // With the More setup options dialog open the page is disabled and the default text shows.
  rig.modal = 1;
  rig.harness().frame();
  EXPECT_FALSE(rig.text_at("First line").has_value());
  EXPECT_TRUE(rig.text_at("Click a team to add it. Right click, F2 or Shift+F10 edits the focused team.")
                  .has_value());
}

}  // namespace
}  // namespace zk::setup_page
