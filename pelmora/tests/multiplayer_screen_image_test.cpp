// The original-style multiplayer screen as a player sees it at 800 x 600: the Internet tab listing 20
// games of the lobby service, without the earlier game's resources and with stand-ins for its page
// bitmaps, status icons and nation flags made here; the Local network tab with players nearby; the
// Rooms tab listing rooms; a room page with members and chat; the Options tab; the game lobby as host
// on its Teams and Settings tabs and as a member on its Teams and Your Teams tabs, each with the
// action bar below; and the connecting, waiting and rename modals and the join password prompt.
// Rendered under
// Xvfb and read back, written to the build's test-picture folder for a person to look at and
// compared with their committed pictures in pelmora/tests/data. After a change of the screen's
// painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='MultiplayerScreenImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/formats/team_record.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/net/chat.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/platform/clock.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_multiplayer_screen_image_test {
namespace {

// The fixture is built at this size and every check_picture call here passes it again. The page's
// place follows from it, so a change here also moves the two pixels that the first test reads and
// needs new reference pictures.
constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;

// A bitmap stand-in: a plain face with a darker border, so that its place and size show.
ui::TextureHandle stand_in(const ui::UiContext& context, std::string_view name, std::uint64_t width,
                           std::uint64_t height, ui::Color32 face) {
  // The pixels are one row-major run of width x height entries, so pixel (x, y) is at y * width +
  // x.
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, face);
  // Halving the channels keeps the border in the face's own hue: a face of 226, 206, 150 gets an
  // edge of 113, 103, 75.
  const ui::Color32 edge =
      ui::Color32::rgba(static_cast<std::uint8_t>(face.r() / 2), static_cast<std::uint8_t>(face.g() / 2),
                        static_cast<std::uint8_t>(face.b() / 2), 255);
  // The border is two pixels wide. In a bitmap of 80 x 25 it takes columns 0, 1, 78 and 79 and
  // rows 0, 1, 23 and 24. Writing x + 2 >= width instead of x >= width - 2 keeps the unsigned
  // numbers from wrapping when a side is shorter than two.
  for (std::uint64_t y = 0; y < height; ++y)
    for (std::uint64_t x = 0; x < width; ++x)
      if (x < 2 || y < 2 || x + 2 >= width || y + 2 >= height) image.pixels[y * width + x] = edge;
  return ui::load_ui_texture(context, std::string(name), std::move(image), {});
}

// The status icon strip: 26 cells of 22 x 18, the open (9), protected (10) and closed (17) ones in
// green, amber and grey.
ui::TextureHandle status_strip(const ui::UiContext& context) {
  ui::ColorImage image;
  image.size = {572, 18};
  image.source_size = {572.0F, 18.0F};
  image.pixels.assign(572U * 18U, ui::Color32::rgba(200, 200, 255, 255));
  // The mark is a block of 14 x 12 inside its cell, which leaves a margin of the pale face around
  // it, so a cell cut at the wrong offset shows in the picture.
  for (std::uint64_t y = 3; y < 15; ++y)
    for (std::uint64_t x = 4; x < 18; ++x) {
      // A cell starts at its index times 22. Cell 9 starts at column 198, so its green block
      // covers columns 202 to 215; cell 10 starts at 220 and cell 17 at 374.
      image.pixels[y * 572 + 9 * 22 + x] = ui::Color32::rgba(40, 170, 40, 255);
      image.pixels[y * 572 + 10 * 22 + x] = ui::Color32::rgba(230, 160, 20, 255);
      image.pixels[y * 572 + 17 * 22 + x] = ui::Color32::rgba(130, 130, 130, 255);
    }
  return ui::load_ui_texture(context, "multiplayer status icons", std::move(image), {});
}

// The first nation flag strip: 30 cells of 44 x 36 on a pale face, nation 3's a red, white and blue
// flag in three bands.
ui::TextureHandle flag_strip(const ui::UiContext& context) {
  ui::ColorImage image;
  image.size = {1320, 36};
  image.source_size = {1320.0F, 36.0F};
  image.pixels.assign(1320U * 36U, ui::Color32::rgba(220, 220, 220, 255));
  const std::array<ui::Color32, 3> bands{ui::Color32::rgba(200, 30, 40, 255),
                                         ui::Color32::rgba(255, 255, 255, 255),
                                         ui::Color32::rgba(30, 60, 160, 255)};
  // Cell 3 covers columns 132 to 175. With 36 rows, y / 12 gives 0, 1 or 2, which stays within the
  // three bands; a taller strip would read past the array.
  for (std::uint64_t y = 0; y < 36; ++y)
    for (std::uint64_t x = 0; x < 44; ++x) image.pixels[y * 1320 + 3 * 44 + x] = bands[y / 12];
  return ui::load_ui_texture(context, "multiplayer nation flags", std::move(image), {});
}

