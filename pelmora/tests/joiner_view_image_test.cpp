// A joiner's host setup view and the network between-round page as a player sees them at 800 x 600,
// without the earlier game's resources: the view's Options, Weapons, Landscape and Network tabs after
// the host changed its Setup and its room settings once (the changed rows marked), drawn where the
// game lobby page places them, the Landscape tab with the picture of the host's terrain that the
// Setup check rebuilt; and the multiplayer screen between the rounds of a series on the
// public board with its chat and teams, and on the private board with a recipient chosen. Rendered
// under Xvfb and read back, written to the build's test-picture folder for a person to look at and
// compared with their committed pictures in pelmora/tests/data. After a change of their painting,
// look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='JoinerViewImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/joiner_view/host_setup_panels.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_between_round/series_views.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/net/chat.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_series.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_joiner_view_image_test {
namespace {

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;
constexpr ui::Vec2 kOrigin{82.0F, 84.0F};
constexpr ui::Color32 kPageFill = ui::Color32::rgba(244, 232, 176, 255);

network_lobby::NetworkSetup host_setup(std::int32_t turn_time, std::int32_t bazooka_damage,
                                       std::uint8_t tumbets) {
  network_lobby::NetworkSetup setup;
  setup.team_settings = {tumbets, tumbets, 0, 0, 0, 0, 0, 0, 3};
  setup.landscape_path = "UserTerrain/Selected.lnd";
  network_lobby::TerrainRecord terrain;
  terrain.shape_seed = 91'824;
  terrain.seed_flag = 1;
  terrain.theme_name = "Data\\Level\\Forest";
  terrain.water_name = "Water/green";
  setup.terrain_record = terrain;
  testkit::OptionWords options = testkit::default_option_words();
  options[1] = turn_time;
  setup.options_file = testkit::write_option_scheme(options);
  setup.weapons_file = testkit::write_playable_weapon_scheme();
  testkit::set_weapon_scheme_word(*setup.weapons_file, 0, 8, bazooka_damage);
  std::vector<testkit::TeamRecordContent> teams(3);
  teams[0].name = "Foxes";
  teams[1].name = "Owls";
  teams[2].name = "Badgers";
  teams[2].control_word = 50;
  setup.team_pool = testkit::write_team_pool(teams);
  setup.team_selection = {0, 1, 2, -1, -1, -1};
  setup.sprite_archive_path = "Data/Sprites.dir";
  return setup;
}

// A landscape as the Setup check's picture shows it: rolling hills of earth with a grass edge under
// the sky and water along the bottom, 240 x 87 pixels.
std::shared_ptr<const ui::ColorImage> landscape_picture() {
  constexpr std::uint64_t kPictureWidth = 240;
  constexpr std::uint64_t kPictureHeight = 87;
  std::vector<ui::Color32> pixels;
  pixels.reserve(kPictureWidth * kPictureHeight);
  for (std::uint64_t y = 0; y < kPictureHeight; ++y) {
    for (std::uint64_t x = 0; x < kPictureWidth; ++x) {
      const double fx = static_cast<double>(x);
      const double ground = 40.0 + 14.0 * std::sin(fx / 19.0) + 7.0 * std::sin(fx / 7.0 + 1.0);
      const double fy = static_cast<double>(y);
      ui::Color32 colour = ui::Color32::rgba(38, 52, 92, 255);
      if (fy >= ground) colour = fy < ground + 3.0 ? ui::Color32::rgba(70, 150, 50, 255)
                                                  : ui::Color32::rgba(128, 86, 50, 255);
      if (y >= kPictureHeight - 9) colour = ui::Color32::rgba(40, 90, 170, 255);
      pixels.push_back(colour);
    }
  }
  return std::make_shared<const ui::ColorImage>(
      ui::color_image_new({kPictureWidth, kPictureHeight}, std::move(pixels)));
}

class JoinerViewImageTest : public pelmora_pictures::PictureTest {
 protected:
  JoinerViewImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    state_.player_name = "Bob";
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    (void)draw_output(harness_->frame());
    (void)draw_output(harness_->frame());
    return draw_output(harness_->frame());
  }

  // The view drawn on the page's plain face, as the game lobby page places it.
  void view_page() {
    harness_ = picture_harness([this](ui::Ui& ui) {
      const ui::Rect page = ui::Rect::from_min_size(kOrigin, {636.0F, 431.0F});
      (void)ui::painter_rect_filled(ui.painter(), page, kPageFill);
      ui::UiBuilder builder;
      builder.id = ui::widget_id_from_key("original-multiplayer");
      builder.max_rect = page;
      ui::Ui screen = ui::ui_new_child(ui, builder);
      frontend_controls::apply_original_visuals(screen);
      joiner_view::follow_host_setup_view_store(state_, nullptr);
      joiner_view::HostSetupDesk desk{state_};
      dialog_geometry::DialogGeometry geometry;
      geometry.origin = kOrigin;
      joiner_view::HostSetupViewActions actions;
      (void)joiner_view::draw_host_setup_view(desk, screen, geometry, actions);
      joiner_view::apply_host_setup_view_actions(state_, actions);
    });
  }

