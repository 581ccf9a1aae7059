// The resource viewer through the UI test kit on a game folder made by our own writers: the page
// without a folder, an IMG, a landscape and a sprite entry loaded on the data worker and shown in
// the image viewport, the archive listing and its drop-down, the edits that clear it, the entry's
// length bound and the pan buttons.
#include "zk/scene_preview_page/resource_image_preview_page.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include "data_job_test_support.h"
#include "data_source_test_support.h"
#include "scene_preview_fixture.h"
#include "zk/data_source/preview_jobs.h"
#include "zk/data_source/result_pump.h"
#include "zk/presentation/image_viewport.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scene_preview_page::resource_tests {
namespace {

// Drives the resource viewer page without a window: a rig writes a small game folder, opens it as
// the data source and draws the page through the UI harness. A load goes from the page's fields
// through a button click to a background job, whose result is pumped until it settles and then
// drawn. The tests read the outcome from three places: the page's own state, the data source's
// status line and slot, and the accessibility tree of the last drawn frame. Because that tree
// changes only when a frame runs, state written by hand needs a frame before nodes are looked up.
std::vector<std::uint8_t> picture_img() {
  testkit::ImgSpec spec;
  spec.width = 64;
  spec.height = 40;
  spec.has_palette = true;
  spec.palette = {0, 0, 0, 200, 40, 40, 40, 200, 40};
  spec.pixels.assign(64u * 40u, 0);
  for (std::size_t i = 0; i < spec.pixels.size(); ++i)
    spec.pixels[i] = static_cast<std::uint8_t>(1 + (i / 64) % 2);
  return testkit::write_img(spec);
}

// The text field that the caption labels.
std::optional<ui::WidgetId> field_of(const ui_testkit::UiHarness& harness, std::string_view caption) {
  const std::optional<ui::WidgetId> label = harness.find_node_id(ui::Role::Label, caption);
  if (!label) return std::nullopt;
  for (const auto& [id, node] : harness.tree().nodes) {
    // Other kinds of node may carry the same label, so only a text input counts; a caption that
    // labels none gives nullopt.
    if (node.role != ui::Role::TextInput) continue;
    for (const ui::WidgetId by : node.labelled_by)
      if (by == *label) return id;
  }
  return std::nullopt;
}

// Member order matters: jobs and the harness callback refer to data and page, so those are built
// first and destroyed last. The callback captures this, so a rig must stay where it was
// constructed.
struct ResourceRig {
  testkit::GameFolder folder;
  data_source::DataSourceState data;
  data_source::RecordPreviewJobs jobs{data};
  ResourceImagePreview page;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { resource_image_preview_page(page, data, jobs, {}, ui); },
                                ui::Vec2{900.0F, 1000.0F}};

  ResourceRig() {
    folder.add_file("Data/Gfx/picture.img", picture_img());
    folder.add_file("Data/land.lnd", scene_preview::test::flat_landscape(400));
    folder.add_file("Data/Gfx/Gfx.dir",
                    testkit::DirWriter()
                        .add("data\\spr\\wbaz.spr", scene_preview::test::figure_sprite(1, 0))
                        .add("data\\img\\masks.img", scene_preview::test::footprint_image())
                        .bytes());
    // The store is made once the three files are in the folder. It and the folder path below
    // together form the open-folder state, which a test can clear again to get a page without a
    // folder.
    data_source::test_support::open_folder_fields(data).asset_store =
        data_source::test_support::store_of(folder);
    data_source::test_support::open_folder_fields(data).data_folder = folder.root();
  }
  // Sets the fields directly, so the clearing that a typed filename causes does not run here. The
  // ASSERT leaves only this helper, not the calling test, so callers check the status or the
  // page's state themselves.
  void load(std::string filename, std::string entry = {}) {
    page.filename = std::move(filename);
    page.entry = std::move(entry);
    harness.frame();
    ASSERT_TRUE(harness.click_node(ui::Role::Button, "Load resource"));
    // While the job holds the slot the status must be the loading sentence. With an empty slot any
    // status passes, so a load that never started shows up only in the caller's checks.
    EXPECT_TRUE(data.status_line() == "Loading resource\u2026" || data.slot.empty()) << data.status_line();
    const data_source::PumpFrame frame{{}, &harness.context(), std::nullopt};
    data_source::test_support::run_frames_until_settled(data, frame);
    harness.frame();
    harness.frame();
  }
};

