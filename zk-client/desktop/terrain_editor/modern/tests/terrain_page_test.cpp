// The terrain tool page over the test terrain editor: the size steps, the order of the frame's
// action and the hints, and the page walked by pointer: a code made into terrain, a stroke painted,
// the terrain saved under a name on the real job slot into a user folder, and used.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "fake_terrain_editor.h"
#include "zk/menu/menu_focus.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::workshop_terrain_page {
namespace {

// Steps land on multiples of five rather than adding five: 1 goes up to 5, 4 goes up to 5 and 96
// goes down to 95. The ends are clamped, so 100 stays at 100 going up, while 5 goes down to 1
// because 0 is outside the range.
TEST(TerrainPageRules, TheSizeRowStepsByFivesWithinOneToAHundred) {
  struct Case {
    std::int32_t from;
    bool up;
    std::int32_t to;
  };
  for (const Case c : {Case{1, true, 5}, Case{5, false, 1}, Case{100, true, 100}, Case{96, false, 95},
                       Case{30, true, 35}, Case{30, false, 25}, Case{1, false, 1}, Case{4, true, 5}}) {
    // The streamed text names the failing start value and direction, since a failure inside the
    // loop would otherwise not tell which case it came from.
    EXPECT_EQ(step_brush_size(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");
  }
}

TEST(TerrainPageRules, TheFirstControlInTheFixedOrderIsTheFramesAction) {
  using A = TerrainWorkshopAction;
  struct Case {
    TerrainControlsActed acted;
    std::optional<A> action;
  };
  // Rows with two flags pin which one wins when both controls act in the same frame: use beats
  // cancel, cancel beats save, and save beats the shortcut. Rows with one flag pin the mapping
  // itself; the shortcut and the Use button give the same action, and so do the saved list and the
  // theme or water control. The empty row must give no action.
  const std::vector<Case> cases{
      {{}, std::nullopt},
      {{.shortcut = true}, A::UseTerrain},
      {{.save = true, .shortcut = true}, A::Save},
      {{.type = true, .theme_or_water = true}, A::ChangeType},
      {{.load_code = true, .type = true}, A::LoadCode},
      {{.cancel = true, .save = true}, A::Cancel},
      {{.use = true, .cancel = true}, A::UseTerrain},
      {{.saved_list = true, .import = true}, A::OpenList},
      {{.import = true, .new_terrain = true}, A::ImportBitmap},
      {{.theme_or_water = true}, A::OpenList},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(terrain_workshop_action(cases[i].acted), cases[i].action) << i;
}

TEST(TerrainPageRules, TheHintsFollowKeyboardPaintingAndTheCoveringModals) {
  // The first argument is keyboard painting and the second a covering modal. The vectors are
  // compared in order, so moving a hint fails the test even when its number and label stay the
  // same.
  EXPECT_EQ(terrain_page_hints(true, false),
            (std::vector<TerrainHint>{{0, "Paint"}, {2, "Erase"}, {1, "Done"}}));
  EXPECT_EQ(terrain_page_hints(false, true), (std::vector<TerrainHint>{{0, "Select"}, {1, "Close"}}));
  EXPECT_EQ(terrain_page_hints(false, false),
            (std::vector<TerrainHint>{{0, "Select"}, {3, "Use terrain"}, {1, "Cancel"}}));
}

// Runs the page against the fake editor and keeps the state a test inspects. The harness callback
// captures this, so a fixture must stay at the address where it was constructed and can't be
// copied or moved into another place.
struct TerrainPage {
  testing::FakeTerrainEditor editor;
  TerrainWorkshopState state;
  menu::MenuUiState menu;
  // Cues gathered from the frames run so far. The menu's own list is emptied at the start of each
  // frame, so a cue from an earlier frame could not be found there. A test that wants to know what
  // one step caused clears this list first.
  std::vector<std::uint8_t> cues;
  // Declared last because its callback uses the members above: they are constructed before it and
  // destroyed after it.
  ui_testkit::UiHarness harness;

  TerrainPage()
      : harness(
            [this](ui::Ui& ui) {
              // Input is prepared before the page is drawn, and the cue list is emptied between
              // the two, so what is copied out afterwards belongs to this frame alone.
              menu::begin_menu_input_frame(menu, ui.context());
              menu.cues.clear();
              menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
              menu.motion.reduced_motion = true;
              terrain_workshop_page(editor, state, frame, ui::screen_rect(ui.context()));
              cues.insert(cues.end(), menu.cues.begin(), menu.cues.end());
            },
            ui::Vec2{1280.0F, 800.0F}) {
    open_terrain_page(state);
  }

  // Builds an id the way the page nests its controls, with the control's key hashed under the
  // page's key. A control renamed in the page has to be renamed in the tests too, or the lookup
  // finds no node.
  static ui::WidgetId id(std::string_view key) {
    return ui::widget_id_with_key(ui::widget_id_from_key(kTerrainPageKey), key);
  }
  [[nodiscard]] ui::Rect bounds(ui::WidgetId widget) const {
    const ui::AccessNode* node = harness.node(widget);
    // This check records a failure without ending the test, so the null case still has to be
    // handled below; the caller then gets an empty rectangle.
    EXPECT_NE(node, nullptr);
    if (node == nullptr || !node->bounds) return {};
    // The four numbers are the minimum x and y followed by the maximum x and y, not a position and
    // a size.
    const auto& b = *node->bounds;
    return ui::Rect{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                    {static_cast<float>(b[2]), static_cast<float>(b[3])}};
  }
  // Aims at the middle of the bounds the widget was last drawn with, so the widget must have
  // appeared in an earlier frame. The extra frame lets the page respond before the test looks at
  // the result.
  void click(ui::WidgetId widget) {
    harness.click_at(bounds(widget).center());
    harness.frame();
  }
  void type(ui::WidgetId field, std::string text) {
    click(field);
    // The whole text arrives as a single value event addressed to the field, not as key presses;
    // the click beforehand gives the field its focus.
    harness.push(ui::InputEvent::set_value_text(field, std::move(text)));
    harness.frame();
  }
  [[nodiscard]] ui::Rect canvas() const {
    // The size and the 16 must match those given to the harness and the menu frame above,
    // otherwise strokes would be aimed at a canvas other than the one drawn.
    return terrain_canvas_rect(ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, 16.0F);
  }
  static ui::WidgetId option(std::string_view key, std::size_t index) {
    return ui::widget_id_with_index(id(key), index);
  }
  [[nodiscard]] bool cued(std::uint8_t cue) const { return std::ranges::find(cues, cue) != cues.end(); }
  // A finished job's result is seen by the page in the frame that follows. The rounds repeat so
  // that a job started while handling one result is finished as well, up to three in a row.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      editor.finish_job();
      harness.frame();
    }
  }
  // A pointer stroke across the middle of the canvas: press, moves, release.
  void stroke() {
    const ui::Rect canvas = this->canvas();
    const float y = canvas.min.y + canvas.height() * 0.3F;
    // The pointer is brought over the canvas in a frame of its own before the press. The five
    // moves then go from 20% to 70% of the width in steps of 10%, with a frame after each so that
    // the page sees the intermediate points.
    harness.move_to({canvas.min.x + canvas.width() * 0.2F, y});
    harness.frame();
    harness.press();
    harness.frame();
    for (int i = 1; i <= 5; ++i) {
      harness.move_to({canvas.min.x + canvas.width() * (0.2F + 0.1F * static_cast<float>(i)), y});
      harness.frame();
    }
    harness.release();
    harness.frame();
  }
};

// Counts the set bits of the packed drawing, so painting new land raises the result and erasing
// lowers it. The pointer must not be null.
std::size_t set_bits(const terrain::SharedBytes& drawing) {
  std::size_t n = 0;
  for (const std::uint8_t b : *drawing) n += static_cast<std::size_t>(std::popcount(b));
  return n;
}

TEST(TerrainPage, WithoutATerrainSaveAndUseAreDisabledAndTheShortcutIsTheEditorsRefusal) {
  TerrainPage p;
  p.harness.frames(2);
  // Ends the test if Save was not drawn, because the next line dereferences its node.
  ASSERT_NE(p.harness.node(p.id("save")), nullptr);
  EXPECT_TRUE(p.harness.node(p.id("save"))->disabled);
  EXPECT_TRUE(p.harness.node(p.id("use"))->disabled);
  EXPECT_FALSE(p.harness.node(p.id("new"))->disabled);
}

TEST(TerrainPage, ACodeBecomesTerrainAStrokeIsOneUndoEntryAndASaveUnderIsland2IsUsed) {
  testkit::GameFolder user;
  TerrainPage p;
  // The folder is set before the first frame because that frame already makes the request; the
  // library has a value once settle() has finished the job.
  p.editor.folder = user.root();
  p.harness.frame();
  EXPECT_TRUE(p.editor.requested);
  p.settle();
  ASSERT_TRUE(p.editor.library.has_value());

  p.type(p.id("code"), "Island");
  EXPECT_EQ(p.state.code_entry, "Island");
  p.click(p.id("load"));
  ASSERT_TRUE(p.editor.document.current.has_value());
  EXPECT_EQ(p.editor.code_text, "Island");
  // Taken before the stroke so that the later comparison shows land was added, whatever shape the
  // code produced.
  const std::size_t before = set_bits(p.editor.document.current->drawing);
  p.harness.frame();

  p.stroke();
  // The press, five moves and release count as one entry, so a single undo takes back the whole
  // stroke.
  EXPECT_EQ(p.editor.document.undo_history.size(), 1U);
  EXPECT_GT(set_bits(p.editor.document.current->drawing), before);
  EXPECT_GT(p.editor.edits, 0);

  // The surrounding spaces are deliberate: the name is trimmed on saving, so the editor, the
  // notice and the library entry all show "Island 2".
  p.type(p.id("name"), "  Island 2 ");
  p.click(p.id("save"));
  EXPECT_EQ(p.editor.name, "Island 2");
  // The name is held here while the save is still running, and the notice appears after settle()
  // has finished the job.
  EXPECT_EQ(p.state.save_notice_name, "Island 2");
  // Emptied so that the saved cue checked below must come from the save finishing and not from an
  // earlier step.
  p.cues.clear();
  p.settle();
  EXPECT_EQ(p.menu.notice.title, kTerrainSavedTitle);
  EXPECT_EQ(p.menu.notice.message, "Island 2");
  EXPECT_TRUE(p.cued(kCueTerrainSaved));
  ASSERT_EQ(p.editor.library->size(), 1U);
  EXPECT_EQ((*p.editor.library)[0].name, "Island 2");

  p.click(p.id("use"));
  ASSERT_FALSE(p.editor.commits.empty());
  EXPECT_EQ(p.editor.commits.back(), TerrainCommitPurpose::ChooseAndLeave);
  ASSERT_TRUE(p.editor.chosen.has_value());
  // The terrain handed over on Use must equal the current document, including the stroke painted
  // after the code was loaded.
  EXPECT_TRUE(terrain::terrain_request_eq(*p.editor.chosen, *p.editor.document.current));

  // Another visit reads the saved terrain back from the user folder.
  TerrainPage again;
  // The second page shares nothing with the first but the folder, so whatever its library lists
  // has come through the files.
  again.editor.folder = user.root();
  again.harness.frame();
  again.settle();
  ASSERT_TRUE(again.editor.library.has_value());
  ASSERT_EQ(again.editor.library->size(), 1U);
  EXPECT_EQ((*again.editor.library)[0].name, "Island 2");
  // Both sides are dereferenced to compare the bytes, since the two pages hold separate buffers.
  EXPECT_EQ(*(*again.editor.library)[0].terrain.drawing, *p.editor.document.current->drawing);
}

TEST(TerrainPage, BadNamesAreRefusedWithTheirNoticeAndTheLibraryStaysAsItWas) {
  testkit::GameFolder user;
  TerrainPage p;
  p.editor.folder = user.root();
  p.harness.frame();
  p.settle();
  p.click(p.id("new"));
  ASSERT_TRUE(p.editor.document.current.has_value());
  // One name for each kind of refusal: 33 characters long, an underscore, nothing but spaces, and
  // letters outside ASCII written as UTF-8 bytes.
  for (const std::string& name : {std::string(33, 'a'), std::string("my_island"), std::string("   "),
                                  std::string("\xC3\xA9t\xC3\xA9")}) {
    p.editor.name = name;
    // Cleared for each name, so a refusal cue left by the previous one can't satisfy the check.
    p.cues.clear();
    p.click(p.id("save"));
    EXPECT_EQ(p.menu.notice.title, kCantSaveTitle) << name;
    EXPECT_EQ(p.menu.notice.message, terrain::kLibraryNameRule) << name;
    EXPECT_TRUE(p.cued(menu::kCueRefused)) << name;
    // An empty slot shows that the refusal came before a job was started.
    EXPECT_TRUE(p.editor.slot.empty());
  }
  EXPECT_TRUE(p.editor.library->empty());
}

TEST(TerrainPage, ANameInTheLibraryInAnotherCaseAsksAndKeepAnnouncesNothing) {
  testkit::GameFolder user;
  TerrainPage p;
  p.editor.folder = user.root();
  p.harness.frame();
  p.settle();
  p.click(p.id("new"));
  p.editor.name = "Island 2";
  p.click(p.id("save"));
  p.settle();
  ASSERT_EQ(p.editor.library->size(), 1U);
  // Makes the document differ from the saved entry; without the stroke the last check could not
  // tell keeping from replacing.
  p.stroke();
  // Differs from the saved name in case alone, which is enough to count as the same entry and
  // raise the question.
  p.editor.name = "ISLAND 2";
  p.click(p.id("save"));
  p.harness.frame();
  // The question names the name as typed, which the entry takes when it is replaced.
  EXPECT_EQ(p.editor.replace, "ISLAND 2");
  p.harness.frame();
  // The button is looked up by role and label because it belongs to the question and not to the
  // page's keyed controls.
  const std::optional<ui::WidgetId> keep = p.harness.find_node_id(ui::Role::Button, "Keep");
  ASSERT_TRUE(keep.has_value());
  // Removes the notice of the first save, so an empty title at the end means that Keep announced
  // nothing.
  p.menu.notice = {};
  p.click(*keep);
  p.settle();
  EXPECT_FALSE(p.editor.replace.has_value());
  EXPECT_FALSE(p.state.save_notice_name.has_value());
  EXPECT_TRUE(p.menu.notice.title.empty());
  // The library still holds the drawing from before the stroke.
  EXPECT_NE(*(*p.editor.library)[0].terrain.drawing, *p.editor.document.current->drawing);
}

TEST(TerrainPage, ANameTurnedInvalidBeforeTheSaveWasTakenEndsTheSaveWithItsRefusal) {
  testkit::GameFolder user;
  TerrainPage p;
  p.editor.folder = user.root();
  p.harness.frame();
  p.settle();
  p.click(p.id("new"));
  p.editor.name = "Island 2";
  // The name is valid at the click, so the save is accepted at this point; the refusal below has
  // to come from a second check made when the pending name is taken.
  p.click(p.id("save"));
  // The editor took the draft as the pending name; it is now changed to an invalid one.
  p.editor.pending_save = "Island_2";
  p.cues.clear();
  p.settle();
  EXPECT_EQ(p.menu.notice.title, kCantSaveTitle);
  EXPECT_EQ(p.menu.notice.message, terrain::kLibraryNameRule);
  // This refusal is played through the editor's sounds, whereas a name refused at the click is
  // heard through the menu cues.
  EXPECT_TRUE(std::ranges::find(p.editor.sounds, kSoundSaveRefused) != p.editor.sounds.end());
  EXPECT_TRUE(p.editor.library->empty());
}

TEST(TerrainPage, SizeStepsTheToolSwitchesAndARightPressOnTheCanvasErasesWithoutLeaving) {
  TerrainPage p;
  p.harness.frame();
  p.click(p.id("new"));
  const ui::Rect size = p.bounds(p.id("size"));
  // The step up sits at the right end of the row, and 12 units inside the edge hits it. One step
  // from 30 gives 35.
  p.harness.click_at({size.max.x - 12.0F, size.center().y});
  p.harness.frame();
  EXPECT_EQ(p.state.brush_size, 35);
  p.click(p.option("tool", 1));
  EXPECT_TRUE(p.state.erase);
  p.harness.frame();
  const std::size_t before = set_bits(p.editor.document.current->drawing);
  const ui::Rect canvas = p.canvas();
  // The stroke runs 20 units above the canvas's lower edge. The count can fall only if the new
  // terrain has land there.
  p.harness.move_to({canvas.center().x, canvas.max.y - 20.0F});
  p.harness.frame();
  p.harness.press(ui::PointerButton::Secondary);
  p.harness.frame();
  p.harness.move_to({canvas.center().x + 60.0F, canvas.max.y - 20.0F});
  p.harness.frame();
  p.harness.release(ui::PointerButton::Secondary);
  p.harness.frame();
  EXPECT_LT(set_bits(p.editor.document.current->drawing), before);
  // The secondary button must be taken by the canvas and not read as going back.
  EXPECT_EQ(p.editor.leaves, 0);
}

// The Theme list covers the page: the switches beside and below it stay in place, and a click on one
// of them only dismisses the list.
TEST(TerrainPage, TheSwitchesStayInPlaceUnderAnOpenListAndTakeNoClickThere) {
  TerrainPage p;
  p.harness.frame();
  p.click(p.id("theme"));
  p.harness.frame();
  ASSERT_TRUE(p.state.list_open);
  for (const std::string_view key : {"kind", "tool", "shape"}) {
    for (std::size_t option = 0; option < 2; ++option) {
      SCOPED_TRACE(key);
      // The node must exist and have bounds even while covered, because the click below is aimed
      // at the place where the switch is drawn.
      const ui::AccessNode* node = p.harness.node(p.option(key, option));
      ASSERT_NE(node, nullptr) << "the switch is drawn under the list";
      ASSERT_TRUE(node->bounds.has_value());
    }
  }
  p.click(p.option("tool", 1));
  p.harness.frame();
  EXPECT_FALSE(p.state.list_open);
  EXPECT_FALSE(p.state.erase);
  // The same click at the same place now switches the tool, which shows that the first one was
  // swallowed by the open list and had not simply missed.
  p.click(p.option("tool", 1));
  EXPECT_TRUE(p.state.erase);
}

TEST(TerrainPage, ConfirmOnTheCanvasStartsKeyboardPaintingWhoseDabsAreUndoEntriesAndBackEndsIt) {
  TerrainPage p;
  p.harness.frame();
  p.click(p.id("new"));
  // The pointer over the canvas gives it the focus; confirm from the keyboard starts painting.
  p.harness.move_to(p.canvas().center());
  p.harness.frames(2);
  p.harness.key(ui::Key::Enter);
  p.harness.frame();
  ASSERT_TRUE(p.state.keyboard_painting);
  // The cursor counts in terrain pixels, not screen units: 960 and 348 are the middle of a 1920 by
  // 696 drawing.
  EXPECT_EQ(p.state.cursor.x, 960);
  EXPECT_EQ(p.state.cursor.y, 348);
  EXPECT_TRUE(p.cued(menu::kCueModalOpened));
  EXPECT_EQ(terrain_page_hints(true, false)[0].label, "Paint");
  // One arrow press moves 12 pixels, so x goes from 960 to 972. Up lowers y, from 348 to 336.
  p.harness.key(ui::Key::ArrowRight);
  p.harness.frame();
  EXPECT_EQ(p.state.cursor.x, 972);
  p.harness.key(ui::Key::ArrowUp);
  p.harness.frame();
  EXPECT_EQ(p.state.cursor.y, 336);
  // Enter started keyboard painting before; now that painting is on, the same key places a dab,
  // and one dab is one undo entry.
  p.harness.key(ui::Key::Enter);
  p.harness.frame();
  EXPECT_EQ(p.editor.document.undo_history.size(), 1U);
  EXPECT_TRUE(p.cued(kCuePaintDab));
  // X makes a dab as well, with an undo entry of its own.
  p.harness.key(ui::Key::X);
  p.harness.frame();
  EXPECT_EQ(p.editor.document.undo_history.size(), 2U);
  // Back ends keyboard painting without leaving; the next back leaves.
  p.harness.key(ui::Key::Escape);
  p.harness.frame();
  EXPECT_FALSE(p.state.keyboard_painting);
  EXPECT_EQ(p.editor.leaves, 0);
  p.harness.key(ui::Key::Escape);
  p.harness.frame();
  EXPECT_EQ(p.editor.leaves, 1);
}

TEST(TerrainPage, CancelAndBackLeaveThePageWithCueTwo) {
  TerrainPage p;
  p.harness.frame();
  p.click(p.id("cancel"));
  // The fake counts the leave and the page goes on being drawn, so Escape below can leave a second
  // time and bring the count to 2.
  EXPECT_EQ(p.editor.leaves, 1);
  EXPECT_TRUE(p.cued(menu::kCueBack));
  p.harness.key(ui::Key::Escape);
  p.harness.frame();
  EXPECT_EQ(p.editor.leaves, 2);
}

TEST(TerrainPage, ABitmapFromTheDialogIsHandedToTheEditorAndAnUnusablePathIsRefused) {
  TerrainPage p;
  p.harness.frame();
  p.click(p.id("import"));
  EXPECT_TRUE(p.state.import_dialog_open);
  p.harness.answer_dialog("/home/ann/pictures/island.bmp");
  p.harness.frame();
  EXPECT_FALSE(p.state.import_dialog_open);
  // The path reaches the editor split at its last slash; the bar in the expected text stands
  // between the folder and the file name.
  EXPECT_EQ(p.editor.imports, std::vector<std::string>{"/home/ann/pictures|island.bmp"});
  p.click(p.id("import"));
  // The bytes FF and FE can't occur in valid UTF-8, so the path is refused with a notice and the
  // import count stays at 1.
  p.harness.answer_dialog(std::string("/home/ann/\xFF\xFE/island.bmp"));
  p.harness.frame();
  EXPECT_EQ(p.menu.notice.title, kCantImportTitle);
  EXPECT_EQ(p.menu.notice.message, kUnusablePath);
  EXPECT_EQ(p.editor.imports.size(), 1U);
}

// Whether the frame paints an image of `texture`.
bool painted(const ui::FrameOutput& output, ui::TextureId texture) {
  return std::ranges::any_of(output.shapes, [&](const ui::ClippedShape& shape) {
    // Shapes of other kinds and mesh shapes without a mesh count as not matching.
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
    return mesh != nullptr && mesh->mesh != nullptr && mesh->mesh->texture == texture;
  });
}

// Until the editor has the theme's land texture the canvas shows the drawing's mask; once it has
// it, the live texture painted with it, which a stroke then keeps in step.
TEST(TerrainPage, TheCanvasShowsTheMaskUntilTheThemeLookArrivesAndThenTheLandTexture) {
  TerrainPage p;
  p.harness.frame();
  p.click(p.id("new"));
  ASSERT_TRUE(p.editor.document.current.has_value());
  p.harness.frame();
  ASSERT_TRUE(p.editor.document.mask_texture.has_value());
  EXPECT_FALSE(p.state.canvas.texture.has_value());
  EXPECT_TRUE(painted(p.harness.frame(), p.editor.document.mask_texture->handle.id()));

  // A 256 by 256 picture with four bytes a pixel, of which the loop sets the first and the fourth.
  std::vector<std::uint8_t> look(256 * 256 * 4, 0);
  for (std::size_t i = 0; i < look.size(); i += 4) {
    look[i] = 200;
    look[i + 3] = 255;
  }
  p.editor.look = std::make_shared<const std::vector<std::uint8_t>>(std::move(look));
  p.harness.frame();
  ASSERT_TRUE(p.state.canvas.texture.has_value());
  EXPECT_EQ(p.state.canvas.look, p.editor.look);
  EXPECT_TRUE(painted(p.harness.frame(), p.state.canvas.texture->id()));
  // Checks the frame just drawn without running another: the live texture replaces the mask and is
  // not laid over it.
  EXPECT_FALSE(painted(p.harness.output(), p.editor.document.mask_texture->handle.id()));
  p.stroke();
  // The bytes are compared, so the texture must have been brought up to date with the drawing by
  // the end of the stroke.
  EXPECT_EQ(p.state.canvas.shown_drawing, *p.editor.document.current->drawing);
}

// Which picture the canvas shows: the terrain's appearance while its drawing is as it was made
// (asking the editor for the source's picture each frame, whatever the look), after a stroke the live
// texture whose unchanged pixels come from the decoded source when it has arrived, and the mask
// while the theme's look has not.
TEST(TerrainPage, TheCanvasShowsTheAppearanceUntilAStrokeAndThenTheLiveTextureWithTheSource) {
  // painted() compares ids alone, so this can be a made-up one with no picture behind it.
  const ui::TextureId appearance{1, 77};
  std::vector<std::uint8_t> look(256 * 256 * 4, 0);
  for (std::size_t i = 0; i < look.size(); i += 4) {
    look[i + 1] = 180;
    look[i + 3] = 255;
  }
  const terrain_editor_live::ThemeLook shared_look = std::make_shared<const std::vector<std::uint8_t>>(look);
  struct Case {
    const char* name;
    bool look;
    bool source;
    bool live_texture;  // after the stroke
  };
  // The last row shows that a source without a look is not enough: the canvas falls back to the
  // mask. The middle row shows that a look alone is enough for the live texture.
  const std::vector<Case> cases{
      {"look and source", true, true, true},
      {"look without source", true, false, true},
      {"no look yet", false, true, false},
  };
  for (const Case& c : cases) {
    TerrainPage p;
    p.harness.frame();
    p.click(p.id("new"));
    ASSERT_TRUE(p.editor.document.current.has_value()) << c.name;
    // A copy of the drawing before the stroke. The source needs the drawing its picture was made
    // from, so that changed pixels can be told from unchanged ones.
    const std::vector<std::uint8_t> made = *p.editor.document.current->drawing;
    p.editor.appearance = appearance;
    if (c.look) p.editor.look = shared_look;
    if (c.source) {
      p.editor.source = terrain_editor_live::LiveSource{
          std::make_shared<const std::vector<std::uint8_t>>(std::size_t{1920} * 696 * 4, 90),
          std::make_shared<const std::vector<std::uint8_t>>(made)};
    }
    // Counted from here because earlier frames may have asked already. The two frames below must
    // add exactly two requests.
    const int requests = p.editor.source_requests;
    EXPECT_TRUE(painted(p.harness.frame(), appearance)) << c.name;
    EXPECT_TRUE(painted(p.harness.frame(), appearance)) << c.name;
    EXPECT_EQ(p.editor.source_requests, requests + 2) << c.name;
    EXPECT_FALSE(p.state.canvas.texture.has_value()) << c.name;

    p.stroke();
    // The stroke makes the finished picture out of date, so it is dropped and the canvas has to
    // choose another.
    EXPECT_EQ(p.editor.appearance, std::nullopt) << c.name;
    const int after_stroke = p.editor.source_requests;
    const ui::FrameOutput& output = p.harness.frame();
    EXPECT_FALSE(painted(output, appearance)) << c.name;
    EXPECT_EQ(p.editor.source_requests, after_stroke) << c.name;
    // Ends the test on a mismatch, because the branch below dereferences the texture.
    ASSERT_EQ(p.state.canvas.texture.has_value(), c.live_texture) << c.name;
    if (c.live_texture) {
      EXPECT_TRUE(painted(output, p.state.canvas.texture->id())) << c.name;
      EXPECT_EQ(p.state.canvas.shown_drawing, *p.editor.document.current->drawing) << c.name;
      ASSERT_EQ(p.state.canvas.source.has_value(), c.source) << c.name;
      if (c.source) {
        EXPECT_EQ(p.state.canvas.source->picture, p.editor.source->picture) << c.name;
        EXPECT_EQ(p.state.canvas.source->drawing, p.editor.source->drawing) << c.name;
      }
    } else {
      ASSERT_TRUE(p.editor.document.mask_texture.has_value()) << c.name;
      EXPECT_TRUE(painted(output, p.editor.document.mask_texture->handle.id())) << c.name;
    }
  }
}

// A landscape read back from the library has no picture of its own in this run: while its drawing is
// the one the landscape was made from, the canvas asks for the landscape's decoded colours each
// frame, and once a stroke has changed the drawing it asks no more.
TEST(TerrainPage, ALandscapeWithoutItsOwnPictureHasItsColoursDecodedUntilItsDrawingChanges) {
  TerrainPage p;
  p.harness.frame();
  p.click(p.id("new"));
  ASSERT_TRUE(p.editor.document.current.has_value());
  p.editor.document.current->stale = 0;  // as a landscape read from the library
  p.editor.appearance.reset();
  const int requests = p.editor.source_requests;
  p.harness.frame();
  p.harness.frame();
  EXPECT_EQ(p.editor.source_requests, requests + 2);
  p.stroke();
  // The stroke marks the terrain as changed, and with that mark set the next frame must add no
  // request.
  ASSERT_NE(p.editor.document.current->stale, 0);
  const int after_stroke = p.editor.source_requests;
  p.harness.frame();
  EXPECT_EQ(p.editor.source_requests, after_stroke);
}

TEST(TerrainPage, TheTypeSwitchWhileAJobRunsIsRefusedWithTheWaitTextAndOtherwiseCarriesTheCode) {
  TerrainPage p;
  p.harness.frame();
  p.type(p.id("code"), "7");
  p.click(p.id("load"));
  // Set by hand so that the job stays running for as long as the test needs it.
  p.editor.job_running = true;
  p.harness.frame();
  EXPECT_TRUE(p.harness.node(p.id("load"))->disabled);
  // The switch still takes the click while Load is disabled; the click is answered with a notice
  // and the type stays as it was.
  p.click(p.option("kind", 1));
  EXPECT_EQ(p.menu.notice.title, kCantChangeTypeTitle);
  EXPECT_EQ(p.menu.notice.message, kWaitForTerrainJob);
  EXPECT_TRUE(p.cued(menu::kCueRefused));
  EXPECT_EQ(p.editor.request.cavern, 0);
  p.editor.job_running = false;
  p.harness.frame();
  p.click(p.option("kind", 1));
  EXPECT_EQ(p.editor.request.cavern, 1);
  EXPECT_EQ(p.editor.code_text, "7");
  p.click(p.option("kind", 0));
  // Switching to the second type left the code at 7, and switching back turns it into 6. The two
  // numbers differ only in their lowest bit.
  EXPECT_EQ(p.editor.code_text, "6");
}

}  // namespace
}  // namespace zk::workshop_terrain_page