network_discovery::LobbyGame listed(std::string id, std::string name, std::uint8_t players,
                                    bool room = false) {
  // Builds an entry whose protocol and rules are the program's own constants. A test that wants an
  // entry of other rules overwrites the field afterwards, as list_twenty_games does.
  network_discovery::LobbyGame game;
  game.id = std::move(id);
  game.name = std::move(name);
  game.protocol = network_discovery::kLobbyProtocolVersion;
  game.rules = network_discovery::kLobbyRulesRevision;
  game.players = players;
  game.capacity = 6;
  game.room = room;
  return game;
}

// Tests fill state_ and desk_, then call picture(), which paints whatever they hold at that
// moment. One harness serves all the pictures of a test, so a later picture starts from the state
// the earlier one left.
class MultiplayerScreenImageTest : public pelmora_pictures::PictureTest {
 protected:
  MultiplayerScreenImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    // Without a surface harness_ stays null, and picture() dereferences it, so picture() needs a
    // ready surface.
    if (!surface_ready()) return;
    state_.player_name = "Ann";
    state_.nation = 3;
    state_.local_ip_text = "192.168.1.20";
    state_.lobby_service_text = "pelmora.invalid:9980";
    // Starts the relay text empty whatever new_multiplayer_state() put there, so that the pictures
    // do not depend on its default.
    state_.relay_server_text.clear();
    state_.lobby_refresh_requested = true;
    // The callback captures the fixture and reads its members anew in every frame, which is why a
    // test can change state_ between two pictures without building another harness.
    harness_ = picture_harness([this](ui::Ui& ui) {
      if (artwork_ && bitmaps_.empty()) {
        bitmaps_.emplace(248, stand_in(ui.context(), "multiplayer page 248", 630, 421,
                                       ui::Color32::rgba(226, 206, 150, 255)));
        bitmaps_.emplace(227, stand_in(ui.context(), "multiplayer heading 227", 636, 23,
                                       ui::Color32::rgba(90, 60, 30, 255)));
        bitmaps_.emplace(451, stand_in(ui.context(), "multiplayer back 451", 80, 25,
                                       ui::Color32::rgba(60, 120, 180, 255)));
        bitmaps_.emplace(
            452, stand_in(ui.context(), "multiplayer back 452", 80, 25, ui::Color32::rgba(30, 60, 90, 255)));
        bitmaps_.emplace(340, status_strip(ui.context()));
        // One entry per cell, giving the bitmap's number, the cell's left edge, its size and the
        // strip's full width. The last cell starts at 25 x 22 = 550 and ends at 572, the strip's
        // width.
        for (std::uint16_t i = 0; i < 26; ++i)
          strips_.push_back({340, static_cast<std::uint16_t>(i * 22), 22, 18, 572});
        bitmaps_.emplace(394, flag_strip(ui.context()));
        // The same layout for the flags: the last cell starts at 29 x 44 = 1276 and ends at 1320.
        for (std::uint16_t i = 0; i < 30; ++i)
          flag_cells_.push_back({394, static_cast<std::uint16_t>(i * 44), 44, 36, 1320});
        // Comes after bitmaps_ has received 394 and flag_cells_ is full, because the table is made
        // from both.
        flags_ = multiplayer_pages::nation_flag_table(flag_cells_, &bitmaps_);
      }
      // Set in each frame, before the panel is painted, because strips_ and flags_ are still empty
      // when desk_ is constructed and are filled only inside a frame.
      icons_ = multiplayer_pages::MultiplayerIcons{strips_, {}, &bitmaps_};
      desk_.flags = multiplayer::NationFlags{flags_};
      // Null pointers stand for a player without the earlier game's resources; the first test
      // checks the plain face painted in that case.
      desk_.bitmaps = artwork_ ? &bitmaps_ : nullptr;
      desk_.icons = artwork_ ? &icons_ : nullptr;
      multiplayer_screen::multiplayer_central_panel(desk_, state_, ui);
    });
  }

  // Paints three frames and returns the pixels of the last one. The two before it are drawn as
  // well, and their pixels dropped.
  [[nodiscard]] std::vector<std::uint8_t> picture() {
    // The first frame's output carries the new textures, so the renderer sees it too.
    (void)draw_output(harness_->frame());
    (void)draw_output(harness_->frame());
    return draw_output(harness_->frame());
  }

  void list_twenty_games() {
    for (int i = 0; i < 20; ++i) {
      // Ids count from 0 and names from 1, so g5 is "Evening game 6". The player count runs from 1
      // to 6 and starts again, so g5, g11 and g17 are full at the capacity of 6.
      network_discovery::LobbyGame game = listed(fmt::format("g{}", i), fmt::format("Evening game {}", i + 1),
                                                 static_cast<std::uint8_t>(i % 6 + 1));
      // Protected are g1, g5, g9, g13 and g17; locked are g3, g10 and g17. So g17 is both, and g5
      // is protected, full and of other rules at once, which puts the combinations into one
      // picture.
      game.is_protected = i % 4 == 1;
      game.locked = i % 7 == 3;
      if (i == 5) game.rules = 26;
      state_.lobby_listing.push_back(std::move(game));
    }
    state_.selected_game = 2;
  }

  multiplayer::MultiplayerState state_ = multiplayer::new_multiplayer_state();
  // Must stay below state_: members are initialised in the order of their declaration, and this
  // initialiser uses state_.
  multiplayer_screen::MultiplayerScreenDesk desk_{.state = state_};
  bool artwork_ = false;
  // The fixture owns the textures; desk_, icons_ and the flag table get a pointer to this map, so
  // it has to live as long as they are used.
  std::map<std::uint16_t, ui::TextureHandle> bitmaps_;
  std::vector<multiplayer_pages::IconStrip> strips_;
  std::vector<multiplayer_pages::IconStrip> flag_cells_;
  std::vector<std::optional<multiplayer::NationFlagImage>> flags_;
  multiplayer_pages::MultiplayerIcons icons_{};
  // Holds the pool that desk_.team_pool points to, so it must not be reset while a frame can still
  // be painted.
  std::optional<formats::TeamPool> pool_;
  // Declared last and so destroyed first: the harness's callback refers to the members above and
  // must not outlive them.
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(MultiplayerScreenImageTest, TheInternetTabWithTwentyGamesWithoutResources) {
  list_twenty_games();
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("multiplayer_internet_tab.png", kWidth, kHeight, pixels);
  // The page of 636 x 431 is centred at (82, 84) on black, in its plain face without bitmap 248.
  EXPECT_EQ(at(pixels, 40.0F, 40.0F), (std::array<std::uint8_t, 3>{0, 0, 0}));
  // Centring gives (800 - 636) / 2 = 82 and (600 - 431) / 2 = 84.5, taken as 84. The page ends at
  // row 515, so row 509 is just inside its lower edge. These exact colours are checked apart from
  // the reference picture, so they still hold the screen to account when the references are
  // written anew.
  EXPECT_EQ(at(pixels, 82.0F + 300.0F, 84.0F + 425.0F), (std::array<std::uint8_t, 3>{244, 232, 176}));
}