TEST(ResourceImagePreviewPage, WithoutAFolderThePageAsksForOneAndCannotLoad) {
  ResourceRig rig;
  data_source::test_support::open_folder_fields(rig.data).asset_store = nullptr;
  data_source::test_support::open_folder_fields(rig.data).data_folder.reset();
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, "Resource viewer"), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, kNoDataFolderText), nullptr);
  const ui::AccessNode* load = rig.harness.find_node(ui::Role::Button, "Load resource");
  ASSERT_NE(load, nullptr);
  EXPECT_TRUE(load->disabled);
  // The click's result is ignored because the button is disabled; what counts is that the slot
  // stays empty.
  static_cast<void>(rig.harness.click_node(ui::Role::Button, "Load resource"));
  EXPECT_TRUE(rig.data.slot.empty());
  EXPECT_EQ(rig.harness.find_node(ui::Role::Button, "Cancel loading"), nullptr);
  // Calls the start function past the disabled button: it must refuse on its own and put the
  // reason in the status line.
  start_resource_image_preview(rig.data, rig.jobs, rig.page, {});
  EXPECT_EQ(rig.data.status_line(), kNoDataFolderText);
}

TEST(ResourceImagePreviewPage, EachKindLoadsAndShowsInTheViewport) {
  ResourceRig rig;
  struct Case {
    const char* filename;
    const char* entry;
    std::uint32_t width;
    std::uint32_t height;
  };
  // One rig serves all three cases, so a camera left by the previous load would still have a
  // value. The differing sizes, 64 × 40, 1920 × 696 and 10 × 16, show that each load replaced it.
  for (const Case& c : {Case{"Data/Gfx/picture.img", "", 64, 40}, Case{"Data/land.lnd", "", 1920, 696},
                        Case{"Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr", 10, 16}}) {
    rig.load(c.filename, c.entry);
    EXPECT_EQ(rig.data.status_line(), "Resource loaded.") << c.filename;
    ASSERT_TRUE(rig.page.camera.has_value()) << c.filename;
    EXPECT_EQ(rig.page.camera->world_width, c.width) << c.filename;
    EXPECT_EQ(rig.page.camera->world_height, c.height) << c.filename;
    EXPECT_NE(rig.harness.find_node(ui::Role::Image, kResourceImageLabel), nullptr) << c.filename;
    for (const char* control : {"Fit image", "1\u00d7 pixels", "Left", "Right", "Up", "Down"})
      EXPECT_NE(rig.harness.find_node(ui::Role::Button, control), nullptr) << control;
    EXPECT_FALSE(rig.data.derived().resource_preview_caption.empty());
  }
}

TEST(ResourceImagePreviewPage, PanButtonsMove32PointsClampedLikeADrag) {
  ResourceRig rig;
  rig.load("Data/land.lnd");
  ASSERT_TRUE(rig.page.camera.has_value());
  presentation::set_camera_zoom(*rig.page.camera, 4.0);
  // The middle of the 1920 × 696 picture, so a pan of 32 points has room in every direction and
  // the exact sums below are not cut by the clamp.
  presentation::focus_camera_on_point(*rig.page.camera, {960.0, 348.0});
  const std::array<double, 2> start = rig.page.camera->pan;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Left"));
  // Left adds to the pan: the picture moves right to reveal what lies to its left. Up likewise
  // adds to the vertical pan.
  EXPECT_EQ(rig.page.camera->pan[0], start[0] + 32.0);
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Up"));
  EXPECT_EQ(rig.page.camera->pan[1], start[1] + 32.0);
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Down"));
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Right"));
  EXPECT_EQ(rig.page.camera->pan, start);
  // Far past the picture's edge the pan holds where the clamp puts it.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Left"));
  // Works on a copy: one more step of 32 followed by the clamp must give the pan the page already
  // has, so the limit need not be written as a number.
  presentation::CameraView clamped = *rig.page.camera;
  clamped.pan[0] += 32.0;
  presentation::clamp_camera_pan(clamped);
  EXPECT_EQ(clamped.pan, rig.page.camera->pan);
}

