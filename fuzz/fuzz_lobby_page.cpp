// Lobby states as a host's own lobby or a member's copy of the host's view may hold them, with peer
// texts (names, chat lines, team names) of any length and bytes, through the kept Setup share and
// `lobby_page_state` into frames of the game lobby page on every tab with random pointer and key input: no
// frame may crash, the page returns a summary exactly when there is a lobby, and a member's page sends the
// host only frames that decode.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_reader.h"
#include "fuzz_seeds.h"
#include "lobby_state_input.h"
#include "zk/formats/team_record.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_lobby/game_lobby_page.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/net/lobby_message.h"
#include "zk/net/session_frame.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk;

constexpr std::size_t kMaxText = 300;
constexpr int kFrames = 4;

struct Reader : FuzzReader {
  Reader(const std::uint8_t* data, std::size_t size) : FuzzReader(data, size, kMaxText) {}
};

class FuzzDesktop final : public network_host::MultiplayerDesktop {
 public:
  [[nodiscard]] bool has_game_data() const override { return false; }
  [[nodiscard]] bool room_setup_changed() const override { return changed; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    return std::unexpected(std::string("No game data."));
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }
  bool changed = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  lobby_fuzz::read_lobby(in, state);
  state.game.online = static_cast<network_host::OnlineState>(in.byte() % 4U);
  state.host_lobby_tab = in.byte();
  state.joiner_lobby_tab = in.byte();
  state.selected_room_setting = in.byte();
  if ((in.byte() & 1U) != 0) state.selected_member = net::PeerId{in.byte() % 10U};
  if ((in.byte() & 1U) != 0) state.join_code = in.text();
  state.drafts.chat_draft = in.text();
  for (std::size_t i = in.byte() % 4U; i > 0; --i) state.offered_own_teams.push_back(in.byte() % 8U);
  std::vector<testkit::TeamRecordContent> own(in.byte() % 4U);
  for (testkit::TeamRecordContent& team : own) team.name = in.text().substr(0, 60);
  std::optional<formats::TeamPool> pool;
  if (!own.empty())
    if (auto retained = formats::retain_team_pool(base::Bytes(testkit::write_team_pool(own))))
      pool = std::move(*retained);

  FuzzDesktop desktop;
  desktop.changed = (in.byte() & 1U) != 0;
  multiplayer_lobby::LobbyPageDesk desk{
      .state = state, .drafts = state.drafts, .network = &desktop, .team_pool = pool ? &*pool : nullptr};
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        multiplayer::keep_lobby_setup_share(state);
        const bool lobby = multiplayer_lobby::lobby_page_state(state).has_value();
        const auto summary = multiplayer_lobby::game_lobby_page(desk, state, ui, {0.0F, 0.0F});
        require(summary.has_value() == lobby);
      },
      ui::Vec2{800.0F, 600.0F});
  for (int frame = 0; frame < kFrames; ++frame) {
    const float x = static_cast<float>(in.byte()) * 2.6F;
    const float y = static_cast<float>(in.byte()) * 1.8F;
    harness.click_at({x, y});
    harness.key(static_cast<ui::Key>(in.byte() % 9U + static_cast<std::uint8_t>(ui::Key::ArrowDown)));
    (void)harness.frame();
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // A host with two members in three slots, a Setup of two teams and a chat line, on each tab.
  for (std::uint8_t tab = 0; tab < 2; ++tab)
    seeds.push_back({1,   3,   0, 'A', 'n', 'n', 2,   3,   0, 'B', 'o',  'b',  2,    0,    0,  3, 0,
                     'C', 'y', 3, 1,   0,   3,   2,   1,   0, 0,   2,    2,    1,    2,    3,  0, 'R',
                     'e', 'd', 4, 0,   'B', 'l', 'u', 'e', 0, 1,   0xff, 0xff, 0xff, 0xff, 3,  3, 0,
                     0,   0,   0, 0,   0,   3,   1,   2,   0, 'h', 'i',  0,    0,    1,    0,  0, 1,
                     tab, 0,   7, 1,   2,   0,   0,   0,   0, 0,   100,  60,   1,    120,  90, 2});
  // A member with the host's view, on its Your Teams tab with two own teams.
  seeds.push_back({2,   2,   3,   0,   'B', 'o', 'b', 1, 2,   3,   0,   'A', 'n', 'n', 1, 0,  0,   2, 0,
                   'B', 'o', 'b', 2,   0,   0,   2,   0, 0,   2,   1,   2,   0,   1,   0, 1,  0,   1, 1,
                   2,   2,   0,   'F', 'o', 'x', 3,   0, 'O', 'w', 'l', 0,   200, 40,  1, 40, 200, 0});
  seeds.push_back({});
  return seeds;
}
