// The two preview windows as a player reaches them, headless through the UI test kit and read back
// through the accessibility tree, over the test kit's game folder (its sprite archive with the walk
// sprite, the footprint image and the airborne sprites). From the Title by keys to the home page:
// Play, the local setup and "Preview terrain and tumbet" load the scene; the tumbet walks right by
// its step key, off a ledge, falls update by update to the floor and is reset; the sources window
// moves its anchor and loads again. The Library's resource viewer loads an IMG, a landscape and a
// sprite entry, pans and zooms.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_walk.h"
#include "hotseat_fixture.h"
#include "scene_preview_fixture.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using ui::Role;

constexpr std::string_view kSceneView =
    "Terrain and tumbet scene preview; Ctrl-click places the tumbet, A and D step, arrow keys pan";

struct PreviewWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  hotseat::test::FakeClock clock;
  std::shared_ptr<hotseat::LocalMatchFlow> flow;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 900.0F}};

  PreviewWalk() {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game.add_required_files();
    // The test kit's landscape is a checkerboard on which no tumbet stands; the scene's landscape
    // is a ledge ending at column 150 (its top at row 107, under the default anchor) over a floor
    // at row 400.
    game.add_file("Data/land.dat", scene_preview::test::fixture_landscape(
                                       [](int x, int y) { return (x < 150 && y >= 107) || y >= 400; }));
    game.add_file("Data/Land/Fixture.lnd", testkit::match_data_fixture().landscape);
    game.add_file("Data/Gfx/picture.img", testkit::write_sample_img8(64, 40, 7));
    desktop->load_preview_keys(user.path("pelmora"));
    flow = desktop_match::desktop_local_match_flow(desktop->user_folder(), &clock);
    RootFrameParts parts;
    parts.local_match = flow;
    parts.match_host = desktop_match::hosted_match(desktop->user_folder(), flow);
    install_frontend_root(*desktop, std::move(parts));
    harness.set_app(desktop.get());
    desktop->set_typed_data_folder(game.root());
    desktop->inspect_typed_data_folder();
    until_jobs_done();
  }
  void frame() {
    clock.advance_frame();
    harness.frame();
  }
  void until_jobs_done() {
    frame();
    static_cast<void>(
        shell::testing::frames_until([this] { return desktop->data().slot.empty(); }, [this] { frame(); }));
    ASSERT_TRUE(desktop->data().slot.empty()) << "the data job did not finish";
    frame();
  }
  [[nodiscard]] bool shown(Role role, std::string_view name) const {
    return harness.find_node(role, name) != nullptr;
  }
  // The field whose caption label reads `caption`.
  [[nodiscard]] std::optional<ui::WidgetId> field(std::string_view caption) const {
    const std::optional<ui::WidgetId> label = harness.find_node_id(Role::Label, caption);
    if (!label) return std::nullopt;
    for (const auto& [id, node] : harness.tree().nodes)
      for (const ui::WidgetId by : node.labelled_by)
        if (by == *label && node.role != Role::Label) return id;
    return std::nullopt;
  }
  [[nodiscard]] std::optional<std::string> label_starting(std::string_view prefix) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == Role::Label && ui_testkit::node_name(node).starts_with(prefix))
        return ui_testkit::node_name(node);
    return std::nullopt;
  }
  void type(std::string_view caption, std::string_view text) {
    const std::optional<ui::WidgetId> id = field(caption);
    ASSERT_TRUE(id.has_value()) << caption;
    harness.push(ui::InputEvent::set_value_text(*id, std::string(text)));
    frame();
  }
  void set_number(std::string_view caption, double value) {
    const std::optional<ui::WidgetId> id = field(caption);
    ASSERT_TRUE(id.has_value()) << caption;
    ui::InputEvent set = ui::InputEvent::accessibility_action(*id, ui::kActionSetValue);
    set.data = ui::ActionData::Number;
    set.number = value;
    harness.push(set);
    frame();
  }
  // A press of the key; the status line shows what it did from the next frame on.
  void step_key(ui::Key key) {
    harness.key(key);
    frame();
    frame();
  }
  [[nodiscard]] std::string status() const { return desktop->data().status_line(); }

  // The Title, the controls choice and the original-style home page, by keys.
  void walk_to_home() {
    for (int i = 0; i < 200 && !shown(Role::Button, "Press any button"); ++i) frame();
    ASSERT_TRUE(shown(Role::Button, "Press any button")) << "the Title";
    harness.key(ui::Key::Enter);
    harness.frames(3);
    harness.key(ui::Key::Enter);
    harness.frames(3);
    ASSERT_EQ(desktop->page(), shell::ShellPage::Home);
    desktop->set_modern_menu(false);
    harness.frames(2);
  }
};

