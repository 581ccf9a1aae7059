// The About pages: the credits page's geometry and status line, its dialog's closing, the action
// row's labels and states, the help dialog's notices and choices, and a document load from its start
// to its acceptance, cancellation, refusal or failure.
#include <cmath>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "folder_panel_arrangement.h"
#include "worker_wait.h"
#include "zk/about_document/about_document.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"
#include "zk/frontend_ui/about_state.h"
#include "zk/frontend_ui/client_help.h"
#include "zk/frontend_ui/credits_page.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/testkit/about_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_ui {
namespace {

// Tests the About pages, partly by calling functions such as credits_geometry directly and partly
// through AboutRig, which holds the desktop's fields and draws the open dialog in a harness. A
// load goes from start_about_loading into the data slot; finish_job pumps until the slot is empty,
// and a loaded document reaches apply_about_load_result through AboutHandlers. The tests then read
// the fields or the accessibility tree. store_of indexes a folder's files, so it is called again
// after files are added; a failed index records a test failure and gives null.
std::shared_ptr<const assets::AssetStore> store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return store ? std::make_shared<const assets::AssetStore>(*std::move(store)) : nullptr;
}

// The pump's handler of a loaded document, as the desktop installs it.
class AboutHandlers final : public data_source::ResultHandlers {
 public:
  // Takes a function instead of a finished AboutDesktop, so the fields are gathered when a result
  // arrives and not when the handler is built.
  explicit AboutHandlers(std::function<AboutDesktop()> desktop) : desktop_(std::move(desktop)) {}
  // The cast relies on the load having stored an AboutDocument, since static_pointer_cast checks
  // nothing at run time. The token is the request number that tells this load from an older one.
  void about_document(data_source::DataSourceState&, data_source::AboutDocumentLoaded loaded) override {
    apply_about_load_result(desktop_(),
                            std::static_pointer_cast<const about_document::AboutDocument>(loaded.document),
                            loaded.token);
  }

 private:
  std::function<AboutDesktop()> desktop_;
};

// The desktop's About fields, a game-data folder and the two dialogs drawn as the root frame does.
class AboutRig {
 public:
  // The callback captures this, so a rig must stay where it was built. harness_ is the last
  // member, so the fields that draw reads are built before it and destroyed after it.
  explicit AboutRig(ui::Vec2 screen = {1280.0F, 800.0F})
      : harness_([this](ui::Ui& root) { draw(root); }, screen) {}

  // Built anew at each call, so a test that changes texts has to call it again to pass the new
  // pointer on.
  AboutDesktop desktop() { return AboutDesktop{.about = about, .home = home, .data = data, .texts = texts}; }
  // The file has to be written before store_of runs, or the index would not contain it.
  void open_folder(const std::string& about_rtf) {
    folder_.add_file(about_document::kAboutDocumentPath, about_rtf);
    data_source::test_support::open_folder_fields(data).data_folder = folder_.root();
    data_source::test_support::open_folder_fields(data).asset_store = store_of(folder_);
  }
  // Empty only as far as the About document goes: an unrelated file gives the index something to
  // hold, so a load can start and then fail.
  void open_empty_folder() {
    folder_.add_file("Data/readme.txt", "x");
    data_source::test_support::open_folder_fields(data).data_folder = folder_.root();
    data_source::test_support::open_folder_fields(data).asset_store = store_of(folder_);
  }
  // Pumps the job's result, woken by the worker's end, until the load is no longer running.
  void finish_job() {
    // A fatal assertion leaves only this helper. The calling test goes on, and its own checks then
    // run on an unfinished load.
    ASSERT_TRUE(platform::testing::run_until([this] { return data.slot.empty(); }, [this] { pump(); },
                                             "the About document's load"));
  }
  // Takes one polled result through the handlers and only then settles the load, so that settling
  // sees the slot as the poll has left it.
  void pump() {
    AboutHandlers handlers([this] { return desktop(); });
    data_source::pump_data_operation_results(data, data_source::PumpFrame{},
                                             data_source::poll_data_job(data.slot), handlers);
    settle_about_loading(desktop());
  }
  ui_testkit::UiHarness& harness() { return harness_; }
  // Gives null when no such button is shown, which the tests also use to check that a button is
  // absent.
  const ui::AccessNode* button(std::string_view name) { return harness_.find_node(ui::Role::Button, name); }
  // Compares ids within the accessibility tree. A button that is not shown counts as not focused.
  bool focused(std::string_view name) {
    const auto id = harness_.find_node_id(ui::Role::Button, name);
    return id && harness_.tree().focus == *id;
  }

