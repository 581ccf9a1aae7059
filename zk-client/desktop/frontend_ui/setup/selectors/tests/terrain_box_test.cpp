// The terrain box: its text or preview, a click that regenerates or explains why it cannot, the
// clock's and the regeneration's refusals, the context request that opens the Terrain editor and
// wins over a click of the same frame, the one-shot focus request and the disabled box while a data
// operation runs. The terrain editor's jobs, the shell and the audio are a recording double.
#include "zk/setup_selectors/terrain_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::setup_selectors::terrain_box_test {
namespace {

using ui::Role;

// The terrain services as a test double: answers chosen by the test, calls recorded.
class RecordingTerrainServices final : public TerrainBoxServices {
 public:
  // The defaults describe the path on which everything succeeds, so a test overrides just the
  // answer whose refusal it examines.
  bool available = true;
  std::expected<std::uint32_t, std::string> clock = 1'700'000'000U;
  std::optional<std::string> regeneration_refusal;
  bool editor_opens = true;

  // Each call leaves an entry here, refused or not, so the size counts attempts and the values
  // show which seeds were passed.
  std::vector<std::uint32_t> seeds;
  int editor_requests = 0;
  std::vector<std::uint8_t> cues;

  bool can_regenerate_selected_landscape() override { return available; }
  std::expected<std::uint32_t, std::string> frontend_clock_seconds() override { return clock; }
  // The seed is recorded before the refusal is returned, and nullopt means the job was accepted. A
  // refused job therefore still counts as one regeneration.
  std::optional<std::string> regenerate_selected_landscape(std::uint32_t seed) override {
    seeds.push_back(seed);
    return regeneration_refusal;
  }
  // Counts the request even when the answer is false, which lets a test tell a refused opening
  // from one that was never asked for.
  bool open_terrain_editor() override {
    ++editor_requests;
    return editor_opens;
  }
  void request_frontend_sound(std::uint8_t cue) override { cues.push_back(cue); }
};

// Owns the storage that the box writes through the pointers in its fields. The constructor points
// them at this object's own members, so a page has to stay where it was built: a copy would keep
// writing into the original.
struct TerrainPage {
  RecordingTerrainServices services;
  TerrainBoxFields fields;
  std::uint8_t focus_request = 0;
  std::string terrain_status;
  bool regeneration_started = false;
  std::string page_hint;
  setup_control_rects::SetupPageLayout layout;

  TerrainPage() {
    fields.focus_terrain_request = &focus_request;
    fields.terrain_status = &terrain_status;
    fields.regeneration_started = &regeneration_started;
    fields.page_hint = &page_hint;
  }
  // Hint and tab stops are emptied before each frame, so what a test reads afterwards was written
  // by the last frame drawn. Status, focus request and the started flag are left alone, because
  // they must carry over from one frame to the next.
  void draw(ui::Ui& ui) {
    page_hint.clear();
    layout.geometry.tab_stops.clear();
    (void)setup_terrain_box(ui, layout, fields, services);
  }
};

// The texts painted in the frame.
std::vector<std::string> painted_texts(const ui::FrameOutput& output) {
  std::vector<std::string> texts;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value);
    // Shapes of other kinds are skipped, and the galley and its job are both checked before the
    // text is read through them.
    if (text != nullptr && text->galley && text->galley->job) texts.push_back(text->galley->job->text);
  }
  return texts;
}

// Compares with the whole text of a shape, not a part of it, so a longer line that merely contains
// the words does not count.
bool painted(const ui::FrameOutput& output, std::string_view text) {
  for (const std::string& t : painted_texts(output))
    if (t == text) return true;
  return false;
}

// Counts mesh shapes; the preview test relies on the preview being drawn as one.
int images(const ui::FrameOutput& output) {
  int count = 0;
  for (const ui::ClippedShape& clipped : output.shapes)
    if (std::holds_alternative<ui::MeshShape>(clipped.shape.value)) ++count;
  return count;
}