TEST_F(MultiplayerScreenImageTest, TheInternetTabWithStandInsForTheEarlierGamesBitmaps) {
  artwork_ = true;
  list_twenty_games();
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("multiplayer_internet_tab_with_bitmaps.png", kWidth, kHeight, pixels);
}

TEST_F(MultiplayerScreenImageTest, TheLocalNetworkTabWithPlayersNearby) {
  state_.multiplayer_tab = multiplayer::kLocalNetworkTab;
  // The player list is optional and has to exist before the next line can fill it.
  state_.lan_players.emplace(network_lan::PlayerBeacons{});
  state_.lan_players->players = {{{}, "Bo", {}}, {{}, "Cy", {}}};
  // The log and the player list are set independently, so they are kept in agreement by hand: Dee
  // came and left, and is therefore not among the players above.
  state_.lan_presence_log = {"[Bo] has joined", "[Dee] has joined", "[Dee] has left"};
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("multiplayer_local_network_tab.png", kWidth, kHeight, pixels);
}

TEST_F(MultiplayerScreenImageTest, TheRoomsTabAndARoomPageWithChat) {
  state_.multiplayer_tab = multiplayer::kRoomsTab;
  state_.lobby_listing = {listed("r1", "Friday hall", 4, true), listed("r2", "Quiet corner", 1, true)};
  std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("multiplayer_rooms_tab.png", kWidth, kHeight, pixels);

  network_host::MemberLobby member;
  member.join_sent = true;
  // Id 2 is Ann's in the member list below, the same name as state_.player_name; the three have to
  // agree for the page to show her as the player.
  member.chat.own_id = net::PeerId{2};
  net::LobbyView view;
  view.members = {
      {"Ann", net::PeerId{2}, false, 3}, {"Bo", net::PeerId{1}, false, 7}, {"Cy", net::PeerId{3}, false, 0}};
  member.view = view;
  for (const char* line : {"Bo: welcome to the hall", "Ann: hello everyone", "Cy: who hosts tonight?",
                           "Bo: I will, in a minute"}) {
    // The history and its counter are separate fields, so whoever appends a line must raise the
    // counter too, as chat_lines also does.
    member.chat.history.push_back({line, {}, false, net::ChatKind::Say});
    ++member.chat.line_counter;
  }
  member.listed_games = {{net::PeerId{1}, "Bo's game", "enet://192.168.1.21:27215", 2, 6, false, true}};
  // The member is moved into the connection, so it has to be complete by now; later changes must
  // go through state_.room_connection.
  state_.room_connection.emplace(
      multiplayer::RoomConnection{.name = "Friday hall", .role = std::move(member)});
  // Equal to the number of lines pushed above; adding a line there means raising this as well.
  state_.room_connection->chat_seen = 4;
  pixels = picture();
  pelmora_pictures::check_picture("multiplayer_room_page.png", kWidth, kHeight, pixels);
}

