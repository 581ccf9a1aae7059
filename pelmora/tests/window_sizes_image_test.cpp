// The pages a new user meets in the first hour, at the two window sizes the program must fit
// (1000 x 700 and 1280 x 800), drawn through the program's root frame over a whole desktop on the
// program tests' game folder (no earlier-game artwork), rendered under Xvfb and read back. One
// desktop per front end and size walks from the title through the pages by keys and pointer as a
// person would and pictures each page once. In the modern menus: the hub; the notice of a rule that
// needs an option scheme over the Play page; the Workshop with each of its tools (the scheme editors
// with the folder's schemes, the terrain tool also with its Theme list open); each Settings tab; the
// Teams page; the Play page with a battle's two teams and schemes, and the match page of that battle.
// In the original-style pages: their home, the setup page, the library and the settings page, at its
// top and at its audio levels. The match page is the same page in both front ends and is pictured
// once per size. The modern pages that their own image tests picture at 1280 x 800 (the hub, Play,
// the Workshop and its tools, the Settings tabs, Teams) are pictured here in the small window only;
// in the default one the walk passes through them and pictures the states no other test shows. The user
// folder asks for reduced motion and a still menu background, so that the pictures do not depend on how long
// the folder's jobs took. The Game data tab names the fixture folder's temporary path, so its picture is
// written for a person to look at and not compared.
//
// The pictures are compared with their committed references in pelmora/tests/data; after a change of
// the pages' painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pacing_doubles.h"
#include "picture_check.h"
#include "program_folder.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/preferences/comfort_record.h"
#include "zk/preferences/menu_record.h"
#include "zk/presentation/view_choices.h"
#include "zk/runtime/match_runtime.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop/workshop_cards.h"

