// The original-style scheme editor frame and its preset row through the UI test kit: the tabs'
// states on the two editor pages and while a data operation runs, the tab requests, the texts
// without a document, the preset name of equal saved schemes, and the row's buttons without one.
#include "zk/scheme_frontend/scheme_editor_frame.h"
#include "data_job_wait.h"
#include "zk/scheme_frontend/scheme_popup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_frontend {
namespace {

namespace ses = scheme_editor_storage;
using ui::Role;

// Runs the editor frame inside the UI harness and checks it through the accessibility tree, the
// painted shapes and the requests it leaves behind. FramePage owns the state that the storage desk
// works on, and its page function builds a new desk and context for every frame. Requests are
// copied from that short-lived context into the fixture, where tests read them after running a
// frame. Tests change the fixture's fields between frames to set up documents, status texts,
// bitmaps or a busy slot.
struct FramePage {
  data_source::DataJobSlot slot;
  std::string status;
  ses::SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave_after_save = false;
  bool option_back_choice = false;
  bool weapon_back_choice = false;
  // Built from the members above it, so it must stay declared after them: members are initialised
  // in order of declaration.
  ses::SchemeStorageDesk storage{slot, status, state, documents, leave_after_save, option_back_choice,
                                 weapon_back_choice};
  frontend_menu::FrontendStringTables tables;
  dialog_geometry::FrontendBitmaps bitmaps;
  SchemeKind kind = SchemeKind::Options;
  bool tab_activated = false;
  // Stays at -1 until a frame requests a tab, and then keeps the last request.
  std::int8_t requested_tab = -1;
  bool leave_requested = false;
  // The page function captures this, so a FramePage must stay where it was built; a copy or a move
  // would leave the harness calling into the old object.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The slot is read once a frame, as the root frame reads it.
                                  storage.busy = !slot.empty();
                                  SchemeFrameDesk desk{.storage = storage, .tables = tables, .bitmaps = &bitmaps};
                                  SchemeFrameContext context{.desk = desk, .page_origin = {10.0F, 40.0F}, .kind = kind};
                                  scheme_editor_pages(context, ui);
                                  // The flags add up over frames. The context is new in each one,
                                  // so a request made in the first of two frames would otherwise
                                  // be gone after the second.
                                  tab_activated = tab_activated || context.tab_activated;
                                  if (context.requested_tab >= 0) requested_tab = context.requested_tab;
                                  leave_requested = leave_requested || context.leave_requested;
                                },
                                ui::Vec2{700.0F, 520.0F}};

  explicit FramePage(std::uint8_t page, SchemeKind k = SchemeKind::Options) : kind(k) {
    storage.shell_page = page;
    storage.sub_page = k == SchemeKind::Weapons ? ses::kWeaponsSubPage : ses::kOptionsSubPage;
  }
  // Finds a control by its accessible name. Labels are skipped because one may carry the same text
  // as a control; the first match wins, and null means there is none.
  [[nodiscard]] const ui::AccessNode* named(std::string_view name) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == name && node.role != Role::Label) return &node;
    return nullptr;
  }
  // A control that is absent counts as not enabled, so an expectation of false does not by itself
  // prove that the control was drawn.
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = named(name);
    return node != nullptr && !node->disabled;
  }
  // Unlike named, this looks at labels too, and at values as well as names.
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == text || node.value == std::string(text)) return true;
    return false;
  }
};

TEST(SchemeEditorFrame, OnTheLibraryPageTheOptionEditorEnablesOnlyItsOwnTabGameControlsAndBack) {
  FramePage page(ses::kLibraryEditorPage);
  page.harness.frames(2);
  EXPECT_TRUE(page.enabled("Game controls"));
  EXPECT_TRUE(page.enabled("Option editor"));
  // The page shows the options outside the setup page, so the other editor's tab is off although
  // nothing is busy.
  EXPECT_FALSE(page.enabled("Weapon editor"));
  EXPECT_FALSE(page.enabled("Terrain editor"));
  EXPECT_TRUE(page.enabled("Back"));
  const ui::AccessNode* options = page.named("Option editor");
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->selected);
}