TEST(SetupTerrainBox, ChooseTerrainAndAClickThatRegeneratesWithTheClocksSeed) {
  TerrainPage page;
  // The lambda holds the page by reference, so the page is declared before the harness and
  // outlives it. A first frame has to be drawn before there is a node to find or click.
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  EXPECT_TRUE(painted(harness.output(), "Choose terrain"));
  const ui::AccessNode* box = harness.find_node(Role::Button, "Choose terrain");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->description,
            std::optional<std::string>(
                "Regenerate from the retained type preference. Show context menu opens Terrain editor."));
  // Bounds are left, top, right and bottom: 324 + 286 = 610 and 46 + 110 = 156.
  ASSERT_TRUE(box->bounds.has_value());
  // Without a template: page origin + (324, 46), 286 x 110.
  EXPECT_EQ(*box->bounds, (std::array<double, 4>{324.0, 46.0, 610.0, 156.0}));
  ASSERT_EQ(page.layout.geometry.tab_stops.size(), 1U);
  EXPECT_EQ(page.layout.geometry.tab_stops[0].control_id, 1262U);

  ASSERT_TRUE(harness.click_node(Role::Button, "Choose terrain"));
  // Comparing the whole vector checks two things at once: the clock's seconds arrive unchanged as
  // the seed, and the click regenerates once, not again in a later frame.
  EXPECT_EQ(page.services.seeds, (std::vector<std::uint32_t>{1'700'000'000U}));
  EXPECT_TRUE(page.regeneration_started);
  EXPECT_EQ(page.services.cues, (std::vector<std::uint8_t>{9}));
  EXPECT_TRUE(page.terrain_status.empty());
  EXPECT_EQ(
      page.page_hint,
      "Regenerate from the retained terrain type preference. Right click, F2 or Shift+F10 opens its editor.");
}

// The three rows fail at successive stages: the controller, the clock, then the job itself. Each
// refusal must reach the status text word for word, with no cue and without the started flag.
TEST(SetupTerrainBox, RefusalsGoToTheTerrainStatus) {
  struct Case {
    bool available;
    std::expected<std::uint32_t, std::string> clock;
    std::optional<std::string> refusal;
    std::string status;
    std::size_t regenerations;
  };
  const std::string epoch = "The frontend clock is outside the supported epoch. Previous terrain retained.";
  // In the first row the clock would answer 5, yet no regeneration is expected, because an
  // unavailable controller stops the click earlier. The last row expects one, since the seed does
  // reach the service and only its answer is a refusal.
  const std::vector<Case> cases = {
      {false, 5U, std::nullopt, std::string(kTerrainControllerUnavailable), 0},
      {true, std::unexpected(epoch), std::nullopt, epoch, 0},
      {true, 5U, std::string("A terrain job is already running."), "A terrain job is already running.", 1},
  };
  for (const Case& c : cases) {
    // A new page and harness for each row keep one refusal's status and recorded calls out of the
    // next.
    TerrainPage page;
    page.services.available = c.available;
    page.services.clock = c.clock;
    page.services.regeneration_refusal = c.refusal;
    ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
    (void)harness.frame();
    ASSERT_TRUE(harness.click_node(Role::Button, "Choose terrain"));
    EXPECT_EQ(page.terrain_status, c.status);
    EXPECT_EQ(page.services.seeds.size(), c.regenerations);
    EXPECT_FALSE(page.regeneration_started);
    EXPECT_TRUE(page.services.cues.empty());
  }
}

TEST(SetupTerrainBox, StringThreeSeventyOneIsTheHoveredBoxsHelp) {
  TerrainPage page;
  // Other ids get nullopt, so the expected help can appear only if the box asks for 371.
  page.fields.frontend_text = [](std::uint16_t id) -> std::optional<std::string> {
    if (id == 371) return std::string("Click to make the terrain again.");
    return std::nullopt;
  };
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  // It describes the box while the pointer is over it.
  harness.move_to({400.0F, 100.0F});
  harness.frames(2);
  const ui::AccessNode* box = harness.find_node(Role::Button, "Choose terrain");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->description, std::optional<std::string>("Click to make the terrain again."));
}

TEST(SetupTerrainBox, UnavailableRegenerationIsDescribedAsSuch) {
  TerrainPage page;
  page.services.available = false;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  const ui::AccessNode* box = harness.find_node(Role::Button, "Choose terrain");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->description,
            std::optional<std::string>("Regeneration unavailable. Show context menu opens Terrain editor."));
  // The point (400, 100) lies inside the box, which spans 324 to 610 across and 46 to 156 down.
  // The description above was read before the pointer came near; the page hint is read with the
  // pointer over the box.
  harness.move_to({400.0F, 100.0F});
  (void)harness.frame();
  EXPECT_EQ(
      page.page_hint,
      "The selected terrain controller is unavailable. Right click, F2 or Shift+F10 opens Terrain editor.");
}

