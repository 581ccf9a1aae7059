// The desktop end to end through the hub, headless, by keys only and read back through the
// accessibility tree: a new desktop without data opens on Welcome; the typed fixture folder and
// Inspect lead to the Title, a key to the controls choice and a key to the hub; every card opens its
// destination (Back comes home with that card focused), the player chip opens the player card, the
// quit confirmation keeps the program on Stay and ends it through the fade on Quit. The first-page
// variable's "play" asks for the local setup on the first frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "desktop_walk.h"
#include "zk/data_detection/startup_search.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

constexpr std::array<std::string_view, 6> kCardTitles{"Play",  "Online",   "Missions",
                                                      "Teams", "Workshop", "Settings"};

ui::WidgetId walk_card_id(std::size_t index) {
  return ui::widget_id_from_key_pair("menu-hub-card", kCardTitles[index]);
}

bool closes_window(const ui_testkit::UiHarness& harness) {
  const auto found = harness.output().viewport_outputs.find(0);
  if (found == harness.output().viewport_outputs.end()) return false;
  for (const ui::PlatformCommand& command : found->second.commands)
    if (std::holds_alternative<ui::CommandClose>(command)) return true;
  return false;
}

// The required files with the walk sprite that the program's own scene services build the startup
// preview from, in "game" below `root`, where the startup search looks in the current folder.
void add_searchable_game(testkit::GameFolder& root) {
  testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  fixture.sprites.set("data\\spr\\wwalk.spr", testkit::write_flat_walk_spr());
  root.add_file("game/Data/Gfx/Gfx.dir", fixture.sprites.build());
  root.add_file("game/Data/land.dat", fixture.landscape);
  root.add_file("game/Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
}

// The program's own scene services, each build held until the test opens the gate.
class HeldScene final : public data_detection::StartupSceneServices {
 public:
  std::shared_future<void> opened;
  std::expected<data_detection::StartupSceneRecord, std::string> build_walk_preview_scene(
      base::Bytes landscape, base::Bytes walk_sprite, base::Bytes mask_image, std::uint16_t x,
      std::uint16_t y) const override {
    opened.wait();
    return program().build_walk_preview_scene(landscape, walk_sprite, mask_image, x, y);
  }
  std::expected<data_detection::StartupSceneRecord, std::string> prepare_walking_scene(
      base::Bytes landscape, base::Bytes walk_sprite, base::Bytes mask_image,
      const std::array<base::Bytes, 3>& airborne, std::uint16_t x, std::uint16_t y) const override {
    opened.wait();
    return program().prepare_walking_scene(landscape, walk_sprite, mask_image, airborne, x, y);
  }
  std::expected<data_detection::StartupSceneRecord, std::string> build_sprite_scene(
      base::Bytes landscape, base::Bytes sprite, std::uint16_t x, std::uint16_t y) const override {
    opened.wait();
    return program().build_sprite_scene(landscape, sprite, x, y);
  }
  std::expected<void, std::string> load_preview_theme(const std::array<std::uint8_t, 32>& landscape_digest,
                                                      const std::array<std::uint8_t, 32>& archive_digest,
                                                      std::string_view entry_name) const override {
    return program().load_preview_theme(landscape_digest, archive_digest, entry_name);
  }

 private:
  static const data_detection::StartupSceneServices& program() {
    return data_detection::walk_frame_scene_services();
  }
};

struct HubWalk {
  explicit HubWalk(const char* first_page = nullptr) {
    if (first_page == nullptr) {
      ::unsetenv(std::string(kFirstPageVariable).c_str());
    } else {
      ::setenv(std::string(kFirstPageVariable).c_str(), first_page, 1);
    }
    folder.add_required_files();
    desktop = DesktopState::new_desktop(first_page == nullptr ? std::nullopt : std::optional(folder.root()),
                                        DataFolderDiscovery::none());
    ::unsetenv(std::string(kFirstPageVariable).c_str());
  }
  // A desktop that searches the usual places of `discovery` for its folder.
  HubWalk(const char* first_page, const DataFolderDiscovery& discovery) {
    ::setenv(std::string(kFirstPageVariable).c_str(), first_page, 1);
    desktop = DesktopState::new_desktop(std::nullopt, discovery);
    ::unsetenv(std::string(kFirstPageVariable).c_str());
  }
  void key(Key k, int after = 2) {
    harness.key(k);
    harness.frames(after);
  }
  // Frames until the data job has ended; the bound only keeps a lost job from hanging the walk and
  // fails it.
  void until_inspected() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (desktop->data_job_running()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "the data job is still running after 30 s";
        return;
      }
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    harness.frames(2);
  }
  [[nodiscard]] bool focused(ui::WidgetId id) const { return desktop->menu().ui.focus.focused == id; }

  testkit::GameFolder folder;
  std::unique_ptr<DesktopState> desktop;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
                                ui::Vec2{1280.0F, 800.0F}};
};