  AboutFields about;
  HomePageState home;
  data_source::DataSourceState data;
  const frontend_menu::FrontendStringTables* texts = nullptr;
  CreditsResources resources;

 private:
  // Settles the load first, so a dialog is not drawn from a load that has already ended. If both
  // dialogs are marked open, help wins. The changes a dialog returns are applied at once, so a
  // test can read them from home after the frame.
  void draw(ui::Ui& root) {
    settle_about_loading(desktop());
    if (home.help_open) {
      apply_home_changes(home, client_help_dialog(desktop(), root.context()));
    } else {
      apply_home_changes(home, show_supplied_about_dialog(desktop(), resources, root.context()));
    }
  }
  testkit::GameFolder folder_;
  ui_testkit::UiHarness harness_;
};

TEST(CreditsGeometry, TheBuiltInPageOnAWideScreen) {
  AboutRig rig;
  std::optional<CreditsGeometry> g;
  // Replaces the rig's own drawing, because the geometry needs a Ui with its style and screen. The
  // optional stays empty if the page was never drawn.
  rig.harness().set_page([&](ui::Ui& root) { g = credits_geometry(root, CreditsResources{}); });
  rig.harness().frame();
  ASSERT_TRUE(g.has_value());
  EXPECT_FLOAT_EQ(g->width, 636.0F);
  EXPECT_FLOAT_EQ(g->content_height, 431.0F);
  EXPECT_FALSE(g->stacked_buttons);
  // Centred on the 1280-point screen: (1280 - 636) / 2 = 322.
  EXPECT_FLOAT_EQ(g->origin.x, 322.0F);
  EXPECT_FLOAT_EQ(g->origin.y, std::round(400.0F - g->height * 0.5F));
  const ui::Vec2 o = g->origin;
  EXPECT_EQ(g->text_box, (ui::Rect{{o.x + 8.0F, o.y + 31.0F}, {o.x + 627.0F, o.y + 360.0F}}));
  // The text lies 2 points inside its box on each side: 8 + 2 = 10 on the left, 627 - 2 = 625 on
  // the right.
  EXPECT_EQ(g->text_rect, (ui::Rect{{o.x + 10.0F, o.y + 33.0F}, {o.x + 625.0F, o.y + 358.0F}}));
}

TEST(CreditsGeometry, NarrowAndTinyScreens) {
  for (const ui::Vec2 screen : {ui::Vec2{300.0F, 800.0F}, ui::Vec2{100.0F, 100.0F}}) {
    AboutRig rig(screen);
    std::optional<CreditsGeometry> g;
    float button = 0.0F;
    float spacing = 0.0F;
    rig.harness().set_page([&](ui::Ui& root) {
      g = credits_geometry(root, CreditsResources{});
      // The expected button height comes from the harness's style instead of a fixed number: the
      // padded text or the minimum interactive height, whichever is larger.
      button = std::max(2.0F * root.style().button_padding.y + 14.0F, root.style().interact_size.y);
      spacing = root.style().item_spacing.y;
    });
    rig.harness().frame();
    ASSERT_TRUE(g.has_value());
    EXPECT_TRUE(g->stacked_buttons);
    // Two stacked buttons around the test layout's 14-point "Ag".
    EXPECT_FLOAT_EQ(g->action_height, 2.0F * button + spacing);
    // The 300-point screen leaves 4 points free, giving 296. At 100 points the width stays at 120,
    // wider than the screen.
    EXPECT_FLOAT_EQ(g->width, screen.x == 300.0F ? 296.0F : 120.0F);
    if (screen.x == 100.0F) {
      // The lower limit of 72 takes over once the action row and the status line together need
      // more than 44 points, as 116 - 44 = 72.
      EXPECT_FLOAT_EQ(g->content_height, std::max(116.0F - g->action_height - g->status_height, 72.0F));
      // Larger than the screen, the page overhangs it equally on both sides.
      EXPECT_FLOAT_EQ(g->origin.x, -10.0F);
    }
    // The box shrinks with the page, never below 11 points.
    EXPECT_GE(g->text_box.width(), 1.0F);
  }
}

