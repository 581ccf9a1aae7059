// Lobby listings and room games as the lobby service and peers may send them (up to 1,000 entries of
// overlong, control-laden and invalid UTF-8 texts, any flags and numbers) and room member lists,
// through the game browser's builders and into frames of the browser with random pointer, wheel and
// key input: no frame may crash, every shown text is bounded and free of control characters, and a
// chosen row is one that can be joined.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_reader.h"
#include "fuzz_seeds.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online_browser/online_browser_page.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/lobby_message.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk;

constexpr std::size_t kMaxEntries = 1000;
// Used as a modulus, so a list holds 0 to 63 items, never 64.
constexpr std::size_t kMaxMembers = 64;
constexpr std::size_t kMaxText = 4096;
constexpr int kFrames = 4;

struct Reader : FuzzReader {
  Reader(const std::uint8_t* data, std::size_t size) : FuzzReader(data, size, kMaxText) {}
};

// The cast matters where char is signed: the UTF-8 byte 0xC3 would read as -61 and fail the
// comparison, while as unsigned it is 195 and passes.
void require_clean(const std::string& text) {
  require(text.size() <= menu_online::kMaxViewTextBytes);
  for (const char c : text) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
}

void require_clean_rows(const std::vector<menu_online::BrowserRow>& rows) {
  for (const menu_online::BrowserRow& row : rows) {
    require_clean(row.name);
    if (row.hosted_by) require_clean(*row.hosted_by);
  }
}

}  // namespace