TEST(SetupTerrainBox, AContextRequestOpensTheEditorAndSkipsTheClickOfTheSameFrame) {
  TerrainPage page;
  // Focus is requested first so that the Enter key pushed later is aimed at the box; without it,
  // the absence of a regeneration would prove nothing.
  page.focus_request = 1;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  // The box resets the request to 0 in the frame that honours it, so it does not pull the focus
  // back on later frames.
  EXPECT_EQ(page.focus_request, 0);
  const std::optional<ui::WidgetId> id = harness.find_node_id(Role::Button, "Choose terrain");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(harness.tree().focus, *id);
  // Both inputs are queued before a single frame is drawn, so the box meets the context request
  // and the Enter press together. Enter alone would count as a click and record a seed.
  harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionShowContextMenu));
  harness.key(ui::Key::Enter);
  (void)harness.frame();
  EXPECT_EQ(page.services.editor_requests, 1);
  EXPECT_TRUE(page.services.seeds.empty());
  EXPECT_EQ(page.services.cues, (std::vector<std::uint8_t>{9}));

  // The shell refused to open the editor: no cue.
  page.services.editor_opens = false;
  harness.key(ui::Key::F2);
  (void)harness.frame();
  EXPECT_EQ(page.services.editor_requests, 2);
  // The one cue is left over from the first opening. The request count still rose to 2, because
  // the double counts refused attempts too.
  EXPECT_EQ(page.services.cues.size(), 1U);
}

TEST(SetupTerrainBox, TheFocusRequestWaitsForAnOpenFrameDialog) {
  TerrainPage page;
  page.focus_request = 1;
  page.fields.frontend_modal_open = true;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  // Two frames show that the request is neither honoured nor dropped while the dialog stays open,
  // however often the box is drawn.
  harness.frames(2);
  EXPECT_EQ(page.focus_request, 1);
  page.fields.frontend_modal_open = false;
  (void)harness.frame();
  EXPECT_EQ(page.focus_request, 0);
  (void)harness.frame();
  // The focus must end up on the box although the request was made before the dialog closed, so
  // waiting did not lose it.
  EXPECT_EQ(harness.tree().focus, harness.find_node_id(Role::Button, "Choose terrain"));
}

TEST(SetupTerrainBox, WhileADataOperationRunsTheBoxIsDisabledAndSaysItPrepares) {
  TerrainPage page;
  page.fields.data_operation_busy = true;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  EXPECT_TRUE(painted(harness.output(), "Preparing selected terrain…"));
  // The node is still found under "Choose terrain" while the painted text says something else: the
  // accessible name does not follow the busy text.
  const ui::AccessNode* box = harness.find_node(Role::Button, "Choose terrain");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->disabled);
  (void)harness.click_node(Role::Button, "Choose terrain");
  // The click's own result is discarded; what counts is that it leaves no trace. A disabled box
  // neither regenerates nor writes a refusal, and it also drops out of the tab stops.
  EXPECT_TRUE(page.services.seeds.empty());
  EXPECT_TRUE(page.terrain_status.empty());
  EXPECT_TRUE(page.layout.geometry.tab_stops.empty());
}

TEST(SetupTerrainBox, APreviewReplacesTheTextWhateverTheDataOperation) {
  // Idle would paint "Choose terrain" and busy the preparing text, so both texts are checked for
  // absence in both states.
  for (const bool busy : {false, true}) {
    TerrainPage page;
    page.fields.terrain_preview = ui::TextureId{1, 42};
    page.fields.data_operation_busy = busy;
    ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
    (void)harness.frame();
    EXPECT_FALSE(painted(harness.output(), "Choose terrain")) << busy;
    EXPECT_FALSE(painted(harness.output(), "Preparing selected terrain…")) << busy;
    EXPECT_EQ(images(harness.output()), 1) << busy;
  }
}

// An adopted terrain's notice is drawn along the box's lower edge, over the preview too, and is
// read with the box's description; without one nothing more is drawn.
TEST(SetupTerrainBox, TheSetupsTerrainNoticeIsDrawnOnTheBoxAndReadWithIt) {
  constexpr std::string_view kNotice = "User terrain selected for the next match and rematches.";
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    TerrainPage page;
    if (preview) page.fields.terrain_preview = ui::TextureId{1, 42};
    page.fields.terrain_notice = kNotice;
    ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
    (void)harness.frame();
    EXPECT_TRUE(painted(harness.output(), kNotice));
    const ui::AccessNode* box = harness.find_node(Role::Button, "Choose terrain");
    ASSERT_NE(box, nullptr);
    // The notice is appended to the usual description after a space, so a screen reader gets the
    // instructions first and then the notice.
    EXPECT_EQ(box->description,
              std::optional<std::string>("Regenerate from the retained type preference. Show context menu "
                                         "opens Terrain editor. " +
                                         std::string(kNotice)));
  }
  TerrainPage plain;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { plain.draw(ui); });
  (void)harness.frame();
  // Comparing the full list of texts also catches an absent notice that is painted as an empty
  // string.
  EXPECT_EQ(painted_texts(harness.output()), (std::vector<std::string>{"Choose terrain"}));
}

}  // namespace
}  // namespace zk::setup_selectors::terrain_box_test