TEST(ScenePreviewWalk, FromTheTitleTheTumbetWalksFallsAndIsReset) {
  PreviewWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  w.walk_to_home();
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Play"));
  w.harness.frames(2);
  if (w.desktop->page() == shell::ShellPage::Play) {
    ASSERT_TRUE(w.harness.click_node(Role::Button, "Local hotseat setup"));
    w.harness.frames(2);
  }
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.desktop->data_status();
  w.until_jobs_done();
  ASSERT_TRUE(w.harness.click_node(Role::Button, "More setup options"));
  w.harness.frames(2);
  // The preview opens and loads the selected terrain and tumbet at once.
  ASSERT_TRUE(w.harness.act_on_node(Role::Button, "Preview terrain and tumbet", ui::kActionClick));
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupPreview);
  w.until_jobs_done();
  ASSERT_EQ(w.status(), "Terrain and tumbet loaded.");
  ASSERT_TRUE(w.shown(Role::Image, kSceneView));
  // Every control is a node with its label.
  for (const std::string_view button : {"Scene sources", "Step left", "Step right", "Step falling",
                                        "Reset movement", "Focus tumbet", "Fit scene", "1\u00d7 pixels"})
    EXPECT_TRUE(w.shown(Role::Button, button)) << button;
  EXPECT_TRUE(w.shown(Role::RadioButton, "Classic"));
  EXPECT_TRUE(w.shown(Role::RadioButton, "Smooth"));
  EXPECT_TRUE(w.shown(Role::Label,
                      "A / D: one step per press \u00b7 Ctrl-click: place tumbet \u00b7 Drag or "
                      "arrow keys: pan"));

  // The view takes the focus; then each press of the step key walks one step.
  ASSERT_TRUE(w.harness.click_node(Role::Image, kSceneView));
  w.frame();
  for (int i = 0; i < 40; ++i) {
    w.step_key(ui::Key::D);
    ASSERT_TRUE(w.shown(Role::Label, "Walking preview advanced.")) << "step " << i;
  }
  // On to the ledge's end, where the tumbet loses the ground and its fall begins.
  for (int i = 0; i < 200 && !w.shown(Role::Label, "Manual falling preview: each click advances one update.");
       ++i)
    w.step_key(ui::Key::D);
  ASSERT_TRUE(w.shown(Role::Label, "Manual airborne preview entered. Press Step falling to update once."));
  // Each click of "Step falling" advances the fall once, until the tumbet lands on the floor.
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Step falling"));
  EXPECT_TRUE(w.shown(Role::Label, "Manual airborne preview advanced once."));
  for (int i = 0; i < 500 && w.shown(Role::Label, "Manual airborne preview advanced once."); ++i)
    ASSERT_TRUE(w.harness.click_node(Role::Button, "Step falling"));
  w.frame();
  ASSERT_TRUE(w.shown(Role::Label, "Manual airborne preview landed; reset movement to continue."));
  EXPECT_TRUE(w.shown(Role::Label, "Falling preview stopped. Reset movement to continue."));
  // The step key does nothing until the movement is reset.
  w.step_key(ui::Key::D);
  EXPECT_TRUE(w.shown(Role::Label, "Manual airborne preview landed; reset movement to continue."));
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Reset movement"));
  w.frame();
  EXPECT_TRUE(w.shown(Role::Label, "Preview anchor moved. Press A or D to step."));
  EXPECT_FALSE(w.shown(Role::Label, "Falling preview stopped. Reset movement to continue."));

  // The sources window: its anchor fields put the tumbet back on the ledge, and it loads again.
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Scene sources"));
  ASSERT_TRUE(w.shown(Role::Label, "Scene sources"));
  for (const std::string_view caption :
       {"Terrain filename", "Tumbet archive filename", "Tumbet archive entry", "X: ", "Y: "})
    EXPECT_TRUE(w.field(caption).has_value()) << caption;
  w.set_number("X: ", 60);
  w.set_number("Y: ", 100);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Load terrain and tumbet"));
  w.until_jobs_done();
  EXPECT_EQ(w.status(), "Terrain and tumbet loaded.");
  EXPECT_FALSE(w.shown(Role::Label, "Scene sources")) << "a loaded scene closes the window";
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Step left"));
  EXPECT_TRUE(w.shown(Role::Label, "Walking preview advanced."));
}