// The order of the reads is the input format: adding, dropping or moving one shifts the meaning of
// all later bytes, the seeds' included. The size is never checked here, so the reader has to
// answer reads past the end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.player_name = (in.byte() & 1U) != 0 ? "Ada" : "";
  // Two bytes can spell up to 65535, so the count is clamped to keep one run short.
  const std::size_t entries = std::min<std::size_t>(in.byte() | (std::size_t{in.byte()} << 8), kMaxEntries);
  for (std::size_t i = 0; i < entries; ++i) {
    network_discovery::LobbyGame game;
    game.id = in.text();
    game.name = in.text();
    if ((in.byte() & 1U) != 0) game.host = in.text();
    game.players = in.maybe<std::uint8_t>(in.byte());
    game.capacity = in.maybe<std::uint8_t>(in.byte());
    game.watchers = in.maybe<std::uint8_t>(in.byte());
    game.protocol = in.maybe<std::uint16_t>(static_cast<std::uint16_t>(in.byte() | (in.byte() << 8)));
    game.rules = in.maybe<std::uint32_t>(in.byte());
    // The four bits are independent, so contradictory mixes reach the builder as well; 5, for
    // example, is locked and protected.
    const std::uint8_t flags = in.byte();
    game.locked = (flags & 1U) != 0;
    game.hidden = (flags & 2U) != 0;
    game.is_protected = (flags & 4U) != 0;
    game.room = (flags & 8U) != 0;
    state.lobby_listing.push_back(std::move(game));
  }
  std::vector<net::LobbyMember> members(in.byte() % kMaxMembers);
  for (net::LobbyMember& member : members) {
    member.name = in.text();
    // One-byte ids make repeats likely, and let a room game's member match one entry, several or
    // none.
    member.id = net::PeerId{in.byte()};
  }
  std::vector<net::MemberEntry> games(in.byte() % kMaxMembers);
  for (net::MemberEntry& game : games) {
    game.member = net::PeerId{in.byte()};
    game.name = in.text();
    game.address = in.text();
    game.players = in.byte();
    game.capacity = in.byte();
    game.first_flag = (in.byte() & 1U) != 0;
    game.second_flag = (in.byte() & 1U) != 0;
  }

  menu_online::BrowserView view = menu_online::build_browser_view(state);
  require_clean_rows(view.rows);
  for (const menu_online::RoomChip& chip : view.chips) require_clean(chip.name);
  if ((in.byte() & 1U) != 0) {
    // Members and games go in raw, so cleaning their texts is left to room_game_rows; only the
    // room name is cleaned here, as it bypasses that call.
    view.rows = menu_online::room_game_rows(games, members);
    view.chips.clear();
    view.room_name = menu_online::clean_peer_text(in.text());
    require_clean_rows(view.rows);
  }
  view.request_in_flight = (in.byte() & 1U) != 0;

  menu_online::OnlinePageState page;
  // The modulus keeps the cast within 0 to 2; a byte of 200 gives 2. A further kind would not be
  // reached until it is raised.
  page.lobby_availability.kind = static_cast<menu_online::LobbyAvailability::Kind>(in.byte() % 3U);
  page.lobby_availability.message = in.text();
  page.browser_area = ui::Rect{{420.0F, 150.0F}, {1240.0F, 760.0F}};
  menu::MenuUiState menu;
  std::vector<menu::MenuRootEvent> events;
  std::optional<std::vector<menu::MenuPromptEntry>> prompts;
  double time = 0.0;
  // The lambda captures by reference, so the page, menu, view and clock must be declared before
  // the harness and outlive it. They also carry focus, scrolling and motion from one frame to the
  // next, while the actions start empty on each call.
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        menu.cues.clear();
        time += 1.0 / 60.0;
        menu::update_menu_motion_clock(menu.motion, time, 1.0F / 60.0F, false, false);
        menu::begin_menu_input_frame(menu, ui.context());
        menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
        const menu_online::OnlineRootLink link{events, prompts};
        const menu_online::OnlinePageServices services{[] { return std::string("Unavailable"); }};
        std::vector<menu_online::OnlineAction> actions;
        menu_online::online_browser_page(frame, link, page, view, page.browser_area, services, actions);
        // Whatever layer the page left behind is put back, so the next frame starts from layer 0.
        menu.focus.layer = 0;
        for (const menu_online::OnlineAction& action : actions) {
          if (const auto* join = std::get_if<menu_online::JoinBrowserRow>(&action)) {
            // The view stays unchanged between frames, so a join must name a row still in it. A
            // row with a status cannot be joined, and the end test comes first because the status
            // is read through the iterator.
            const auto row = std::ranges::find(view.rows, join->row);
            require(row != view.rows.end() && !row->status);
          }
        }
        // An empty list still needs a valid first row, so the bound is at least 1: no rows allow
        // only 0, three rows allow 0 to 2.
        require(page.browser_first_row < std::max<std::size_t>(view.rows.size(), 1));
      },
      ui::Vec2{1280.0F, 800.0F});
  for (int frame = 0; frame < kFrames; ++frame) {
    // A byte maps x to 400 to 1267 and y to 140 to 777.5, so the pointer stays inside the 1280 by
    // 800 surface.
    const float x = 400.0F + static_cast<float>(in.byte()) * 3.4F;
    const float y = 140.0F + static_cast<float>(in.byte()) * 2.5F;
    harness.move_to({x, y});
    // Read as signed, the byte scrolls both ways: 246 becomes -10.
    harness.wheel({0.0F, static_cast<float>(static_cast<std::int8_t>(in.byte()))});
    if ((in.byte() & 1U) != 0) harness.click_at({x, y});
    // This relies on eight consecutive key values starting at ArrowDown; a byte of 10 picks the
    // one two after it. Reordering that enumeration changes which keys are tried.
    harness.key(static_cast<ui::Key>(in.byte() % 8U + static_cast<std::uint8_t>(ui::Key::ArrowDown)));
    (void)harness.frame();
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // A player name, three entries (a game of this program, a closed room, a game of another version
  // with a control character in its name), one member and one room game, shown as the room's list.
  seeds.push_back({1,   3,   0,   1,   0, 'a', 3,    0,   'F', 'r', 'i', 0,   1,   2, 1, 6, 0,   1,
                   11,  0,   1,   27,  4, 1,   0,    'r', 1,   0,   'R', 0,   0,   0, 0, 0, 0,   9,
                   2,   0,   'b', 3,   0, 'x', 0x07, 'y', 1,   2,   0,   'H', 'o', 1, 1, 1, 1,   4,
                   0,   0,   1,   10,  0, 0,   0,    1,   3,   0,   'A', 'n', 'n', 1, 1, 1, 4,   0,
                   'G', 'a', 'm', 'e', 3, 0,   'e',  ':', '/', 2,   6,   1,   1,   1, 2, 0, 'D', 'n',
                   0,   0,   0,   0,   0, 200, 100,  246, 1,   1,   200, 120, 10,  0, 2});
  // The empty input runs the page with every value supplied by the reader after its data has
  // ended.
  seeds.push_back({});
  return seeds;
}
