// The scheme pages' services: the Escape order over the editor's dialogs (with a real library load
// on the data job worker), the supplied scheme listing over a game-data folder, and the focus
// memory driving real controls in a scroll area through the UI test kit.
#include "zk/scheme_navigation/scheme_navigation.h"
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_navigation {
namespace {

namespace ses = scheme_editor_storage;
using data_source::DataJobMessage;

// Checks what one Escape press closes, which files the scheme lists take from an asset index, and
// how the focus memory moves focus and scrolling. The Escape tests set flags in a fresh Rig, press
// through its desk and read the result back from the rig's own state and slot. GatedLoad puts a
// real job in that slot and holds it open, so cancellation can be observed while the load is still
// running. The listing test compares lists built from small game folders. The focus tests draw
// FocusPage through a harness and need one frame before any widget id can be read.
struct Rig {
  data_source::DataJobSlot slot;
  std::string status;
  ses::SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave_after_save = false;
  bool option_back_choice = false;
  bool weapon_back_choice = false;
  // Declared after the fields it is built from, because members are initialised in declaration
  // order. What is done through the desk shows up in these fields, which is where the tests look.
  ses::SchemeStorageDesk desk{
      slot, status, state, documents, leave_after_save, option_back_choice, weapon_back_choice};
  Rig() {
    // A page and sub-page on which Escape is handled; tests that never set a page depend on this
    // default.
    desk.shell_page = ses::kLibraryEditorPage;
    desk.sub_page = ses::kOptionsSubPage;
  }
};

// A library load that runs until the test lets it end.
struct GatedLoad {
  std::shared_ptr<std::promise<void>> gate = std::make_shared<std::promise<void>>();
  // Must follow `gate`, whose future can be fetched only once. The job receives its own copy of
  // this shared future.
  std::shared_future<void> opened = gate->get_future().share();
  // Setting a promise twice throws, so this flag lets finish() be called again.
  bool opened_once = false;

  void start(Rig& rig) {
    // A failed ASSERT returns from start() only, before the pending marker below is set; the
    // calling test carries on.
    ASSERT_TRUE(data_source::data_inspection_job_start(
        rig.slot, [opened = opened](const data_source::DataJobContext&) {
          // The worker blocks here, and its answer is a plain failure: the tests look at the state
          // while the job is held, never at a loaded library.
          opened.wait();
          return DataJobMessage{data_source::Failed{"library read"}};
        }));
    // Marks the job as a library load. The tests read afterwards whether Escape kept this marker
    // or replaced it with NoSchemeStorage.
    rig.state.pending_storage = ses::LibraryLoadPending{};
  }
  // Lets the worker finish and waits, bounded, until its answer has been taken from the slot.
  void finish(Rig& rig) {
    // The gate opens before the drain, since a worker still blocked on it could give no answer to
    // wait for.
    if (!opened_once) gate->set_value();
    opened_once = true;
    EXPECT_TRUE(data_source::test_support::drain_data_job(rig.slot, "the library load's answer"));
  }
};

ses::SchemeSaveRequest save_request() {
  ses::SchemeSaveRequest request;
  request.name = "Fast";
  return request;
}

// A save parked beside a pending load means the load runs on the save's behalf. One press has to
// undo all of it: the dialog, the parked save, the pending marker and the job. The job is still
// blocked at that point, so the test sees a cancel request, not a finished cancellation.
TEST(SchemeEscape, ClosingSaveAsWithAParkedSaveCancelsTheLoadItWaitedFor) {
  Rig rig;
  GatedLoad load;
  load.start(rig);
  rig.state.save_as_open = true;
  rig.state.pending_save = save_request();
  // An open confirmation would take the press before save-as does.
  rig.state.replace_confirmation.reset();

  EXPECT_TRUE(close_scheme_modal_on_escape(rig.desk));
  EXPECT_FALSE(rig.state.save_as_open);
  EXPECT_TRUE(rig.state.save_as_focus_return);
  EXPECT_FALSE(rig.state.pending_save);
  EXPECT_TRUE(std::holds_alternative<ses::NoSchemeStorage>(rig.state.pending_storage));
  EXPECT_TRUE(rig.slot.cancel_requested);
  // Nothing else is open: the second press is the page's own.
  EXPECT_FALSE(close_scheme_modal_on_escape(rig.desk));
  load.finish(rig);
}

// The same arrangement without a parked save: only the dialog closes, and the load keeps its
// marker. The second press returns false, so a running load alone does not hold Escape back.
TEST(SchemeEscape, WithoutAParkedSaveTheLoadGoesOn) {
  Rig rig;
  GatedLoad load;
  load.start(rig);
  rig.state.save_as_open = true;

  EXPECT_TRUE(close_scheme_modal_on_escape(rig.desk));
  EXPECT_FALSE(rig.state.save_as_open);
  EXPECT_TRUE(std::holds_alternative<ses::LibraryLoadPending>(rig.state.pending_storage));
  EXPECT_FALSE(rig.slot.cancel_requested);
  EXPECT_FALSE(close_scheme_modal_on_escape(rig.desk));
  load.finish(rig);
}

// One press on each arrangement of open dialogs: which one it closes and where focus is sent.
struct EscapeCase {
  const char* name;
  std::uint8_t page;
  std::uint8_t sub_page;
  // Applied to the state of a new Rig, so it only sets what the case needs open.
  std::function<void(ses::SchemeEditorState&)> open;
  // The expected return value; false leaves the press to the page.
  bool taken;
  std::function<void(const ses::SchemeEditorState&)> check;
};

TEST(SchemeEscape, ClosesTheInnermostDialogFirst) {
  // The cases fix the order: the reserved-name notice holds back save-as, a confirmation goes
  // before save-as or tools, and a delete choice goes before tools. The last three expect false,
  // and two of those have a dialog flag set, which shows that page and sub-page decide as well as
  // the flags.
  const std::vector<EscapeCase> cases{
      {"confirmation over save-as closes only the confirmation", ses::kSetupEditorPage, ses::kWeaponsSubPage,
       [](ses::SchemeEditorState& s) {
         s.save_as_open = true;
         s.replace_confirmation = save_request();
       },
       true,
       [](const ses::SchemeEditorState& s) {
         EXPECT_FALSE(s.replace_confirmation);
         EXPECT_TRUE(s.save_as_open);
         // Save-as is still open underneath, so focus goes back into it.
         EXPECT_TRUE(s.save_as_focus_return);
       }},
      {"confirmation inside the tools page sends no focus to save-as", ses::kLibraryEditorPage,
       ses::kOptionsSubPage,
       [](ses::SchemeEditorState& s) {
         s.tools_open = true;
         s.replace_confirmation = save_request();
       },
       true,
       [](const ses::SchemeEditorState& s) {
         EXPECT_FALSE(s.replace_confirmation);
         EXPECT_TRUE(s.tools_open);
         // Save-as is not open here, and a focus request for it would have no dialog to land in.
         EXPECT_FALSE(s.save_as_focus_return);
       }},
      {"tools page alone closes and returns focus to scheme-more", ses::kLibraryEditorPage,
       ses::kOptionsSubPage, [](ses::SchemeEditorState& s) { s.tools_open = true; }, true,
       [](const ses::SchemeEditorState& s) {
         EXPECT_FALSE(s.tools_open);
         EXPECT_TRUE(s.tools_focus_return);
       }},
      {"delete choice closes before the tools page", ses::kLibraryEditorPage, ses::kWeaponsSubPage,
       [](ses::SchemeEditorState& s) {
         s.tools_open = true;
         s.delete_choice = "Fast";
       },
       true,
       [](const ses::SchemeEditorState& s) {
         EXPECT_FALSE(s.delete_choice);
         EXPECT_TRUE(s.delete_focus_return);
         EXPECT_TRUE(s.tools_open);
       }},
      {"the reserved-name notice takes the press and stays", ses::kSetupEditorPage, ses::kOptionsSubPage,
       [](ses::SchemeEditorState& s) {
         // Zero is a notice that is showing, not the absence of one.
         s.reserved_name_notice = 0;
         s.save_as_open = true;
       },
       true,
       [](const ses::SchemeEditorState& s) {
         // The press is used up without closing the notice or the dialog below it.
         EXPECT_EQ(s.reserved_name_notice, 0);
         EXPECT_TRUE(s.save_as_open);
       }},
      {"nothing open leaves the page", ses::kSetupEditorPage, ses::kOptionsSubPage,
       [](ses::SchemeEditorState&) {}, false, [](const ses::SchemeEditorState&) {}},
      {"the team sub-page is not a scheme page", ses::kSetupEditorPage, 0,
       [](ses::SchemeEditorState& s) { s.tools_open = true; }, false,
       [](const ses::SchemeEditorState& s) { EXPECT_TRUE(s.tools_open); }},
      {"another page is not a scheme page", 3, ses::kOptionsSubPage,
       [](ses::SchemeEditorState& s) { s.save_as_open = true; }, false,
       [](const ses::SchemeEditorState& s) { EXPECT_TRUE(s.save_as_open); }},
  };
  for (const EscapeCase& c : cases) {
    // Adds the case name to every failure in this round, including those raised inside `check`.
    SCOPED_TRACE(c.name);
    // A new rig per case keeps flags from leaking into the next one.
    Rig rig;
    rig.desk.shell_page = c.page;
    rig.desk.sub_page = c.sub_page;
    c.open(rig.state);
    EXPECT_EQ(close_scheme_modal_on_escape(rig.desk), c.taken);
    c.check(rig.state);
  }
}

TEST(SchemeFileListing, ListsBothKindsInLowerCaseOrderOnce) {
  testkit::GameFolder folder;
  folder.add_file("options/a.opt", "x")
      .add_file("options.opt", "x")
      .add_file("options/notes.txt", "x")
      .add_file("options/Deeper/Inner.opt", "x")
      .add_file("weapons/x.wep", "x")
      .add_file("weapons/x.txt", "x")
      .add_file("Weapons-old/Other.wep", "x")
      .add_file("Data/Options/Nested.opt", "x");
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  // The streamed text is evaluated only on failure, so error() is not called on a store that was
  // built.
  ASSERT_TRUE(store) << store.error().message();
  // A folder on a disk that ignores letter case may spell its files in other cases than its folder
  // (the index keeps each file's spelling); this disk does not, so the entry is added to the index.
  assets::AssetIndexEntry best = store->index.at("options/a.opt");
  // The key stays in lower case while the path keeps its mixed spelling; the listing is expected
  // to return the path.
  best.path = "Options/Best.OPT";
  store->index.emplace("options/best.opt", best);

  SchemeFileLists lists;
  // Without a store the lists stay unlisted, so the next call can still fill them.
  list_scheme_files(lists, nullptr);
  EXPECT_FALSE(lists.listed);
  list_scheme_files(lists, &*store);
  EXPECT_TRUE(lists.listed);
  // Sorting ignores case: "Options/Best.OPT" falls between "options/a.opt" and
  // "options/Deeper/Inner.opt", though a plain byte order would put its capital O first.
  // Subfolders count; options.opt beside the folder, notes.txt and Data/Options/Nested.opt do not.
  EXPECT_EQ(lists.options,
            (std::vector<std::string>{"options/a.opt", "Options/Best.OPT", "options/Deeper/Inner.opt"}));
  EXPECT_EQ(lists.weapons, (std::vector<std::string>{"weapons/x.wep"}));

  // Listed lists stay as they are until they are emptied for another folder.
  testkit::GameFolder other;
  other.add_file("weapons/y.wep", "x");
  auto other_store = assets::build_asset_index(other.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(other_store) << other_store.error().message();
  // `listed` is already true, so the other folder's y.wep is not picked up.
  list_scheme_files(lists, &*other_store);
  EXPECT_EQ(lists.weapons, (std::vector<std::string>{"weapons/x.wep"}));
  // Assigning an empty value also clears `listed`, which allows a new listing.
  lists = {};
  list_scheme_files(lists, &*other_store);
  EXPECT_TRUE(lists.options.empty());
  EXPECT_EQ(lists.weapons, (std::vector<std::string>{"weapons/y.wep"}));
}

// Ten buttons in a 100-point-high scroll area; every button goes through the focus memory.
struct FocusPage {
  // Lives across frames, so a request set between two frames is seen by the next draw.
  ses::SchemeFocusMemory memory;
  std::vector<ui::Response> buttons;
  ui::Rect viewport{};
  ui::Vec2 offset{};
  bool disabled_last = false;

  void draw(ui::Ui& root) {
    // draw() runs once per frame; without the clear, index 7 would keep naming the first frame's
    // response.
    buttons.clear();
    offset = ui_testkit::test_scroll_area(root, "controls", {200.0F, 100.0F}, [&](ui::Ui& area) {
      viewport = area.clip_rect();
      for (int i = 0; i < 10; ++i) {
        // Only button 9 can be disabled; the area is enabled again straight after it.
        if (disabled_last && i == 9) area.set_enabled(false);
        buttons.push_back(ui_testkit::test_button(area, "Control " + std::to_string(i)));
        area.set_enabled(true);
        (void)track_control_focus(buttons.back(), memory);
      }
    });
  }
};

[[nodiscard]] float centre_y(const ui::Rect& rect) {
  return (rect.min.y + rect.max.y) / 2.0F;
}

TEST(SchemeFocus, APendingRequestFocusesItsControlAndCentresIt) {
  FocusPage page;
  ui_testkit::UiHarness harness([&](ui::Ui& root) { page.draw(root); });
  // Lays the buttons out once, so that their ids exist.
  harness.frame();
  ASSERT_EQ(page.buttons.size(), 10U);
  const ui::WidgetId target = page.buttons[7].id;
  page.memory.request = target;
  // The checks read the rectangles of the last frame, by which time both the focus and the scroll
  // must have settled.
  harness.frames(3);
  EXPECT_EQ(ui::focused_widget(harness.context()), target);
  EXPECT_EQ(page.memory.focused, target);
  // A served request is emptied, so it cannot pull the focus back later.
  EXPECT_FALSE(page.memory.request);
  EXPECT_GT(page.offset.y, 0.0F);
  EXPECT_NEAR(centre_y(page.buttons[7].rect), centre_y(page.viewport), 1.0F);
}

TEST(SchemeFocus, ARequestForADisabledControlWaits) {
  FocusPage page;
  page.disabled_last = true;
  ui_testkit::UiHarness harness([&](ui::Ui& root) { page.draw(root); });
  harness.frame();
  const ui::WidgetId target = page.buttons[9].id;
  page.memory.request = target;
  harness.frames(2);
  EXPECT_NE(ui::focused_widget(harness.context()), target);
  // The request is kept, not dropped, while its control cannot take the focus.
  EXPECT_EQ(page.memory.request, target);
}

TEST(SchemeFocus, AKeyboardFocusedControlPartlyOutsideIsCentredAndAVisibleOneStays) {
  FocusPage page;
  ui_testkit::UiHarness harness([&](ui::Ui& root) { page.draw(root); });
  harness.frame();
  // A fully visible control takes the focus: nothing scrolls.
  ui::request_focus(harness.context(), page.buttons[0].id);
  harness.frames(2);
  EXPECT_EQ(page.memory.focused, page.buttons[0].id);
  EXPECT_EQ(page.offset.y, 0.0F);

  // The first control whose bottom edge lies below the viewport.
  std::size_t partly = 0;
  // Looks for a button that crosses the bottom edge. With a viewport from 0 to 100, one from 90 to
  // 110 matches, while 60 to 80 and 110 to 130 do not. If none matches, the index ends at size(),
  // which the assertion below catches before it is used.
  while (partly < page.buttons.size() && !(page.buttons[partly].rect.min.y < page.viewport.max.y &&
                                           page.buttons[partly].rect.max.y > page.viewport.max.y)) {
    ++partly;
  }
  ASSERT_LT(partly, page.buttons.size()) << "no control straddles the viewport's bottom edge";
  ui::request_focus(harness.context(), page.buttons[partly].id);
  harness.frames(3);
  EXPECT_EQ(page.memory.focused, page.buttons[partly].id);
  // The frames above rebuilt `buttons`, so this is the same control's position after scrolling.
  EXPECT_NEAR(centre_y(page.buttons[partly].rect), centre_y(page.viewport), 1.0F);
}

}  // namespace
}  // namespace zk::scheme_navigation