TEST_F(MultiplayerScreenImageTest, TheOptionsTab) {
  state_.multiplayer_tab = multiplayer::kOptionsTab;
  state_.drafts.replay_path_text = "replays/friday.zksr";
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("multiplayer_options_tab.png", kWidth, kHeight, pixels);
}

// Red, Blue, Green and Gold in the Setup's team pool, three tumbets each.
network_lobby::NetworkSetup four_team_setup() {
  network_lobby::NetworkSetup setup;
  setup.team_settings = {3, 3, 3, 3, 0, 0, 0, 0, 3};
  std::vector<testkit::TeamRecordContent> teams(4);
  const std::array<const char*, 4> names{"Red Foxes", "Blue Owls", "Green Elks", "Gold Hares"};
  // The loop is bounded by teams, so names needs at least as many entries.
  for (std::size_t i = 0; i < teams.size(); ++i) teams[i].name = names[i];
  setup.team_pool = testkit::write_team_pool(teams);
  // The first four entries pick pool records 0 to 3 in order; the two of -1 pick none.
  setup.team_selection = {0, 1, 2, 3, -1, -1};
  return setup;
}

void chat_lines(net::ChatState& chat) {
  for (const char* line : {"Ann: welcome, take a team", "Bo: I play the Blue Owls", "Cy: I watch this one"}) {
    chat.history.push_back({line, {}, false, net::ChatKind::Say});
    ++chat.line_counter;
  }
}

TEST_F(MultiplayerScreenImageTest, TheGameLobbyAsHostOnItsTeamsAndSettingsTabs) {
  artwork_ = true;
  state_.game.lobby = network_host::make_host_lobby(nullptr, "Ann");
  state_.game.online = network_host::OnlineState::LobbyOpen;
  // A reference into the variant: it stays valid only while state_.game.lobby is not assigned
  // again, and std::get throws if the lobby is not a host's.
  auto& host = std::get<network_host::HostLobby>(state_.game.lobby);
  // Relies on make_host_lobby having entered the host as the first member; Bo and Cy are appended
  // after her.
  host.members.front().ready = true;
  host.members.front().nation = 3;
  host.members.push_back({"Bo", net::PeerId{2}, false, 3});
  host.members.push_back({"Cy", net::PeerId{3}, false, 0});
  host.setup = four_team_setup();
  // The slots follow the order of the setup's teams: Ann has the Red Foxes, Bo the Blue Owls, the
  // third is left to the setup and the fourth is free. Cy has none, as his chat line says.
  host.slots = {{net::kMemberSlot, net::PeerId{1}},
                {net::kMemberSlot, net::PeerId{2}},
                {net::kSetupSlot, {}},
                {net::kFreeSlot, {}}};
  chat_lines(host.chat);
  state_.join_code = "fox-17";
  state_.selected_member = net::PeerId{3};
  std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("multiplayer_lobby_host_teams.png", kWidth, kHeight, pixels);

  // Only the tab and the chosen setting change, so both pictures show the same lobby.
  state_.host_lobby_tab = 1;
  state_.selected_room_setting = 1;
  pixels = picture();
  pelmora_pictures::check_picture("multiplayer_lobby_host_settings.png", kWidth, kHeight, pixels);
}

