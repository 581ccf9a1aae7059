// The modern menu's Online section as a player sees it, drawn through the menu root with reduced
// motion over fixed views, rendered under Xvfb and read back at 1280 x 800: the online root with the
// game browser listing 20 games of the lobby service, the servers dialog over the root, and the
// game lobby page of a host with one member and an open team. The pictures are compared with their
// committed references in pelmora/tests/data; after a change of the section's painting, look at the
// new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online_browser/online_browser_page.h"
#include "zk/menu_online_dialogs/online_dialogs.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/ui/context.h"

namespace zk::pelmora_online_pages {
namespace {

using menu::MenuScreen;

// The Online screen over fixed views: the lobby page when one is given, else the root with its
// browser and dialogs.
class OnlinePages final : public menu::MenuScreenPages {
 public:
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   MenuScreen screen) override {
    if (screen != MenuScreen::Online) return false;
    const menu_online::OnlineRootLink link{state.events, state.page_prompts};
    const menu_online::OnlinePageServices services{[] { return std::string("192.168.1.20"); }};
    std::vector<menu_online::OnlineAction> actions;
    if (lobby) {
      menu_online::online_lobby_page(frame, lobby_fields, *lobby, content, actions);
      return true;
    }
    (void)menu_online::online_root_page(frame, link, page, root, content, services, actions);
    menu_online::online_browser_page(frame, link, page, browser, page.browser_area, services, actions);
    (void)menu_online::online_dialogs(frame, link, page, buffers, buffers.drafts, dialogs,
                                      ui::screen_rect(frame.ui.context()), actions);
    return true;
  }
  void modal(menu::MenuState&, menu::MenuFrame&, const ui::Rect&, menu::HubModal) override {}

  menu_online::OnlinePageState page{};
  menu_online::OnlineRootView root{};
  menu_online::BrowserView browser{};
  menu_online::OnlineDialogsView dialogs{};
  multiplayer::MultiplayerState buffers = multiplayer::new_multiplayer_state();
  std::optional<menu_online::LobbyPageView> lobby{};
  menu_online::LobbyPageFields lobby_fields{};
};

class OnlinePagesImageTest : public pelmora_pictures::PictureTest {
 protected:
  OnlinePagesImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {
    pages_.root.player_name = "Ann";
    pages_.root.status_message = "Listed 20 games.";
    pages_.browser.player_name_empty = false;
    for (int i = 0; i < 20; ++i) {
      menu_online::BrowserRow row;
      row.join_text = fmt::format("game-{}", i);
      row.name = fmt::format("Game {} of the evening", i + 1);
      row.hosted_by = fmt::format("Host {}", i + 1);
      row.counts_known = true;
      row.players = static_cast<std::uint8_t>(1 + i % 5);
      row.capacity = 6;
      row.password = i % 4 == 1;
      if (i % 7 == 3) row.status = menu_online::kClosedStatus;
      if (i % 9 == 5) row.status = menu_online::kOtherVersionStatus;
      pages_.browser.rows.push_back(std::move(row));
    }
    pages_.buffers.lobby_service_text = "lobby.example.test:9980";
    pages_.buffers.relay_server_text = "relay.example.test:8890";
    pages_.buffers.drafts.replay_path_text = "/home/ann/replays/Evening match.zksr";
    pages_.dialogs.lobby_server = pages_.buffers.lobby_service_text;
    pages_.dialogs.relay_server = pages_.buffers.relay_server_text;
    pages_.dialogs.host_or_room.status_text =
        "The shared replay reproduces its recorded result: 812 ticks, 9 commands.";
  }

  std::vector<std::uint8_t> picture() {
    menu::MenuState state = menu::new_menu_state(menu::menu_start_from("hub"));
    state.reduced_motion = true;
    state.stack.push_back(MenuScreen::Online);
    const menu::MenuDesktopView view{.game_data_open = true,
                                     .shell_at_home = false,
                                     .shell_at_multiplayer = true,
                                     .pages = &pages_,
                                     .player_name = "Ann",
                                     .player_nation = 14};
    auto harness = picture_harness([&](ui::Ui& ui) { (void)menu::menu_root_frame(state, view, ui); });
    for (int i = 0; i < 4; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    return draw_output(harness->frame());
  }

  static constexpr std::uint32_t kWidth = 1280;
  static constexpr std::uint32_t kHeight = 800;
  OnlinePages pages_{};
};

TEST_F(OnlinePagesImageTest, TheRootWithTwentyListedGames) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("online_root_browser.png", kWidth, kHeight, picture());
}

// The Local network tab with no game found: its sentence stands readable on its own card.
TEST_F(OnlinePagesImageTest, TheLocalNetworkTabWithNoGame) {
  if (!surface_ready()) return;
  pages_.root.status_message.clear();
  pages_.root.connection_tab = menu_online::kLocalNetworkTab;
  pages_.browser.local_network = true;
  pages_.browser.rows.clear();
  pelmora_pictures::check_picture("online_root_local_network_empty.png", kWidth, kHeight, picture());
}

TEST_F(OnlinePagesImageTest, TheServersDialogOverTheRoot) {
  if (!surface_ready()) return;
  pages_.page.dialog = menu_online::OnlineDialog::Servers;
  pelmora_pictures::check_picture("online_servers_dialog.png", kWidth, kHeight, picture());
}

TEST_F(OnlinePagesImageTest, TheGameLobbyOfAHost) {
  if (!surface_ready()) return;
  menu_online::LobbyPageView lobby;
  lobby.title = "Ann's game";
  lobby.members = {{"Ann", 1, true, 14}, {"Bob", 2, false, 7}};
  lobby.slots = {{"Red Foxes", menu_online::kMemberSlot, 1},
                 {"Blue Owls", menu_online::kMemberSlot, 2},
                 {"Team 3", menu_online::kOpenSlot, 0}};
  lobby.chat_lines = {net::ChatLine{.text = "Ann: Welcome!"}, net::ChatLine{.text = "Bob: Hello."}};
  lobby.own_member_id = 1;
  lobby.is_host = true;
  lobby.own_ready = true;
  lobby.ready_allowed = true;
  lobby.invite_code = "abc-DEF_123";
  pages_.lobby = std::move(lobby);
  pelmora_pictures::check_picture("online_pages_lobby_host.png", kWidth, kHeight, picture());
}

}  // namespace
}  // namespace zk::pelmora_online_pages