namespace zk::pelmora_window_sizes {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;

constexpr runtime::Duration kFrame{0, 16'666'667};
// Frames for a screen that was just opened to stand still: the menu's page switch and its cards'
// focus settle within them under reduced motion.
constexpr int kSettle = 10;
// The program's default window width.
constexpr std::uint32_t kDefaultWidth = 1280;
// The time the UI test kit's harness moves its input clock on by in each frame.
constexpr double kHarnessFrameSeconds = 1.0 / 60.0;

struct WindowSize {
  std::uint32_t width;
  std::uint32_t height;
};
void PrintTo(const WindowSize& size, std::ostream* out) {
  *out << size.width << " x " << size.height;
}

class WindowSizesImageTest : public pelmora_pictures::PictureTest,
                             public ::testing::WithParamInterface<WindowSize> {
 protected:
  WindowSizesImageTest() : pelmora_pictures::PictureTest(GetParam().width, GetParam().height) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    pelmora_program::write_program_folder(folder_);
    still_menus();
    if (HasFatalFailure()) return;
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(folder_.root(), discovery);
    auto flow = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow->state().seed.next_match_seed = 0;
    frontend_root::install_frontend_root(*desktop_, frontend_root::RootFrameParts{.local_match = flow});
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        nullptr, ui::Vec2{static_cast<float>(width_), static_cast<float>(height_)});
    ui::set_text_layout(harness_->context(), std::make_shared<ui::FontTextLayout>());
    harness_->set_app(desktop_.get());
  }
  void TearDown() override {
    if (harness_) harness_->set_app(nullptr);
    if (desktop_) desktop_->end_match();
  }

  // The user folder's comfort record asks for reduced motion and its menu record for the still
  // curtain instead of the live diorama, whose loader would answer at a time of its own.
  void still_menus() {
    const auto comfort = settings_file::open_record_storage(user_.root(), settings_file::kComfortRecord);
    ASSERT_TRUE(comfort.has_value());
    presentation::ComfortChoice still = preferences::default_comfort_choice();
    still.reduced_motion = 1;
    ASSERT_TRUE(
        settings_file::write_settings_atomically(*comfort, *preferences::encode_comfort_preferences(still)));
    const auto menu = settings_file::open_record_storage(user_.root(), settings_file::kMenuRecord);
    ASSERT_TRUE(menu.has_value());
    preferences::MenuPreferences menu_still;
    menu_still.live = false;
    ASSERT_TRUE(
        settings_file::write_settings_atomically(*menu, *preferences::encode_menu_preferences(menu_still)));
  }

  // Every frame hands its textures to the renderer, as the window's frames do.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance(kFrame);
      pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
    }
  }
  void key(Key k) {
    harness_->key(k);
    frames(2);
  }
  // Frames until the data job has answered, as the program's frames come while a job works. Those
  // frames stand still in time (the menu's clock and the match's do not move on in them), so that
  // how many there were leaves no trace in the pictures; then the page settles.
  void settle() {
    frames(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (desktop_->data_job_running() && std::chrono::steady_clock::now() < deadline) {
      harness_->advance_time(-kHarnessFrameSeconds);
      pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(desktop_->data_job_running()) << "the data job has not answered within 30 s";
    frames(kSettle);
  }
  [[nodiscard]] static ui::Vec2 centre(const ui::AccessNode& node) {
    const auto& b = *node.bounds;
    return {static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)};
  }
  // A press and its release by the pointer at the node's centre, in frames of their own; the pointer
  // then leaves for the window's top left corner, so that no picture shows a hovered control.
  void click(const ui::AccessNode* node, std::string_view what) {
    ASSERT_NE(node, nullptr) << what << " among " << buttons();
    ASSERT_TRUE(node->bounds.has_value()) << what;
    harness_->move_to(centre(*node));
    frames(1);
    harness_->press();
    frames(1);
    harness_->release();
    frames(2);
    harness_->move_to({1.0F, 1.0F});
    frames(1);
  }
  void click(Role role, std::string_view name) { click(harness_->find_node(role, name), name); }
  void click_id(ui::WidgetId id, std::string_view what) { click(harness_->node(id), what); }
  // The node whose accessible name begins with `prefix`, as the cards and the drop-downs name
  // themselves with their value.
  [[nodiscard]] const ui::AccessNode* node_starting(Role role, std::string_view prefix) const {
    for (const auto& [id, shown] : harness_->tree().nodes) {
      if (shown.role == role && ui_testkit::node_name(shown).starts_with(prefix)) return &shown;
    }
    return nullptr;
  }
  [[nodiscard]] const ui::AccessNode* button_starting(std::string_view prefix) const {
    return node_starting(Role::Button, prefix);
  }
  [[nodiscard]] std::string buttons() const {
    std::string out;
    for (const auto& [id, node] : harness_->tree().nodes)
      if (node.role == Role::Button) out += "[" + ui_testkit::node_name(node) + "] ";
    return out;
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop_->menu()); }
  [[nodiscard]] std::string focused() const {
    const std::optional<ui::WidgetId> id = desktop_->menu().ui.focus.focused;
    const ui::AccessNode* node = id ? harness_->node(*id) : nullptr;
    return node != nullptr ? ui_testkit::node_name(*node) : std::string();
  }

  [[nodiscard]] std::string picture_name(std::string_view page) const {
    return "window_" + std::string(page) + "_" + std::to_string(width_) + ".png";
  }
  // The page as it stands now, drawn and compared with its reference "window_<page>_<width>.png".
  void picture(std::string_view page) {
    const std::string name = picture_name(page);
    SCOPED_TRACE(name);
    pelmora_pictures::check_picture(name, width_, height_, draw_output(harness_->frame()));
  }
  // A page whose picture at 1280 x 800 its own image test already takes (over the page's doubles):
  // the walk pictures it in the small window only, and passes through it in the default one.
  void small_window_picture(std::string_view page) {
    if (width_ < kDefaultWidth) picture(page);
  }
  // The page drawn for a person to look at only, for a page that shows what differs from run to run.
  void look(std::string_view page) {
    (void)pelmora_pictures::write_picture(picture_name(page), width_, height_,
                                          draw_output(harness_->frame()));
  }

  // From the title to the hub: the title's key, then the controls choice's modern card.
  void to_home() {
    settle();
    if (HasFatalFailure()) return;
    ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
    for (int i = 0; i < 200 && harness_->find_node(Role::Button, "Press any button") == nullptr; ++i)
      frames(1);
    key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::ControlsChoice);
    // The cards rise into place before they take the pointer.
    frames(60);
    click(button_starting("Modern controls."), "Modern controls.");
    for (int i = 0; i < 60 && top() != MenuScreen::Home; ++i) frames(1);
    ASSERT_EQ(top(), MenuScreen::Home);
    // The choice's notice ("Modern controls") fades before the first picture.
    for (int i = 0; i < 300 && !desktop_->menu().ui.notice.title.empty(); ++i) frames(1);
    ASSERT_TRUE(desktop_->menu().ui.notice.title.empty());
    frames(kSettle);
  }
  // Back to the hub by Escape from a screen of the hub.
  void back_home() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Escape);
    ASSERT_EQ(top(), MenuScreen::Home);
    settle();
  }
  void open_card(std::string_view card, MenuScreen screen) {
    click_id(ui::widget_id_from_key_pair("menu-hub-card", card), card);
    settle();
    if (HasFatalFailure()) return;
    ASSERT_EQ(top(), screen) << card;
  }

  testkit::GameFolder folder_;
  testkit::GameFolder user_;
  runtime::testing::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_P(WindowSizesImageTest, TheModernMenusPages) {
  if (!surface_ready()) return;
  to_home();
  ASSERT_FALSE(HasFatalFailure());
  small_window_picture("hub");

  // The notice of a rule that needs an option scheme on the Play page: the folder's option scheme
  // is not chosen yet, so confirming "Turn time" says so over the page.
  open_card("Play", MenuScreen::Play);
  ASSERT_FALSE(HasFatalFailure());
  // The row is disabled without a scheme, so the keys pass over it; the pointer focuses it.
  click(node_starting(Role::Slider, "Turn time: "), "Turn time");
  ASSERT_TRUE(focused().starts_with("Turn time")) << focused();
  key(Key::Enter);
  ASSERT_EQ(desktop_->menu().ui.notice.title, "No option scheme");
  // Halfway through the notice's 1.8 s, where it stands at its full size.
  frames(40);
  picture("play_notice");
  frames(120);
  back_home();
  ASSERT_FALSE(HasFatalFailure());

  // The Workshop and each of its tools.
  open_card("Workshop", MenuScreen::Workshop);
  ASSERT_FALSE(HasFatalFailure());
  small_window_picture("workshop");
  // Each tool by its card, known by a button of its own page (the scheme editors and the voices
  // stand over the cards).
  struct Tool {
    std::string_view card;
    std::string_view page;
    std::string_view button;
    // The folder's scheme of a scheme editor, among the schemes it offers when it has none yet.
    std::string_view scheme;
  };
  for (const Tool tool : {Tool{"Terrain: ", "terrain", "Use terrain", ""},
                          Tool{"Weapons: ", "weapons", "Apply", "Weapons/Tumbets.wep"},
                          Tool{"Options: ", "options", "Apply", "Options/Tumbets.opt"},
                          Tool{"Voices: ", "voices", "Save bank", ""}}) {
    SCOPED_TRACE(tool.page);
    click(button_starting(tool.card), tool.card);
    settle();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(harness_->find_node(Role::Button, tool.button), nullptr) << "the tool's page: " << buttons();
    if (!tool.scheme.empty() && harness_->find_node(Role::Button, "Choose a scheme") != nullptr) {
      // A scheme editor that opens without a scheme shows its value rows once the folder's scheme
      // is chosen.
      click(Role::Button, "Choose a scheme");
      settle();
      ASSERT_FALSE(HasFatalFailure());
      click(Role::Button, tool.scheme);
      settle();
      ASSERT_FALSE(HasFatalFailure());
    }
    small_window_picture(tool.page);
    if (tool.page == "terrain") {
      // The Theme list open over the page leaves the controls beside and below it in place.
      click(node_starting(Role::ComboBox, "Theme: "), "Theme");
      frames(kSettle);
      picture("terrain_theme_list");
      key(Key::Escape);
      frames(kSettle);
    }
    for (int i = 0; i < 4 && harness_->find_node(Role::Button, tool.button) != nullptr; ++i) {
      key(Key::Escape);
      settle();
      ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_EQ(top(), MenuScreen::Workshop);
    ASSERT_EQ(harness_->find_node(Role::Button, tool.button), nullptr) << "the cards alone again";
    settle();
    ASSERT_FALSE(HasFatalFailure());
  }
  back_home();
  ASSERT_FALSE(HasFatalFailure());

  // Each Settings tab, the next one by E.
  open_card("Settings", MenuScreen::Settings);
  ASSERT_FALSE(HasFatalFailure());
  for (const std::string_view tab : {"audio", "display", "music", "controls", "accessibility", "game_data"}) {
    if (tab == "game_data") {
      look("settings_game_data");
    } else {
      small_window_picture("settings_" + std::string(tab));
    }
    key(Key::E);
    settle();
    ASSERT_FALSE(HasFatalFailure());
  }
  back_home();
  ASSERT_FALSE(HasFatalFailure());

  open_card("Teams", MenuScreen::Teams);
  ASSERT_FALSE(HasFatalFailure());
  small_window_picture("teams");
  back_home();
  ASSERT_FALSE(HasFatalFailure());

  // A battle of two of the folder's teams with its schemes, and the match page in the first turn.
  open_card("Play", MenuScreen::Play);
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 0; i < 4; ++i) key(Key::Enter);
  key(Key::ArrowUp);
  for (int i = 0; i < 5; ++i) key(Key::ArrowRight);
  for (int i = 0; i < 8 && !focused().starts_with("Options: "); ++i) key(Key::ArrowUp);
  ASSERT_TRUE(focused().starts_with("Options: ")) << focused();
  key(Key::ArrowRight);
  settle();
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 0; i < 8 && !focused().starts_with("Weapons: "); ++i) key(Key::ArrowDown);
  ASSERT_TRUE(focused().starts_with("Weapons: ")) << focused();
  if (focused().find("Tumbets") == std::string::npos) {
    key(Key::ArrowRight);
    settle();
    ASSERT_FALSE(HasFatalFailure());
  }
  // The page with its two teams and both schemes, before the start.
  harness_->move_to({1.0F, 1.0F});
  frames(kSettle);
  small_window_picture("play");
  key(Key::F1);
  ASSERT_NE(harness_->find_node(Role::Button, "Back to setup"), nullptr)
      << desktop_->page_fields().status_line;
  key(Key::Enter);
  settle();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
  ASSERT_NE(desktop_->match_runtime(), nullptr);
  for (int i = 0; i < 600 && !desktop_->match_runtime()->local_control_view(); ++i) frames(1);
  ASSERT_TRUE(desktop_->match_runtime()->local_control_view().has_value());
  frames(2);
  picture("match");
  // The in-match menu over the full window.
  key(Key::Escape);
  frames(kSettle);
  ASSERT_NE(harness_->find_node(Role::Button, "Return to match"), nullptr) << "the in-match menu";
  picture("match_menu");
}

