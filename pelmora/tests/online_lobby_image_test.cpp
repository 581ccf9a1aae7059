// The online game lobby's frame as a player sees it, drawn with reduced motion over a lobby view of
// two players and three team slots, rendered under Xvfb and read back at 1280 x 800: a joiner's
// lobby with the game's settings read-only, the landscape picture, the chat and the invite code;
// the Connecting, game password (its typed password masked, the host's refusal under its text),
// Starting and leave overlays; the host's lobby with its settings form, a draft pending and the
// bar's room controls; the landscape panel saying why the preview could not be built; and a joiner's
// lobby showing the thumbnail of a landscape generated from the fixture theme. The
// pictures are compared with their committed references in pelmora/tests/data; after a change of
// the lobby's painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "hotseat_fixture.h"
#include "picture_check.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain/landscape_thumbnail.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/ui/ui.h"

namespace zk::pelmora_online_lobby {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

// A small landscape picture in the terrain's proportion: sky, rolling hills and water.
[[nodiscard]] std::shared_ptr<const ui::ColorImage> landscape_picture() {
  constexpr std::uint64_t kW = 192;
  constexpr std::uint64_t kH = 70;
  ui::ColorImage image;
  image.size = {kW, kH};
  image.pixels.resize(kW * kH);
  for (std::uint64_t y = 0; y < kH; ++y) {
    for (std::uint64_t x = 0; x < kW; ++x) {
      const double ground = 34.0 + 12.0 * std::sin(static_cast<double>(x) / 17.0) + 5.0 * std::sin(static_cast<double>(x) / 5.0);
      ui::Color32 colour = ui::Color32::rgba(70, 110, static_cast<std::uint8_t>(150 + y), 255);
      if (static_cast<double>(y) > ground) colour = ui::Color32::rgba(96, 140, 52, 255);
      if (static_cast<double>(y) > ground + 4.0) colour = ui::Color32::rgba(120, 78, 40, 255);
      if (y > 62) colour = ui::Color32::rgba(30, 60, 120, 255);
      image.pixels[y * kW + x] = colour;
    }
  }
  return std::make_shared<const ui::ColorImage>(std::move(image));
}

class OnlineLobbyImageTest : public pelmora_pictures::PictureTest {
 protected:
  OnlineLobbyImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {
    view_.title = "Ann's game";
    view_.members = {{"Ann", 1, true, 14}, {"Bob", 2, false, 7}};
    view_.slots = {{"The Reds", menu_online::kMemberSlot, 1},
                   {"Blue Berets", menu_online::kMemberSlot, 2},
                   {"Team 3", menu_online::kOpenSlot, 0}};
    view_.own_member_id = 2;
    view_.own_team_names = {"Blue Berets", "Greens"};
    view_.offered_teams = {0};
    view_.in_game_teams = {0};
    view_.teams_per_player = 2;
    view_.room_settings = menu_online::LobbyRoomSettings{true, true, 2, 3};
    // Five tumbets a team, turns of 45 s in rounds of 15 min, and 100 starting energy.
    auto setup = std::make_shared<network_lobby::NetworkSetup>();
    setup->team_settings = {5, 5, 5, 0, 0, 0, 0, 0, 5};
    std::vector<std::uint8_t> scheme(131, 0);
    const std::string_view magic = "OPTFILE";
    std::copy(magic.begin(), magic.end(), scheme.begin());
    scheme[7] = 15;
    scheme[11] = 45;
    scheme[119] = 100;
    setup->options_file = std::move(scheme);
    setup->landscape_path = "Data/Level/LAND.DAT";
    view_.setup = std::move(setup);
    view_.setup_digest = net::DigestRecord{{7}};
    view_.chat_lines = {{"Ann: Welcome, Bob!", "Ann: Welcome, Bob!"},
                        {"Bob: Hi! Ready soon.", "Bob: Hi! Ready soon.", true}};
    view_.invite_code = "PLUM-7Q4K";
    preview_.digest = view_.setup_digest;
    preview_.image = landscape_picture();
  }
  void host() {
    view_.is_host = true;
    view_.own_member_id = 1;
    view_.ready_allowed = true;
    view_.own_team_names.clear();
    view_.offered_teams.clear();
    view_.in_game_teams.clear();
    view_.host_settings = menu_online::LobbyHostSettings{std::nullopt, "Island war", false, 4, 2, 3};
  }