TEST(SchemeEditorFrame, OnTheSetupPageEveryTabIsEnabledWhileIdleAndNoneWhileBusy) {
  FramePage page(ses::kSetupEditorPage);
  page.harness.frames(2);
  for (const char* tab : {"Game controls", "Option editor", "Weapon editor", "Terrain editor", "Back"})
    EXPECT_TRUE(page.enabled(tab)) << tab;
  // Shared with the job's function by reference, so it must outlive the job.
  std::atomic<bool> release{false};
  // The job waits until it is released and so keeps the slot filled for as long as the test needs;
  // the fixture derives busy from that slot.
  ASSERT_TRUE(data_source::data_inspection_job_start(page.slot, [&](const data_source::DataJobContext&) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return data_source::DataJobMessage{data_source::Failed{"stopped"}};
  }));
  page.harness.frames(2);
  for (const char* tab : {"Game controls", "Option editor", "Weapon editor", "Terrain editor", "Back"})
    EXPECT_FALSE(page.enabled(tab)) << tab;
  // The job is let go and drained before the test ends, since its function still refers to a local
  // variable.
  release = true;
  EXPECT_TRUE(data_source::test_support::drain_data_job(page.slot, "the released job's end"));
}

TEST(SchemeEditorFrame, EveryControlOfAFrameFollowsTheFramesOneReadingOfTheSlot) {
  FramePage page(ses::kSetupEditorPage);
  auto options = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
  ASSERT_TRUE(options);
  // With a document open the options page draws its real controls, so the count of enabled ones
  // further down has something to look at.
  page.documents.options = *std::move(options);
  // The reading says busy while the slot is idle (a job finished after it was read): nothing acts.
  page.harness.set_page([&page](ui::Ui& ui) {
    page.storage.busy = true;
    SchemeFrameDesk desk{.storage = page.storage, .tables = page.tables};
    SchemeFrameContext context{.desk = desk, .page_origin = {10.0F, 40.0F}, .kind = page.kind};
    scheme_editor_pages(context, ui);
  });
  page.harness.frames(2);
  // Shows that the slot itself is empty, so the disabled controls below can be due only to the
  // reading in storage.
  ASSERT_TRUE(page.slot.empty());
  for (const char* control : {"Game controls", "Option editor", "Weapon editor", "Terrain editor", "Back", "Save as…",
                              "Default"})
    EXPECT_FALSE(page.enabled(control)) << control;
  // Checks the page's edit controls by role instead of by name; a single enabled check box or
  // slider fails the test.
  std::size_t enabled_edits = 0;
  for (const auto& [id, node] : page.harness.tree().nodes)
    if ((node.role == Role::CheckBox || node.role == Role::Slider) && !node.disabled) ++enabled_edits;
  EXPECT_EQ(enabled_edits, 0U) << "the options page follows the same reading";
}

TEST(SchemeEditorFrame, TheOwnTabRequestsNothingAndTheWeaponTabRequestsTheWeaponEditor) {
  FramePage page(ses::kSetupEditorPage);
  page.harness.frames(2);
  // Tries a click on a node with the tab role first and otherwise sends the click action to
  // whatever role the node has.
  ASSERT_TRUE(page.harness.click_node(Role::Tab, "Option editor") ||
              page.harness.act_on_node(page.named("Option editor")->role, "Option editor", ui::kActionClick));
  page.harness.frame();
  // The options editor is already open, so its tab matches no request and the start value remains.
  EXPECT_EQ(page.requested_tab, -1);
  const ui::AccessNode* weapons = page.named("Weapon editor");
  ASSERT_NE(weapons, nullptr);
  ASSERT_TRUE(page.harness.act_on_node(weapons->role, "Weapon editor", ui::kActionClick));
  page.harness.frame();
  // The tab's index is the request. The fixture records it but keeps its kind, so the options
  // frame is still the one shown when Back is used.
  EXPECT_EQ(page.requested_tab, 2);
  ASSERT_TRUE(page.harness.act_on_node(page.named("Back")->role, "Back", ui::kActionClick));
  page.harness.frame();
  EXPECT_TRUE(page.leave_requested);
}