  // A joiner between the rounds of a first-to-3 series whose first round Owls won.
  void between_rounds() {
    state_.game.lobby = network_host::make_member_lobby(nullptr, "Bob");
    auto& member = std::get<network_host::MemberLobby>(state_.game.lobby);
    net::LobbyView view;
    view.members = {
        {"Ann", net::PeerId{1}, true, 3}, {"Bob", net::PeerId{2}, true, 0}, {"Cy", net::PeerId{3}, false, 7}};
    member.view = view;
    member.setup = host_setup(45, 50, 4);
    for (const auto& [text, kind] : std::vector<std::pair<std::string, net::ChatKind>>{
             {"Ann: well played, Owls", net::ChatKind::Say},
             {"Cy: one more round?", net::ChatKind::Say},
             {"*Ann* keep the bazooka for the end", net::ChatKind::Whisper},
             {"Ann: starting soon", net::ChatKind::Say}}) {
      member.chat.history.push_back({text, text, false, kind});
      ++member.chat.line_counter;
    }
    state_.game.online = network_host::OnlineState::BetweenRounds;
    network_series::begin_network_series(state_.game.series, 3, false);
    const auto teams = multiplayer_between_round::collect_team_pool_rows(*member.setup);
    ASSERT_TRUE(teams.has_value() && teams->size() == 3);
    (void)network_series::record_series_round(
        state_.game.series, true, 3, network_series::SeriesTeam{(*teams)[1].record, (*teams)[1].name});
    state_.between_round_page = multiplayer::BetweenRoundState{};
    state_.drafts.chat_draft = "see you on the hill";
    harness_ =
        picture_harness([this](ui::Ui& ui) { multiplayer_screen::multiplayer_central_panel(desk_, state_, ui); });
  }

  multiplayer::MultiplayerState state_ = multiplayer::new_multiplayer_state();
  multiplayer_screen::MultiplayerScreenDesk desk_{.state = state_};
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(JoinerViewImageTest, EachTabOfTheHostSetupViewWithTheHostsLastChangeMarked) {
  multiplayer::HostSetupViewState& view = state_.host_setup_view;
  view.previous_host_setup = host_setup(45, 50, 3);
  view.previous_host_setup->terrain_record->seed_flag = 0;
  view.shown_host_setup = host_setup(60, 75, 4);
  view.shown_room_settings =
      multiplayer::RoomSettingsView{4, multiplayer::RoomSettingsBytes{false, true, 2, 3}};
  view.previous_room_settings = multiplayer::RoomSettingsBytes{false, false, 2, 2};
  // The Setup check passed: the Landscape tab shows its picture of the host's terrain.
  view.shown_setup_digest.bytes[0] = 5;
  state_.received_terrain_preview = {view.shown_setup_digest, landscape_picture()};
  view_page();
  const std::array<std::pair<std::uint8_t, const char*>, 4> tabs{
      {{joiner_view::kOptionsTab, "host_setup_options_tab.png"},
       {joiner_view::kWeaponsTab, "host_setup_weapons_tab.png"},
       {joiner_view::kLandscapeTab, "host_setup_landscape_tab.png"},
       {joiner_view::kNetworkTab, "host_setup_network_tab.png"}}};
  for (const auto& [tab, name] : tabs) {
    state_.joiner_lobby_tab = tab;
    const std::vector<std::uint8_t> pixels = picture();
    pelmora_pictures::check_picture(name, kWidth, kHeight, pixels);
  }
}

TEST_F(JoinerViewImageTest, TheHostSetupViewWaitsForTheHostsSetup) {
  state_.joiner_lobby_tab = joiner_view::kLandscapeTab;
  view_page();
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("host_setup_waiting.png", kWidth, kHeight, pixels);
}

TEST_F(JoinerViewImageTest, TheBetweenRoundPageOnThePublicAndThePrivateBoard) {
  between_rounds();
  std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("network_between_round_public.png", kWidth, kHeight, pixels);
  state_.between_round_page->private_board = true;
  state_.between_round_page->recipients = {1};
  state_.between_round_page->selected_row = 1;
  state_.between_round_page->sort_by_victories = true;
  pixels = picture();
  pelmora_pictures::check_picture("network_between_round_private.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_joiner_view_image_test