TEST_F(MultiplayerScreenImageTest, TheGameLobbyAsAMemberOnItsTeamsAndYourTeamsTabs) {
  artwork_ = true;
  state_.player_name = "Bo";
  state_.game.lobby = network_host::make_member_lobby(nullptr, "Bo");
  state_.game.online = network_host::OnlineState::LobbyOpen;
  auto& member = std::get<network_host::MemberLobby>(state_.game.lobby);
  net::LobbyView view;
  view.members = {
      {"Ann", net::PeerId{1}, true, 3}, {"Bo", net::PeerId{2}, false, 3}, {"Cy", net::PeerId{3}, false, 0}};
  view.slots = {
      {net::kMemberSlot, net::PeerId{1}}, {net::kFreeSlot, {}}, {net::kSetupSlot, {}}, {net::kFreeSlot, {}}};
  view.teams_per_player = 2;
  // This copies the view, so a later change to the local one would not reach the lobby.
  member.view = view;
  member.setup = four_team_setup();
  chat_lines(member.chat);
  std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("multiplayer_lobby_member_teams.png", kWidth, kHeight, pixels);

  std::vector<testkit::TeamRecordContent> own(3);
  own[0].name = "Night Owls";
  own[1].name = "Hill Goats";
  own[2].name = "Sea Otters";
  // The records are written as bytes and read back through the pool reader, so the tab gets its
  // names from a decoded pool.
  pool_ = formats::retain_team_pool(base::Bytes(testkit::write_team_pool(own))).value();
  desk_.team_pool = &*pool_;
  // Together with the next line this covers three cases in one picture: Night Owls (0) is offered
  // and in the game, Sea Otters (2) is offered only, and Hill Goats (1) is neither.
  state_.offered_own_teams = {0, 2};
  state_.in_game_own_teams = {0};
  state_.joiner_lobby_tab = 1;
  pixels = picture();
  pelmora_pictures::check_picture("multiplayer_lobby_member_your_teams.png", kWidth, kHeight, pixels);
}

TEST_F(MultiplayerScreenImageTest, TheConnectingWaitingAndRenameModalsAndThePasswordPrompt) {
  // The four pictures build on one another: each step adds to the state and takes nothing back, so
  // their order matters.
  state_.game.lobby = network_host::make_member_lobby(nullptr, "Ann");
  state_.game.online = network_host::OnlineState::LobbyOpen;
  state_.join_target_text = "enet://192.168.1.21:27215";
  // A start the clock has not reached reads 0:00:00 however long the frames take.
  const platform::Duration now = platform::SteadyMonotonicClock{}.now().value_or(platform::Duration{});
  // An hour is far longer than the frames take, so the start stays ahead of the clock. If the
  // clock gives no time, now is zero and the start is 3600 s.
  state_.join_started_at = platform::Duration{now.seconds + 3600, now.nanoseconds};
  std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("multiplayer_connecting_modal.png", kWidth, kHeight, pixels);

  auto& member = std::get<network_host::MemberLobby>(state_.game.lobby);
  // The reference was taken after the lobby was assigned, and the lobby is not assigned again
  // below, so it serves the waiting step too.
  member.password_requirement = 1;
  state_.drafts.join_password_text = "open sesame";
  pixels = picture();
  pelmora_pictures::check_picture("multiplayer_password_prompt.png", kWidth, kHeight, pixels);

  // The password requirement stays set, so the waiting picture also shows that the prompt gives
  // way once the join is sent and the match has started.
  member.join_sent = true;
  member.view = net::LobbyView{};
  member.started.emplace();
  // Fifteen names are far more than the six players a listed game holds, so the picture shows how
  // the modal copes with a long list.
  for (int i = 1; i <= 15; ++i) state_.waiting_for_names.push_back(fmt::format("Player {}", i));
  pixels = picture();
  pelmora_pictures::check_picture("multiplayer_waiting_modal.png", kWidth, kHeight, pixels);

  // The started match and its waiting names remain, so this picture also records which modal is
  // shown when both have a reason to appear.
  state_.rename_retry = multiplayer::RenameRetry{"Ann", std::string("enet://192.168.1.21:27215")};
  pixels = picture();
  pelmora_pictures::check_picture("multiplayer_rename_modal.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_multiplayer_screen_image_test