TEST(HubWalk, FromWelcomeToTheHubAndThroughEveryCardAndDialogByKeys) {
  HubWalk walk;
  walk.harness.frames(2);
  ASSERT_EQ(walk.desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Welcome});
  walk.key(Key::ArrowDown, 1);
  walk.harness.push(ui::InputEvent::text_event(walk.folder.root()));
  walk.harness.frame();
  walk.key(Key::Escape, 1);
  walk.key(Key::ArrowRight, 1);
  walk.key(Key::Enter, 1);
  walk.until_inspected();
  ASSERT_NE(walk.desktop->asset_store(), nullptr) << walk.desktop->data_status();
  ASSERT_EQ(walk.desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Title});
  walk.key(Key::K);
  ASSERT_EQ(menu::menu_top(walk.desktop->menu()), MenuScreen::ControlsChoice);
  walk.key(Key::Enter, 3);
  ASSERT_EQ(walk.desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Home});
  EXPECT_EQ(walk.desktop->page(), ShellPage::Home);
  EXPECT_TRUE(walk.focused(walk_card_id(0)));
  EXPECT_NE(walk.harness.find_node(Role::Button, "Teams: Your squads and their voices"), nullptr);
  EXPECT_NE(walk.harness.find_node(Role::Button, "Player card: Player"), nullptr);

  // The four cards that open a screen of the menu; Back comes home to the same card.
  for (std::size_t card = 2; card < kCardTitles.size(); ++card) {
    SCOPED_TRACE(kCardTitles[card]);
    for (int step = 0; step < 6 && !walk.focused(walk_card_id(card)); ++step) walk.key(Key::ArrowRight, 1);
    ASSERT_TRUE(walk.focused(walk_card_id(card)));
    walk.key(Key::Enter);
    EXPECT_EQ(walk.desktop->menu().stack,
              (std::vector<MenuScreen>{MenuScreen::Home, static_cast<MenuScreen>(card + 4)}));
    walk.key(Key::Escape, 3);
    EXPECT_EQ(walk.desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Home});
    EXPECT_TRUE(walk.focused(walk_card_id(card)));
  }

  // The player card by the chip; its name field holds the keyboard first, so the first Back leaves
  // the field and the second closes the card.
  ASSERT_TRUE(walk.harness.click_node(Role::Button, "Player card: Player"));
  walk.harness.frames(2);
  EXPECT_EQ(walk.desktop->menu().modal, menu::kPlayerCardModal);
  EXPECT_NE(walk.harness.find_node(Role::RadioButton, "Unknown"), nullptr);
  walk.key(Key::Escape);
  walk.key(Key::Escape);
  EXPECT_EQ(walk.desktop->menu().modal, menu::kNoModal);

  // Back on Home asks; Stay keeps the program running.
  walk.key(Key::Escape, 30);
  EXPECT_EQ(walk.desktop->menu().modal, menu::kQuitConfirmationModal);
  walk.key(Key::Enter);
  EXPECT_EQ(walk.desktop->menu().modal, menu::kNoModal);
  bool closed = false;
  for (int i = 0; i < 120; ++i) {
    walk.harness.frame();
    closed = closed || closes_window(walk.harness);
  }
  EXPECT_FALSE(closed);
  // Quit fades the screen and then closes the window, once.
  walk.key(Key::Escape, 30);
  walk.key(Key::ArrowRight, 1);
  walk.key(Key::Enter, 0);
  int closes = 0;
  for (int i = 0; i < 200; ++i) {
    walk.harness.frame();
    closes += closes_window(walk.harness) ? 1 : 0;
  }
  EXPECT_EQ(closes, 1);
}