TEST(ScenePreviewWalk, FromTheTitleTheResourceViewerShowsEachKindAndPansAndZooms) {
  PreviewWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  w.walk_to_home();
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Library"));
  w.harness.frames(2);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Resource viewer"));
  w.harness.frames(2);
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::LibraryViewer);
  ASSERT_TRUE(w.shown(Role::Label, "Resource viewer"));

  struct Resource {
    std::string_view filename;
    std::string_view entry;
  };
  for (const Resource r : {Resource{"Data/Gfx/picture.img", ""}, Resource{"Data/Land/Fixture.lnd", ""},
                           Resource{"Data/Gfx/Gfx.dir", "data\\spr\\wwalk.spr"}}) {
    w.type("Relative filename", r.filename);
    if (!r.entry.empty()) w.type("Archive entry (leave blank to list a DIR archive)", r.entry);
    ASSERT_TRUE(w.harness.click_node(Role::Button, "Load resource")) << r.filename;
    w.until_jobs_done();
    EXPECT_EQ(w.status(), "Resource loaded.") << r.filename;
    EXPECT_TRUE(w.label_starting(std::string(r.filename) + ": ").has_value()) << r.filename;
    ASSERT_TRUE(w.shown(Role::Image, "Resource image preview; arrow keys pan")) << r.filename;
    for (const std::string_view button : {"Fit image", "1\u00d7 pixels", "Left", "Right", "Up", "Down"})
      EXPECT_TRUE(w.shown(Role::Button, button)) << button;
  }

  // "1× pixels" shows one physical pixel a picture pixel; Alt+wheel zooms by e; the pan buttons and
  // the arrow keys move the picture.
  ASSERT_TRUE(w.harness.click_node(Role::Button, "1\u00d7 pixels"));
  w.frame();
  EXPECT_EQ(w.label_starting("Display scale:"), "Display scale: 100% \u00b7 Pixel scale: 1.00\u00d7");
  ASSERT_TRUE(w.harness.click_node(Role::RadioButton, "Adaptive (sharp)"));
  const ui::AccessNode* image = w.harness.find_node(Role::Image, "Resource image preview; arrow keys pan");
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->bounds.has_value());
  const ui::Vec2 centre{static_cast<float>(((*image->bounds)[0] + (*image->bounds)[2]) / 2),
                        static_cast<float>(((*image->bounds)[1] + (*image->bounds)[3]) / 2)};
  w.harness.move_to(centre);
  w.frame();
  const auto hold = [&](ui::Modifiers held) {
    ui::InputEvent event;
    event.kind = ui::EventKind::ModifiersChanged;
    event.modifiers = held;
    w.harness.push(event);
  };
  hold({.alt = true});
  w.harness.push(ui::InputEvent::wheel({0.0F, 200.0F}, ui::WheelUnit::Point, ui::Modifiers{.alt = true}));
  w.frame();
  hold({});
  w.frame();
  EXPECT_EQ(w.label_starting("Display scale:"), "Display scale: 100% \u00b7 Pixel scale: 2.72\u00d7");
  for (const std::string_view button : {"Left", "Right", "Up", "Down"})
    ASSERT_TRUE(w.harness.click_node(Role::Button, button)) << button;
  EXPECT_EQ(w.status(), "Resource loaded.") << "panning changes nothing else";
}

}  // namespace
}  // namespace zk::frontend_root
