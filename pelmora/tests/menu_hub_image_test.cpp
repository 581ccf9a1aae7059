// The home hub as a player sees it, drawn through the menu root with reduced motion over the hub's
// desktop double and over the live diorama of the fixture game folder (its theme loaded in the frame
// that asks for it, from a fixed scene generator, on the harness's fixed clock, so that every run
// paints the same picture), with the menu art of the fixture front end (the logo and the cards'
// figures), rendered under Xvfb and read back: at 1280 x 800 (one row of cards) and 1000 x 800 (two
// rows of three) with the Play card focused, and at 1280 x 800 with each of its dialogs open. The
// pictures are compared with their committed references in
// pelmora/tests/data; after a change of the hub's painting, look at the new pictures and write them
// as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "hub_test_desktop.h"
#include "picture_check.h"
#include "zk/assets/asset_store.h"
#include "zk/diorama/diorama_loader.h"
#include "zk/diorama_scene/diorama_scene.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_art_import/menu_art_import.h"
#include "zk/menu_hub/hub.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_art_writer.h"

namespace zk::pelmora_menu_hub {
namespace {

using menu::HubModal;
using menu::MenuScreen;

// The scene generator's first state: it picks the island's seed and so its outline.
constexpr std::uint32_t kDioramaSeed = 20240601;
// Frames before the picture: the theme and the art arrive in the first two, the diorama has faded
// in after 0.18 s.
constexpr int kSettleFrames = 24;

// The fixture game folder with the menu art's front end, read once for every picture.
std::shared_ptr<const assets::AssetStore> hub_store(testkit::GameFolder& folder) {
  folder.add_match_data(testkit::match_data_fixture());
  folder.add_file("frontend.exe", testkit::menu_art_frontend_exe());
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  if (!store) return nullptr;
  return std::make_shared<const assets::AssetStore>(*std::move(store));
}

class MenuHubImageTest : public pelmora_pictures::PictureTest {
 protected:
  MenuHubImageTest() : MenuHubImageTest(1280, 800) {}
  MenuHubImageTest(std::uint32_t width, std::uint32_t height)
      : pelmora_pictures::PictureTest(width, height), width_(width), height_(height) {}

  // Frames of the hub at Home; the dialog, when given, opens after the hub's focus is seeded. The
  // menu art and the diorama's theme are loaded within the frame that asks for them.
  std::vector<std::uint8_t> picture(std::optional<HubModal> modal) {
    menu::MenuState state = menu::new_menu_state(menu::menu_start_from("hub"));
    state.reduced_motion = true;
    state.art_starter = [](std::function<void()> body) {
      body();
      return true;
    };
    diorama_scene::DioramaScene& scene = menu::menu_diorama(state);
    scene.generator.state = kDioramaSeed;
    scene.starter = [](diorama::DioramaLoadJob job) -> std::expected<void, std::string> {
      diorama::run_diorama_loader(std::move(job));
      return {};
    };
    menu::MenuDesktopView view{.game_data_open = true,
                               .asset_store = store_,
                               .frontend_art_import = menu_art_import::frontend_menu_art_import(),
                               .pages = &pages_,
                               .player_name = "Ann",
                               .player_nation = 14};
    auto harness = picture_harness([&](ui::Ui& ui) { (void)menu::menu_root_frame(state, view, ui); });
    for (int i = 0; i < kSettleFrames; ++i)
      pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    EXPECT_TRUE(scene.shown.has_value()) << scene.last_error.value_or("");
    EXPECT_EQ(scene.fade, 1.0);
    EXPECT_TRUE(state.art.textures.contains("s211")) << state.art.import_failure.value_or("");
    if (modal) {
      state.events.push_back({menu::MenuRootEventKind::OpenModal, static_cast<std::uint8_t>(*modal)});
      for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    }
    return draw_output(harness->frame());
  }

  testkit::GameFolder folder_;
  std::shared_ptr<const assets::AssetStore> store_ = hub_store(folder_);
  menu_hub::testing::FakeHubDesktop desktop_;
  menu_hub::HubPages pages_{desktop_};
  std::uint32_t width_;
  std::uint32_t height_;
};

class NarrowHubImageTest : public MenuHubImageTest {
 protected:
  NarrowHubImageTest() : MenuHubImageTest(1000, 800) {}
};

TEST_F(MenuHubImageTest, TheHubInOneRow) {
  if (!surface_ready()) return;
  desktop_.teams = 3;
  pelmora_pictures::check_picture("menu_hub_1280.png", width_, height_, picture(std::nullopt));
}

TEST_F(NarrowHubImageTest, TheHubInTwoRowsOfThree) {
  if (!surface_ready()) return;
  desktop_.fake_updater.status =
      menu_hub::update_state::Downloading{{0, 3, 0}, 40 * 1'048'576, 10 * 1'048'576};
  pelmora_pictures::check_picture("menu_hub_1000.png", width_, height_, picture(std::nullopt));
}

TEST_F(MenuHubImageTest, EachDialogOverTheHub) {
  if (!surface_ready()) return;
  struct Case {
    HubModal modal;
    std::string_view file;
  };
  desktop_.fake_updater.status = menu_hub::update_state::Downloading{{0, 3, 0}, 10'485'760, 3'145'728};
  desktop_.name = "Ann";
  desktop_.nation = 14;
  for (const Case c :
       {Case{HubModal::QuitConfirmation, "menu_hub_quit.png"},
        Case{HubModal::Credits, "menu_hub_credits.png"}, Case{HubModal::WhatsNew, "menu_hub_whats_new.png"},
        Case{HubModal::PlayerCard, "menu_hub_player_card.png"},
        Case{HubModal::Update, "menu_hub_update.png"}}) {
    SCOPED_TRACE(c.file);
    pelmora_pictures::check_picture(std::string(c.file), width_, height_, picture(c.modal));
  }
}

}  // namespace
}  // namespace zk::pelmora_menu_hub