TEST(HubWalk, QuitWaitsForASaveInFlightAndThenClosesTheWindow) {
  HubWalk walk("hub");
  walk.until_inspected();
  walk.harness.frames(2);
  ASSERT_EQ(walk.desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Home});
  // The missions' progress is being written until the test lets the job finish.
  auto release = std::make_shared<std::atomic<bool>>(false);
  walk.desktop->note_mission_job(
      data_source::MissionJob{.kind = data_source::MissionJob::Kind::ProgressSave, .record_identity = 7});
  data_source::DataSourceState& data = walk.desktop->edit_data_source();
  ASSERT_TRUE(
      data_source::data_inspection_job_start(data.slot, [release](const data_source::DataJobContext&) {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return data_source::DataJobMessage{data_source::MissionProgressSaved{.record_identity = 7}};
      }));
  walk.key(Key::Escape, 30);
  walk.key(Key::ArrowRight, 1);
  walk.key(Key::Enter, 0);
  for (int i = 0; i < 150; ++i) {
    walk.harness.frame();
    ASSERT_FALSE(closes_window(walk.harness)) << "frame " << i;
  }
  EXPECT_FALSE(walk.desktop->cancel_requested()) << "the save is not cancelled";
  release->store(true);
  // The save's worker ends; the frame after it closes the window.
  bool closed = false;
  static_cast<void>(shell::testing::frames_until([&closed] { return closed; }, [&] {
    walk.harness.frame();
    closed = closes_window(walk.harness);
  }));
  EXPECT_TRUE(closed) << "the window closes once the save is in";
}

TEST(HubWalk, ThePlayCardOpensTheLocalSetupAndTheFirstPagesWaitForTheFolder) {
  {
    HubWalk walk("hub");
    walk.until_inspected();
    ASSERT_EQ(walk.desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Home});
    walk.harness.frames(2);
    ASSERT_TRUE(walk.focused(walk_card_id(0)));
    walk.key(Key::Enter);
    EXPECT_EQ(walk.desktop->page(), ShellPage::Setup);
    EXPECT_FALSE(walk.desktop->modern_menu_shown())
        << "the setup's modern page is not built: the original one shows";
  }
  {
    HubWalk walk("teams");
    walk.until_inspected();
    EXPECT_EQ(walk.desktop->menu().stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Teams}));
  }
  {
    // Play waits for the folder too, then asks for the local setup. The startup search finds the
    // folder where the program looks first, and its scene builds are held, so that the search is
    // certainly still running while the frames below look at the page.
    testkit::GameFolder work;
    add_searchable_game(work);
    std::promise<void> gate;
    HeldScene scene;
    scene.opened = gate.get_future().share();
    DataFolderDiscovery discovery = DataFolderDiscovery::none();
    discovery.environment.current_folder = work.root();
    discovery.scene = &scene;
    HubWalk walk("play", discovery);
    walk.harness.frames(5);
    EXPECT_TRUE(walk.desktop->data_job_running());
    EXPECT_EQ(walk.desktop->page(), ShellPage::Home);
    gate.set_value();
    walk.until_inspected();
    ASSERT_NE(walk.desktop->asset_store(), nullptr) << walk.desktop->data_status();
    EXPECT_EQ(walk.desktop->page(), ShellPage::Setup);
  }
}

}  // namespace
}  // namespace zk::shell
