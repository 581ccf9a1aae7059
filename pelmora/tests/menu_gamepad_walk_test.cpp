// The modern menu walked by a game pad, end to end: the program's desktop opens SDL's game
// controllers as the program does, an SDL virtual pad stands in for the player's, and its D-pad,
// South and East buttons go through the desktop's input call, the controller service and the
// navigation's commands to the hub, read back through the accessibility tree. The pad reaches every
// card (Back comes home to the same card), the player card by the chip and the quit confirmation,
// where Stay keeps the program running and Quit ends it through the fade. Over the desktop with the
// program's root frame, the pad adds a pool team on the Play page and walks the Settings page's
// tabs, changes a level there and comes back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop_walk.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_root.h"
#include "zk/render/sdl_gamepads.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_menu_gamepad_walk {
namespace {

using menu::MenuScreen;
using shell::ShellPage;

constexpr std::array<std::string_view, 6> kCardTitles{"Play",  "Online",   "Missions",
                                                      "Teams", "Workshop", "Settings"};

[[nodiscard]] ui::WidgetId card_id(std::size_t index) {
  return ui::widget_id_from_key_pair("menu-hub-card", kCardTitles[index]);
}

[[nodiscard]] bool closes_window(const ui_testkit::UiHarness& harness) {
  const auto found = harness.output().viewport_outputs.find(0);
  if (found == harness.output().viewport_outputs.end()) return false;
  for (const ui::PlatformCommand& command : found->second.commands)
    if (std::holds_alternative<ui::CommandClose>(command)) return true;
  return false;
}

// A game controller of SDL's virtual joystick driver with every standard button and axis, which SDL
// maps onto its game controller layout by itself.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x045E;
    desc.product_id = 0x0B13;
    desc.name = "Walking Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return;
    joystick_ = SDL_JoystickOpen(index);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  ~VirtualPad() {
    if (joystick_ == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    }
  }
  [[nodiscard]] bool attached() const { return joystick_ != nullptr; }
  void set(SDL_GameControllerButton button, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0), 0) << SDL_GetError();
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};

class MenuGamepadWalk : public ::testing::Test {
 protected:
  MenuGamepadWalk() = default;
  // With the program's root frame: the Play screen for the shell's Setup page, the Settings screen,
  // and a team pool of three in the game data's team file.
  explicit MenuGamepadWalk(bool program_root) : program_root_(program_root) {}

  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    pad_.emplace();
    if (!pad_->attached()) GTEST_SKIP() << "this SDL has no virtual joysticks: " << SDL_GetError();
    ::setenv(std::string(shell::kFirstPageVariable).c_str(), "hub", 1);
    folder_.add_required_files();
    if (program_root_) folder_.add_file("Teams/ZKTEAM.st1", testkit::write_numbered_team_pool(3));
    desktop_ = shell::DesktopState::new_desktop(folder_.root(), shell::DataFolderDiscovery::none());
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    if (program_root_) frontend_root::install_frontend_root(*desktop_);
    desktop_->set_gamepad_opener([] { return render::open_sdl_gamepads(); });
    harness_.set_app(desktop_.get());
    ASSERT_TRUE(shell::testing::DesktopWalk(harness_, *desktop_).until_jobs_done())
        << "the data job did not end: " << desktop_->data_status();
    harness_.frames(1);
  }
  void TearDown() override {
    harness_.set_app(nullptr);
    desktop_.reset();
    pad_.reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  // A press and its release a frame later, then `after` frames for the menu to follow. The button
  // is let go long before the navigation would repeat it.
  void tap(SDL_GameControllerButton button, int after = 2) {
    pad_->set(button, true);
    harness_.frame();
    pad_->set(button, false);
    harness_.frames(1 + after);
  }
  [[nodiscard]] bool focused(ui::WidgetId id) const { return desktop_->menu().ui.focus.focused == id; }
  // The name of the focused item.
  [[nodiscard]] std::string focused_name() const {
    const std::optional<ui::WidgetId> id = desktop_->menu().ui.focus.focused;
    const ui::AccessNode* node = id ? harness_.node(*id) : nullptr;
    return node != nullptr && node->label ? *node->label : std::string();
  }
  // Frames until the data job has ended and its answer was taken, bounded in time.
  void until_jobs_done() {
    ASSERT_TRUE(shell::testing::DesktopWalk(harness_, *desktop_).until_jobs_done())
        << "the data job did not end: " << desktop_->data_status();
    harness_.frames(1);
  }
  [[nodiscard]] const std::vector<MenuScreen>& stack() const { return desktop_->menu().stack; }
  // Moves the focus with the D-pad until `target` holds it.
  bool move_to(ui::WidgetId target, SDL_GameControllerButton direction) {
    for (int step = 0; step < 8 && !focused(target); ++step) tap(direction, 1);
    return focused(target);
  }

  bool program_root_ = false;
  std::optional<VirtualPad> pad_;
  testkit::GameFolder folder_;
  std::unique_ptr<shell::DesktopState> desktop_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{1280.0F, 800.0F}};
};