TEST(SchemeEditorFrame, WithoutADocumentTheContentAsksForOneAndTheStatusInvitesEditing) {
  FramePage page(ses::kLibraryEditorPage);
  page.harness.frames(2);
  EXPECT_TRUE(page.shows(kChooseSchemeToBegin));
  // With no document there is nothing to fail the check, so the inviting text appears.
  EXPECT_TRUE(page.shows(kEditGameOptions));
  // A pending status text takes the status line's place.
  page.status = "Loading supplied scheme…";
  page.harness.frames(2);
  EXPECT_FALSE(page.shows(kEditGameOptions));
  EXPECT_TRUE(page.shows("Loading supplied scheme…"));
}

// The frame's page origin in these tests is (10, 40).
TEST(SchemeEditorFrame, BitmapTwoFortyEightIsThePanelFromY5AndWithoutItTheGreyBevelFromY25) {
  constexpr ui::Color32 kPanelGrey = ui::Color32::rgba(245, 245, 245, 255);
  // The frame's (3, 25) to (633, 365) moved by the origin (10, 40) gives (13, 65) to (643, 405).
  // The panel bitmap starts at 5 instead of 25, hence 45 in the next rectangle.
  const ui::Rect fallback{{13.0F, 65.0F}, {643.0F, 405.0F}};
  const ui::Rect panel{{13.0F, 45.0F}, {643.0F, 405.0F}};
  // Looks for both the fill and the exact rectangle, because the options area is painted with the
  // same grey and the colour alone would match it too.
  const auto grey_fallback = [&](const ui::FrameOutput& output) {
    for (const ui::ClippedShape& shape : output.shapes)
      if (const auto* r = std::get_if<ui::RectShape>(&shape.shape.value); r && r->fill == kPanelGrey && r->rect == fallback)
        return true;
    return false;
  };
  // Collects the rectangles where a texture is drawn as a mesh of four vertices, taking vertices 0
  // and 2 as opposite corners.
  const auto images_at = [](const ui::FrameOutput& output, ui::TextureId texture) {
    std::vector<ui::Rect> found;
    for (const ui::ClippedShape& shape : output.shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
      if (mesh == nullptr || !mesh->mesh || mesh->mesh->texture != texture || mesh->mesh->vertices.size() != 4) continue;
      found.push_back(ui::Rect{mesh->mesh->vertices[0].pos, mesh->mesh->vertices[2].pos});
    }
    return found;
  };
  for (const SchemeKind kind : {SchemeKind::Options, SchemeKind::Weapons}) {
    FramePage page(ses::kSetupEditorPage, kind);
    // The bitmap map exists in this first frame but is empty, so this covers a missing entry and
    // not a null map.
    EXPECT_TRUE(grey_fallback(page.harness.frame())) << "kind " << int(kind);
    ui::TextureHandle texture = ui::load_ui_texture(
        page.harness.context(), "bitmap-248", ui::color_image_new({8, 8}, std::vector<ui::Color32>(64, kPanelGrey)),
        ui::TextureOptions{});
    // Added between two frames of the same page, so the bitmap is the only thing that changes from
    // the check above to those below.
    page.bitmaps.insert_or_assign(kPanelBitmap, texture);
    const ui::FrameOutput& output = page.harness.frame();
    EXPECT_FALSE(grey_fallback(output)) << "kind " << int(kind);
    // Comparing the whole list also proves that the panel is drawn exactly once.
    EXPECT_EQ(images_at(output, texture.id()), std::vector<ui::Rect>{panel}) << "kind " << int(kind);
  }
}

