// The local setup page: the Start match or Missions control's modes, enabled states and hints, its
// results in the status line, the focus request, and the whole page with and without dialog 149's
// template.
#include "zk/setup_page/setup_page.h"

#include <gtest/gtest.h>

#include "page_rig.h"

namespace zk::setup_page {
namespace {

using setup_roster::testing::PoolTeam;
using testing::PageFields;

// Holds the page's inputs and records its results, so a test sets the public fields, runs a frame
// and reads back what the page did. The draw callback captures this, so a rig has to stay where it
// was constructed.
class PageRig {
 public:
  explicit PageRig(const std::vector<PoolTeam>& teams)
      : fields(teams), harness_([this](ui::Ui& root) { draw(root); }, {700.0F, 480.0F}) {}
  ui_testkit::UiHarness& harness() { return harness_; }
  // The page labels one control in two ways, so this accepts either and gives null when neither is
  // in the tree. A test that cares about the mode looks up the label itself.
  const ui::AccessNode* start() const {
    const ui::AccessNode* node = harness_.find_node(ui::Role::Button, "Start match");
    return node != nullptr ? node : harness_.find_node(ui::Role::Button, "Missions");
  }
  // Hovers the start control and runs a frame; the page hint it left.
  std::string hover_start() {
    // Dereferences the node and its bounds unchecked, so a frame that drew the control must have
    // run first.
    const auto& b = *start()->bounds;
    // Aims at the middle: bounds of 650, 294, 720, 382 give the point (685, 338).
    harness_.move_to({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    // The hint is written while drawing, so it answers the new pointer position only after this
    // frame.
    harness_.frame();
    return page_hint.value_or("");
  }

  PageFields fields;
  setup_roster::testing::RecordingTeamServices team_services;
  testing::RecordingCues cues;
  testing::StillTerrain terrain;
  testing::RecordingMatchStart match;
  bool setup_ready = true;
  std::optional<std::string> page_hint;
  setup_roster::SetupPageLayout layout;
  std::optional<ui::Response> terrain_response;
  setup_roster::SetupTexts texts;

 private:
  void draw(ui::Ui& root) {
    // Cleared before each draw, so a hint left over from an earlier pointer position cannot
    // satisfy a test.
    page_hint.reset();
    // The layout outlives the frame, so tab stops from the previous draw are dropped before the
    // page is drawn again.
    layout.geometry.tab_stops.clear();
    // Recomputed each frame because tests may move the layout's origin: (100, 50) becomes (103,
    // 75).
    layout.geometry.origin = layout.origin + ui::Vec2{3.0F, 25.0F};
    // The desktop view is rebuilt from the fields in each frame, which is why a test can change a
    // field and see it after the next frame.
    SetupPageDesktop desktop = fields.desktop();
    SetupPageServices services{team_services, cues, terrain, match};
    setup_roster::SetupPageLook look;
    // Only the texts are filled in; the bitmaps stay null, so the page is drawn here without
    // front-end images.
    look.texts = texts;
    terrain_response = setup_page(layout, desktop, services, look, page_hint, setup_ready, root);
  }
  // Declared last, so it is constructed after the state its callback draws from and destroyed
  // before it.
  ui_testkit::UiHarness harness_;
};

// The team slots in these tests are indexes into this list: 0 is Reds and 1 is Blues, both human,
// and 2 is Robots, a computer team.
std::vector<PoolTeam> two_humans_and_a_computer() {
  return {{"Reds", 0, {}}, {"Blues", 0, {}}, {"Robots", 256, {}}};
}

TEST(SetupPage, ModesEnabledStatesAndHints) {
  struct Case {
    const char* name;
    setup_roster::TeamSlots slots;
    // The rows below fill these flags by position, so a change of order here silently changes what
    // the cases mean.
    bool engine, busy, preparing, running, ready;
    const char* label;
    bool enabled;
    const char* hint;
  };
  // Each disabled two-team row differs from the enabled last one in a single flag, apart from its
  // choice of second team. The plain one-human row has no engine and is not ready, yet expects an
  // enabled control: Missions depends on neither.
  const Case cases[] = {
      {"no teams", setup_roster::kNoTeamSlots, true, false, false, false, true, "Start match", false,
       "Choose one human team for Missions, or at least two teams for a local match."},
      // Controller word 256: a computer team although its low byte is zero.
      {"one computer team",
       {2, -1, -1, -1, -1, -1},
       true,
       false,
       false,
       false,
       true,
       "Start match",
       false,
       "Choose one human team for Missions, or at least two teams for a local match."},
      {"one human team",
       {1, -1, -1, -1, -1, -1},
       false,
       false,
       false,
       false,
       false,
       "Missions",
       true,
       "Play Missions with the selected human team."},
      {"one human team, busy",
       {1, -1, -1, -1, -1, -1},
       true,
       true,
       false,
       false,
       true,
       "Missions",
       false,
       "Play Missions with the selected human team."},
      {"one human team, running",
       {1, -1, -1, -1, -1, -1},
       true,
       false,
       false,
       true,
       true,
       "Missions",
       false,
       "Play Missions with the selected human team."},
      {"two teams, no engine",
       {0, 1, -1, -1, -1, -1},
       false,
       false,
       false,
       false,
       true,
       "Start match",
       false,
       "Match play is not implemented yet. Your setup remains editable."},
      {"two teams, busy",
       {0, 1, -1, -1, -1, -1},
       true,
       true,
       false,
       false,
       true,
       "Start match",
       false,
       "Finish preparing data before starting the match."},
      {"two teams, preparing",
       {0, 1, -1, -1, -1, -1},
       true,
       false,
       true,
       false,
       true,
       "Start match",
       false,
       "Finish preparing data before starting the match."},
      // A running match keeps Start match disabled, as it keeps the Missions disabled.
      {"two teams, running",
       {0, 1, -1, -1, -1, -1},
       true,
       false,
       false,
       true,
       true,
       "Start match",
       false,
       "Finish preparing data before starting the match."},
      {"two teams, not ready",
       {0, 1, -1, -1, -1, -1},
       true,
       false,
       false,
       false,
       false,
       "Start match",
       false,
       "Finish preparing data before starting the match."},
      {"two teams",
       {0, 2, -1, -1, -1, -1},
       true,
       false,
       false,
       false,
       true,
       "Start match",
       true,
       "Start the match using the selected teams, landscape and schemes."},
  };
  // A new rig for each case keeps hints, pointer position and slots from leaking into the next
  // one.
  for (const Case& c : cases) {
    PageRig rig(two_humans_and_a_computer());
    rig.fields.teams.team_slots = c.slots;
    rig.fields.match_engine_installed = c.engine;
    rig.fields.data_operation_busy = c.busy;
    rig.fields.match_preparation = c.preparing;
    rig.fields.match_running = c.running;
    rig.setup_ready = c.ready;
    rig.harness().frame();
    // Looking the control up by the expected label checks the mode too: the wrong label gives
    // null, and the assertion then ends the whole test, remaining cases included.
    const ui::AccessNode* start = rig.harness().find_node(ui::Role::Button, c.label);
    ASSERT_NE(start, nullptr) << c.name;
    // Read before hover_start, which draws another frame.
    EXPECT_EQ(!start->disabled, c.enabled) << c.name;
    // Disabled controls are hovered as well, since their hint is what explains the refusal.
    EXPECT_EQ(rig.hover_start(), c.hint) << c.name;
  }
}

// A series that will not credit every team says so in the Start control's hint, before the start.
TEST(SetupPage, TheStartHintNamesTheTeamsASeriesWillNotCredit) {
  PageRig rig(two_humans_and_a_computer());
  rig.fields.teams.team_slots = {0, 2, -1, -1, -1, -1};
  // The notice is expected after the ordinary hint with one space between them, not in place of
  // it.
  rig.fields.credit_notice =
      "Team statistics: Save your team library before starting to retain competition "
      "statistics.";
  rig.harness().frame();
  EXPECT_EQ(
      rig.hover_start(),
      "Start the match using the selected teams, landscape and schemes. Team statistics: Save your team "
      "library before starting to retain competition statistics.");
}

TEST(SetupPage, StartMatchAndMissionsReportIntoTheStatusLine) {
  PageRig rig(two_humans_and_a_computer());
  rig.fields.teams.team_slots = {0, 1, -1, -1, -1, -1};
  // A non-empty line beforehand shows that a start without a message clears the status rather than
  // leaving it alone.
  rig.fields.status_line = "old";
  rig.harness().frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Start match"));
  EXPECT_EQ(rig.match.starts, 1);
  EXPECT_EQ(rig.fields.status_line, "");
  // Comparing the whole list checks both the cue number and that one click queues it exactly once.
  EXPECT_EQ(rig.cues.cues, std::vector<std::uint32_t>{28});
  // The same control is clicked again with a message set, so this time the status line must carry
  // that text.
  rig.match.start_message = "Finish loading and open local hotseat setup first.";
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Start match"));
  EXPECT_EQ(rig.fields.status_line, "Finish loading and open local hotseat setup first.");

  rig.fields.teams.team_slots = {1, -1, -1, -1, -1, -1};
  // The control becomes Missions only when it is redrawn with the single human team, so the click
  // below needs this frame.
  rig.harness().frame();
  rig.match.missions_message = "Invalid selected mission team size.";
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Missions"));
  ASSERT_EQ(rig.match.missions.size(), 1u);
  // Slot 0 holds pool index 1, which is Blues. The B tells its record from those of Reds and
  // Robots, whose names both start with R.
  EXPECT_EQ(rig.match.missions[0][2], 'B');
  EXPECT_EQ(rig.fields.status_line, "Invalid selected mission team size.");
}

TEST(SetupPage, FocusRequestWaitsForAnEnabledControl) {
  PageRig rig(two_humans_and_a_computer());
  // No team is selected yet, so the start control is disabled when the request arrives.
  rig.fields.focus_start_request = 1;
  rig.harness().frames(2);
  // The request must survive frames in which it cannot be met; dropping it would lose the focus
  // once teams are chosen.
  EXPECT_EQ(rig.fields.focus_start_request, 1);
  rig.fields.teams.team_slots = {0, 1, -1, -1, -1, -1};
  // With two teams chosen the control is enabled, and the pending request is consumed without
  // being made again.
  rig.harness().frames(2);
  EXPECT_EQ(rig.fields.focus_start_request, 0);
  EXPECT_EQ(rig.harness().tree().focus, rig.harness().find_node_id(ui::Role::Button, "Start match"));
}

TEST(SetupPage, AddingTeamsThroughTheTableEnablesStartMatch) {
  PageRig rig(two_humans_and_a_computer());
  rig.harness().frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Add team Reds"));
  rig.harness().frame();
  // One human team alone switches the control to Missions, an intermediate state on the way to a
  // match.
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Missions"), nullptr);
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Add team Robots"));
  rig.harness().frame();
  EXPECT_EQ(rig.fields.teams.team_slots, (setup_roster::TeamSlots{0, 2, -1, -1, -1, -1}));
  // Reds keeps the 1 from the first click, and Robots, which had no count before, takes the
  // default derived from position 0, also 1.
  EXPECT_EQ(rig.fields.teams.tumbets_per_team, (setup_roster::TumbetCounts{1, 1, 0, 0, 0, 0}));
  const ui::AccessNode* start = rig.harness().find_node(ui::Role::Button, "Start match");
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->disabled);
  // Both teams show in the selected team box as well.
  EXPECT_NE(rig.harness().find_node(ui::Role::ListBoxOption, "Remove team Reds"), nullptr);
  // The roster box is looked up by its own name, apart from the row inside it.
  EXPECT_NE(rig.harness().find_node(ui::Role::ListBox, "Player roster"), nullptr);
}

TEST(SetupPage, WithoutTheTemplateEveryControlIsDrawnAtItsBuiltInPlace) {
  PageRig rig(two_humans_and_a_computer());
  // An origin away from zero shows that the built-in places move with the page.
  rig.layout.origin = {100.0F, 50.0F};
  rig.harness().frame();
  const ui::AccessNode* start = rig.start();
  ASSERT_NE(start, nullptr);
  // The control is 70 wide and 88 high, and lies 550 to the right of the layout's origin and 244
  // below it.
  EXPECT_EQ(*start->bounds, (std::array<double, 4>{650, 294, 720, 382}));
  for (const char* name : {"Tumbets in team", "Victories required"})
    EXPECT_NE(rig.harness().find_node(ui::Role::Slider, name), nullptr) << name;
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Game controls dialog"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Create new team"), nullptr);
  // The terrain block's response has to come back through the page's return value.
  ASSERT_TRUE(rig.terrain_response.has_value());
}

TEST(SetupPage, EveryBlockReadsTheEarlierGamesTextsByTheLanguageRule) {
  frontend_menu::FrontendStringTables tables;
  tables.base[139] = "Arsenal";
  tables.base[360] = "Members per team";
  PageRig rig(two_humans_and_a_computer());
  // The rig keeps a pointer to the tables, so the import added further down is seen without
  // setting the texts again. Here no import is ready and the base table is loaded.
  rig.texts = {&tables, false, true};
  rig.harness().frame();
  EXPECT_NE(rig.harness().find_node(ui::Role::ComboBox, "Arsenal"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Slider, "Members per team"), nullptr);
  // An imported language that is not ready yet gives no text, and the base table is not consulted.
  tables.imported = frontend_menu::OriginalStringTable{{139, "Arsenale"}};
  rig.harness().frame();
  // Both controls fall back to their built-in names although the base table still holds texts for
  // them.
  EXPECT_NE(rig.harness().find_node(ui::Role::ComboBox, "Weapon scheme"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Slider, "Tumbets in team"), nullptr);
  // Only this flag changes, so the new name in the next frame is due to readiness alone.
  rig.texts.imported_ready = true;
  rig.harness().frame();
  EXPECT_NE(rig.harness().find_node(ui::Role::ComboBox, "Arsenale"), nullptr);
}

TEST(SetupPage, WithoutAPoolStaleSlotsNeitherCrashNorStart) {
  PageRig rig(two_humans_and_a_computer());
  rig.fields.teams.team_pool = nullptr;
  // Slot 1 would select Blues and offer Missions if the pool were present.
  rig.fields.teams.team_slots = {1, -1, -1, -1, -1, -1};
  rig.harness().frame();
  // No pool: no Missions team, no rows but the create row, and a click on nothing changes nothing.
  const ui::AccessNode* start = rig.harness().find_node(ui::Role::Button, "Start match");
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->disabled);
  EXPECT_EQ(rig.harness().find_node(ui::Role::ListBoxOption, "Remove team Blues"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Create new team"), nullptr);
  // Drawing must not tidy the stale slot away; the selection stays as the caller left it.
  EXPECT_EQ(rig.fields.teams.team_slots, (setup_roster::TeamSlots{1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(rig.fields.terrain.terrain_status, nullptr) << "the page gives the caller's pointers back";
}

}  // namespace
}  // namespace zk::setup_page