// The parts follow a fixed order: status, the artwork sentence when the flag is false, then the
// note. Each added part brings its own leading space, which is why an empty status yields " Note."
// with the space kept.
TEST(CreditsStatus, TextsOfTheStatusLine) {
  EXPECT_EQ(
      credits_status_text("Data/About.rtf is missing.", false, ""),
      "Data/About.rtf is missing. Credits artwork is missing; reimport frontend resources in Settings.");
  EXPECT_EQ(credits_status_text("", true, "Note."), " Note.");
  EXPECT_EQ(credits_status_text("Loaded.", true, ""), "Loaded.");
  EXPECT_EQ(credits_status_text(kAboutCancelled, false, "Note."),
            "Document loading cancelled. Accepted text is retained. Credits artwork is missing; reimport "
            "frontend resources in Settings. Note.");
}

TEST(SuppliedDocuments, SizesAndNotices) {
  testkit::GameFolder folder;
  // Without a folder only the manual's notice speaks; the About notice stays empty.
  EXPECT_EQ(manual_notice(nullptr), kManualNoFolder);
  EXPECT_EQ(about_notice(nullptr), "");

  folder.add_file("Data/readme.txt", "x");
  SuppliedDocuments none = supplied_documents(*store_of(folder));
  EXPECT_EQ(none.about.kind, SuppliedAbout::Kind::Absent);
  EXPECT_EQ(manual_notice(&none), kManualAbsent);
  EXPECT_EQ(about_notice(&none), kAboutAbsent);

  // Exactly 64 * 1024 = 65536 bytes, the largest size still accepted. The capitals in the name
  // also check that the lookup ignores case.
  folder.add_file("Data/ABOUT.rtf", std::string(65'536, 'x'));
  folder.add_file("Manual.pdf", std::string(1'234'567, 'p'));
  SuppliedDocuments present = supplied_documents(*store_of(folder));
  EXPECT_EQ(present.about.kind, SuppliedAbout::Kind::Present);
  EXPECT_EQ(present.about.size, 65'536U);
  EXPECT_EQ(about_notice(&present), "");
  EXPECT_EQ(manual_notice(&present),
            "Supplied manual.pdf is indexed (1234567 bytes). PDF reading is unavailable in this client.");

  // One byte over the limit changes the kind to TooLarge, and the notice still gives the real
  // size.
  folder.add_file("Data/ABOUT.rtf", std::string(65'537, 'x'));
  SuppliedDocuments large = supplied_documents(*store_of(folder));
  EXPECT_EQ(large.about.kind, SuppliedAbout::Kind::TooLarge);
  EXPECT_EQ(about_notice(&large), "Data/About.rtf exceeds the 64 KiB reader bound (65537 bytes).");
}

// Walks through the refusals in turn. Each step removes the cause of the previous one, so that the
// next check is the one that refuses.
TEST(AboutLoad, RefusalsLeaveNothingPending) {
  AboutRig rig;
  start_about_loading(rig.desktop());
  EXPECT_EQ(rig.about.document_status, kAboutNoFolder);

  rig.open_folder(testkit::fixture_about_rtf());
  frontend_menu::FrontendStringTables texts;
  texts.base[kAboutFileNameString] = "\\README.TXT";
  rig.texts = &texts;
  start_about_loading(rig.desktop());
  EXPECT_EQ(rig.about.document_status, kAboutUnsupportedName);
  texts.base[kAboutFileNameString] = "\\ABOUT.rtf";

  // At the largest value the counter could not go up without wrapping round to 0, so the load is
  // refused.
  rig.about.about_request_counter = std::numeric_limits<std::uint64_t>::max();
  start_about_loading(rig.desktop());
  EXPECT_EQ(rig.about.document_status, kAboutRequestLimit);
  rig.about.about_request_counter = 0;

  // Stands in for a system that cannot start a thread. By now the folder, the name and the counter
  // are all in order, so only the start itself can fail.
  rig.data.slot.start_thread = [](std::string_view,
                                  std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no threads"));
  };
  start_about_loading(rig.desktop());
  EXPECT_EQ(rig.about.document_status, "Could not start data inspection: no threads");
  // A failed start uses up no request number and leaves no load pending.
  EXPECT_EQ(rig.about.about_request_counter, 0U);
  EXPECT_FALSE(rig.about.about_loading.has_value());
}

TEST(AboutLoad, AnAcceptedDocumentAndALaterBusySlot) {
  AboutRig rig;
  rig.open_folder(testkit::fixture_about_rtf());
  // The result is accepted only while the dialog is open; with it closed the load would end as
  // stale.
  rig.home.about_document_open = true;
  start_about_loading(rig.desktop());
  EXPECT_EQ(rig.about.document_status, "Loading supplied About document\u2026");
  ASSERT_TRUE(rig.about.about_loading.has_value());
  EXPECT_EQ(rig.about.about_loading->request, 1U);
  // The second start meets the occupied slot. It changes the status line only: the first load
  // stays pending, and its document is still accepted below.
  start_about_loading(rig.desktop());
  EXPECT_EQ(rig.about.document_status, kAboutBusy);
  rig.finish_job();
  EXPECT_EQ(rig.about.document_status, kAboutLoaded);
  ASSERT_NE(rig.about.about_document, nullptr);
  EXPECT_EQ(rig.about.about_document_serial, 1U);
  EXPECT_FALSE(rig.about.about_loading.has_value());
  EXPECT_FALSE(rig.data.about_job());
}

TEST(AboutLoad, AResultOfAnotherFolderOrRequestIsRefused) {
  AboutRig rig;
  rig.open_folder(testkit::fixture_about_rtf());
  rig.home.about_document_open = true;
  // An empty document serves as a marker. Comparing pointers later shows that it was kept and not
  // replaced by an equal one.
  const auto document = std::make_shared<const about_document::AboutDocument>();
  rig.about.about_document = document;

  // A folder changed under the load: the previous document stays.
  start_about_loading(rig.desktop());
  // Raised after the start, so the revision noted with the load no longer matches the current one.
  data_source::raise_folder_revision(rig.data);
  rig.finish_job();
  EXPECT_EQ(rig.about.document_status, kAboutStale);
  EXPECT_EQ(rig.about.about_document, document);

  // A closed dialog refuses it too.
  start_about_loading(rig.desktop());
  rig.home.about_document_open = false;
  rig.finish_job();
  EXPECT_EQ(rig.about.document_status, kAboutStale);

  // A result of an older request is dropped without a word.
  rig.about.document_status = "unchanged";
  // Folder, store and revision all match the current ones, so the request number alone decides: 7
  // is awaited and 6 arrives. Load 7 must stay pending.
  rig.about.about_loading =
      AboutLoading{rig.data.data_folder(), rig.data.asset_store(), rig.data.folder_revision(), 7};
  apply_about_load_result(rig.desktop(), std::make_shared<const about_document::AboutDocument>(), 6);
  EXPECT_EQ(rig.about.document_status, "unchanged");
  EXPECT_TRUE(rig.about.about_loading.has_value());
}

TEST(AboutLoad, AFailedLoadIsNoLongerPending) {
  AboutRig rig;
  rig.open_empty_folder();
  rig.home.about_document_open = true;
  start_about_loading(rig.desktop());
  // This frame comes before any pump, so the load still counts as pending here even if the worker
  // has already finished.
  rig.harness().frame();
  EXPECT_NE(rig.button(kCancelLoading), nullptr);
  rig.finish_job();
  EXPECT_FALSE(rig.about.about_loading.has_value());
  // Only the beginning is compared, because the rest is the reason reported by the failed load.
  EXPECT_TRUE(rig.about.document_status.starts_with("About document could not be loaded: "))
      << rig.about.document_status;
  // The accessibility tree shows the new state only after another frame.
  rig.harness().frame();
  EXPECT_EQ(rig.button(kCancelLoading), nullptr);
  const ui::AccessNode* reload = rig.button(kReloadAbout);
  ASSERT_NE(reload, nullptr);
  EXPECT_FALSE(reload->disabled);
  const ui::AccessNode* status = rig.harness().find_node(
      ui::Role::Label,
      rig.about.document_status + " Credits artwork is missing; reimport frontend resources in Settings.");
  EXPECT_NE(status, nullptr);
}

TEST(AboutLoad, ADiscardedLoadIsNoLongerPending) {
  AboutRig rig;
  rig.open_folder(testkit::fixture_about_rtf());
  rig.home.about_document_open = true;
  start_about_loading(rig.desktop());
  // Another part of the desktop cancels the data operation (a setup change, the exit).
  data_source::cancel_data_job(rig.data.slot);
  rig.finish_job();
  // No document arrives after a cancelled job, so the pending load has to be cleared without one;
  // otherwise the dialog would go on offering to cancel it.
  EXPECT_FALSE(rig.about.about_loading.has_value());
  EXPECT_EQ(rig.about.about_document, nullptr);
  // The wording is left open. What counts is that the line neither is empty nor still says that
  // the document is loading.
  EXPECT_FALSE(rig.about.document_status.empty());
  EXPECT_NE(rig.about.document_status, kAboutLoading);
}

TEST(CreditsDialog, CancelDuringALoadKeepsTheAcceptedText) {
  AboutRig rig;
  rig.open_folder(testkit::fixture_about_rtf());
  rig.home.about_document_open = true;
  const auto document = std::make_shared<const about_document::AboutDocument>();
  rig.about.about_document = document;
  start_about_loading(rig.desktop());
  rig.harness().frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, kCancelLoading));
  EXPECT_EQ(rig.about.document_status, kAboutCancelled);
  // The click ends the pending load at once, while the job stays in the slot with its cancel flag
  // set until it is pumped out.
  EXPECT_FALSE(rig.about.about_loading.has_value());
  EXPECT_TRUE(rig.data.slot.cancel_requested);
  rig.finish_job();
  // The late end of the cancelled job must change neither the status nor the earlier document, and
  // the dialog stays open.
  EXPECT_EQ(rig.about.document_status, kAboutCancelled);
  EXPECT_EQ(rig.about.about_document, document);
  EXPECT_TRUE(rig.home.about_document_open);
}

TEST(CreditsDialog, BackLabelsReloadStateAndFocus) {
  AboutRig rig;
  rig.home.about_document_open = true;
  rig.harness().frames(2);
  EXPECT_NE(rig.button(kBackToMainMenu), nullptr);
  EXPECT_TRUE(rig.focused(kBackToMainMenu));
  // No folder open: Reload is shown disabled.
  ASSERT_NE(rig.button(kReloadAbout), nullptr);
  EXPECT_TRUE(rig.button(kReloadAbout)->disabled);
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, kAboutPlaceholder), nullptr);

  rig.open_folder(testkit::fixture_about_rtf());
  rig.harness().frame();
  EXPECT_FALSE(rig.button(kReloadAbout)->disabled);
  // While another data operation runs, Reload is disabled.
  const data_source::ThreadStarter starter = rig.data.slot.start_thread;
  // A worker that never reports keeps the slot occupied.
  rig.data.slot.start_thread = [](std::string_view,
                                  std::function<void()>) -> std::expected<void, std::string> { return {}; };
  // The start succeeds because the replaced starter reports success without running anything, so
  // the job's function is never called.
  ASSERT_TRUE(data_source::data_inspection_job_start(
      rig.data.slot, [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; }));
  rig.harness().frame();
  EXPECT_TRUE(rig.button(kReloadAbout)->disabled);
  // No worker will ever empty this slot, so it is freed by hand before the real starter is put
  // back.
  rig.data.slot.state = data_source::SlotEmpty{};
  rig.data.slot.start_thread = starter;

  rig.about.credits_opened_from_help = true;
  rig.harness().frame();
  EXPECT_NE(rig.button(kBackToHelp), nullptr);
  EXPECT_EQ(rig.button(kBackToMainMenu), nullptr);
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, kBackToHelp));
  EXPECT_FALSE(rig.home.about_document_open);
  // Even when the page was opened from help, closing it asks for the focus on the Credits item of
  // the home page.
  EXPECT_EQ(rig.home.exit.home_focus_request, static_cast<std::uint8_t>(HomeAction::Credits));
}