TEST(ResourceImagePreviewPage, ABlankEntryListsTheArchiveAndTypingAFilenameClearsTheListing) {
  ResourceRig rig;
  // The entry defaults to blank, which for an archive lists its contents.
  rig.load("Data/Gfx/Gfx.dir");
  ASSERT_EQ(rig.page.entries.size(), 2u) << rig.data.status_line();
  EXPECT_EQ(rig.page.entry_total, 2u);
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, "Available archive entries"), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::Label,
                                  "Showing 2 of 2 entries. You can type another exact entry name."),
            nullptr);
  // The drop-down shows "Select entry" while the entry is blank.
  bool select_entry = false;
  for (const auto& [id, node] : rig.harness.tree().nodes)
    if (node.value == std::optional<std::string>("Select entry") ||
        node.label == std::optional<std::string>("Select entry"))
      select_entry = true;
  EXPECT_TRUE(select_entry);
  // A typed change of the filename drops the listing and the slot.
  rig.page.lnd_slot = 2;
  // Set by hand, together with the slot and the entry, so that the zeros and the blank expected
  // after the edit prove a reset.
  rig.page.lnd_slot_count = 4;
  rig.page.entry = "data\\spr\\wbaz.spr";
  const auto field = field_of(rig.harness, "Relative filename");
  ASSERT_TRUE(field.has_value());
  rig.harness.push(ui::InputEvent::accessibility_action(*field, ui::kActionFocus));
  // The focus has to be handled in a frame of its own before the text event is sent.
  rig.harness.frame();
  rig.harness.push(ui::InputEvent::text_event("x"));
  rig.harness.frame();
  // The character lands at the end of the name, and no load runs in between, so the edit alone
  // clears what follows.
  EXPECT_EQ(rig.page.filename, "Data/Gfx/Gfx.dirx");
  EXPECT_TRUE(rig.page.entries.empty());
  EXPECT_EQ(rig.page.entry_total, 0u);
  EXPECT_TRUE(rig.page.entry.empty());
  EXPECT_EQ(rig.page.lnd_slot, 0u);
  EXPECT_EQ(rig.page.lnd_slot_count, 0u);
}

TEST(ResourceImagePreviewPage, TheEntryHoldsAtMost255Characters) {
  ResourceRig rig;
  rig.page.entry = std::string(255, 'a');
  rig.harness.frame();
  // The entry's field is the one that holds the 255 characters.
  std::optional<ui::WidgetId> field;
  for (const auto& [id, node] : rig.harness.tree().nodes)
    if (node.role == ui::Role::TextInput && node.value == std::optional<std::string>(rig.page.entry))
      field = id;
  ASSERT_TRUE(field.has_value());
  rig.harness.push(ui::InputEvent::accessibility_action(*field, ui::kActionFocus));
  rig.harness.frame();
  rig.harness.push(ui::InputEvent::text_event("b"));
  rig.harness.frame();
  // The field is full, so the typed character is dropped and the text stays as it was.
  EXPECT_EQ(rig.page.entry, std::string(255, 'a'));
  // One character less, and the 255th goes in.
  rig.page.entry.pop_back();
  // Draws the field with 254 characters while it still has the focus; the next character makes
  // 255, which is still allowed.
  rig.harness.frame();
  rig.harness.push(ui::InputEvent::text_event("b"));
  rig.harness.frame();
  EXPECT_EQ(rig.page.entry, std::string(254, 'a') + "b");
}

}  // namespace
}  // namespace zk::scene_preview_page::resource_tests