  // A few frames (the frame opens, its focus is seeded) and the last one drawn.
  std::vector<std::uint8_t> picture() {
    menu::MenuUiState menu;
    double time = 10.0;
    auto harness = picture_harness([&](ui::Ui& ui) {
      menu.cues.clear();
      menu::update_menu_motion_clock(menu.motion, time, 1.0F / 60.0F, true, false);
      time += 1.0 / 60.0;
      menu::begin_menu_input_frame(menu, ui.context());
      menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
      std::optional<std::vector<menu::MenuPromptEntry>> prompts;
      std::vector<menu_online::OnlineAction> actions;
      menu_online::advance_online_field_focus(state_.fields.focus);
      const menu_online_lobby::LobbyFrameLink link{
          prompts, false, password_, status_, {"Ann", "Standard", "Arsenal"}, chat_, landscape_, preview_};
      menu_online_lobby::online_lobby_frame(frame, link, state_, fields_, view_, actions);
      menu.focus.layer = 0;
    });
    for (int i = 0; i < 4; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    return draw_output(harness->frame());
  }

  menu_online::LobbyPageView view_{};
  menu_online::OnlinePageState state_{};
  menu_online::LobbyPageFields fields_{};
  std::string password_{};
  std::string status_{};
  std::string chat_{};
  menu_online_lobby::LandscapePreviewCache landscape_{};
  menu_online_lobby::LandscapePreview preview_{};
};

TEST_F(OnlineLobbyImageTest, AJoinersLobby) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("online_lobby_joiner.png", kWidth, kHeight, picture());
}

TEST_F(OnlineLobbyImageTest, TheGamePasswordOverlayWithTheHostsRefusal) {
  if (!surface_ready()) return;
  view_.password_needed = true;
  password_ = "swordfish";
  status_ = "The host refused the password.";
  pelmora_pictures::check_picture("online_lobby_password.png", kWidth, kHeight, picture());
}

TEST_F(OnlineLobbyImageTest, AJoinerWaitingToBeLetIn) {
  if (!surface_ready()) return;
  view_.connecting_seconds = 67;
  pelmora_pictures::check_picture("online_lobby_connecting.png", kWidth, kHeight, picture());
}

TEST_F(OnlineLobbyImageTest, TheMatchStartingWhileAPlayerHasNotConfirmed) {
  if (!surface_ready()) return;
  view_.locked = true;
  view_.waiting_for = {"Bob"};
  pelmora_pictures::check_picture("online_lobby_starting.png", kWidth, kHeight, picture());
}

TEST_F(OnlineLobbyImageTest, TheHostsLeaveConfirmation) {
  if (!surface_ready()) return;
  host();
  state_.dialog = menu_online::OnlineDialog::LeaveConfirmation;
  pelmora_pictures::check_picture("online_lobby_leave.png", kWidth, kHeight, picture());
}

TEST_F(OnlineLobbyImageTest, TheHostsLobbyWithItsGameSettingsAndADraftPending) {
  if (!surface_ready()) return;
  host();
  view_.draft_exists = true;
  view_.setup_changed = true;
  view_.start_blocker = "Close the door before starting.";
  pelmora_pictures::check_picture("online_lobby_host.png", kWidth, kHeight, picture());
}

// The teams of both players' libraries in the game, both ready, the door still open: Go! is grey
// and the line beside it says why.
TEST_F(OnlineLobbyImageTest, TheHostsLobbyWithLibraryTeamsWhereGoWaitsForTheDoor) {
  if (!surface_ready()) return;
  host();
  view_.members = {{"Ann", 1, true, 14}, {"Bob", 2, true, 7}};
  view_.slots = {{"Ann Rangers", menu_online::kMemberSlot, 1},
                 {"Ann Guards", menu_online::kOpenSlot, 0},
                 {"Bob Rovers", menu_online::kMemberSlot, 2}};
  view_.start_blocker = "Close the door before starting.";
  pelmora_pictures::check_picture("online_lobby_host_door_open.png", kWidth, kHeight, picture());
}

// A joiner whose Your team lists its own team library, its first team entered into the game.
TEST_F(OnlineLobbyImageTest, AJoinersLibraryTeamInTheGame) {
  if (!surface_ready()) return;
  view_.members = {{"Ann", 1, true, 14}, {"Bob", 2, true, 7}};
  view_.slots = {{"Ann Rangers", menu_online::kMemberSlot, 1},
                 {"Ann Guards", menu_online::kOpenSlot, 0},
                 {"Bob Rovers", menu_online::kMemberSlot, 2}};
  view_.own_team_names = {"Bob Rovers", "Bob Vipers"};
  view_.own_ready = true;
  view_.ready_allowed = true;
  pelmora_pictures::check_picture("online_lobby_joiner_library_team.png", kWidth, kHeight, picture());
}

TEST_F(OnlineLobbyImageTest, TheHostsLandscapeThatCouldNotBeBuilt) {
  if (!surface_ready()) return;
  host();
  view_.local_network = true;
  view_.invite_code.reset();
  preview_.image.reset();
  preview_.failure = "The landscape file Data/Level/LAND.DAT is not in your game data.";
  pelmora_pictures::check_picture("online_lobby_landscape_failed.png", kWidth, kHeight, picture());
}

// A landscape generated from the fixture theme, as the lobby's check draws it: the landscape
// thumbnail the Play setup shows, in the landscape's own colours.
TEST_F(OnlineLobbyImageTest, AJoinersLobbyWithTheThumbnailOfAGeneratedLandscape) {
  if (!surface_ready()) return;
  hotseat::test::HotseatDesktop desktop;
  terrain::TerrainBuildRequest request;
  request.theme = "Data/Level/Fixture";
  request.water = "Data/Water/Blue";
  request.shape_seed = 0x0003E240;
  request.decoration_seed = 91;
  request.roughness_short = 40;
  request.roughness_long = 20;
  request.object_amount = 50;
  auto built = terrain::build_terrain(*desktop.desktop->data().asset_store(), request);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  const std::optional<std::vector<std::uint8_t>> rgba = terrain::landscape_thumbnail_pixels(*built->terrain);
  ASSERT_TRUE(rgba.has_value());
  std::vector<ui::Color32> pixels;
  for (std::size_t i = 0; i + 3 < rgba->size(); i += 4)
    pixels.push_back(ui::Color32::rgba((*rgba)[i], (*rgba)[i + 1], (*rgba)[i + 2], (*rgba)[i + 3]));
  preview_.image = std::make_shared<const ui::ColorImage>(ui::color_image_new(
      {terrain::kLandscapeThumbnailWidth, terrain::kLandscapeThumbnailHeight}, std::move(pixels)));
  auto setup = std::make_shared<network_lobby::NetworkSetup>(*view_.setup);
  setup->landscape_path = "UserTerrain/Selected.lnd";
  view_.setup = std::move(setup);
  pelmora_pictures::check_picture("online_lobby_generated_landscape.png", kWidth, kHeight, picture());
}

}  // namespace
}  // namespace zk::pelmora_online_lobby