TEST(CreditsDialog, EscapeAndOutsideClicksClose) {
  AboutRig rig;
  rig.home.about_document_open = true;
  // A click beside the page in the frame the dialog appears does not close it.
  rig.harness().click_at({5.0F, 5.0F});
  rig.harness().frame();
  EXPECT_TRUE(rig.home.about_document_open);
  rig.harness().frame();
  // Escape together with Shift must not close the dialog; the plain key does so below.
  rig.harness().key(ui::Key::Escape, ui::Modifiers{.shift = true});
  rig.harness().frame();
  EXPECT_TRUE(rig.home.about_document_open);
  rig.harness().key(ui::Key::Escape);
  rig.harness().frame();
  EXPECT_FALSE(rig.home.about_document_open);
  EXPECT_EQ(rig.home.exit.home_focus_request, static_cast<std::uint8_t>(HomeAction::Credits));

  // Cleared so that the last check cannot pass on the value left by the first closing.
  rig.home.exit.home_focus_request = kNoHomeItem;
  rig.home.about_document_open = true;
  rig.harness().frames(2);
  // A click on the pictures lies inside the page; one beside it closes.
  rig.harness().click_at({640.0F, 200.0F});
  rig.harness().frame();
  EXPECT_TRUE(rig.home.about_document_open);
  rig.harness().click_at({5.0F, 5.0F});
  rig.harness().frame();
  EXPECT_FALSE(rig.home.about_document_open);
  EXPECT_EQ(rig.home.exit.home_focus_request, static_cast<std::uint8_t>(HomeAction::Credits));
}