TEST_F(MenuGamepadWalk, ThePadReachesEveryCardThePlayerCardAndTheQuitConfirmation) {
  ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
  ASSERT_EQ(stack(), std::vector<MenuScreen>{MenuScreen::Home});
  EXPECT_EQ(desktop_->input_fields().controller_status,
            "Controller ready: D-pad/stick moves focus, South activates, East goes Back.");
  ASSERT_TRUE(focused(card_id(0)));

  // The four cards that open a screen of the menu: South opens, East comes home to the same card.
  for (std::size_t card = 2; card < kCardTitles.size(); ++card) {
    SCOPED_TRACE(kCardTitles[card]);
    ASSERT_TRUE(move_to(card_id(card), SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    const ui::AccessNode* node = harness_.node(card_id(card));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ui_testkit::node_name(*node).substr(0, kCardTitles[card].size()), kCardTitles[card]);
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(stack(), (std::vector<MenuScreen>{MenuScreen::Home, static_cast<MenuScreen>(card + 4)}));
    tap(SDL_CONTROLLER_BUTTON_B, 3);
    EXPECT_EQ(stack(), std::vector<MenuScreen>{MenuScreen::Home});
    EXPECT_TRUE(focused(card_id(card)));
  }

  // Up from the cards reaches the player chip; South opens the player card, whose name field holds
  // the input first, so the first East leaves the field and the second closes the card.
  ASSERT_TRUE(move_to(ui::widget_id_from_key(menu::kProfileChipKey), SDL_CONTROLLER_BUTTON_DPAD_UP));
  EXPECT_NE(harness_.find_node(ui::Role::Button, "Player card: Player"), nullptr);
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(desktop_->menu().modal, menu::kPlayerCardModal);
  EXPECT_NE(harness_.find_node(ui::Role::RadioButton, "Unknown"), nullptr);
  tap(SDL_CONTROLLER_BUTTON_B);
  tap(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(desktop_->menu().modal, menu::kNoModal);

  // East on Home asks; Stay is focused first, and South on it keeps the program running.
  tap(SDL_CONTROLLER_BUTTON_B, 30);
  EXPECT_EQ(desktop_->menu().modal, menu::kQuitConfirmationModal);
  EXPECT_NE(harness_.find_node(ui::Role::Button, "Stay"), nullptr);
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(desktop_->menu().modal, menu::kNoModal);
  bool closed = false;
  for (int i = 0; i < 120; ++i) {
    harness_.frame();
    closed = closed || closes_window(harness_);
  }
  EXPECT_FALSE(closed);

  // Quit, to the right of Stay, fades the screen and then closes the window, once.
  tap(SDL_CONTROLLER_BUTTON_B, 30);
  ASSERT_EQ(desktop_->menu().modal, menu::kQuitConfirmationModal);
  tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  pad_->set(SDL_CONTROLLER_BUTTON_A, true);
  harness_.frame();
  pad_->set(SDL_CONTROLLER_BUTTON_A, false);
  int closes = 0;
  for (int i = 0; i < 200; ++i) {
    harness_.frame();
    closes += closes_window(harness_) ? 1 : 0;
  }
  EXPECT_EQ(closes, 1);
}

// The two cards that hand over to the shell's pages (the original-style ones, until the modern
// pages are built).
TEST_F(MenuGamepadWalk, SouthOnThePlayCardOpensTheLocalSetup) {
  ASSERT_EQ(stack(), std::vector<MenuScreen>{MenuScreen::Home});
  ASSERT_TRUE(focused(card_id(0)));
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(desktop_->page(), ShellPage::Setup);
}

TEST_F(MenuGamepadWalk, SouthOnTheOnlineCardOpensTheMultiplayerPage) {
  ASSERT_EQ(stack(), std::vector<MenuScreen>{MenuScreen::Home});
  ASSERT_TRUE(move_to(card_id(1), SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(desktop_->page(), ShellPage::Multiplayer);
}

class ProgramGamepadWalk : public MenuGamepadWalk {
 protected:
  ProgramGamepadWalk() : MenuGamepadWalk(true) {}
};

// South on the Play card opens the Play page for the local setup; its add card is focused, South
// opens the team picker on its first row and South again adds that pool team to the battle.
TEST_F(ProgramGamepadWalk, ThePadAddsAPoolTeamOnThePlayPage) {
  ASSERT_TRUE(focused(card_id(0)));
  tap(SDL_CONTROLLER_BUTTON_A);
  until_jobs_done();
  ASSERT_EQ(desktop_->page(), ShellPage::Setup);
  ASSERT_EQ(stack(), (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Play}));
  ASSERT_TRUE(desktop_->shell().team_pool.has_value()) << desktop_->data_status();
  EXPECT_EQ(focused_name(), "Add team");
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_NE(harness_.find_node(ui::Role::Button, "New team"), nullptr) << "the picker is open";
  EXPECT_EQ(focused_name(), "Team 1");
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(desktop_->shell().pool_slots, (shell::PoolSlots{0, -1, -1, -1, -1, -1}));
  EXPECT_EQ(harness_.find_node(ui::Role::Button, "New team"), nullptr) << "the picker closed";
  bool card = false;
  for (const auto& [id, node] : harness_.tree().nodes)
    card = card || (node.role == ui::Role::Button && node.label && node.label->starts_with("Team 1, "));
  EXPECT_TRUE(card) << "the battle shows the team's card";
}

// The Settings card's page by the pad: the music level steps down with the D-pad, the shoulder
// buttons switch tabs, the D-pad moves down a tab's rows, and East comes home, the level kept.
TEST_F(ProgramGamepadWalk, ThePadWalksTheSettingsPage) {
  ASSERT_TRUE(move_to(card_id(5), SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
  tap(SDL_CONTROLLER_BUTTON_A, 30);
  ASSERT_EQ(stack(), (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Settings}));
  ASSERT_NE(harness_.find_node(ui::Role::RadioButton, "Audio"), nullptr) << "the page draws its tabs";
  EXPECT_EQ(focused_name(), "Music: 100%");
  tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(focused_name(), "Music: 95%");

  // The right shoulder opens the next tab, Display, on its first row; Down reaches the next row.
  tap(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  EXPECT_EQ(focused_name(), "Fullscreen");
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_TRUE(focused_name().starts_with("Menu size: ")) << focused_name();
  // The left shoulder goes back to Audio, the changed level shown.
  tap(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  EXPECT_EQ(focused_name(), "Music: 95%");

  tap(SDL_CONTROLLER_BUTTON_B, 30);
  EXPECT_EQ(stack(), std::vector<MenuScreen>{MenuScreen::Home});
  EXPECT_TRUE(focused(card_id(5)));
  EXPECT_EQ(desktop_->audio_records().applied.levels[0].volume, 95);
}

}  // namespace
}  // namespace zk::pelmora_menu_gamepad_walk