TEST(SchemePresetControls, WithoutADocumentOnlyDefaultMayActAndForWeaponsOnlyWithItsDefaults) {
  struct Case {
    SchemeKind kind;
    bool defaults_imported;
    bool default_enabled;
  };
  // The options need no imported defaults, so they have one case; the weapons are tried without
  // and with them.
  for (const Case& c : {Case{SchemeKind::Options, false, true}, Case{SchemeKind::Weapons, false, false},
                        Case{SchemeKind::Weapons, true, true}}) {
    FramePage page(ses::kLibraryEditorPage, c.kind);
    // The image in storage is what enables the weapons' Default button; no document is opened by
    // setting it.
    if (c.defaults_imported) page.storage.default_weapon_image = testkit::write_playable_weapon_scheme();
    page.harness.frames(2);
    // The drop-down is searched by role, because its accessible name is the row's label while the
    // scheme's name is its value.
    const ui::AccessNode* drop_down = nullptr;
    for (const auto& [id, node] : page.harness.tree().nodes)
      if (node.role == Role::ComboBox) drop_down = &node;
    ASSERT_NE(drop_down, nullptr);
    EXPECT_EQ(drop_down->value.value_or(""), kCustomScheme);
    EXPECT_FALSE(page.enabled("Save as\u2026"));
    EXPECT_FALSE(page.enabled("Delete\u2026"));
    EXPECT_EQ(page.enabled("Default"), c.default_enabled) << static_cast<int>(c.kind) << c.defaults_imported;
  }
}

TEST(SchemePresetControls, TwoSavedSchemesOfEqualBytesShowTheOneChosenLast) {
  FramePage page(ses::kLibraryEditorPage);
  auto opened = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
  ASSERT_TRUE(opened);
  page.documents.options = *std::move(opened);
  // Delete also needs a loaded library, so without this its state at the end would not depend on
  // the preset name.
  page.state.scheme_library_loaded = true;
  page.state.user_scheme_entries = {{"First", testkit::write_default_option_scheme(), false},
                                    {"Second", testkit::write_default_option_scheme(), false}};
  // Nothing has been chosen yet, so the first of the two equal records gives the name.
  EXPECT_EQ(preset_scheme_name(page.storage, SchemeKind::Options), std::optional<std::string>("First"));
  // The bytes are the same in both records, so only the remembered selection can turn the answer
  // to the second.
  page.state.user_scheme_selection = page.state.user_scheme_entries[1];
  EXPECT_EQ(preset_scheme_name(page.storage, SchemeKind::Options), std::optional<std::string>("Second"));
  // A selection of the other kind is ignored; an edit turns the name to none.
  scheme_library::SchemeRecord other = page.state.user_scheme_entries[1];
  // Name and bytes stay equal and just the kind differs, so it is the kind check that rejects this
  // selection and brings back the first record.
  other.is_weapons = true;
  page.state.user_scheme_selection = other;
  EXPECT_EQ(preset_scheme_name(page.storage, SchemeKind::Options), std::optional<std::string>("First"));
  // One changed word is enough to make the working bytes differ from both saved records.
  const scheme_editor::OptionWordEdit edit{0, 12};
  ASSERT_TRUE(scheme_editor::apply_option_word_edits(*page.documents.options, std::span(&edit, 1)));
  EXPECT_EQ(preset_scheme_name(page.storage, SchemeKind::Options), std::nullopt);
  // The row: Save as enabled with the document; Delete only with a preset name.
  page.harness.frames(2);
  EXPECT_TRUE(page.enabled("Save as\u2026"));
  EXPECT_FALSE(page.enabled("Delete\u2026"));
  ASSERT_TRUE(page.harness.act_on_node(page.named("Save as\u2026")->role, "Save as\u2026", ui::kActionClick));
  page.harness.frame();
  // The click raises the flag for the Save as window; the frame itself stores nothing in the
  // library.
  EXPECT_TRUE(page.state.save_as_open);
}

}  // namespace
}  // namespace zk::scheme_frontend