TEST(CreditsDialog, TheFixtureDocumentIsShown) {
  AboutRig rig;
  rig.open_folder(testkit::fixture_about_rtf());
  rig.home.about_document_open = true;
  start_about_loading(rig.desktop());
  rig.finish_job();
  rig.harness().frames(2);
  const ui::AccessNode* view = rig.harness().find_node(ui::Role::MultilineTextInput, kAboutTextName);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(rig.harness().find_node(ui::Role::Label, kAboutPlaceholder), nullptr);
  // The status line: the status, the artwork sentence without bitmap 249, and the layout's note.
  bool status = false;
  // The label is found by its beginning, because its end depends on the layout note. The whole
  // text is then compared with what credits_status_text builds from the same note.
  for (const auto& [id, node] : rig.harness().tree().nodes) {
    if (node.label && node.label->starts_with("Supplied About document loaded. Credits artwork is missing")) {
      status = true;
      EXPECT_EQ(*node.label, credits_status_text(kAboutLoaded, false, rig.about.about_layout_note));
    }
  }
  EXPECT_TRUE(status);
  EXPECT_EQ(rig.about.about_layout_note.find("Document formatting unavailable"), std::string::npos)
      << rig.about.about_layout_note;
}

TEST(HelpDialog, NoticesReadNotesAndClosing) {
  AboutRig rig;
  rig.home.help_open = true;
  // Any id would do here, since the test only checks that closing the dialog clears the saved
  // focus.
  const ui::WidgetId saved = ui::widget_id_from_key("home-help-entry");
  rig.home.help_saved_focus = saved;
  rig.harness().frames(2);
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, kManualNoFolder), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, kContextHelpNotice), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::MultilineTextInput, kClientGuideName), nullptr);
  ASSERT_NE(rig.button(kReadSuppliedNotes), nullptr);
  EXPECT_TRUE(rig.button(kReadSuppliedNotes)->disabled);
  EXPECT_TRUE(rig.focused(kBackFromHelp));

  rig.harness().key(ui::Key::Escape);
  rig.harness().frame();
  EXPECT_FALSE(rig.home.help_open);
  EXPECT_EQ(rig.home.exit.home_focus_request, static_cast<std::uint8_t>(HomeAction::Help));
  EXPECT_FALSE(rig.home.help_saved_focus.has_value());

  rig.open_folder(testkit::fixture_about_rtf());
  rig.home.help_open = true;
  rig.harness().frames(2);
  ASSERT_NE(rig.button(kReadSuppliedNotes), nullptr);
  EXPECT_FALSE(rig.button(kReadSuppliedNotes)->disabled);
  // One click closes help, opens the About page, marks it as opened from help and starts a load.
  // The four checks below cover one step each.
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, kReadSuppliedNotes));
  EXPECT_FALSE(rig.home.help_open);
  EXPECT_TRUE(rig.home.about_document_open);
  EXPECT_TRUE(rig.about.credits_opened_from_help);
  EXPECT_TRUE(rig.about.about_loading.has_value());
  // Waits for the load just started, so that its job does not outlast the rig that owns the folder
  // and the slot.
  rig.finish_job();
}

}  // namespace
}  // namespace zk::frontend_ui