TEST_P(WindowSizesImageTest, TheOriginalStylePages) {
  if (!surface_ready()) return;
  to_home();
  ASSERT_FALSE(HasFatalFailure());
  desktop_->set_modern_menu(false);
  frames(kSettle);
  ASSERT_EQ(desktop_->page(), ShellPage::Home);
  picture("classic_home");

  click(Role::Button, "Play");
  for (int i = 0; i < 3 && desktop_->page() != ShellPage::Setup; ++i)
    click(Role::Button, "Local hotseat setup");
  ASSERT_EQ(desktop_->page(), ShellPage::Setup) << desktop_->page_fields().status_line;
  settle();
  ASSERT_FALSE(HasFatalFailure());
  picture("classic_setup");
  for (int i = 0; i < 4 && desktop_->page() != ShellPage::Home; ++i) key(Key::Escape);
  ASSERT_EQ(desktop_->page(), ShellPage::Home);
  settle();
  ASSERT_FALSE(HasFatalFailure());

  // The library of teams, schemes, terrain and sound banks.
  click(Role::Button, "Library");
  ASSERT_EQ(desktop_->page(), ShellPage::Library) << buttons();
  settle();
  ASSERT_FALSE(HasFatalFailure());
  picture("classic_library");
  for (int i = 0; i < 4 && desktop_->page() != ShellPage::Home; ++i) key(Key::Escape);
  ASSERT_EQ(desktop_->page(), ShellPage::Home);
  settle();
  ASSERT_FALSE(HasFatalFailure());

  click(Role::Button, "Settings");
  ASSERT_EQ(desktop_->page(), ShellPage::Settings);
  settle();
  ASSERT_FALSE(HasFatalFailure());
  picture("classic_settings");
  // The audio levels, brought into view by the wheel over the page.
  harness_->move_to({static_cast<float>(width_) / 2.0F, static_cast<float>(height_) / 2.0F});
  frames(1);
  const auto slider_shown = [&] {
    const ui::AccessNode* slider = harness_->find_node(Role::Slider, "Speech volume");
    return slider != nullptr && slider->bounds && (*slider->bounds)[3] < static_cast<double>(height_) - 40.0;
  };
  for (int i = 0; i < 100 && !slider_shown(); ++i) {
    harness_->wheel({0.0F, -40.0F});
    frames(1);
  }
  ASSERT_TRUE(slider_shown()) << "the wheel brought the audio levels into view";
  harness_->move_to({1.0F, 1.0F});
  frames(kSettle);
  picture("classic_settings_audio");
}

INSTANTIATE_TEST_SUITE_P(SmallAndDefault, WindowSizesImageTest,
                         ::testing::Values(WindowSize{1000, 700}, WindowSize{1280, 800}));

}  // namespace
}  // namespace zk::pelmora_window_sizes
